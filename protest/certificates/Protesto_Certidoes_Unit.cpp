/*
 * Runs the certificates window: a search fills the grid with one row per certificate, and the
 * buttons issue, reverse or print. Searches and confirmed issues both go through carregar, which
 * stores a certificate's id and number on the first cell of its row; IdAtual and NumeroAtual read
 * them back for reversal and printing. Issuing follows a fixed order: the request is checked, one
 * seal is picked, the certificate is stored, its print opens, and only then does the user confirm,
 * so declining at that point has to delete what was stored.
 */
#include "protest/certificates/Protesto_Certidoes_Unit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/Panels.h"
#include "core/ui/SetGridRowHeight.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/certificates/CertidaoEmissao.h"
#include "protest/printing/ProtestoRelatorio.h"

namespace {
// Pads to at least six digits: 42 gives "000042", while 1234567 stays whole.
QString fmt6(qint64 n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }
}  // namespace

TProtesto_Certidoes::TProtesto_Certidoes(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("Protesto_Certidoes"));
  QVBoxLayout* l = MakeFramelessDialog(this, QStringLiteral("    Controle de Certidões de Protesto"), &Image4,
                                       {.closeName = QStringLiteral("Image4")});
  resize(1000, 580);
  auto* body = new QWidget(this);
  auto* b = new QVBoxLayout(body);
  l->addWidget(body, 1);

  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Buscar por:"), body));
  cbBusca = new QComboBox(body);
  cbBusca->setObjectName(QStringLiteral("cbBusca"));
  cbBusca->addItems(Certidao::kBuscas);
  top->addWidget(cbBusca);
  edBusca = new QLineEdit(body);
  edBusca->setObjectName(QStringLiteral("edBusca"));
  top->addWidget(edBusca, 1);
  btBusca = new QPushButton(QStringLiteral("..."), body);
  btBusca->setObjectName(QStringLiteral("btBusca"));
  btBusca->setFixedWidth(32);
  top->addWidget(btBusca);
  b->addLayout(top);

  ClientDS = new QStandardItemModel(0, 8, this);
  ClientDS->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Cliente"), QStringLiteral("CPF/CNPJ"),
                                       QStringLiteral("Dt. Emissão"), QStringLiteral("Selo"), QStringLiteral("Tipo"),
                                       QStringLiteral("Tit.s"), QStringLiteral("Usuário")});
  DBGrid1 = new QTableView(body);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(ClientDS);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setColumnWidth(1, 300);
  DBGrid1->setColumnWidth(2, 140);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  b->addWidget(DBGrid1, 1);

  auto* bar = new QHBoxLayout();
  auto mk = [&](const char* name, const QString& caption) {
    auto* x = new QPushButton(caption, body);
    x->setObjectName(QString::fromLatin1(name));
    // With auto-default off, Enter pressed in another field of the dialog does not trigger one of
    // these buttons, which matters for Emitir and Estornar.
    x->setAutoDefault(false);
    x->setMinimumSize(96, 36);
    return x;
  };
  btEmitir = mk("btEmitir", QStringLiteral("Emitir"));
  btEstornar = mk("btEstornar", QStringLiteral("Estornar"));
  btImprimir = mk("btImprimir", QStringLiteral("Imprimir"));
  btFechar = mk("btFechar", QStringLiteral("Fechar"));
  bar->addWidget(btEmitir);
  bar->addWidget(btEstornar);
  bar->addWidget(btImprimir);
  bar->addStretch();
  bar->addWidget(btFechar);
  b->addLayout(bar);

  edBusca->installEventFilter(this);
  connect(btBusca, &QPushButton::clicked, this, [this] { btBuscaClick(); });
  connect(btEmitir, &QPushButton::clicked, this, [this] { btEmitirClick(); });
  connect(btEstornar, &QPushButton::clicked, this, [this] { btEstornarClick(); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { accept(); });
  connect(cbBusca, &QComboBox::currentIndexChanged, this, [this] {
    SetGridRowHeight(DBGrid1);
    if (edBusca->isEnabled()) edBusca->setFocus();
  });
  SetGridRowHeight(DBGrid1);
}

DbConnection& TProtesto_Certidoes::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// Enter in the search box works like the button. Returning true ends the key there; otherwise it
// would go on to the dialog, where Enter can also click a default button.
bool TProtesto_Certidoes::eventFilter(QObject* o, QEvent* e) {
  if (o == edBusca && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      btBuscaClick();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// The statement must return nine columns in this order: id, number, client, document, issue date
// in ISO form, seal, type, number of titles, user. The query comes before the old rows are
// removed, so an exception from it leaves the previous list on screen.
void TProtesto_Certidoes::carregar(const QString& sql) {
  const DbResult r = Connection().query(sql);
  ClientDS->removeRows(0, ClientDS->rowCount());
  auto s = [&](int i, int c) { return r.isNull(i, c) ? QString() : r.text(i, c); };
  for (int i = 0; i < r.rowCount(); ++i) {
    QList<QStandardItem*> row;
    auto* n = new QStandardItem(fmt6(s(i, 1).toLongLong()));
    // The id is the key for deleting and the number the key for printing. Both sit on column 0
    // only, so they must be read from that cell whatever column is current.
    n->setData(s(i, 0).toLongLong(), Qt::UserRole);
    n->setData(s(i, 1).toInt(), Qt::UserRole + 1);
    row << n << new QStandardItem(s(i, 2)) << new QStandardItem(s(i, 3))
        << new QStandardItem(QDate::fromString(s(i, 4), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")))
        << new QStandardItem(s(i, 5)) << new QStandardItem(s(i, 6)) << new QStandardItem(s(i, 7))
        << new QStandardItem(s(i, 8));
    const QColor fundo = i % 2 == 0 ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0);
    for (QStandardItem* x : row) x->setBackground(fundo);
    ClientDS->appendRow(row);
  }
  if (ClientDS->rowCount() > 0) DBGrid1->selectRow(0);
}

void TProtesto_Certidoes::btBuscaClick() {
  const Certidao::Busca b = Certidao::busca(Connection(), cbBusca->currentText(), edBusca->text());
  if (b.sql.isEmpty()) {
    ShowMessageBox(b.mensagem);
    return;
  }
  // An accepted search with a blank box leaves today's date in it. This happens after busca was
  // called, so the statement itself was built from the blank text.
  if (edBusca->text().trimmed().isEmpty()) edBusca->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  carregar(b.sql);
}

// Falls back to the first row when the grid has no current one, and gives 0 for an empty list,
// which btEstornarClick takes as nothing selected. That method uses the same fallback when it
// removes the row, so the two must stay alike.
qint64 TProtesto_Certidoes::IdAtual() const {
  if (ClientDS->rowCount() == 0) return 0;
  const QModelIndex c = DBGrid1->currentIndex();
  return ClientDS->item(c.isValid() ? c.row() : 0, 0)->data(Qt::UserRole).toLongLong();
}

int TProtesto_Certidoes::NumeroAtual() const {
  if (ClientDS->rowCount() == 0) return 0;
  const QModelIndex c = DBGrid1->currentIndex();
  return ClientDS->item(c.isValid() ? c.row() : 0, 0)->data(Qt::UserRole + 1).toInt();
}

void TProtesto_Certidoes::btEmitirClick() {
  QStringList respostas{Certidao::kCinco, QString(), QString(), QString()};
  Certidao::Preparo c;
  for (;;) {
    TArrayString v;
    PerguntarValores(QStringLiteral("Certidão de Protesto"),
                     {QStringLiteral("Tipo"), QStringLiteral("Nome"), QStringLiteral("CPF/CNPJ"), QStringLiteral("Protocolo")},
                     {}, {20, 60, 18, 255}, {TTipos::tpOpcoes, TTipos::tpTexto, TTipos::tpTexto, TTipos::tpTexto},
                     respostas, {Certidao::kOpcoes}, v);
    if (v.isEmpty()) return;
    // Kept for the next round, so a user who is asked again finds the earlier input instead of a
    // blank form.
    respostas = v;
    Certidao::Pedido p;
    p.tipo = v.value(0);
    p.nome = v.value(1);
    p.documento = FormatCpfCnpj(v.value(2));
    p.protocolo = v.value(3);
    c = Certidao::preparar(Connection(), p);
    // Only Reperguntar goes round again. Recusar ends the issue, with a message if there is one,
    // and Emitir leaves the loop for the seal.
    if (c.fim == Certidao::Preparo::Fim::Reperguntar) {
      ShowMessageBox(c.mensagem);
      continue;
    }
    if (c.fim == Certidao::Preparo::Fim::Recusar) {
      if (!c.mensagem.isEmpty()) ShowMessageBox(c.mensagem);
      return;
    }
    break;
  }
  // One blank entry asks for one seal of type 4. The picker runs after the request was accepted,
  // so a refused request takes no seal; an answer other than exactly one seal ends here with
  // nothing stored.
  const TArrayString selo = SelecionarSelos(TArrayString{QString()}, 4);
  if (selo.size() != 1) return;
  Certidao::Emitida e;
  try {
    e = Certidao::emitir(Connection(), c, selo.first(), sist_DModule ? sist_DModule->UsuarioNick : QString(),
                         QDate::currentDate());
  } catch (const std::exception& ex) {
    // Nothing was stored; the seal goes back to the stock.
    Seals::release(Connection(), 4, selo);
    ShowExceptionBox(ex);
    return;
  }
  // The certificate is already in the database, since the print is opened by the number given
  // there. Declining below therefore needs a real deletion, under a tag that differs from the one
  // of a reversal.
  ProtestoRelatorio::Abrir(ProtestoRelatorio::kCertidao, true, {QString::number(e.numero)});
  if (AskYesNo(QStringLiteral("Confirmar emissão de certidão?"))) {
    carregar(Certidao::umaSql(e.id));
    return;
  }
  try {
    Certidao::excluir(Connection(), e.id, QStringLiteral("/*ERRO_PRT_000015*/"));
  } catch (const std::exception& ex) {
    ShowExceptionBox(ex);
    return;
  }
  ShowMessageBox(QStringLiteral("ATENÇÃO: Emissão de certidão cancelada!"));
}

// A certificate must be chosen, the permission granted and the question answered yes before
// excluir is called. The row leaves the grid only after the deletion went through, since an
// exception returns earlier.
void TProtesto_Certidoes::btEstornarClick() {
  const qint64 id = IdAtual();
  if (id <= 0) {
    ShowMessageBox(QStringLiteral("Nenhuma certidão selecionada!"));
    return;
  }
  if (!AskPermission(QStringLiteral("PRTCT20031"))) {
    ShowMessageBox(QStringLiteral("Alteração não permitida!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Confirmar estorno de certidão?"))) return;
  try {
    Certidao::excluir(Connection(), id, QStringLiteral("/*ERRO_PRT_000016*/"));
  } catch (const std::exception& ex) {
    ShowExceptionBox(ex);
    return;
  }
  const QModelIndex c = DBGrid1->currentIndex();
  ClientDS->removeRow(c.isValid() ? c.row() : 0);
  ShowMessageBox(QStringLiteral("Certidão cancelada com sucesso!"));
}

void TProtesto_Certidoes::btImprimirClick() {
  if (ClientDS->rowCount() == 0) {
    ShowMessageBox(QStringLiteral("Nenhuma certidão selecionada!"));
    return;
  }
  ProtestoRelatorio::Abrir(ProtestoRelatorio::kCertidao, true, {QString::number(NumeroAtual())});
}
