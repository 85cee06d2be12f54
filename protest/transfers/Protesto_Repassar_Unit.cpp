/*
 * Runs the transfer of collected amounts back to a presenter, in two dialogs. In the first,
 * picking a presenter and listing fills ClientDS with that presenter's titles; the clerk marks
 * rows, and confirming hands the marked ids to Repasse::confirmar, whose returned number is used
 * to print the batch. ClientDS holds both rows and marks, and the sums are worked out from it
 * afresh, so each change to it has to be followed by atualizar(). The second dialog, opened from
 * the first, lists the batches of a period and undoes or prints the current one. The SQL and the
 * stamping sit behind the Repasse functions.
 */
#include "protest/transfers/Protesto_Repassar_Unit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/printing/ProtestoRelatorio.h"
#include "protest/transfers/RepasseSql.h"
#include "protest/worklist/MarkedList.h"

namespace {
// Text that does not parse gives the default Money, the value the sums start from, so an
// unreadable amount adds nothing to a total instead of stopping the listing.
Money dinheiro(const QVariant& v) {
  const std::optional<Money> m = Money::parseDecimal(v.toString());
  return m ? *m : Money();
}
QString reais(Money m) { return QStringLiteral("R$ ") + m.toBrazilianText(2, true); }
// Pads with zeros to six digits: 42 becomes "000042". A longer number is kept whole, not cut.
QString fmt6(int n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }

// Frame shared by both dialogs. The caller gets the layout of an inner body widget to fill, and
// the pointer behind close is handed on to MakeFramelessDialog, which is how each dialog's Image4
// member is set.
QVBoxLayout* moldura(QDialog* d, const QString& objectName, const QString& heading, TImage** close) {
  d->setObjectName(objectName);
  QVBoxLayout* l = MakeFramelessDialog(d, heading, close, {.closeName = QStringLiteral("Image4")});
  auto* body = new QWidget(d);
  auto* b = new QVBoxLayout(body);
  l->addWidget(body, 1);
  return b;
}

// Enter in the presenter box lists its titles.
class EnterLista : public QObject {
 public:
  // The parent owns the filter. Passing the dialog itself ties the filter's life to the object
  // that the callback captures.
  EnterLista(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        f_();
        // Returning true consumes the key, so Enter reaches neither the combo box nor the dialog
        // after the listing has run.
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> f_;
};
}  // namespace

// ------------------------------------------------------------------ transfer

TProtesto_Repassar::TProtesto_Repassar(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  resize(1000, 600);
  QVBoxLayout* b = moldura(this, QStringLiteral("Protesto_Repassar"),
                           QStringLiteral("    Controle de Repasse de Valores ao Apresentante"), &Image4);

  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Apresentante:"), this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setMinimumWidth(420);
  top->addWidget(ComboBox1, 1);
  btListar = new QPushButton(QStringLiteral("Listar"), this);
  btListar->setObjectName(QStringLiteral("btListar"));
  btListar->setAutoDefault(false);
  top->addWidget(btListar);
  b->addLayout(top);

  // Each entry gives the row key, the heading and the display format. The keys are the names under
  // which btListarClick stores the values of a title.
  ClientDS = new MarkedListModel({{QStringLiteral("numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
                                  {QStringLiteral("data"), QStringLiteral("Protocolado"), QStringLiteral("dd/MM/yyyy")},
                                  {QStringLiteral("pg_data"), QStringLiteral("Data PG"), QStringLiteral("dd/MM/yyyy")},
                                  {QStringLiteral("dev_nome"), QStringLiteral("Devedor"), QString()},
                                  {QStringLiteral("cred_nome"), QStringLiteral("Credor"), QString()},
                                  {QStringLiteral("tit_valorprotestado"), QStringLiteral("Vr. Protestado"),
                                   QStringLiteral("R$ 0.00,")},
                                  {QStringLiteral("Calc_Listado"), QStringLiteral("Vr. Repasse"),
                                   QStringLiteral("R$ 0.00,")}},
                                 this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(ClientDS);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setColumnWidth(0, 110);
  DBGrid1->setColumnWidth(3, 260);
  DBGrid1->setColumnWidth(4, 200);
  b->addWidget(DBGrid1, 1);

  auto* bottom = new QHBoxLayout();
  btControle = new QPushButton(QStringLiteral("Controle de\nRepasse"), this);
  btControle->setObjectName(QStringLiteral("btControle"));
  bottom->addWidget(btControle);
  bottom->addStretch();
  // Adds a caption and a bold amount label to the bottom row and returns the label. It captures
  // local variables by reference, so it is usable only inside this constructor.
  auto total = [&](const QString& caption, const char* name) {
    bottom->addWidget(new QLabel(caption, this));
    auto* l = new QLabel(reais(Money()), this);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(120);
    bottom->addWidget(l);
    return l;
  };
  lbTotalListado = total(QStringLiteral("Total Listado:"), "lbTotalListado");
  lbTotalSelecionado = total(QStringLiteral("Total Selecionado:"), "lbTotalSelecionado");
  btPagar = new QPushButton(QStringLiteral("Confirmar\nRepasse"), this);
  btPagar->setObjectName(QStringLiteral("btPagar"));
  bottom->addWidget(btPagar);
  for (QPushButton* x : {btControle, btPagar}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one.
    // Here that could start the confirmation of a transfer.
    x->setAutoDefault(false);
    x->setMinimumSize(100, 48);
  }
  b->addLayout(bottom);

  // Another presenter empties the grid at once, so titles listed for one are never shown or
  // confirmed under the name of another.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
    ClientDS->clear();
    atualizar();
  });
  ComboBox1->installEventFilter(new EnterLista(this, [this] { btListarClick(); }));
  connect(btListar, &QPushButton::clicked, this, [this] { btListarClick(); });
  connect(btPagar, &QPushButton::clicked, this, [this] { btPagarClick(); });
  connect(btControle, &QPushButton::clicked, this, [this] { btControleClick(); });
  connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGrid1CellClick(i.row(), i.column()); });
  connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid1DblClick(i.row()); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1TitleClick(c); });

  // Comes last because it ends in atualizar(), which writes to the total labels and btPagar and
  // reads ClientDS; all of them must exist by then.
  CarregarApresentantes();
}

DbConnection& TProtesto_Repassar::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// Reloads the presenters and keeps the chosen one if it is still there. The titles grid always
// ends up empty, even when the choice did not change.
void TProtesto_Repassar::CarregarApresentantes() {
  const QString antes = ComboBox1->currentText();
  // Clearing and refilling the box changes its index several times. With signals blocked, the
  // change handler does not run for each step; the two calls at the end do its work once.
  const QSignalBlocker block(ComboBox1);
  ComboBox1->clear();
  ComboBox1->addItems(Repasse::apresentantes(Connection()));
  // Filling an empty box selects its first entry, so the index has to be set again. A text no
  // longer found gives -1, meaning no choice, and btListarClick then does nothing.
  ComboBox1->setCurrentIndex(ComboBox1->findText(antes));
  ClientDS->clear();
  atualizar();
}

void TProtesto_Repassar::btListarClick() {
  if (ComboBox1->currentIndex() < 0) return;
  const DbResult r = Connection().query(Repasse::titulosSql(Connection(), ComboBox1->currentText()));
  ClientDS->clear();
  for (int i = 0; i < r.rowCount(); ++i) {
    QVariantHash v;
    // Keys are lower-cased because the sums and the confirmation look values up by lower-case
    // name. A database null becomes an invalid QVariant.
    for (int c = 0; c < r.columnCount(); ++c) v.insert(r.column(c).name.toLower(), r.isNull(i, c) ? QVariant() : r.value(i, c));
    const Money dist = dinheiro(v.value(QStringLiteral("custasdistribuicao")));
    const Money pagas = dinheiro(v.value(QStringLiteral("custaspagas")));
    v.insert(QStringLiteral("calc_distribuicao"), dist.toDecimalText(2));
    v.insert(QStringLiteral("calc_custaspagas"), pagas.toDecimalText(2));
    // The amount to pass on is the protested value plus both costs: 100.00 protested, 12.50
    // distribution and 7.50 paid costs give 120.00. It is stored as decimal text, which dinheiro()
    // reads back when summing.
    v.insert(QStringLiteral("calc_listado"),
             (dist + pagas + dinheiro(v.value(QStringLiteral("tit_valorprotestado")))).toDecimalText(2));
    ClientDS->append(v, true);
  }
  ClientDS->setToggleState(true);
  atualizar();
}

void TProtesto_Repassar::DBGrid1CellClick(int row, int column) {
  if (column == ClientDS->markerColumn()) ClientDS->cellClick(row, column);
  atualizar();
}

// A double click on any column flips the mark of its row, while a single click counts only in the
// marker column.
void TProtesto_Repassar::DBGrid1DblClick(int row) {
  if (row >= 0 && row < ClientDS->rowCount()) ClientDS->setMarked(row, !ClientDS->isMarked(row));
  atualizar();
}

void TProtesto_Repassar::DBGrid1TitleClick(int column) {
  ClientDS->titleClick(column);
  atualizar();
}

namespace {
// Adds f(row) over all rows of the model; an empty list gives the default Money. Callers filter by
// returning Money() for a row that should not count.
template <class F>
Money soma(const MarkedListModel* m, F f) {
  Money s;
  for (int i = 0; i < m->rowCount(); ++i) s += f(i);
  return s;
}
}  // namespace

Money TProtesto_Repassar::Soma_Listado() const {
  return soma(ClientDS, [this](int i) { return dinheiro(ClientDS->value(i, QStringLiteral("calc_listado"))); });
}
// Marked rows only, whereas Soma_Listado takes every row: with 120.00 marked and 80.00 unmarked,
// this gives 120.00 and Soma_Listado 200.00.
Money TProtesto_Repassar::Soma_Repasse() const {
  return soma(ClientDS, [this](int i) {
    return ClientDS->isMarked(i) ? dinheiro(ClientDS->value(i, QStringLiteral("calc_listado"))) : Money();
  });
}
// Narrows Soma_Repasse to rows whose proc_eletronico is exactly "SIM"; the comparison is
// case-sensitive.
Money TProtesto_Repassar::Soma_Eletronico() const {
  return soma(ClientDS, [this](int i) {
    return ClientDS->isMarked(i) && ClientDS->value(i, QStringLiteral("proc_eletronico")).toString() == QStringLiteral("SIM")
               ? dinheiro(ClientDS->value(i, QStringLiteral("calc_listado")))
               : Money();
  });
}
// Like the two sums after it, this covers all listed rows, marked or not.
Money TProtesto_Repassar::Soma_Distribuicao() const {
  return soma(ClientDS, [this](int i) { return dinheiro(ClientDS->value(i, QStringLiteral("calc_distribuicao"))); });
}
Money TProtesto_Repassar::Soma_CustasPagas() const {
  return soma(ClientDS, [this](int i) { return dinheiro(ClientDS->value(i, QStringLiteral("calc_custaspagas"))); });
}
Money TProtesto_Repassar::Soma_Titulos() const {
  return soma(ClientDS, [this](int i) { return dinheiro(ClientDS->value(i, QStringLiteral("tit_valorprotestado"))); });
}

void TProtesto_Repassar::atualizar() {
  lbTotalListado->setText(reais(Soma_Listado()));
  const Money sel = Soma_Repasse();
  lbTotalSelecionado->setText(reais(sel));
  // The button depends on the amount, not on the number of marks, so marked rows that add up to
  // zero leave it disabled.
  btPagar->setEnabled(sel > Money());
}

void TProtesto_Repassar::btPagarClick() {
  // Repeats the button's state for direct calls of this method; past this point the marked sum is
  // above zero.
  if (!btPagar->isEnabled()) return;
  if (!AskPermission(QStringLiteral("PRTCT30033"))) return;
  // The same ids are kept in two forms: numbers for the database call and text for matching rows
  // in the grid model.
  QList<qint64> ids;
  QSet<QString> chaves;
  for (const QVariantHash& r : ClientDS->marked()) {
    ids << r.value(QStringLiteral("id")).toLongLong();
    chaves.insert(r.value(QStringLiteral("id")).toString());
  }
  int numero = 0;
  try {
    numero = Repasse::confirmar(Connection(), ids);
  } catch (const std::exception& e) {
    // Nothing was stamped: the rows stay listed for another try.
    ShowExceptionBox(e);
    return;
  }
  // Reached only when confirmar did not throw, so no row leaves the grid for a transfer that
  // failed.
  ClientDS->removeWhere(QStringLiteral("id"), chaves);
  if (ClientDS->rowCount() > 0) DBGrid1->selectRow(0);
  // This also empties the grid, so titles left unmarked appear again only after another listing.
  CarregarApresentantes();
  ProtestoRelatorio::Abrir(ProtestoRelatorio::kRepasse, false, {QString::number(numero)});
}

void TProtesto_Repassar::btControleClick() {
  // Hands on db_ as it is; when it is null, the second dialog falls back to the default connection
  // in the same way.
  TProtesto_RepassarControle c(db_);
  ShowModalDimmed(&c);
  // Batches may have been undone in the dialog just closed, so the presenters are read again.
  CarregarApresentantes();
}

// ------------------------------------------------------------------ batches

TProtesto_RepassarControle::TProtesto_RepassarControle(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  resize(1000, 560);
  QVBoxLayout* b = moldura(this, QStringLiteral("Protesto_RepassarControle"),
                           QStringLiteral("    Controle de Repasse de Valores ao Apresentante Gerados"), &Image4);
  auto* top = new QHBoxLayout();
  // Both ends of the period start at today, so the first listing covers the current day only.
  auto data = [&](const char* name) {
    auto* d = new QDateEdit(QDate::currentDate(), this);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("dd' de 'MMMM' de 'yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumWidth(200);
    return d;
  };
  DataInicial = data("DataInicial");
  DataFinal = data("DataFinal");
  top->addWidget(new QLabel(QStringLiteral("Período:"), this));
  top->addWidget(DataInicial);
  top->addWidget(new QLabel(QStringLiteral("até"), this));
  top->addWidget(DataFinal);
  PngSpeedButton1 = new QPushButton(QStringLiteral("Listar Repasses"), this);
  PngSpeedButton1->setObjectName(QStringLiteral("PngSpeedButton1"));
  top->addWidget(PngSpeedButton1);
  top->addStretch();
  b->addLayout(top);

  ClientDS = new QStandardItemModel(0, 8, this);
  ClientDS->setHorizontalHeaderLabels({QStringLiteral("Repasse"), QStringLiteral("Dt Repasse"), QStringLiteral("Apresentante"),
                                       QStringLiteral("Protestado"), QStringLiteral("Distribuição"),
                                       QStringLiteral("Pg (Apresentação)"), QStringLiteral("Total"),
                                       QStringLiteral("Eletronico")});
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(ClientDS);
  // The hidden last column carries the electronic value along with the row without showing it.
  DBGrid1->setColumnHidden(7, true);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setColumnWidth(2, 300);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  b->addWidget(DBGrid1, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  btEstornar = new QPushButton(QStringLiteral("Extornar"), this);
  btEstornar->setObjectName(QStringLiteral("btEstornar"));
  btImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
  btImprimir->setObjectName(QStringLiteral("btImprimir"));
  for (QPushButton* x : {PngSpeedButton1, btEstornar, btImprimir}) x->setAutoDefault(false);
  bottom->addWidget(btEstornar);
  bottom->addWidget(btImprimir);
  b->addLayout(bottom);

  connect(PngSpeedButton1, &QPushButton::clicked, this, [this] { PngSpeedButton1Click(); });
  connect(btEstornar, &QPushButton::clicked, this, [this] { btEstornarClick(); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
  // Lists at once on opening. It needs the grid, the model and both bottom buttons, hence its
  // place at the end.
  PngSpeedButton1Click();
}

DbConnection& TProtesto_RepassarControle::Connection() const { return db_ ? *db_ : DefaultConnection(); }

void TProtesto_RepassarControle::PngSpeedButton1Click() {
  const DbResult r = Connection().query(Repasse::lotesSql(DataInicial->date(), DataFinal->date()));
  // Removes the rows only; QStandardItemModel::clear() would drop the column headings too.
  ClientDS->removeRows(0, ClientDS->rowCount());
  for (int i = 0; i < r.rowCount(); ++i) {
    // Query columns 4 to 6 are the three amounts. Query column 3 goes to the hidden grid column 7,
    // so the amounts move to grid columns 3 to 5 and their sum fills column 6.
    const Money vp = dinheiro(r.value(i, 4)), dist = dinheiro(r.value(i, 5)), pagas = dinheiro(r.value(i, 6));
    QList<QStandardItem*> row;
    auto* n = new QStandardItem(fmt6(r.text(i, 0).toInt()));
    // Keeps the plain number beside the padded text, so RepasseAtual() reads 42 and need not parse
    // "000042".
    n->setData(r.text(i, 0).toInt(), Qt::UserRole);
    row << n << new QStandardItem(QDate::fromString(r.text(i, 1), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")))
        << new QStandardItem(r.text(i, 2)) << new QStandardItem(reais(vp)) << new QStandardItem(reais(dist))
        << new QStandardItem(reais(pagas)) << new QStandardItem(reais(vp + dist + pagas))
        << new QStandardItem(r.isNull(i, 3) ? QString() : r.text(i, 3));
    for (int c = 3; c <= 6; ++c) row[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ClientDS->appendRow(row);
  }
  if (ClientDS->rowCount() > 0) DBGrid1->selectRow(0);
  ClientDSAfterScroll();
}

// Looks only at whether there are rows, so it has to be called after each load or removal, not on
// a change of selection.
void TProtesto_RepassarControle::ClientDSAfterScroll() {
  const bool linhas = ClientDS->rowCount() > 0;
  btEstornar->setEnabled(linhas);
  btImprimir->setEnabled(linhas);
}

// Number of the current batch, or of the first row when none is current. Zero means an empty list,
// and both callers stop on it.
int TProtesto_RepassarControle::RepasseAtual() const {
  if (ClientDS->rowCount() == 0) return 0;
  const QModelIndex c = DBGrid1->currentIndex();
  const int row = c.isValid() ? c.row() : 0;
  return ClientDS->item(row, 0)->data(Qt::UserRole).toInt();
}

void TProtesto_RepassarControle::btEstornarClick() {
  const int n = RepasseAtual();
  if (n <= 0) return;
  // Undoing a batch changes as much as making one: the same right.
  if (!AskPermission(QStringLiteral("PRTCT30033"))) return;
  if (!AskYesNo(QStringLiteral("Confirmar estorno do repasse nº. ") + fmt6(n))) return;
  try {
    Repasse::estornar(Connection(), n);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return;
  }
  // Picks the row by the same rule as RepasseAtual(), so the line removed is that of the batch
  // just undone. If estornar throws, this is not reached and the line stays.
  const QModelIndex c = DBGrid1->currentIndex();
  ClientDS->removeRow(c.isValid() ? c.row() : 0);
  ClientDSAfterScroll();
}

void TProtesto_RepassarControle::btImprimirClick() {
  const int n = RepasseAtual();
  if (n > 0) ProtestoRelatorio::Abrir(ProtestoRelatorio::kRepasse, false, {QString::number(n)});
}
