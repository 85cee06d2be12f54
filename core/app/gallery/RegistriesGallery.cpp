// The gallery's pictures of the registry of titles and documents and of legal
// entities: the RTD window on a notification with its tabs, the party dialog,
// the personal index, the title natures and the RCPJ window. An empty schema
// gets a few demo registrations first.
#include <QPushButton>
#include <QTabWidget>

#include "core/app/gallery/GalleryKit.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "registries/rpj/RPJ_Unit.h"
#include "registries/rtd/RTD_B_Integral_Unit.h"
#include "registries/rtd/RTD_Cfg_Titulos_Unit.h"
#include "registries/rtd/RTD_D_Pessoal_Unit.h"

namespace {
// Seeds linked demo rows in one batch. The ids are written out because later rows refer to them:
// parties 3 and 4 carry indice 2, the notification, and both occurrences carry indice 4, the
// NOTIFICADO. Dates are relative to today, so the notification is dated the day of the run that
// inserts it.
void demoRows() {
  DbConnection& db = DefaultConnection();
  // One row in tb_rtd_b_registro is enough to skip the whole batch, the titles and the RPJ row
  // included. This keeps the fixed ids from being inserted twice.
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro")).text(0, 0).toInt() > 0) return;
  db.exec(QStringLiteral(
      "INSERT INTO tb_rtd_titulos (id, tipo, natureza) VALUES (1, 'DIVERSOS', 'CONTRATO DE LOCAÇÃO'), "
      "(2, 'NOTIFICAÇÃO', 'NOTIFICAÇÃO EXTRAJUDICIAL'), (3, 'RPJ', 'ESTATUTO SOCIAL');"
      "INSERT INTO tb_rtd_titulos_partes (indice, figura, padrao, apresentante) VALUES (1, 'LOCADOR', 1, 1), "
      "(1, 'LOCATÁRIO', 0, 0), (1, 'FIADOR', 0, 0);"
      "INSERT INTO tb_rtd_b_registro (id, protocolo, numero, livro, folhai, folhaf, data, tipo, natureza, emissao, valor, "
      "resumo, apres_cpf_cnpj, apres_nome, cecaf) VALUES "
      "(1, 1201, 811, '00007', '299', '300', CURDATE() - INTERVAL 2 DAY, 'DIVERSOS', 'CONTRATO DE LOCAÇÃO', CURDATE() - "
      "INTERVAL 9 DAY, 1850.00, 'LOCAÇÃO RESIDENCIAL DO IMÓVEL DA RUA DAS FLORES, 12', '111.444.777-35', "
      "'MARIA APARECIDA DE SOUZA', 0),"
      "(2, 1202, 812, '00008', '001', '001', CURDATE(), 'NOTIFICAÇÃO', 'NOTIFICAÇÃO EXTRAJUDICIAL', CURDATE(), 0, '', "
      "'11.222.333/0001-81', 'CONSTRUTORA HORIZONTE LTDA', 0);"
      "INSERT INTO tb_rtd_b_registro_partes (id, indice, figura, cpf_cnpj, nome, participacao, nt_endereco, nt_selo) VALUES "
      "(1, 1, 'LOCADOR', '111.444.777-35', 'MARIA APARECIDA DE SOUZA', 100, NULL, NULL),"
      "(2, 1, 'LOCATÁRIO', '529.982.247-25', 'JOSÉ CARLOS PEREIRA', 100, NULL, NULL),"
      "(3, 2, 'NOTIFICANTE', '11.222.333/0001-81', 'CONSTRUTORA HORIZONTE LTDA', 100, NULL, NULL),"
      "(4, 2, 'NOTIFICADO', '529.982.247-25', 'JOSÉ CARLOS PEREIRA', 100, 'RUA DAS FLORES, 12 - CENTRO - TERESINA/PI', "
      "'AB123456');"
      "INSERT INTO tb_rtd_b_registro_ocorrencia (indice, data_hora, ocorrencia, observacao, usuario) VALUES "
      "(4, NOW() - INTERVAL 1 HOUR, 'NOTIFICADO NÃO ENCONTRADO', 'VIZINHO INFORMA QUE RETORNA À NOITE', 1),"
      "(4, NOW(), 'NOTIFICADO PESSOALMENTE', '', 1);"
      "INSERT INTO tb_rpj_b_registro (numero, protocolo, livro, folhai, folhaf, data, tipo, natureza, entidade, entcpf_cnpj, "
      "presidente, prescpf_cnpj, valor) VALUES (41, 310, 1, 120, 124, CURDATE(), 'ESTATUTO', 'ESTATUTO SOCIAL', "
      "'ASSOCIAÇÃO DE MORADORES DO BAIRRO DE FÁTIMA', '11.222.333/0001-81', 'ANTÔNIO FERREIRA LIMA', '390.533.447-05', 0)"));
}
}  // namespace

namespace {
const Gallery::Section kRtd("62_registro_rtd", [] {
  using namespace Gallery;
  // A failed insert is only logged; the pictures are still taken with whatever rows the database
  // holds.
  try {
    demoRows();
  } catch (const std::exception& e) {
    qWarning("demo rows: %s", e.what());
  }
  // The cast gives null when the window is missing or of another class. Every later step uses w,
  // so the section ends there.
  auto* w = qobject_cast<TRTD*>(mainWindow().ShowFormChild(QStringLiteral("TRTD")));
  if (!w) {
    qWarning("gallery: no RTD window");
    return;
  }
  w->Controles->btListar->click();
  settle();
  saveMain(QStringLiteral("rtd_lista"));
  TListQuery* q = w->tb_rtd_b_registro;
  // Moves the list to registration 812, the demo notification, because the buttons below act on
  // the current row. The list must be loaded first, hence btListar above; the eof test ends the
  // walk when 812 is absent.
  for (q->first(); !q->eof() && q->fieldByName(QStringLiteral("numero"))->asInteger() != 812;) q->next();
  w->Controles->btVisualizar->click();
  w->Controles->btEditar->click();
  // Among the demo parties of 812 the one inserted last is the NOTIFICADO, who has the address,
  // the seal and the two occurrences that the next pictures need.
  w->ds_tb_rtd_b_registro_partes->last();
  settle();
  saveMain(QStringLiteral("rtd_notificacao"));
  // Tabs count from zero, so 1 is the second tab.
  w->pcNotificacao->setCurrentIndex(1);
  w->pcNotificacao->setFocus();
  settle();
  saveMain(QStringLiteral("rtd_notificacao_diligencias"));
  pictureAndDismiss();
  w->ParteEditar();
  // Leaves the edit begun with btEditar, so the main window is not still editing when the next
  // windows open.
  w->Controles->btCancelar->click();
  settle();
  {
    // The window is a local of this block and is destroyed at its closing brace, before the titles
    // window is made.
    TRTD_D_Pessoal p;
    p.resize(mainWindow().size() - QSize(160, 120));
    p.show();
    p.Controles->btListar->click();
    settle();
    // This is a window of its own, so the widget itself is grabbed instead of the main window.
    save(p.grab().toImage(), QStringLiteral("rtd_pessoal"));
    TListQuery* pq = p.tb_rtd_b_registro_partes;
    // Stops at the first name with J. In the demo rows that is JOSÉ CARLOS PEREIRA, who is a party
    // to both registrations, while the other two names appear in one each.
    for (pq->first(); !pq->eof() && !pq->fieldByName(QStringLiteral("nome"))->asString().startsWith(u'J');) pq->next();
    // Calls the double-click handler directly, so it works on the row the loop stopped at and
    // needs no mouse position.
    p.ListaDblClick();
    settle();
    save(p.grab().toImage(), QStringLiteral("rtd_pessoal_registros"));
  }
  {
    TRTD_Cfg_Titulos t;
    t.resize(900, 600);
    t.show();
    t.Controles->btListar->click();
    t.Controles->btVisualizar->click();
    settle();
    save(t.grab().toImage(), QStringLiteral("rtd_titulos"));
  }
  pictureAndDismiss();

  // Unlike the RTD window, a missing RCPJ window just skips its own pictures, with no warning.
  if (auto* r = qobject_cast<TRPJ*>(mainWindow().ShowFormChild(QStringLiteral("TRPJ")))) {
    r->Controles->btListar->click();
    r->Controles->btVisualizar->click();
    settle();
    saveMain(QStringLiteral("rpj_registro"));
    r->Controles->btConsultar->click();
  }
  settle();
});
}  // namespace
