/*
 * Lets the cashier register, reverse, write off and look up numbered seals in stock. The window's
 * buttons lead to free functions that check a right, ask for a range and then work on the
 * database, so the seal picker can call the same functions without the window. Both deletions,
 * reversal and write-off, go through one helper that checks for reserved or used rows in the same
 * transaction as the delete. Query results travel as rows of thirteen texts, which are formatted
 * for display when they enter the grid. The outcome enums tell the caller whether its own list
 * needs refreshing.
 */
#include "cashier/Caixa_Selos_Cadastro_Unit.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "cashier/seals/SealStockSql.h"
#include "cashier/seals/SealTypes.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/db/WriteRetry.h"

namespace {
const QString kAtencao = QStringLiteral("    ATENÇÃO\r\r    ");

// The seals named in a refusal: the first twenty, then "...".
QString sealList(const QStringList& seals) {
  // A list of 25 seals shows 20 and then the dots; a list of exactly 20 is shown whole, and mid()
  // copes with shorter ones.
  QStringList shown = seals.mid(0, 20);
  QString out = shown.join(QStringLiteral(", "));
  if (seals.size() > 20) out += QStringLiteral(", ...");
  return out;
}

// Deletes the rows of `where` unless one of them is reserved or used; those
// are returned and nothing is deleted. One transaction: the range's rows stay
// locked from the check to the delete, so no desk reserves one in between.
QStringList deleteUnlessBlocked(DbConnection& db, const QString& where, const QString& deleteSql) {
  // On a cluster a desk reserving one of the rows on another node conflicts
  // with the delete at commit; the later of the two is repeated.
  try {
    // The lambda may run more than once, so the check, the list and the delete all sit inside it:
    // a repeated run reads the rows again and starts with an empty list.
    return WriteRetry::run(db, [&]() -> QStringList {
      const DbResult r = db.query(SealStockSql::blockedInRangeSql(where));
      QStringList blocked;
      for (int i = 0; i < r.rowCount(); ++i) blocked << r.text(i, 0);
      // The transaction is ended on this path too, otherwise the rows read by the check would stay
      // locked while the clerk reads the refusal.
      if (blocked.isEmpty())
        db.exec(deleteSql);
      else
        db.rollbackTransaction();
      return blocked;
    });
  } catch (const EDatabaseError& e) {
    // A lost connection keeps its own exception type for handlers further up; any other database
    // error goes on as a plain Exception with just its message.
    if (e.isConnectionLoss()) throw;
    throw Exception(e.message());
  }
}

QPushButton* flatButton(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default, so without this Enter in a field could press one
  // of them.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

// ------------------------------------------------------------------ rights

bool SealRights::granted(const QString& code) {
  // Without a data module or a logged-in user the rights lookup is skipped, and the decision falls
  // to the permission dialog. The pointer test has to come first because the id is read through
  // it.
  if (sist_DModule && sist_DModule->UsuarioID > 0 &&
      UserAuth::ReadRights(DefaultConnection(), sist_DModule->UsuarioID, code).consultar)
    return true;
  return AskPermission(code);
}

// ------------------------------------------------------------ range dialog

TCaixa_Selos_CadastroCadastrar::TCaixa_Selos_CadastroCadastrar(QWidget* parent) : QDialog(parent) {
  // RegisterSealSeries looks for an existing dialog under this same name, so the two strings must
  // stay equal.
  setObjectName(QStringLiteral("Caixa_Selos_CadastroCadastrar"));
  setWindowTitle(QStringLiteral("Cadastro de Selos"));
  auto* root = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Cadastro de Selos"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont f = Label1->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  Label1->setFont(f);
  root->addWidget(Label1);

  auto* grid = new QGridLayout;
  // An empty mask leaves the field as free text; the number fields pass six digit positions.
  auto mono = [this](const QString& name, const QString& mask, int width) {
    auto* e = new TMaskEdit(this);
    e->setObjectName(name);
    if (!mask.isEmpty()) e->setEditMask(mask);
    e->setFixedWidth(width);
    return e;
  };
  Tipo = new QSpinBox(this);
  Tipo->setObjectName(QStringLiteral("Tipo"));
  Tipo->setRange(1, 15);
  Tipo->setValue(1);
  Espelho1 = mono(QStringLiteral("Espelho1"), QString(), 60);
  Espelho1->setUpperCase(true);
  Espelho1->setMaxLength(4);
  Numero1 = mono(QStringLiteral("Numero1"), QStringLiteral("999999"), 90);
  Espelho2 = mono(QStringLiteral("Espelho2"), QString(), 60);
  // Disabled because the final prefix is a copy of the initial one, kept up by eventFilter; a
  // range therefore stays within one prefix.
  Espelho2->setEnabled(false);
  Numero2 = mono(QStringLiteral("Numero2"), QStringLiteral("999999"), 90);
  SpinEdit2 = new QSpinBox(this);
  SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
  // The upper limit fits the largest range of two six-digit numbers: 0 to 999999 is 1000000 seals.
  // The count is for display, and the registration does not read it.
  SpinEdit2->setRange(0, 1000000);
  SpinEdit2->setEnabled(false);
  grid->addWidget(new QLabel(QStringLiteral("Tipo do Selo:"), this), 0, 0);
  grid->addWidget(Tipo, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Selo Inicial....:"), this), 1, 0);
  grid->addWidget(Espelho1, 1, 1);
  grid->addWidget(Numero1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Selo Final......:"), this), 2, 0);
  grid->addWidget(Espelho2, 2, 1);
  grid->addWidget(Numero2, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("Quatidade.....:"), this), 3, 0);
  grid->addWidget(SpinEdit2, 3, 1);
  root->addLayout(grid);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btOk = flatButton(QStringLiteral("btOk"), QStringLiteral("Ok"), this);
  btCancelar = flatButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), this);
  bar->addWidget(btOk);
  bar->addWidget(btCancelar);
  root->addLayout(bar);

  // Typing into an untouched number starts at its first position.
  for (TMaskEdit* n : {Numero1, Numero2}) n->setCursorPosition(0);
  Espelho1->installEventFilter(this);
  Numero1->installEventFilter(this);
  Numero2->installEventFilter(this);
  // Ok is the one button that sets Resposta. Cancel, Escape and closing the window leave it false,
  // which the caller reads as cancelled.
  connect(btOk, &QPushButton::clicked, this, [this] {
    Resposta = true;
    close();
  });
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::close);
}

// Blanks go wherever they stand, so "12 34 " becomes "1234", while leading zeros stay: "000120" is
// still six characters when it is joined to the prefix.
QString TCaixa_Selos_CadastroCadastrar::numero1() const { return Numero1->text().remove(' ').remove('_'); }
QString TCaixa_Selos_CadastroCadastrar::numero2() const { return Numero2->text().remove(' ').remove('_'); }

// Watches the fields without consuming anything: each event goes on to the base class, so typing
// works as usual.
bool TCaixa_Selos_CadastroCadastrar::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn && (o == Numero1 || o == Numero2)) {
    auto* n = static_cast<TMaskEdit*>(o);
    // A number that already holds digits keeps its cursor, so it can be corrected in the middle.
    if (n->text() == n->mask().emptyText()) n->setCursorPosition(0);
  }
  if (e->type() == QEvent::KeyRelease) {
    // Done on key release, when the field's text already includes the typed key.
    if (o == Espelho1) Espelho2->setText(Espelho1->text());
    if (o == Numero2) {
      bool ok1 = false, ok2 = false;
      const int n1 = numero1().toInt(&ok1), n2 = numero2().toInt(&ok2);
      // Both ends count, so 100 to 149 gives 50. While a number is missing or the end lies below
      // the start, the count keeps its last value.
      if (ok1 && ok2 && n2 >= n1) SpinEdit2->setValue(n2 - n1 + 1);
    }
  }
  return QDialog::eventFilter(o, e);
}

// ------------------------------------------------------------ registration

SealSeriesOutcome RegisterSealSeries(bool tagged, QList<QStringList>* usedRows) {
  // The right is checked before the dialog opens, so a refused user never gets to type a range.
  if (!SealRights::granted(QString::fromLatin1(SealRights::kRegister))) return SealSeriesOutcome::Refused;
  auto* found = FindAppComponent(QStringLiteral("Caixa_Selos_CadastroCadastrar"));
  // A dialog that already exists under this name is taken over, otherwise a new one is made. In
  // both cases the unique_ptr owns it and deletes it on return, so nobody else may keep a pointer
  // to it.
  std::unique_ptr<TCaixa_Selos_CadastroCadastrar> dlg(
      qobject_cast<TCaixa_Selos_CadastroCadastrar*>(found) ? static_cast<TCaixa_Selos_CadastroCadastrar*>(found)
                                                           : new TCaixa_Selos_CadastroCadastrar);
  // A dialog taken over may still hold true from before; without the reset, cancelling it would
  // count as Ok.
  dlg->Resposta = false;
  ShowModalDimmed(dlg.get());
  if (!dlg->Resposta) return SealSeriesOutcome::Cancelled;

  DbConnection& db = DefaultConnection();
  const QString T = dlg->Tipo->text();
  // The bounds are prefix and number joined as text, for example "ABCD" and "000100" give
  // "ABCD000100".
  const QString F = dlg->Espelho1->text() + dlg->numero1();
  const QString L = dlg->Espelho2->text() + dlg->numero2();
  // One condition serves the used check, the stock check and the reversal, so all three look at
  // the same range.
  const QString condition = SealStockSql::rangeCondition(db, T, F, L);
  try {
    // Used seals are looked for first, because a single one stops both the reversal and the
    // insert.
    const QList<QStringList> used = SealListRows(SealStockSql::usedInRangeSql(condition));
    if (!used.isEmpty()) {
      ShowMessageBox(kAtencao + QStringLiteral("Há selos já utilizados na série informada, o resultado da busca será "
                                               "listado para verificação."));
      // The caller may pass null when it does not want the rows.
      if (usedRows) *usedRows = used;
      return SealSeriesOutcome::UsedStop;
    }
    // A single seal in stock turns the whole call into a reversal. Nothing is inserted afterwards,
    // so registering the range again takes another call.
    if (db.query(SealStockSql::stockInRangeSql(condition)).rowCount() > 0) {
      if (!AskYesNo(kAtencao + QStringLiteral("Há selos já cadastrados na série informada, deseja estorná-los?")))
        return SealSeriesOutcome::NotReversed;
      // Reversal has its own right, asked once the clerk has agreed to it; the right to register
      // is not enough.
      if (!SealRights::granted(QString::fromLatin1(SealRights::kReverse))) return SealSeriesOutcome::Refused;
      // Checks the range again under lock, since another desk may have reserved a seal while the
      // question was open.
      const QStringList blocked = deleteUnlessBlocked(db, condition, SealStockSql::reverseSql(condition));
      if (!blocked.isEmpty()) {
        ShowMessageBox(kAtencao +
                       QStringLiteral("Há selos reservados ou utilizados na série informada, nenhum selo foi "
                                      "estornado: ") +
                       sealList(blocked));
        return SealSeriesOutcome::Refused;
      }
      ShowMessageBox(QStringLiteral("    SUCESSO\r\r    Selos estornados com sucesso."));
      return SealSeriesOutcome::Reversed;
    }
    bool ok1 = false, ok2 = false;
    const int n1 = dlg->numero1().toInt(&ok1);
    const int n2 = dlg->numero2().toInt(&ok2);
    // An empty or incomplete number ends here. If both fail, the message names the first one, and
    // the catch below turns the exception into Failed.
    if (!ok1 || !ok2)
      throw Exception(QStringLiteral("'%1' não é um valor inteiro válido").arg(ok1 ? dlg->numero2() : dlg->numero1()));
    ExecInTransaction(SealStockSql::seriesInsertSql(db, T, dlg->Espelho1->text(), dlg->numero1(), n1, n2, tagged), &db);
    ShowMessageBox(QStringLiteral("    SUCESSO\r\r    Selos cadastrados com sucesso."));
    return SealSeriesOutcome::Registered;
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return SealSeriesOutcome::Failed;
  }
}

// --------------------------------------------------------------- write-off

SealWriteOffOutcome WriteOffSeals() {
  // A refused right is reported as Cancelled, since nothing was asked and the caller has nothing
  // to reload.
  if (!SealRights::granted(QString::fromLatin1(SealRights::kWriteOff))) return SealWriteOffOutcome::Cancelled;
  TArrayString v;
  // The lists run in parallel, one entry per question: caption, width and value type. The answers
  // come back in v in that order.
  PerguntarValores(QStringLiteral("Baixar Selo"),
                   {QStringLiteral("Tipo"), QStringLiteral("Selo Inicial"), QStringLiteral("Selo Final")}, {},
                   {2, 10, 10}, {TTipos::tpInteiro, TTipos::tpTexto, TTipos::tpTexto}, {}, {}, v);
  // Fewer than three answers means the questions were not completed, and v[2] below must exist.
  if (v.size() < 3) return SealWriteOffOutcome::Cancelled;
  DbConnection& db = DefaultConnection();
  const QString &T = v[0], &F = v[1], &L = v[2];
  try {
    // The count stays text because the question shown to the clerk uses it as well; it is
    // converted just for the test against zero.
    const QString count = OpenSQL(SealStockSql::writeOffCountSql(db, T, F, L));
    if (count.toLongLong() == 0) {
      ShowMessageBox(kAtencao + QStringLiteral("Selos não encontrados no estoque."));
      return SealWriteOffOutcome::NotFound;
    }
    if (AskYesNo(SealStockSql::writeOffQuestion(count, F, L))) {
      // The check and the delete are built from the same type and bounds; if they differed, a
      // reserved seal could be deleted unchecked.
      const QStringList blocked =
          deleteUnlessBlocked(db, SealStockSql::writeOffWhere(db, T, F, L), SealStockSql::writeOffSql(db, T, F, L));
      if (blocked.isEmpty())
        ShowMessageBox(QStringLiteral("    Selos baixados com sucesso."));
      else
        ShowMessageBox(kAtencao +
                       QStringLiteral("Há selos reservados ou utilizados na série informada, nenhum selo foi "
                                      "baixado: ") +
                       sealList(blocked));
    }
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  // Asked is also the result after a No, a refusal for blocked seals or a database error, so it
  // does not mean that seals were written off.
  return SealWriteOffOutcome::Asked;
}

// ------------------------------------------------------------------- list

QList<QStringList> SealListRows(const QString& sql) {
  const DbResult r = DefaultConnection().query(sql);
  QList<QStringList> rows;
  rows.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) {
    QStringList row;
    // Each row gets exactly thirteen texts: nulls and columns the query does not have become empty
    // strings, so later code can index without checking.
    for (int c = 0; c < 13; ++c) row << (c < r.columnCount() && !r.isNull(i, c) ? r.text(i, c) : QString());
    rows << row;
  }
  return rows;
}

QString SealListDisplay(int column, const QString& value) {
  // Must come before the conversions, which would turn an empty value into 000000 or "Selo 00".
  if (value.isEmpty()) return value;
  switch (column) {
    case 0:
    case 6:
    // Pads to six digits without cutting: 123 becomes 000123 and 1234567 stays as it is.
    case 9: return QStringLiteral("%1").arg(value.toLongLong(), 6, 10, QLatin1Char('0'));
    // Type 3 is shown as "Selo 03".
    case 1: return QStringLiteral("Selo %1").arg(value.toInt(), 2, 10, QLatin1Char('0'));
    case 4:
    case 5:
    case 10: {
      // Just the first ten characters are parsed, so a time after the date is dropped: "2024-03-05
      // 10:20:30" becomes 05/03/2024. Text that is no date is shown unchanged.
      const QDate d = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
      return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : value;
    }
    default: return value;
  }
}

// ----------------------------------------------------------------- window

TCaixa_Selos_Cadastro::TCaixa_Selos_Cadastro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Caixa_Selos_Cadastro"));
  setWindowTitle(QStringLiteral("Cadastro de Selos"));
  resize(1000, 600);
  SetPanelColor(this, QColor(0xFEFEFE));
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Financeiro - Cadastro de Selos"), &form_ImgClose,
                                          {.onClose = [this] { close(); }, .titlePanel = &PnTitulo});

  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 10, 10, 10);
  Filtro = new QGroupBox(QStringLiteral("Filtro"), this);
  Filtro->setObjectName(QStringLiteral("Filtro"));
  auto* filter = new QHBoxLayout(Filtro);
  ComboBox1 = new QComboBox(Filtro);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // The order of these captions matters, since the search takes the position plus one as the type.
  ComboBox1->addItems(SealTypes::shortCaptions());
  ComboBox1->setMinimumWidth(240);
  ComboBox2 = new QComboBox(Filtro);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setEditable(true);
  ComboBox2->setMinimumWidth(220);
  btBuscar = flatButton(QStringLiteral("btBuscar"), QStringLiteral("Buscar"), Filtro);
  filter->addWidget(ComboBox1);
  filter->addWidget(ComboBox2, 1);
  filter->addWidget(btBuscar);
  body->addWidget(Filtro);

  // The column count must match the thirteen texts per row of SealListRows and the loop in
  // setRows.
  DBGrid1 = new QTableWidget(0, 13, this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QString(), "Tipo", "Número", QString(), "Dt Entrada", "Dt Saida", "Caixa",
                                      "Referência", "Ref. Número", "Nº. Remessa", "Dt. Remessa", "Ato Praticado",
                                      QString()});
  // Hidden columns are still filled, so their values can be read from the grid's items.
  for (int c : {0, 3, 12}) DBGrid1->setColumnHidden(c, true);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  body->addWidget(DBGrid1, 1);
  root->addLayout(body, 1);

  auto* actions = new QFrame(this);
  actions->setObjectName(QStringLiteral("Panel2"));
  actions->setFixedHeight(60);
  auto* bar = new QHBoxLayout(actions);
  bar->setContentsMargins(10, 10, 10, 10);
  form_btNovaSeq = new TPanelButton(QStringLiteral("form_btNovaSeq"), QStringLiteral("Nova Seq."), 1, actions);
  form_btBaixar = new TPanelButton(QStringLiteral("form_btBaixar"), QStringLiteral("Baixar Selo"), 1, actions);
  form_btFechar = new TPanelButton(QStringLiteral("form_btFechar"), QStringLiteral("Fechar"), 2, actions);
  for (TPanelButton* b : {form_btNovaSeq, form_btBaixar, form_btFechar}) {
    b->setFixedSize(110, 38);
    BindHoverHandlers(b);
  }
  bar->addWidget(form_btNovaSeq);
  bar->addWidget(form_btBaixar);
  bar->addStretch(1);
  bar->addWidget(form_btFechar);
  root->addWidget(actions);

  ComboBox2->installEventFilter(this);
  // In an editable combo box the typing happens in the inner line edit, so it needs the filter as
  // well.
  if (ComboBox2->lineEdit()) ComboBox2->lineEdit()->installEventFilter(this);
  connect(btBuscar, &QPushButton::clicked, this, &TCaixa_Selos_Cadastro::btBuscarClick);
  connect(form_btNovaSeq, &TPanelButton::clicked, this, &TCaixa_Selos_Cadastro::btCadastrarClick);
  connect(form_btBaixar, &TPanelButton::clicked, this, &TCaixa_Selos_Cadastro::btBaixarClick);
  connect(form_btFechar, &TPanelButton::clicked, this, &QDialog::close);
}

bool TCaixa_Selos_Cadastro::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (o == ComboBox2 || o == ComboBox2->lineEdit())) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btBuscar->click();
      // Consumes the key, so the combo box does not also act on Enter.
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TCaixa_Selos_Cadastro::keyPressEvent(QKeyEvent* e) {
  // Enter belongs to the search field; the window closes through its buttons.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  // Other keys keep QDialog's own handling.
  QDialog::keyPressEvent(e);
}

void TCaixa_Selos_Cadastro::setRows(const QList<QStringList>& rows) {
  // Going through zero rows drops the old items before the new ones are set.
  DBGrid1->setRowCount(0);
  DBGrid1->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 13; ++c) {
      auto* item = new QTableWidgetItem(SealListDisplay(c, rows[r].value(c)));
      // The raw value is kept beside the formatted text, because padding and date formatting
      // change what the cell shows.
      item->setData(Qt::UserRole, rows[r].value(c));
      DBGrid1->setItem(r, c, item);
    }
  // Column 2 is used because column 0 is hidden and could not show the current cell.
  if (!rows.isEmpty()) DBGrid1->setCurrentCell(0, 2);
  DBGrid1->resizeColumnsToContents();
}

void TCaixa_Selos_Cadastro::btBuscarClick() {
  const auto condition = SealStockSql::searchCondition(DefaultConnection(), ComboBox1->currentIndex() + 1,
                                                       ComboBox2->currentText());
  // No condition means that the search text was empty; the grid then keeps its previous rows.
  if (!condition) {
    ShowMessageBox(kAtencao + QStringLiteral("O valor da busca não pode ser vazio!"));
    return;
  }
  setRows(SealListRows(SealStockSql::searchSql(*condition)));
}

void TCaixa_Selos_Cadastro::btCadastrarClick() {
  QList<QStringList> used;
  // The seals that stopped the registration replace the list, so the clerk can check them. Any
  // other outcome leaves the grid as it was.
  if (RegisterSealSeries(true, &used) == SealSeriesOutcome::UsedStop) setRows(used);
}

// The outcome is not used here; the grid shows the change at the next search.
void TCaixa_Selos_Cadastro::btBaixarClick() { WriteOffSeals(); }

void InstallSealWindows() {
  // Registers a factory and builds no window yet; each call of the lambda makes a new one.
  ModuleForms::registerDialog(QStringLiteral("TCaixa_Selos_Cadastro"), [] { return new TCaixa_Selos_Cadastro; });
}
