// The gallery's powers-of-attorney pictures: the register on its list and on
// a record with its party tree, the drafting window with the deed, and the
// finalisation dialog. An empty schema gets a demo power of attorney first.
#include "core/app/gallery/GalleryKit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/ui/Panels.h"
#include "notes/procuracao/Notas_Procuracao_Finalizar_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Redacao_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Unit.h"

namespace {
// Returns the id of the power of attorney to picture: the lowest one other than 0, or that of a
// demo record inserted here. Database errors are thrown to the caller.
int demoRows() {
  DbConnection& db = DefaultConnection();
  // min() over no rows gives NULL, read here as empty text, which is what leads on to the insert.
  const QString first = db.query(QStringLiteral("select min(id) from tb_notas_procuracao where id <> 0")).text(0, 0);
  if (!first.isEmpty()) return first.toInt();
  db.exec(QStringLiteral("insert into tb_notas_procuracao (descricao, poderes) values ('Venda do imóvel da Rua do Sol', "
                         "'vender, ceder e transferir o imóvel situado na Rua do Sol, 10, nesta cidade, receber o preço e "
                         "dar quitação, assinar escrituras e praticar todos os atos necessários ao fiel cumprimento deste "
                         "mandato')"));
  // The id must be read before the parties are inserted, as that insert would replace the last id.
  const int id = int(db.lastInsertId());
  // One arg() call fills every %1, so the four parties share the record's id. In the tree columns
  // the ROGO row, level_id 2, has level_indice 1, the level_id of the OUTORGANTE, while the others
  // have 0 and stand at the top.
  db.exec(QStringLiteral(
              "insert into tb_notas_proc_partes (indice, figura, mf, nome, cpf_cnpj, qualificacao, level_id, level_indice, "
              "rogo_motivo) values "
              "(%1, 'OUTORGANTE', 'SRA', 'MARIA APARECIDA DE SOUZA', '111.444.777-35', 'brasileira, viúva, aposentada, "
              "residente/domiciliado na Rua do Sol, 10, Fortaleza-CE', 1, 0, ''),"
              "(%1, 'ROGO', 'SR', 'JOSE CARLOS PEREIRA', '529.982.247-25', 'brasileiro, casado, comerciante', 2, 1, "
              "'por não ser alfabetizado'),"
              "(%1, 'OUTORGADO', 'SR', 'ANTONIO FERREIRA LIMA', '390.533.447-05', 'brasileiro, solteiro, advogado', 3, 0, ''),"
              "(%1, 'TESTEMUNHA', 'SRA', 'ANA PAULA ROCHA', '111.444.777-35', 'brasileira, solteira', 4, 0, '')")
              .arg(id));
  return id;
}

Gallery::Section notesProcuracao("45_notas_procuracao", [] {
  using namespace Gallery;
  int id = 0;
  try {
    id = demoRows();
  } catch (const std::exception& e) {
    qWarning("demo rows: %s", e.what());
    // Without a record id there is nothing for the later windows to load, so the section ends
    // here.
    return;
  }
  mainWindow().ShowFormChild(QStringLiteral("TNotas_Procuracao"));
  settle();
  saveMain(QStringLiteral("procuracao_lista"));
  // If the register was not opened as a child of the main window, its editing picture is skipped.
  if (auto* w = mainWindow().findChild<TNotas_Procuracao*>()) {
    w->Pesquisar();
    // An error while editing is logged, and the drafting and finalisation pictures still follow.
    try {
      w->Editar();
      settle();
      saveMain(QStringLiteral("procuracao_partes"));
      w->Cancelar();
    } catch (const std::exception& e) {
      qWarning("register: %s", e.what());
    }
  }
  // Both live to the end: the pictures are told apart by their dialogs.
  TNotas_Procuracao_Redacao r(DefaultConnection());
  {
    // The order matters: the id says which record to load, and the deed is built from the loaded
    // data.
    r.ID = QString::number(id);
    r.Montar_CarregarDados();
    r.Montar_Redacao();
    r.btSalvar->setEnabled(false);
    r.show();
    settle();
    saveDialog(r, QStringLiteral("procuracao_redacao"));
    r.hide();
  }
  TNotas_Procuracao_Finalizar f(DefaultConnection());
  try {
    // The id is set before Carregar(), which has no other way here to know the record.
    f.id = QString::number(id);
    f.Carregar(3);
    f.show();
    settle();
    saveDialog(f, QStringLiteral("procuracao_finalizar"));
    f.hide();
  } catch (const std::exception& e) {
    qWarning("finalisation: %s", e.what());
  }
  settle();
});
}  // namespace
