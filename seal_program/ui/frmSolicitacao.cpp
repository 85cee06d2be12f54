/*
 * Lists attendances a page at a time and runs the two actions on the current one. Listar builds an
 * AttendanceListing from the filter fields; its pages, and those the paging buttons fetch, go
 * through CarregarAtendimentos, which replaces rows_, refills the table, and refreshes the count
 * and the buttons. Row r of the table is rows_[r], and the actions rely on that match to find the
 * attendance's id. listing_ is null before the first listing and after an attendance without a
 * number is finished; the paging and count code allows for that.
 */
#include "seal_program/ui/frmSolicitacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/kernel/NumberText.h"
#include "seal_program/data/DModule.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealUi.h"
#include "seal_program/ui/frmSolicitacaoAtos.h"

namespace SealProgram {

namespace {
// The order is that of the header labels and of the widths in the constructor. cCount comes last
// so that it equals the number of columns.
enum Col { cAtendimento, cData, cSituacao, cValor, cSolicitante, cCount };

QPushButton* button(const QString& name, const QString& caption, const QString& style, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Keeps a focused button from becoming the one that Enter presses, should the widget sit inside
  // a dialog.
  b->setAutoDefault(false);
  TfrmPrincipalStyles::Apply(b, style);
  return b;
}
}  // namespace

TfrmSolicitacao::TfrmSolicitacao(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSolicitacao"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#frmSolicitacao { background: #F6F6F6; }"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 12, 16, 12);
  lbTitulo = new QLabel(QStringLiteral("Controle de Atendimento"), this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  lbTitulo->setStyleSheet(QStringLiteral("font-size: 18pt; color: #6C6C6C;"));
  v->addWidget(lbTitulo);

  edtAtendimento = new QLineEdit(this);
  edtAtendimento->setObjectName(QStringLiteral("edtAtendimento"));
  edtAtendimento->setMaxLength(14);
  // Both dates start at today, so a listing made without touching the filters covers the current
  // day.
  edtDataInicial = new QDateEdit(QDate::currentDate(), this);
  edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
  edtDataFinal = new QDateEdit(QDate::currentDate(), this);
  edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
  for (QDateEdit* d : {edtDataInicial, edtDataFinal}) {
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    TfrmPrincipalStyles::Apply(d, QStringLiteral("stDateEdit"));
  }
  cbSituacao = new QComboBox(this);
  cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
  cbSituacao->addItems({QStringLiteral("TODOS"), QStringLiteral("AGUARDANDO PAGAMENTO"),
                        QStringLiteral("PAGAMENTO EFETUADO"), QStringLiteral("FINALIZADO")});
  cbSituacao->setEnabled(false);
  TfrmPrincipalStyles::Apply(cbSituacao, QStringLiteral("stComboBox"));
  edtCliente = new QLineEdit(this);
  edtCliente->setObjectName(QStringLiteral("edtCliente"));
  edtCliente->setMaxLength(200);
  for (QLineEdit* e : {edtAtendimento, edtCliente}) TfrmPrincipalStyles::Apply(e, QStringLiteral("stEdit"));

  auto* filters = new QHBoxLayout;
  filters->addWidget(Captioned(QStringLiteral("Atendimento"), edtAtendimento, this));
  filters->addWidget(Captioned(QStringLiteral("Data Inicial"), edtDataInicial, this));
  filters->addWidget(Captioned(QStringLiteral("Data Final"), edtDataFinal, this));
  filters->addWidget(Captioned(QStringLiteral("Situação"), cbSituacao, this));
  filters->addWidget(Captioned(QStringLiteral("Cliente"), edtCliente, this), 1);
  v->addLayout(filters);

  auto* buttons = new QHBoxLayout;
  btAlterarSolicitacao =
      button(QStringLiteral("btAlterarSolicitacao"), QStringLiteral("Alterar Solicitação"), QStringLiteral("stButtonSecondary"), this);
  btAlterarSolicitacao->setEnabled(false);
  btListar = button(QStringLiteral("btListar"), QStringLiteral("Listar"), QStringLiteral("stButtonPrimary"), this);
  btSalvarSelos = button(QStringLiteral("btSalvarSelos"), QStringLiteral("Salvar Selos"), QStringLiteral("stButtonPrimary"), this);
  btFinalizar = button(QStringLiteral("btFinalizar"), QStringLiteral("Finalizar"), QStringLiteral("stButtonSuccess"), this);
  buttons->addWidget(btAlterarSolicitacao);
  buttons->addStretch(1);
  buttons->addWidget(btListar);
  buttons->addWidget(btSalvarSelos);
  buttons->addWidget(btFinalizar);
  v->addLayout(buttons);

  tb_db_atendimento = new QStandardItemModel(0, cCount, this);
  tb_db_atendimento->setObjectName(QStringLiteral("tb_db_atendimento"));
  tb_db_atendimento->setHorizontalHeaderLabels({QStringLiteral("Atendimento"), QStringLiteral("Data"),
                                                QStringLiteral("Situação"), QStringLiteral("Valor R$"),
                                                QStringLiteral("Solicitante")});
  grdAtendimentos = new QTableView(this);
  grdAtendimentos->setObjectName(QStringLiteral("grdAtendimentos"));
  grdAtendimentos->setModel(tb_db_atendimento);
  grdAtendimentos->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One whole row at a time, because the actions work on the single current attendance.
  grdAtendimentos->setSelectionMode(QAbstractItemView::SingleSelection);
  grdAtendimentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdAtendimentos->verticalHeader()->hide();
  TfrmPrincipalStyles::Apply(grdAtendimentos, QStringLiteral("stGrid"));
  const int widths[cCount] = {120, 100, 200, 120, 400};
  for (int c = 0; c < cCount; ++c) grdAtendimentos->setColumnWidth(c, widths[c]);
  grdAtendimentos->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(grdAtendimentos, 1);

  auto* pages = new QHBoxLayout;
  lbContagem = new QLabel(this);
  lbContagem->setObjectName(QStringLiteral("lbContagem"));
  btAnterior = button(QStringLiteral("btAnterior"), QStringLiteral("Anterior"), QStringLiteral("stButtonLinkPrimary"), this);
  btProxima = button(QStringLiteral("btProxima"), QStringLiteral("Próxima"), QStringLiteral("stButtonLinkPrimary"), this);
  pages->addWidget(lbContagem, 1);
  pages->addWidget(btAnterior);
  pages->addWidget(btProxima);
  v->addLayout(pages);

  connect(btListar, &QPushButton::clicked, this, [this] { Listar(); });
  connect(btSalvarSelos, &QPushButton::clicked, this, [this] { SalvarSelos(); });
  connect(btFinalizar, &QPushButton::clicked, this, [this] { Finalizar(); });
  // The page is fetched before CarregarAtendimentos is entered, so if the fetch throws, rows_ and
  // the table keep the page they had. The null check covers a click with no listing in place.
  connect(btProxima, &QPushButton::clicked, this, [this] {
    if (listing_) Guarded([&] { CarregarAtendimentos(listing_->Next()); });
  });
  connect(btAnterior, &QPushButton::clicked, this, [this] {
    if (listing_) Guarded([&] { CarregarAtendimentos(listing_->Previous()); });
  });
  // Must come after setModel, which gives the view a new selection model; a connection made
  // earlier would hang on the old one.
  connect(grdAtendimentos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ButtonRule(); });
  connect(edtAtendimento, &QLineEdit::returnPressed, this, [this] { Listar(); });
  connect(edtCliente, &QLineEdit::returnPressed, this, [this] { Listar(); });
  // No listing exists yet, so these two calls clear the count and hide the paging and action
  // buttons.
  showCount();
  ButtonRule();
}

TfrmSolicitacao* TfrmSolicitacao::New(QWidget* parent) { return new TfrmSolicitacao(parent); }

// Gives the index into rows_ of the table's current row, or -1 if there is none. The bound check
// keeps a row that the table has but rows_ lacks from being used as an index.
int TfrmSolicitacao::currentRow() const {
  const QModelIndex i = grdAtendimentos->currentIndex();
  return i.isValid() && i.row() < int(rows_.size()) ? i.row() : -1;
}

// Runs when the current row changes and at the end of each load. Situation 0 offers Finalizar and
// situation 1 offers Salvar Selos, so the two never show together. With no current row the
// situation is -1 and neither shows.
void TfrmSolicitacao::ButtonRule() {
  const bool any = !rows_.empty();
  const int r = currentRow();
  const int situacao = r >= 0 ? rows_[size_t(r)].situacao : -1;
  btAlterarSolicitacao->setVisible(any);
  btSalvarSelos->setVisible(any && situacao == 1);
  btFinalizar->setVisible(any && situacao == 0);
}

// Call it after rows_ has been replaced, since the upper number comes from the size of the loaded
// page. The paging buttons show only when there is more than one page.
void TfrmSolicitacao::showCount() {
  const bool paged = listing_ && listing_->Pages() > 1;
  btAnterior->setVisible(paged);
  btProxima->setVisible(paged);
  if (!listing_) {
    lbContagem->clear();
    return;
  }
  btAnterior->setEnabled(listing_->HasPrevious());
  btProxima->setEnabled(listing_->HasNext());
  // Pages count from 0. With 100 to a page, the third page (2) of 237 attendances holds 37 rows:
  // first is 200, and the label reads 201 a 237 de 237.
  const int first = listing_->Page() * AttendanceListing::kPageSize;
  lbContagem->setText(listing_->Count() == 0
                          ? QStringLiteral("Nenhum atendimento encontrado.")
                          : QStringLiteral("Atendimentos %1 a %2 de %3")
                                .arg(first + 1)
                                .arg(first + int(rows_.size()))
                                .arg(listing_->Count()));
}

// Each call builds a new listing from the fields as they stand and starts at its first page.
// Changing a filter alone does not affect paging, which goes on with the listing already made.
void TfrmSolicitacao::Listar() {
  Guarded([&] {
    AttendanceFilter f{edtAtendimento->text(), edtDataInicial->date(), edtDataFinal->date(), edtCliente->text()};
    listing_ = std::make_unique<AttendanceListing>(TDModule::GetInstance(), f);
    CarregarAtendimentos(listing_->First());
  });
}

// Takes the rows by value, so a caller can move a page in or pass a list built from rows_ itself.
void TfrmSolicitacao::CarregarAtendimentos(std::vector<AttendanceRow> rows) {
  rows_ = std::move(rows);
  grdAtendimentos->setUpdatesEnabled(false);
  {
    // While the table is emptied and refilled, its rows and rows_ do not match. The blocker keeps
    // currentRowChanged from running ButtonRule in that state, and it ends with this block so that
    // setCurrentIndex below is heard.
    const QSignalBlocker block(grdAtendimentos->selectionModel());
    // Going through zero drops the old items and the old current row, so nothing of a longer page
    // remains.
    tb_db_atendimento->setRowCount(0);
    tb_db_atendimento->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
      const AttendanceRow& a = rows_[size_t(r)];
      // setItem hands the new item to the model, which frees it when the row goes.
      auto set = [&](int c, const QString& t, Qt::Alignment al = Qt::AlignLeft) {
        auto* item = new QStandardItem(t);
        item->setTextAlignment(al | Qt::AlignVCenter);
        tb_db_atendimento->setItem(r, c, item);
      };
      set(cAtendimento, a.atendimento);
      set(cData, a.data.toString(QStringLiteral("dd/MM/yyyy")));
      set(cSituacao, SituacaoCaption(a.situacao));
      set(cValor, FormatMoney(a.valorTotal), Qt::AlignRight);
      set(cSolicitante, a.solicitante);
    }
  }
  grdAtendimentos->setUpdatesEnabled(true);
  if (!rows_.empty()) grdAtendimentos->setCurrentIndex(tb_db_atendimento->index(0, 0));
  showCount();
  // Needed for an empty page: no current row is set then, so no signal would hide the action
  // buttons.
  ButtonRule();
}

// The dialog's answer is not used, because nothing in this list depends on it. Seals are bound to
// their acts while the dialog is open, not when it is confirmed.
void TfrmSolicitacao::SalvarSelos() {
  const int r = currentRow();
  if (r < 0) return;
  Guarded([&] { TfrmSolicitacaoAtos::SalvarSelos(rows_[size_t(r)].id); });
}

void TfrmSolicitacao::Finalizar() {
  const int r = currentRow();
  if (r < 0) return;
  Guarded([&] {
    const int id = rows_[size_t(r)].id;
    // Closing the dialog without confirming ends here, and the attendance is not finished.
    if (!TfrmSolicitacaoAtos::SalvarSelos(id)) return;
    FinishAttendance(TDModule::GetInstance(), id);
    // Set only after FinishAttendance has returned. The branch without a number shows this copy
    // again, and with the old situation ButtonRule would go on offering Finalizar.
    rows_[size_t(r)].situacao = 1;
    // The list then shows the finished attendance alone, read again.
    const QString numero = rows_[size_t(r)].atendimento;
    // A blank number cannot single out the attendance in a new listing, so the row in memory is
    // shown instead. It is copied into its own list before rows_ is replaced, and with listing_
    // reset the count is cleared and paging hidden.
    if (numero.trimmed().isEmpty()) {
      std::vector<AttendanceRow> one{rows_[size_t(r)]};
      listing_.reset();
      CarregarAtendimentos(std::move(one));
      return;
    }
    // Searches by number alone, with no dates or client, so the attendance is found even if it
    // lies outside the range in the filter fields.
    listing_ = std::make_unique<AttendanceListing>(TDModule::GetInstance(), AttendanceFilter{numero, {}, {}, {}});
    CarregarAtendimentos(listing_->First());
  });
}

}  // namespace SealProgram
