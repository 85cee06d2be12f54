/*
 * Takes one remittance file from the proposed numbers to the confirmed distribution.
 * DistributeRemessa proposes a first number and office, lets the clerk change them, reads and
 * numbers the file, and then opens the window on the result. The window works on the caller's
 * DistributionRemessa by reference: edits in the refusal column go straight into its titles, and
 * Confirmar hands that same object to the database. Success is reported through Resultado, which
 * becomes true only after confirm has returned.
 */
#include "protest_exchange/distribution/Distribuicao_Eletronica_Remessa_Unit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Tipos.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest_exchange/distribution/DistributionNumbering.h"
#include "protest_exchange/distribution/IrregularityCodes.h"

namespace {
// The function lives inside a static local, so it exists from the first use, whichever comes
// first, setting or reading it. SetDistributionEspecieNome must run before a remittance is read
// for its names to be used.
EspecieNomeFn& especieNome() {
  static EspecieNomeFn fn;
  return fn;
}
// Zero-based place of "IR", the last of the grid's eight columns. The delegate, the edit flags and
// the storing of codes all depend on it, so it must move together with the headers and the cells
// in fill.
constexpr int kIrColumn = 7;

// The refusal column picks from the CRA's codes; any text may be typed.
class IrregularityDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cbIrregularidade"));
    c->setEditable(true);
    // The blank first entry lets the clerk take a refusal back.
    c->addItem(QString());
    c->addItems(DistributionIrregularityCodes());
    return c;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Writing to the model makes the grid emit itemChanged, and that is how the choice reaches
    // storeIrregularity. currentText also returns text that was typed and is not in the list.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};
}  // namespace

void SetDistributionEspecieNome(EspecieNomeFn fn) { especieNome() = std::move(fn); }

// Keeps references to the remittance and the connection, so both must outlive the window.
TDistribuicao_Eletronica_Remessa::TDistribuicao_Eletronica_Remessa(DistributionRemessa& remessa, DbConnection& db,
                                                                   const QDate& today, QWidget* parent)
    : QDialog(parent), remessa_(remessa), db_(db), today_(today) {
  setObjectName(QStringLiteral("Distribuicao_Eletronica_Remessa"));
  setWindowTitle(QStringLiteral("    Módulo de Distribuição Eletrônica"));
  resize(1000, 600);
  auto* lay = new QVBoxLayout(this);
  lbTitulo = new QLabel(QStringLiteral("    Módulo de Distribuição Eletrônica"), this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  lay->addWidget(lbTitulo);
  DBGrid1 = new QTableWidget(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setColumnCount(8);
  DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Identificador"), QStringLiteral("Cartório"),
                                      QStringLiteral("Sigla"), QStringLiteral("Nº Título"), QStringLiteral("Saldo"),
                                      QStringLiteral("Apresentante [Nome]"), QStringLiteral("Devedor [Nome]"),
                                      QStringLiteral("IR")});
  DBGrid1->setItemDelegateForColumn(kIrColumn, new IrregularityDelegate(DBGrid1));
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  lay->addWidget(DBGrid1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  buttons->addWidget(btConfirmar);
  buttons->addWidget(btCancelar);
  lay->addLayout(buttons);
  connect(btConfirmar, &QPushButton::clicked, this, &TDistribuicao_Eletronica_Remessa::Confirmar);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  // The grid is filled before itemChanged is connected; otherwise each refusal cell placed by fill
  // would be taken for an edit by the clerk.
  fill();
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kIrColumn) storeIrregularity(item->row());
  });
  if (DBGrid1->rowCount() > 0) DBGrid1->selectRow(0);
}

// Row r shows titles[r], and storeIrregularity relies on that match when it writes back. Sorting
// the grid or removing rows would put codes on the wrong titles.
void TDistribuicao_Eletronica_Remessa::fill() {
  DBGrid1->setRowCount(int(remessa_.titles.size()));
  for (int r = 0; r < int(remessa_.titles.size()); ++r) {
    const RemessaTitle& t = remessa_.titles[size_t(r)];
    // Numbers are padded with zeros: 42 shows as "000042" and office 3 as "03". A title without a
    // number (0 or less) or without an office (negative) shows a blank cell, while office 0 still
    // shows "00".
    const QStringList cells{
        t.procId > 0 ? QStringLiteral("%1").arg(t.procId, 6, 10, QLatin1Char('0')) : QString(),
        t.office >= 0 ? QStringLiteral("%1").arg(t.office, 2, 10, QLatin1Char('0')) : QString(),
        t.value("tit_especie_sigla"), t.value("tit_numero"), t.value("tit_vr_saldo"), t.value("apres_nome"),
        t.value("dev_nome"), t.irregularidade};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells.at(c));
      // Only the refusal column stays editable, since changes in other cells would not be carried
      // back to the titles.
      if (c != kIrColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      DBGrid1->setItem(r, c, item);
    }
  }
}

// Cuts the cell to its first two characters and puts the result both in the title and back in the
// grid, so "12abc" is kept and shown as "12". Blank text clears the refusal.
void TDistribuicao_Eletronica_Remessa::storeIrregularity(int row) {
  if (row < 0 || row >= int(remessa_.titles.size())) return;
  // Only the code is kept.
  const QString code = DBGrid1->item(row, kIrColumn)->text().left(2);
  remessa_.titles[size_t(row)].irregularidade = code;
  // Without the blocker, setText would emit itemChanged again and call this method from inside
  // itself.
  const QSignalBlocker block(DBGrid1);
  DBGrid1->item(row, kIrColumn)->setText(code);
}

// Reads the fee first, so a failure there stops before anything is confirmed. An error is shown
// and the window then closes as rejected: there is no second try in the same window, and the clerk
// starts again from the file.
void TDistribuicao_Eletronica_Remessa::Confirmar() {
  try {
    const qint64 fee = DistributionFeeCents(db_);
    remessa_.confirm(db_, fee, today_);
    Resultado = true;
    ShowMessageBox(QStringLiteral("    Arquivo processado com sucesso."));
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral(
                       "    Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMensagem: ") +
                   QString::fromUtf8(e.what()));
  }
  if (Resultado)
    accept();
  else
    reject();
}

bool DistributeRemessa(const QString& FileName) {
  return DistributeRemessa(FileName, DefaultConnection(), QDate::currentDate());
}

// Runs in a fixed order: propose, ask, read, number, show. Nothing is confirmed until the clerk
// presses Confirmar, and each failure or cancellation before that shows a message and returns
// false.
bool DistributeRemessa(const QString& FileName, DbConnection& db, const QDate& today) {
  QStringList offices;
  DistributionProposal p;
  DistributionRemessa remessa;
  try {
    const DbResult setting =
        db.query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'DSPCRTNUM'"));
    // When the setting has no row, parse receives an empty text and decides what that means.
    offices = DistributionOffices::parse(setting.rowCount() ? setting.text(0, 0) : QString());
    p = DistributionNumbering::proposeRemessa(db, offices);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return false;
  }
  TArrayString v;
  // The proposal is offered as the default answer, the number padded to the six digits of its
  // mask.
  PerguntarValores(QStringLiteral("Distribuição de Protesto"),
                   {QStringLiteral("Próximo Protocolo"), QStringLiteral("Próximo Cartório")},
                   {QStringLiteral("999999"), QStringLiteral("99")}, {6, 2}, {TTipos::tpInteiro, TTipos::tpInteiro},
                   {QStringLiteral("%1").arg(p.id, 6, 10, QLatin1Char('0')), p.office}, {}, v);
  // An empty answer list is how a cancelled question is recognised.
  if (v.isEmpty()) {
    ShowMessageBox(QStringLiteral("Operação cancelada pelo usuário."));
    return false;
  }
  // Both answers must convert to whole numbers; blank text fails the conversion and ends the
  // operation here.
  bool okId = false, okOffice = false;
  const qint64 first = v.value(0).trimmed().toLongLong(&okId);
  const int office = v.value(1).trimmed().toInt(&okOffice);
  if (!okId || !okOffice) {
    ShowMessageBox(QStringLiteral("Dados fornecidos inválidos, a operação será cancelada."));
    return false;
  }
  try {
    remessa = DistributionRemessa::read(FileName, today, especieNome());
    // The flag tells number whether the clerk kept the proposal, which takes both values
    // unchanged. Offices are compared as numbers, so "3" and "03" are the same answer. The
    // proposed id goes along as well, so number knows it even when another one was typed.
    remessa.number(first, office, offices, first == p.id && office == p.office.toInt(), p.id);
  } catch (const std::exception& e) {
    ShowMessageBox(QString::fromUtf8(e.what()));
    return false;
  }
  TDistribuicao_Eletronica_Remessa form(remessa, db, today);
  ShowModalDimmed(&form);
  // The result is read from Resultado, which stays false when the window is cancelled or closed
  // without confirming.
  return form.Resultado;
}
