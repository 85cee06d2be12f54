// The gallery's real-estate pictures: the module window on its process list,
// the attendances without a book, the history, a new occurrence, the new-book
// dialog and the module menu. An empty schema gets a few demo books first.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>

#include "core/app/gallery/GalleryKit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/Panels.h"
#include "real_estate/module/RI_00_Talao_00_Principal_Unit.h"
#include "real_estate/talao/RI_00_Ocorrencias_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Novo_Unit.h"
#include "real_estate/talao/TalaoNovo.h"

namespace {
// One existing book is enough to skip all of this. Otherwise attendances and their items are
// inserted, and books are made from them through the module's own routines.
void demoRows() {
  DbConnection& db = DefaultConnection();
  if (db.query(QStringLiteral("select count(*) from db_ri_00_talao")).text(0, 0).toInt() > 0) return;
  struct Demo {
    const char* cliente;
    const char* cpf;
    // Age in days, used for both the attendance and its book.
    int dias;
    QStringList codes;
    // False leaves the attendance without a book, so that the attendances list has something to
    // show.
    bool book;
  };
  const Demo demos[] = {
      {"MARIA APARECIDA DE SOUZA", "111.444.777-35", 12, {"7025", "7101", "7101"}, true},
      {"JOSE CARLOS PEREIRA", "529.982.247-25", 3, {"7025", "7110"}, true},
      {"CONSTRUTORA HORIZONTE LTDA", "11.222.333/0001-81", 0, {"7019", "7021"}, true},
      {"ANTONIO FERREIRA LIMA", "390.533.447-05", 1, {"7025", "7101", "7110"}, false},
  };
  for (const Demo& d : demos) {
    // Passing the three values in a single arg() call replaces them in one pass, so a percent sign
    // in a name could not be taken for a placeholder. Text goes through quote(); the day count is
    // a number and needs none.
    db.exec(QStringLiteral("insert into caixa_mov_atendimento (data, cliente, cliente_cpf_cnpj, observacao, status_pgto) "
                           "values (now() - interval %1 day, %2, %3, 'Matrícula 12.345', 3)")
                .arg(QString::number(d.dias), db.quote(QString::fromLatin1(d.cliente)),
                     db.quote(QString::fromLatin1(d.cpf))));
    // Read at once, since the item inserts below change the last id.
    const int id = int(db.lastInsertId());
    // A code listed twice gives two items, as 7101 does for the first client.
    for (const QString& c : d.codes)
      db.exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, ato_qtde_auxiliar, ato_valor_doc, "
                             "ato_descricao) values (%1, %2, 1, 185000.00, %3)")
                  .arg(QString::number(id), db.quote(c),
                       db.quote(c == QLatin1String("7025") ? QStringLiteral("PROTOCOLO") : QStringLiteral("ATO ") + c)));
    if (!d.book) continue;
    NovoTalao n;
    n.atendimentoId = id;
    n.apresentante = QString::fromLatin1(d.cliente);
    n.cpfCnpj = QString::fromLatin1(d.cpf);
    n.contato = TalaoNovo::ContatoDoNome(n.apresentante);
    n.telefone = QStringLiteral("(85) 3333-4444");
    // LerAtos() reads the items back from the database, so they must be inserted before this.
    const int t = TalaoNovo::Gravar(db, n, TalaoNovo::LerAtos(db, id));
    // The book is dated back to match its attendance: dias 12 gives the date twelve days ago.
    db.exec(QStringLiteral("update db_ri_00_talao set data = curdate() - interval %1 day where id = %2")
                .arg(d.dias)
                .arg(t));
  }
}

// The counts come from a thread of their own; the picture waits a moment for them.
void awaitCounts(TRI_00_Talao_00_Principal* w) {
  // After five seconds the wait ends without an error and the picture is taken with the captions
  // as they are.
  QDeadlineTimer deadline(5000);
  // Matches a number in brackets, as in "Entrada (3)"; a caption without one means the count has
  // not come yet.
  static const QRegularExpression counted(QStringLiteral("\\(\\d+\\)"));
  w->RefreshBts();
  while (!counted.match(w->botoes.value(TButtonSelected::Entrada)->text()).hasMatch() && !deadline.hasExpired()) {
    // Events must be handled while waiting, or the new caption could not reach the button. The
    // short sleep keeps the loop from taking the whole processor.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
}

Gallery::Section realEstate("40_registro_imoveis", [] {
  using namespace Gallery;
  try {
    demoRows();
  } catch (const std::exception& e) {
    qWarning("demo rows: %s", e.what());
  }
  mainWindow().ShowFormChild(QStringLiteral("TRI_00_Talao_00_Principal"));
  TRI_00_Talao_00_Principal* w = TRI_00_Talao_00_Principal::Instance();
  // Without the module window none of the pictures below can be taken.
  if (!w) return;
  // The tab may have been open before the demo rows came.
  w->BotaoClick(TButtonSelected::Entrada);
  awaitCounts(w);
  settle();
  saveMain(QStringLiteral("ri_entrada"));
  const int talao = DefaultConnection()
                        .query(QStringLiteral("select min(db_ri_00_talao_id) from db_ri_00_talao_ocorrencias"))
                        .text(0, 0)
                        .toInt();
  // A result of 0 means no book has an occurrence, and the history and new occurrence are skipped.
  // Nothing is saved here: their dialogs are pictured by the dialog handler in force.
  if (talao > 0) {
    TRI_00_Ocorrencias::Load(talao);
    TRI_00_Ocorrencias::New(talao);
  }
  w->BotaoClick(TButtonSelected::Certidoes);
  settle();
  saveMain(QStringLiteral("ri_certidoes"));
  w->BotaoClick(TButtonSelected::Atendimento);
  settle();
  saveMain(QStringLiteral("ri_atendimentos"));
  // The new-book dialog needs an attendance to start from, so it is opened only if the current
  // form is the attendances list and that list has rows.
  if (auto* novo = qobject_cast<TRI_00_Talao_00_Novo*>(w->FormAtual); novo && !novo->dsAtendimentos->isEmpty()) {
    int id = 0;
    TRI_00_Talao_00_NovoCadastro::New(novo->dsAtendimentos->fieldByName(QStringLiteral("id"))->asInteger(), id);
  }
  w->MenuClick();
  settle();
  saveMain(QStringLiteral("ri_menu"));
  // The menu is closed so that it doesn't cover the main window in later sections.
  if (auto* menu = w->findChild<TRI_00_Talao_00_Principal_Menu*>()) menu->Fechar();
  settle();
});
}  // namespace
