/*
 * Shows the acts of one attendance in a modal dialog, where seals are bound to acts and seal
 * images are generated. The static SalvarSelos loads the acts, fills a form through Load and
 * reports whether it was confirmed. rows_ holds the data and the table mirrors it row by row:
 * ticks flow from the table into rows_, and other changes are made in rows_ and then redrawn by
 * showRow. PraticarAto writes each seal to the database at once, so confirming or closing the
 * dialog decides only the returned answer.
 */
#include "seal_program/ui/frmSolicitacaoAtos.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"
#include "core/ui/ModalDimmed.h"
#include "seal_program/data/DModule.h"
#include "seal_program/entity/ContainerFactory.h"
#include "seal_program/requests/SealBinding.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealUi.h"
#include "seal_program/ui/frmFinanceiroCrudSelos.h"

namespace SealProgram {

namespace {
enum Col { cChecked, cCodigo, cAuxiliar, cValorDoc, cData, cSelo, cValor, cCount };

// While an act is being done the dialog shows only its dark background.
class BusyLook {
 public:
  // Keeps the present style sheet before replacing it, so the destructor can put back exactly what
  // was there. The selector names the dialog's object, which keeps the black off other widgets.
  explicit BusyLook(TfrmSolicitacaoAtos& d) : d_(d), sheet_(d.styleSheet()) {
    d_.pnCorpo->hide();
    d_.setStyleSheet(QStringLiteral("#%1 { background: #000000; }").arg(d_.objectName()));
  }
  ~BusyLook() {
    d_.setStyleSheet(sheet_);
    d_.pnCorpo->show();
  }

 private:
  TfrmSolicitacaoAtos& d_;
  QString sheet_;
};
}  // namespace

TfrmSolicitacaoAtos::TfrmSolicitacaoAtos(QWidget* parent)
    : TSealDialog(QStringLiteral("frmSolicitacaoAtos"), QStringLiteral("Atos do Atendimento"), parent) {
  db_atendimento_atos = new QStandardItemModel(0, cCount, this);
  db_atendimento_atos->setObjectName(QStringLiteral("db_atendimento_atos"));
  db_atendimento_atos->setHorizontalHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Auxiliar"),
                                                  QStringLiteral("Valor Documento"), QStringLiteral("Data"),
                                                  QStringLiteral("Selo"), QStringLiteral("Valor")});
  grdAtos = new QTableView(pnCorpo);
  grdAtos->setObjectName(QStringLiteral("grdAtos"));
  grdAtos->setModel(db_atendimento_atos);
  grdAtos->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdAtos->setSelectionMode(QAbstractItemView::SingleSelection);
  // Stops text editing only; a checkable item can still be ticked with a click.
  grdAtos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdAtos->verticalHeader()->hide();
  // The right-click menu is built from the table's own actions, which is why acPraticarAto is
  // added to grdAtos.
  grdAtos->setContextMenuPolicy(Qt::ActionsContextMenu);
  TfrmPrincipalStyles::Apply(grdAtos, QStringLiteral("stGrid"));
  const int widths[cCount] = {40, 80, 70, 120, 100, 120, 100};
  for (int c = 0; c < cCount; ++c) grdAtos->setColumnWidth(c, widths[c]);
  grdAtos->horizontalHeader()->setStretchLastSection(true);
  acPraticarAto = new QAction(QStringLiteral("Praticar Ato"), grdAtos);
  acPraticarAto->setObjectName(QStringLiteral("acPraticarAto"));
  grdAtos->addAction(acPraticarAto);
  connect(acPraticarAto, &QAction::triggered, this, [this] { PraticarAto(); });
  // Toggles rows_ first and then redraws, since showRow takes the tick from there.
  connect(grdAtos, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    rows_[size_t(i.row())].checked = !rows_[size_t(i.row())].checked;
    showRow(i.row());
  });
  // A click on the tick box ticks the act too.
  connect(db_atendimento_atos, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    if (item->column() != cChecked || item->row() >= int(rows_.size())) return;
    rows_[size_t(item->row())].checked = item->checkState() == Qt::Checked;
  });
  body()->addWidget(grdAtos, 1);
  auto* row = new QHBoxLayout;
  btGerarImagens = new QPushButton(QStringLiteral("Gerar Imagens"), pnCorpo);
  btGerarImagens->setObjectName(QStringLiteral("btGerarImagens"));
  TfrmPrincipalStyles::Apply(btGerarImagens, QStringLiteral("stButtonSecondary"));
  btFechar = new QPushButton(QStringLiteral("Fechar"), pnCorpo);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  TfrmPrincipalStyles::Apply(btFechar, QStringLiteral("stButtonLinkCancel"));
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), pnCorpo);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  TfrmPrincipalStyles::Apply(btConfirmar, QStringLiteral("stButtonSuccess"));
  // Buttons in a dialog are autoDefault by default, so a focused Fechar or Gerar Imagens would
  // otherwise take Enter from Confirmar.
  for (QPushButton* b : {btGerarImagens, btFechar, btConfirmar}) b->setAutoDefault(false);
  // Enter confirms the dialog.
  btConfirmar->setDefault(true);
  row->addWidget(btGerarImagens);
  row->addStretch(1);
  row->addWidget(btFechar);
  row->addWidget(btConfirmar);
  body()->addLayout(row);
  connect(btGerarImagens, &QPushButton::clicked, this, [this] { GerarImagens(); });
  connect(btConfirmar, &QPushButton::clicked, this, &QDialog::accept);
  connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 480);
}

// rows_ is replaced before the table is filled, because showRow reads from it. The current row is
// set only if there is an act.
void TfrmSolicitacaoAtos::Load(int atendimentoId, std::vector<ActRow> rows) {
  FId = atendimentoId;
  rows_ = std::move(rows);
  db_atendimento_atos->setRowCount(0);
  db_atendimento_atos->setRowCount(int(rows_.size()));
  for (int r = 0; r < int(rows_.size()); ++r) showRow(r);
  if (!rows_.empty()) grdAtos->setCurrentIndex(db_atendimento_atos->index(0, cCodigo));
}

void TfrmSolicitacaoAtos::showRow(int r) {
  const ActRow& a = rows_[size_t(r)];
  // Without the blocker, the new tick item would come back through the itemChanged handler as if
  // the user had clicked it. The blocker also silences the model towards the view, hence the
  // explicit viewport update at the end.
  const QSignalBlocker block(db_atendimento_atos);
  auto* check = new QStandardItem;
  check->setCheckable(true);
  check->setCheckState(a.checked ? Qt::Checked : Qt::Unchecked);
  db_atendimento_atos->setItem(r, cChecked, check);
  auto text = [&](int c, const QString& t, Qt::Alignment al = Qt::AlignLeft) {
    auto* item = new QStandardItem(t);
    item->setTextAlignment(al | Qt::AlignVCenter);
    db_atendimento_atos->setItem(r, c, item);
  };
  // Padded with zeros to six digits: code 42 shows as 000042.
  text(cCodigo, QStringLiteral("%1").arg(a.codigo, 6, 10, QLatin1Char('0')));
  text(cAuxiliar, QString::number(a.qtde_auxiliar), Qt::AlignRight);
  text(cValorDoc, FormatMoney(a.ato_valor_doc), Qt::AlignRight);
  text(cData, a.ato_data.toString(QStringLiteral("dd/MM/yyyy")));
  text(cSelo, a.ato_selo_numero);
  text(cValor, FormatMoney(a.valorTotal), Qt::AlignRight);
  grdAtos->viewport()->update();
}

// With no current row the first act is used; -1 means that there are no acts.
int TfrmSolicitacaoAtos::currentRow() const {
  const QModelIndex i = grdAtos->currentIndex();
  return i.isValid() ? i.row() : (rows_.empty() ? -1 : 0);
}

void TfrmSolicitacaoAtos::PraticarAto() {
  const int r = currentRow();
  if (r < 0) return;
  Guarded([&] {
    // Declared inside the lambda so that the normal look returns on every way out: success, a
    // cancelled choice or an exception, which unwinds it before Guarded can handle the error.
    BusyLook busy(*this);
    ActRow& a = rows_[size_t(r)];
    const int tipo = SealTypeOfAct(a.codigo, QDate::currentDate());
    QString selo;
    QDate data;
    // A false result leaves the act as it was, with nothing written.
    if (!TfrmFinanceiroCrudSelos::Get(tipo, a.ato_selo_numero, SelosJaSelecionados(rows_, tipo), selo, data)) return;
    TDModule& dm = TDModule::GetInstance();
    // Asked after the seal has been chosen, right before the write, because the choice may have
    // kept the user waiting for some time.
    if (!dm.OnLineDB()) throw Exception(QStringLiteral("Conexão caiu."));
    // The binding comes before the row is changed, so if it throws, the table still shows the
    // act's former seal.
    BindSeal(dm.FDConnection1(), {a.id, tipo, selo, data}, SealProgramHolder(LoggedLogin()));
    a.ato_data = data;
    a.ato_selo_tipo = tipo;
    a.ato_selo_numero = selo;
    showRow(r);
  });
  // Hiding pnCorpo took the focus away from the table inside it, so it is given back here.
  grdAtos->setFocus();
}

void TfrmSolicitacaoAtos::GerarImagens() {
  Guarded([&] {
    const QString folder = AskFolder(QStringLiteral("Selo Digital"));
    // An empty folder counts as a cancelled choice, not as an error.
    if (folder.isEmpty()) return;
    // The attendance is looked up again by id, since only the id and the acts are kept here and it
    // may be gone by now. One without a number passes an empty text.
    const auto atendimento = TContainerFactory::caixa_mov_atendimento()->Find(FId);
    if (!atendimento) throw Exception(QStringLiteral("O atendimento não existe mais."));
    TDModule& dm = TDModule::GetInstance();
    if (!dm.OnLineDB()) throw Exception(QStringLiteral("Conexão caiu."));
    GenerateImages(dm.FDConnection1(), folder, atendimento->atendimento.value_or(QString()), rows_, LoggedLogin());
    if (!rows_.empty()) grdAtos->setCurrentIndex(db_atendimento_atos->index(0, cCodigo));
  });
}

bool TfrmSolicitacaoAtos::SalvarSelos(int AtendimentoId) {
  // Loaded before the form exists, so a failed load shows no dialog and the exception reaches the
  // caller.
  std::vector<ActRow> rows = LoadActRows(AtendimentoId, QDate::currentDate());
  TfrmSolicitacaoAtos form;
  form.Load(AtendimentoId, std::move(rows));
  form.grdAtos->setFocus();
  // True only for Confirmar or Enter. TfrmSolicitacao::Finalizar relies on this to decide whether
  // to finish the attendance.
  return ShowModalDimmed(&form) == QDialog::Accepted;
}

}  // namespace SealProgram
