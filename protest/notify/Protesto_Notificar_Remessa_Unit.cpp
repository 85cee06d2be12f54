/*
 * Runs one dialog in two exclusive modes that share the date field, the marked list and titulos_,
 * the full records behind the list rows. Each mode starts from its "Voltar" handler, which empties
 * the list and decides which controls are open; listing titles or picking a remittance then fills
 * the list through carregar. Both modes write through gerar, which keeps the marked titles, asks
 * for a folder and passes one request to BoletoRemessaGravacao. After a file is written or a
 * remittance is undone the mode goes back to its start state, so the next step needs a fresh load.
 */
#include "protest/notify/Protesto_Notificar_Remessa_Unit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/SetGridRowHeight.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/boleto/BoletoRemessaConsulta.h"
#include "protest/boleto/BoletoRemessaGravacao.h"
#include "protest/notify/NotifyGrid.h"
#include "protest/worklist/MarkedList.h"

namespace {
// Auto-default is switched off because a push button in a QDialog otherwise reacts to Enter, for
// instance when it is pressed in the date field.
QPushButton* botao(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}
}  // namespace

// With a null db the global data module must already exist, since the address of its DATABASE
// member is taken here.
TProtesto_Notificar_Remessa::TProtesto_Notificar_Remessa(DbConnection* db, QWidget* parent)
    : QDialog(parent), db_(db ? db : &sist_DModule->DATABASE) {
  setObjectName(QStringLiteral("Protesto_Notificar_Remessa"));
  setWindowTitle(QStringLiteral("Notificação de devedores"));
  QVBoxLayout* l =
      MakeFramelessDialog(this, QStringLiteral("    Controle de Título a Ser Notificad o"), &form_ImgClose);
  resize(980, 560);

  auto* barra = new QWidget(this);
  barra->setObjectName(QStringLiteral("PanelFiltro"));
  auto* bl = new QHBoxLayout(barra);
  btRemessa = botao("btRemessa", QStringLiteral("Remessa"), barra);
  btConsulta = botao("btConsulta", QStringLiteral("Consulta"), barra);
  auto* grupo = new QButtonGroup(this);
  for (QPushButton* b : {btRemessa, btConsulta}) {
    b->setCheckable(true);
    grupo->addButton(b);
    bl->addWidget(b);
  }
  // Exclusive checking means one of the two mode buttons is down at a time, which is why
  // consulta() needs to look at btConsulta alone.
  grupo->setExclusive(true);
  btRemessa->setChecked(true);
  dtData = new QDateEdit(QDate::currentDate(), barra);
  dtData->setObjectName(QStringLiteral("dtData"));
  dtData->setCalendarPopup(true);
  dtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  bl->addWidget(dtData);

  PanelRemessa = new QWidget(barra);
  PanelRemessa->setObjectName(QStringLiteral("PanelRemessa"));
  auto* rl = new QHBoxLayout(PanelRemessa);
  rl->setContentsMargins(0, 0, 0, 0);
  btListar = botao("btListar", QStringLiteral("Listar"), PanelRemessa);
  btGerarArquivo = botao("btGerarArquivo", QStringLiteral("Gerar Arquivo"), PanelRemessa);
  btVoltarRemessa = botao("btVoltarRemessa", QStringLiteral("<"), PanelRemessa);
  for (QPushButton* b : {btListar, btGerarArquivo, btVoltarRemessa}) rl->addWidget(b);
  bl->addWidget(PanelRemessa);

  PanelConsulta = new QWidget(barra);
  PanelConsulta->setObjectName(QStringLiteral("PanelConsulta"));
  auto* cl = new QHBoxLayout(PanelConsulta);
  cl->setContentsMargins(0, 0, 0, 0);
  btBuscarRemessas = botao("btBuscarRemessas", QStringLiteral("..."), PanelConsulta);
  cbRemessa = new QComboBox(PanelConsulta);
  cbRemessa->setObjectName(QStringLiteral("cbRemessa"));
  cbRemessa->setMinimumWidth(90);
  btRefazer = botao("btRefazer", QStringLiteral("Refazer"), PanelConsulta);
  btDesfazer = botao("btDesfazer", QStringLiteral("Desfazer"), PanelConsulta);
  btVoltarConsulta = botao("btVoltarConsulta", QStringLiteral("<"), PanelConsulta);
  cl->addWidget(btBuscarRemessas);
  cl->addWidget(cbRemessa);
  for (QPushButton* b : {btRefazer, btDesfazer, btVoltarConsulta}) cl->addWidget(b);
  bl->addWidget(PanelConsulta);
  bl->addStretch();
  l->addWidget(barra);

  Lista = new MarkedListModel({{QStringLiteral("numero"), QStringLiteral("Número"), QStringLiteral("000000")},
                               {QStringLiteral("dev_nome"), QStringLiteral("Devedor"), QString()},
                               {QStringLiteral("dev_end"), QStringLiteral("Endereço"), QString()},
                               {QStringLiteral("datalimite"), QStringLiteral("Data Limite"), QStringLiteral("dd/MM/yyyy")},
                               {QStringLiteral("vr_protestado"), QStringLiteral("Valor do Tít."), QStringLiteral("R$ 0.00,")},
                               {QStringLiteral("vr_total"), QStringLiteral("Valor Total"), QStringLiteral("R$ 0.00,")},
                               {QStringLiteral("codigoBradesco"), QStringLiteral("Código"), QString()}},
                              this);
  // The title click flips the flag and gives every row its inverse: the
  // rows come marked, so the first click unmarks them all.
  Lista->setToggleState(true);
  DBGrid = new QTableView(this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setModel(Lista);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sections 1 and 2 are the debtor's name and address. The model has to be set before this,
  // because the header has no sections to configure until then.
  DBGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  DBGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  SetGridRowHeight(DBGrid);
  NotifyGrid::handCursorOver(DBGrid, {0});
  l->addWidget(DBGrid, 1);
  connect(DBGrid, &QTableView::clicked, this, [this](const QModelIndex& i) { Lista->cellClick(i.row(), i.column()); });
  connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { Lista->titleClick(c); });
  connect(Lista, &QAbstractItemModel::modelReset, this, [this] { contar(); });

  auto* rodape = new QWidget(this);
  auto* fl = new QHBoxLayout(rodape);
  lbTotal = new QLabel(rodape);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  fl->addWidget(lbTotal);
  fl->addStretch();
  btFechar = botao("btFechar", QStringLiteral("Fechar"), rodape);
  fl->addWidget(btFechar);
  l->addWidget(rodape);

  connect(btRemessa, &QPushButton::clicked, this, [this] { btRemessaClick(); });
  connect(btConsulta, &QPushButton::clicked, this, [this] { btConsultaClick(); });
  connect(btListar, &QPushButton::clicked, this, [this] { btListarClick(); });
  connect(btVoltarRemessa, &QPushButton::clicked, this, [this] { btVoltarRemessaClick(); });
  connect(btGerarArquivo, &QPushButton::clicked, this, [this] { btGerarArquivoClick(); });
  connect(btBuscarRemessas, &QPushButton::clicked, this, [this] { btBuscarRemessasClick(); });
  // activated fires on a choice by the user, not on clear() or setCurrentIndex(), so refilling the
  // combo in code does not load a remittance.
  connect(cbRemessa, &QComboBox::activated, this, [this] { cbRemessaSelect(); });
  connect(btRefazer, &QPushButton::clicked, this, [this] { btRefazerClick(); });
  connect(btDesfazer, &QPushButton::clicked, this, [this] { btDesfazerClick(); });
  connect(btVoltarConsulta, &QPushButton::clicked, this, [this] { btVoltarConsultaClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { reject(); });
  // Opens the window in Remessa mode. It has to stay last, because it touches the panels, the
  // list, the buttons and the total label created above.
  btRemessaClick();
}

bool TProtesto_Notificar_Remessa::consulta() const { return btConsulta->isChecked(); }

void TProtesto_Notificar_Remessa::contar() { lbTotal->setText(Lista->countText()); }

// A click has already checked the button; setting it again covers direct calls, such as the one at
// the end of the constructor, and keeps consulta() in step with the visible panel.
void TProtesto_Notificar_Remessa::btRemessaClick() {
  btRemessa->setChecked(true);
  PanelConsulta->hide();
  PanelRemessa->show();
  btVoltarRemessaClick();
}

void TProtesto_Notificar_Remessa::btConsultaClick() {
  btConsulta->setChecked(true);
  PanelRemessa->hide();
  PanelConsulta->show();
  btVoltarConsultaClick();
}

// Start state of Remessa: the date and "Listar" are open, while writing a file waits until a list
// has been loaded.
void TProtesto_Notificar_Remessa::btVoltarRemessaClick() {
  carregar({});
  dtData->setEnabled(true);
  btListar->setEnabled(true);
  btVoltarRemessa->setEnabled(false);
  btGerarArquivo->setEnabled(false);
}

// Start state of Consulta. The remittance numbers are dropped along with the list because the date
// becomes editable again and the old numbers would no longer belong to it.
void TProtesto_Notificar_Remessa::btVoltarConsultaClick() {
  carregar({});
  dtData->setEnabled(true);
  btBuscarRemessas->setEnabled(true);
  btVoltarConsulta->setEnabled(false);
  btDesfazer->setEnabled(false);
  btRefazer->setEnabled(false);
  cbRemessa->clear();
  cbRemessa->setEnabled(false);
}

// Replaces the list and titulos_ together. Each row carries in "linha" its index in titulos_, so
// three titles give rows with 0, 1 and 2, and marcados() uses that index to find the full record
// again. Changing one without the other would make marked rows point to the wrong titles.
void TProtesto_Notificar_Remessa::carregar(const QList<BoletoRemessaTitulo>& titulos) {
  titulos_ = titulos;
  Lista->clear();
  // An earlier header click may have left the flag flipped, while the rows appended below are all
  // marked, so the flag starts over with every load.
  Lista->setToggleState(true);
  for (int i = 0; i < titulos_.size(); ++i) {
    const BoletoRemessaTitulo& t = titulos_[i];
    Lista->append({{QStringLiteral("linha"), i},
                   {QStringLiteral("id"), t.id},
                   {QStringLiteral("numero"), t.numero},
                   {QStringLiteral("dev_nome"), t.devNome},
                   {QStringLiteral("dev_end"), t.devEnd},
                   {QStringLiteral("datalimite"), t.dataLimite},
                   {QStringLiteral("vr_protestado"), t.vrProtestado.toDecimalText(2)},
                   {QStringLiteral("vr_total"), t.vrTotal.toDecimalText(2)}},
                  true);
  }
  contar();
}

// "Listar" stays locked until the mode is reset, because a second load would mark every row again
// and lose the choices made in the meantime.
void TProtesto_Notificar_Remessa::btListarClick() {
  carregar(BoletoRemessaConsulta::titulos(db_->query(BoletoRemessaConsulta::sqlTitulosSemBoleto())));
  dtData->setEnabled(false);
  btListar->setEnabled(false);
  btVoltarRemessa->setEnabled(true);
  btGerarArquivo->setEnabled(true);
  DBGrid->setFocus();
}

void TProtesto_Notificar_Remessa::btBuscarRemessasClick() {
  cbRemessa->clear();
  const DbResult r = db_->query(BoletoRemessaConsulta::sqlRemessasDoDia(*db_, dtData->date()));
  // The combo shows the number padded to six digits, 12 as "000012", but keeps the plain integer
  // as item data, which the queries and the written request use.
  for (int i = 0; i < r.rowCount(); ++i)
    cbRemessa->addItem(QStringLiteral("%1").arg(r.text(i, 0).toInt(), 6, 10, QChar(u'0')), r.text(i, 0).toInt());
  // Qt selects the first item added to an empty combo. Going back to -1 leaves nothing chosen
  // until the user picks a remittance.
  cbRemessa->setCurrentIndex(-1);
  // The numbers just listed belong to this date, and cbRemessaSelect and btDesfazerClick read
  // dtData again next to the chosen number. The date therefore stays locked until "<" clears the
  // combo.
  dtData->setEnabled(false);
  btBuscarRemessas->setEnabled(false);
  btVoltarConsulta->setEnabled(true);
  cbRemessa->setEnabled(true);
  cbRemessa->setFocus();
}

void TProtesto_Notificar_Remessa::cbRemessaSelect() {
  if (cbRemessa->currentIndex() < 0) return;
  carregar(BoletoRemessaConsulta::titulos(
      db_->query(BoletoRemessaConsulta::sqlTitulosDaRemessa(*db_, dtData->date(), cbRemessa->currentData().toInt()))));
  // Rewriting and undoing both need at least one title, so an empty result leaves the two buttons
  // closed.
  const bool algum = Lista->rowCountAll() > 0;
  btRefazer->setEnabled(algum);
  btDesfazer->setEnabled(algum);
}

// Goes back from the marked rows to the full records, because the list holds only display values,
// with the amounts already turned into text. The indexes are valid only for the load that wrote
// them.
QList<BoletoRemessaTitulo> TProtesto_Notificar_Remessa::marcados() const {
  QList<BoletoRemessaTitulo> l;
  for (const QVariantHash& v : Lista->marked()) l << titulos_.at(v.value(QStringLiteral("linha")).toInt());
  return l;
}

void TProtesto_Notificar_Remessa::btGerarArquivoClick() { gerar(false); }

// Both answers lead on: "No" writes the file again without the rectifying flag. The user can still
// stop at the folder dialog that follows.
void TProtesto_Notificar_Remessa::btRefazerClick() { gerar(AskYesNo(QStringLiteral("O arquivo é retificador?"))); }

// Shared by both modes. It can end in three ways: nothing marked resets the mode, a cancelled
// folder or a failed write keeps the list for another try, and a written file resets the mode.
void TProtesto_Notificar_Remessa::gerar(bool retificador) {
  // Unmarked rows leave the list.
  const QList<BoletoRemessaTitulo> titulos = marcados();
  // The marked titles are copied before this call, since it renumbers the rows: with 3 of 10
  // marked, the list now holds those 3 as rows 0 to 2. The shorter list also remains if the folder
  // choice is cancelled.
  carregar(titulos);
  if (titulos.isEmpty()) {
    ShowMessageBox(QStringLiteral("Nenhum título selecionado, a solicitação será cancelada!"));
    if (consulta()) btVoltarConsultaClick();
    else btVoltarRemessaClick();
    return;
  }
  const QString pasta = SelecionarDiretorio();
  if (pasta.isEmpty()) return;

  BoletoRemessaPedido p;
  p.titulos = titulos;
  p.cedente = BoletoRemessaConsulta::cedente([](const QString& c) { return GetCadastroValue(c); });
  p.pasta = pasta;
  p.retificador = retificador;
  // A new remittance has no number to pass yet, so 0 goes in; in Consulta the chosen remittance's
  // own number is passed on.
  p.remessa = consulta() ? cbRemessa->currentData().toInt() : 0;
  BoletoRemessaGravada g;
  try {
    g = BoletoRemessaGravacao::gravar(*db_, p);
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    A remessa não foi gerada: nenhum arquivo foi gravado e nenhum "
                                  "título foi marcado.\r\rErro: ") +
                   QString::fromUtf8(e.what()));
    return;
  }
  // The messages are shown before the path is tested, so the user sees them even when no file came
  // out.
  for (const QString& m : g.mensagens) ShowMessageBox(m);
  // An empty path means that no title could be included. The list is left as it is, and
  // UltimoArquivo keeps the path of the previous file.
  if (g.caminho.isEmpty()) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Nenhum título pôde ser incluído na remessa, nenhum arquivo foi "
                                  "gravado."));
    return;
  }
  UltimoArquivo = g.caminho;
  if (consulta()) btVoltarConsultaClick();
  else btVoltarRemessaClick();
}

// Undoes the whole remittance, whatever rows are marked: the update selects by issue date and
// number, not by the ids in the list.
void TProtesto_Notificar_Remessa::btDesfazerClick() {
  if (cbRemessa->currentIndex() < 0 || Lista->rowCountAll() == 0) return;
  // Number and date are read once, before the question, so the text the user confirms and the rows
  // the update touches come from the same values.
  const int remessa = cbRemessa->currentData().toInt();
  const QDate data = dtData->date();
  if (!AskYesNo(QStringLiteral("    ATENÇÃO\r\r    Desfazer a remessa nº. %1 de %2? Os títulos voltarão a aguardar "
                               "boleto.")
                    .arg(remessa, 2, 10, QChar(u'0'))
                    .arg(data.toString(QStringLiteral("dd/MM/yyyy")))))
    return;
  try {
    // All four boleto columns are cleared in one statement, so no title is left with a number but
    // no issue date or amount. The date goes in as quoted ISO text, such as 2024-03-05, while the
    // question shows it as 05/03/2024.
    ExecInTransaction(QStringLiteral("/*ERRO_PRT_000006*/\rUPDATE tb_protesto SET ap_boleto_remessa = NULL, "
                                   "ap_boleto_emissao = NULL, ap_boleto_vencimento = NULL, ap_boleto_valor = NULL "
                                   "WHERE ap_boleto_emissao = %1 AND ap_boleto_remessa = %2")
                        .arg(db_->quote(data.toString(Qt::ISODate)))
                          .arg(remessa),
                      db_);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return;
  }
  // The undone number must not stay selectable, so the combo is emptied and the remittances have
  // to be searched again.
  btVoltarConsultaClick();
}

// Returns an empty string on cancel, which gerar takes as the signal to stop before anything is
// written.
QString TProtesto_Notificar_Remessa::SelecionarDiretorio() {
  QFileDialog dialog(nullptr, QStringLiteral("Diretório de Arquivos"), QDir::homePath());
  dialog.setObjectName(QStringLiteral("SelectDirectory"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Qt's own dialog is used instead of the platform's, so the window on screen is the very object
  // that carries the name and the property set here.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProperty("scriptKind", QStringLiteral("folder"));
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
