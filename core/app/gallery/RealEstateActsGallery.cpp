// The gallery's pictures of a protocol's acts on each of their tabs, of a
// certificate request with its objects and of the finalisation of its acts
// with the editor of an act.
// A protocol without acts gets a few demo acts first.
#include <QLineEdit>
#include <QTableWidget>

#include "cashier/sase/View_Sase_Cadastro.h"
#include "core/app/gallery/GalleryKit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Panels.h"
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"
#include "real_estate/certidoes/RI_00_Talao_Certidoes_Unit.h"
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"

namespace {
// Returns the lowest protocol id, or 0 when there is no protocol, in which case the caller skips
// the acts window. Demo acts are added only to a protocol that has none.
int demoProtocol() {
  DbConnection& db = DefaultConnection();
  const int protocolo = db.query(QStringLiteral("select min(id) from db_ri_01_protocolo")).text(0, 0).toInt();
  if (protocolo == 0) return 0;
  if (db.query(QStringLiteral("select count(*) from db_ri_01_protocolo_atos where db_ri_01_protocolo_id = %1").arg(protocolo))
          .text(0, 0)
          .toInt() == 0) {
    TAtosProtocolo p;
    AtosProtocolo::Carregar(db, protocolo, p);
    p.natureza_titulo = QStringLiteral("ESCRITURA PÚBLICA DE COMPRA E VENDA");
    int i = -1;
    // NovoAto reports the position of the new act through i, and the lines after each call use it
    // to fill in that act.
    AtosProtocolo::NovoAto(db, p, TNovoAtoResposta{"MATRÍCULA", "", "", "REGISTRO"}, &i);
    p.tb_atos[i].titulo = QStringLiteral("COMPRA E VENDA");
    p.tb_atos[i].valor_alienacao = Money::fromInteger(185000);
    p.tb_atos[i].valor_avaliacao = Money::fromInteger(190000);
    p.tb_atos[i].doi_natureza = QStringLiteral("COMPRA E VENDA");
    // While the arguments are built, i still points at the first act, so the AVERBAÇÃO is given
    // that act's numero. The call then moves i to the new act.
    AtosProtocolo::NovoAto(db, p, TNovoAtoResposta{"MATRÍCULA", QString::number(p.tb_atos[i].numero), "", "AVERBAÇÃO"}, &i);
    p.tb_atos[i].titulo = QStringLiteral("AVERBAÇÃO DE CONSTRUÇÃO");
    AtosProtocolo::NovoAto(db, p, TNovoAtoResposta{"AUXILIAR", "", "", "REGISTRO"}, &i);
    p.tb_atos[i].titulo = QStringLiteral("CONVENÇÃO DE CONDOMÍNIO");
    // The titles and values above were set on the acts in memory, so they need this call to be
    // stored.
    AtosProtocolo::Salvar(db, p);
  }
  return protocolo;
}

// Builds an act in memory for the finalisation and editor pictures. With completa false both
// series fields stay empty, which shows an act still to be filled in; with true they hold the same
// value, a range of one.
IModelSaseAtoPtr descricao(int codigo, bool completa) {
  IModelSaseAtoPtr a = TModelFinanceiroSaseAtoFactory::New(codigo);
  using A = TAtoField;
  a->SetText(A::af_ato_codigo, QString::number(codigo));
  a->SetText(A::af_talao, QStringLiteral("202612170001"));
  a->SetText(A::af_cpfCnpj, QStringLiteral("11.222.333/0001-81"));
  a->SetText(A::af_serieInicial, completa ? QStringLiteral("CE123456") : QString());
  a->SetText(A::af_serieFinal, completa ? QStringLiteral("CE123456") : QString());
  a->SetText(A::af_nrOrdemRegistroPrenotacao, QStringLiteral("15"));
  a->SetText(A::af_nrLivro, QStringLiteral("2"));
  a->SetText(A::af_nrMatriculaInscricao, QStringLiteral("12345"));
  return a;
}

const Gallery::Section kActs("41_registro_imoveis_atos", [] {
  using namespace Gallery;
  int protocolo = 0;
  try {
    protocolo = demoProtocol();
  } catch (const std::exception& e) {
    qWarning("demo acts: %s", e.what());
  }
  if (protocolo > 0) {
    TRI_00_Talao_Atos w;
    w.Load(protocolo);
    w.show();
    // Each tab on an act that shows it.
    const struct {
      // An entry {0, 1, 3} means: go to the first act with livro 0 and tipo 1, then picture tab 3.
      int livro, tipo, tab;
    } abas[] = {{0, 2, 0}, {0, 1, 1}, {0, 2, 2}, {0, 1, 3}};
    for (const auto& a : abas) {
      // If no act matches, the window stays on its current act and the tab is pictured all the
      // same.
      for (int i = 0; i < w.dados.tb_atos.size(); ++i)
        if (w.dados.tb_atos[i].livro == a.livro && w.dados.tb_atos[i].tipo == a.tipo) {
          w.IrPara(i);
          break;
        }
      // The tab is set as a plain field, so TabRefresh() has to follow for the window to show it.
      w.FTab = a.tab;
      w.TabRefresh();
      settle();
      save(w.grab().toImage(), QStringLiteral("ri_atos_aba%1").arg(a.tab));
    }
    // The change mark is cleared before the window goes, as nothing done for the pictures is meant
    // to be kept.
    w.FChange = false;
  }
  {
    TRI_00_Talao_Certidoes c;
    for (const char* o : {"12345", "529.982.247-25", "RUA DAS FLORES, 120"}) {
      // Each object is typed into the field first, because AdicionarClick() takes no argument. The
      // three differ in form: a plain number, a CPF and an address.
      c.edObjeto->setText(QString::fromUtf8(o));
      c.AdicionarClick();
    }
    c.show();
    settle();
    save(c.grab().toImage(), QStringLiteral("ri_certidao"));
  }
  {
    auto f = TRI_00_Talao_00_Finalizar::GetInstance();
    // Looks for the first attendance that has an item with code 7021. If there is none the number
    // is empty, and an error from loading it is caught below.
    const QString numero =
        DefaultConnection()
            .query(QStringLiteral("select a.atendimento from caixa_mov_atendimento a join caixa_mov_itens i on i.indice = "
                                  "a.id where i.ato_codigo = '7021' order by a.id limit 1"))
            .text(0, 0);
    auto atendimento = TModelSaseAtendimento::New();
    try {
      atendimento->Load(numero);
      f->Load(atendimento);
    } catch (const std::exception& e) {
      qWarning("finalisation: %s", e.what());
    }
    // These two acts are added whether or not the attendance loaded, so the picture has rows in
    // either case, one complete and one not.
    f->Add(descricao(7021, true), QStringLiteral("CERTIDÃO"));
    f->Add(descricao(7019, false), QStringLiteral("BUSCA"));
    f->show();
    settle();
    save(f->grab().toImage(), QStringLiteral("ri_finalizar"));
  }
  {
    // The act's editor the finalisation opens, over the main window.
    Gallery::pictureAndDismiss();
    // The editor gets an act of its own, and the handler set just above pictures and closes it.
    // What comes back in change is not used.
    IModelSaseAtoPtr ato = descricao(7021, true);
    bool change = false;
    TSaseCadastro::GetInstance()->Show(ato, change);
  }
});
}  // namespace
