/*
 * Lists the registrations that wait to be sent, lets the clerk tick them, and runs the batch over
 * them with a client that lives for that one run. Itens is the state everything works on: row i of
 * the table is element i of Itens, and refresh redraws the table from it after a load or a batch.
 * A refused password ends in a question for new credentials, which are then stored. The
 * constructor leaves the list empty, so whoever creates the window calls Carregar before showing
 * it.
 */
#include "registries/edut/RTD_B_SVR_Unit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/SetGridRowHeight.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "registries/edut/IEdutClient.h"

namespace {
// Column positions, in the order of the header labels and of the cell texts built in refresh; the
// three must change together.
enum Col { cProtocolo, cData, cCecaf, cImagens, cServico, cSelo };
}

TRTD_B_SVR::TRTD_B_SVR(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RTD_B_SVR"));
  setWindowTitle(QStringLiteral("    Conclusão de Serviços [RTD]"));
  resize(720, 460);
  QVBoxLayout* body = MakeFramelessDialog(this, windowTitle(), &form_ImgClose);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(8, 8, 8, 8);
  body->addLayout(inner);

  DBGrid = new QTableWidget(0, 6, this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setHorizontalHeaderLabels({QStringLiteral("Protocolo"), QStringLiteral("Data"), QStringLiteral("CECAF"),
                                     QStringLiteral("Imagens"), QStringLiteral("Serviço"), QStringLiteral("Selo")});
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->verticalHeader()->hide();
  DBGrid->horizontalHeader()->setStretchLastSection(true);
  DBGrid->setColumnWidth(cProtocolo, 110);
  DBGrid->setColumnWidth(cServico, 140);
  SetGridRowHeight(DBGrid);
  inner->addWidget(DBGrid, 1);
  connect(DBGrid, &QTableWidget::cellClicked, this, &TRTD_B_SVR::DBGridCellClick);
  connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TRTD_B_SVR::DBGridTitleClick);
  // Follows the current row when it moves by keyboard too, which cellClicked does not report.
  connect(DBGrid, &QTableWidget::currentCellChanged, this, [this] { updateLabel(); });

  lbTitulo = new QLabel(this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  inner->addWidget(lbTitulo);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btProcessar = new TPanelButton(QStringLiteral("btProcessar"), QStringLiteral("Processar"), 1, this);
  btFechar = new TPanelButton(QStringLiteral("btFechar"), QStringLiteral("Fechar"), 2, this);
  for (TPanelButton* b : {btProcessar, btFechar}) {
    b->setFixedSize(120, 35);
    BindHoverHandlers(b);
    buttons->addWidget(b);
  }
  inner->addLayout(buttons);
  connect(btProcessar, &TPanelButton::clicked, this, &TRTD_B_SVR::btProcessarClick);
  connect(btFechar, &TPanelButton::clicked, this, &QDialog::reject);
}

void TRTD_B_SVR::Carregar() {
  Itens = EdutEnvio::lista(DefaultConnection());
  refresh();
}

// Rebuilds each cell with a new item; the table owns its items and deletes the one it replaces.
// Number 42 shows as 000042.
void TRTD_B_SVR::refresh() {
  DBGrid->setRowCount(int(Itens.size()));
  for (int i = 0; i < Itens.size(); ++i) {
    const EdutEnvio::Item& it = Itens.at(i);
    const QStringList cells{QStringLiteral("%1").arg(it.numero, 6, 10, QLatin1Char('0')),
                            it.data.toString(QStringLiteral("dd/MM/yyyy")), QString::number(it.cecaf),
                            QString::number(it.imagens), it.servico, it.selo};
    // The first row (i = 0) gives 1 % 2 = 1 and is white, the second gives 0 and is light grey.
    const QColor back = (i + 1) % 2 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xF8, 0xF8, 0xF8);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells.at(c));
      item->setBackground(back);
      // A table item shows a check box once it has been given a check state, so the other columns
      // get none.
      if (c == cProtocolo) item->setCheckState(it.SN ? Qt::Checked : Qt::Unchecked);
      DBGrid->setItem(i, c, item);
    }
  }
  updateLabel();
}

// The current row is -1 while no cell is current; qMax lifts that to 0, so five rows read "1 de
// 5". An empty list reads "0 de 0".
void TRTD_B_SVR::updateLabel() {
  const int row = DBGrid->currentRow();
  lbTitulo->setText(QStringLiteral("Titulo %1 de %2").arg(Itens.isEmpty() ? 0 : qMax(row, 0) + 1).arg(Itens.size()));
}

// The box is set from Itens instead of being flipped itself, because the table may already have
// toggled it when the click fell right on the box.
void TRTD_B_SVR::DBGridCellClick(int row, int column) {
  if (column != cProtocolo || row < 0 || row >= Itens.size()) return;
  Itens[row].SN = !Itens[row].SN;
  DBGrid->item(row, cProtocolo)->setCheckState(Itens[row].SN ? Qt::Checked : Qt::Unchecked);
}

// Inverts each tick instead of setting them alike: on, off, on becomes off, on, off.
void TRTD_B_SVR::DBGridTitleClick(int column) {
  if (column != cProtocolo) return;
  const int current = DBGrid->currentRow();
  for (int i = 0; i < Itens.size(); ++i) {
    Itens[i].SN = !Itens[i].SN;
    DBGrid->item(i, cProtocolo)->setCheckState(Itens[i].SN ? Qt::Checked : Qt::Unchecked);
  }
  if (current >= 0) DBGrid->setCurrentCell(current, cProtocolo);
}

// The client's page waits run the event loop, so the table and the button are disabled first: the
// ticks must not change, nor a second batch start, while this one runs.
void TRTD_B_SVR::btProcessarClick() {
  if (Itens.isEmpty()) return;
  DBGrid->setEnabled(false);
  btProcessar->setEnabled(false);
  std::unique_ptr<IEdutClient> client = NewEdutClient();
  DbConnection& db = DefaultConnection();
  const EdutEnvio::Resultado r = EdutEnvio::processar(db, *client, Itens);
  // Copied now because the client is destroyed before the message is shown. The browser client's
  // status window stays on top and would otherwise remain over the message box.
  const QString status = client->Status();
  client.reset();
  DBGrid->setEnabled(true);
  btProcessar->setEnabled(true);
  refresh();
  if (r == EdutEnvio::Resultado::SemConexao) {
    ShowMessageBox(status);
  } else if (r == EdutEnvio::Resultado::SenhaRecusada) {
    // The password field starts empty: the stored one is never shown.
    TArrayString v;
    PerguntarValores(QStringLiteral("DUT Eletrônico"), {QStringLiteral("Usuário"), QStringLiteral("Senha")}, {}, {80, 40},
                     {TTipos::tpTexto, TTipos::tpSenha}, {GetCadastroValue(QStringLiteral("RTDDUTUSE")), QString()}, {},
                     v);
    // Both answers are needed to save; with any other count the stored credentials stay as they
    // were.
    if (v.size() == 2) {
      EdutEnvio::salvarCredenciais(db, v.at(0), v.at(1));
      ShowMessageBox(QStringLiteral("Senha atualizada com sucesso."));
    }
  }
}

// A window already open under this owner, found by the object name the constructor sets, is
// reloaded instead of opening a second one. Otherwise the form lives until ShowModalDimmed
// returns.
void AbrirRTD_B_SVR(QWidget* owner) {
  if (owner)
    if (auto* open = owner->findChild<TRTD_B_SVR*>(QStringLiteral("RTD_B_SVR"))) {
      open->Carregar();
      return;
    }
  auto form = std::make_unique<TRTD_B_SVR>(owner);
  form->Carregar();
  ShowModalDimmed(form.get());
}

void InstallEdutWindows() {
  const auto factory = []() -> QDialog* {
    auto* f = new TRTD_B_SVR;
    f->Carregar();
    return f;
  };
  ModuleForms::registerDialog(QStringLiteral("TRTD_B_SVR"), factory);
}
