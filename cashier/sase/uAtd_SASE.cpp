/*
 * Two panels share one dialog: a grid of acts, and an editor for the fields of a single act. Lista
 * holds the data and the widgets only mirror it: grid row r shows Lista[r], so the handlers turn a
 * row number straight into an index. Listing fills Lista, ticks and memo edits write back into it,
 * and the editor works on the row remembered in editando_. Generating a remittance narrows Lista
 * to the ticked rows and empties it on success. The flag filling_ tells the widget signals apart:
 * while it is set, a change comes from the code and not from the user.
 */
#include "cashier/sase/uAtd_SASE.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/sase/SaseEditor.h"
#include "cashier/sase/SaseRemessa.h"
#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/NumberText.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
const QString kFilter = QStringLiteral("Arquivo de remessa (*.xml)");

TPanelButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new TPanelButton(QString::fromLatin1(name), caption, 1, parent);
  b->setFixedSize(130, 34);
  BindHoverHandlers(b);
  return b;
}

// Shared by the save and open paths. An empty result means the user cancelled or chose nothing, so
// callers test the returned path. In save mode it starts in the home directory, and a name typed
// without an extension gets ".xml".
QString fileDialog(const char* name, bool save, const QString& proposed) {
  QFileDialog dialog(nullptr, QString(), save ? QDir::homePath() : QString());
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilter(kFilter);
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  dialog.setProperty("scriptKind", save ? QStringLiteral("save") : QStringLiteral("open"));
  dialog.setProperty("scriptText", proposed);
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

// Clears only the editable flag, so the text can still be selected. Used for cells whose edits
// would have no way back into the data.
QTableWidgetItem* cell(const QString& text) {
  auto* i = new QTableWidgetItem(text);
  i->setFlags(i->flags() & ~Qt::ItemIsEditable);
  return i;
}
// Pads with zeros to at least six digits: 42 becomes "000042", while 1234567 has seven digits and
// is shown whole.
QString six(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }
}  // namespace

TAtd_SASE::TAtd_SASE(QWidget* parent, DbConnection* connection) : QDialog(parent), db_(connection) {
  setObjectName(QStringLiteral("Atd_SASE"));
  setWindowTitle(QStringLiteral("Fechamento de Caixa"));
  resize(1100, 650);
  SetPanelColor(this, QColor(0xFEFEFE));
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Controle de Remessas - SISGUIAS/SASE"),
                                          &form_ImgClose, {.onClose = [this] { close(); }, .titlePanel = &PnTitulo});

  PnListagem = new QFrame(this);
  PnListagem->setObjectName(QStringLiteral("PnListagem"));
  auto* lv = new QVBoxLayout(PnListagem);
  auto* bar = new QHBoxLayout;
  btGerar = button("btGerar", QStringLiteral("Gerar Remessa"), PnListagem);
  btEstornar = button("btEstornar", QStringLiteral("Extornar Remessa"), PnListagem);
  btListar = button("btListar", QStringLiteral("Listar Atos"), PnListagem);
  DateTimePicker1 = new QDateEdit(QDate::currentDate(), PnListagem);
  DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  ComboBox1 = new QComboBox(PnListagem);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems(SaseListing::Setores());
  // addItems on an empty combo box selects its first entry; -1 undoes that, so no sector is chosen
  // until the user picks one.
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setMinimumWidth(160);
  bar->addWidget(btGerar);
  bar->addWidget(btEstornar);
  bar->addStretch(1);
  bar->addWidget(new QLabel(QStringLiteral("Data Limite:"), PnListagem));
  bar->addWidget(DateTimePicker1);
  bar->addWidget(new QLabel(QStringLiteral("Setor:"), PnListagem));
  bar->addWidget(ComboBox1);
  bar->addWidget(btListar);
  lv->addLayout(bar);
  DBGrid1 = new QTableWidget(0, 12, PnListagem);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QString(), "Situação", "Data", "Código", "Selo[Serie]", "Vr. Doc.", "Vr. Emol.",
                                      "Vr. Ferm.", "Vr. Selo", "Atendimento", "Caixa", "Protocolo"});
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setAlternatingRowColors(true);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setColumnWidth(0, 28);
  // The key handling in eventFilter sees only the grid's events, and only because of this call.
  DBGrid1->installEventFilter(this);
  lv->addWidget(DBGrid1, 1);
  DBMemo1 = new QPlainTextEdit(PnListagem);
  DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
  DBMemo1->setFixedHeight(90);
  lv->addWidget(DBMemo1);
  root->addWidget(PnListagem, 1);

  PnCadastro = new QFrame(this);
  PnCadastro->setObjectName(QStringLiteral("PnCadastro"));
  auto* cv = new QVBoxLayout(PnCadastro);
  VList = new QTableWidget(0, 2, PnCadastro);
  VList->setObjectName(QStringLiteral("VList"));
  VList->setHorizontalHeaderLabels({QStringLiteral("Informação"), QStringLiteral("Valor")});
  VList->verticalHeader()->hide();
  VList->setColumnWidth(0, 260);
  VList->horizontalHeader()->setStretchLastSection(true);
  cv->addWidget(VList, 1);
  auto* cbar = new QHBoxLayout;
  btSalvar = button("btSalvar", QStringLiteral("Salvar"), PnCadastro);
  btCancelar = button("btCancelar", QStringLiteral("Cancelar"), PnCadastro);
  btRestaurar = button("btRestaurar", QStringLiteral("Restaurar"), PnCadastro);
  btPendencias = button("btPendencias", QStringLiteral("Ver. Pendencias"), PnCadastro);
  cbar->addWidget(btSalvar);
  cbar->addWidget(btCancelar);
  cbar->addStretch(1);
  cbar->addWidget(btRestaurar);
  cbar->addWidget(btPendencias);
  cv->addLayout(cbar);
  root->addWidget(PnCadastro, 1);
  // Both panels sit in the same layout, so hiding one gives its space to the other. AbrirEditor
  // and btCancelarClick swap them.
  PnCadastro->hide();

  // Connected after the widgets got their starting values. Had the date and sector signals been
  // live earlier, setting up the combo box would have run esvaziarLista and turned ListaExiste on
  // before the user did anything.
  connect(btListar, &TPanelButton::clicked, this, &TAtd_SASE::btListarClick);
  connect(btGerar, &TPanelButton::clicked, this, &TAtd_SASE::btGerarClick);
  connect(btEstornar, &TPanelButton::clicked, this, &TAtd_SASE::btEstornarClick);
  connect(btSalvar, &TPanelButton::clicked, this, &TAtd_SASE::btSalvarClick);
  connect(btCancelar, &TPanelButton::clicked, this, &TAtd_SASE::btCancelarClick);
  connect(btRestaurar, &TPanelButton::clicked, this, &TAtd_SASE::btRestaurarClick);
  connect(btPendencias, &TPanelButton::clicked, this, &TAtd_SASE::btPendenciasClick);
  // Listed acts belong to the date and sector they were read with, so a change of either empties
  // the list until Listar is pressed again.
  connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { esvaziarLista(); });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { esvaziarLista(); });
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { AbrirEditor(); });
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { mostrarMemo(); });
  // Only column 0 carries a tick; it is copied to sn, which btGerarClick reads. The row test
  // covers moments when the grid still has more rows than Lista.
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    if (filling_ || i->column() != 0 || i->row() >= Lista.size()) return;
    Lista[i->row()].sn = i->checkState() == Qt::Checked;
  });
  // Typing in the memo changes the row's xml in memory only. That text is the base btSalvarClick
  // applies the edits to, and what btRestaurarClick goes back to.
  connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
    const int r = linhaAtual();
    if (!filling_ && r >= 0) Lista[r].xml = DBMemo1->toPlainText();
  });
}

// Without a connection given to the constructor, the default one is looked up at each call and not
// kept.
DbConnection& TAtd_SASE::db() { return db_ ? *db_ : DefaultConnection(); }

// Gives -1 when no row is current or the grid's row has no entry in Lista, so callers need just
// one test before indexing.
int TAtd_SASE::linhaAtual() const {
  const int r = DBGrid1->currentRow();
  return r >= 0 && r < Lista.size() ? r : -1;
}

// Sets ListaExiste although the list is empty: a later Gerar then passes its first test and stops
// at the message about no selected acts instead.
void TAtd_SASE::esvaziarLista() {
  Lista.clear();
  ListaExiste = true;
  mostrarLista();
}

// Rebuilds the whole grid from Lista: the tick in column 0, then eleven texts in columns 1 to 11,
// in the order of the header labels. The grid must stay unsorted, since a row's position is its
// index in Lista.
void TAtd_SASE::mostrarLista() {
  filling_ = true;
  DBGrid1->setUpdatesEnabled(false);
  DBGrid1->setRowCount(int(Lista.size()));
  for (int r = 0; r < Lista.size(); ++r) {
    const SaseListRow& l = Lista[r];
    auto* sn = new QTableWidgetItem;
    sn->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    sn->setCheckState(l.sn ? Qt::Checked : Qt::Unchecked);
    DBGrid1->setItem(r, 0, sn);
    const QStringList texts = {l.statusS(), l.data.toString(QStringLiteral("dd/MM/yyyy")), six(l.ato_codigo), l.serieInicial,
                               FormatMoney(l.valorDocumento), FormatMoney(l.valor_emolumento), FormatMoney(l.valor_fermoju),
                               FormatMoney(l.valor_ferc), l.talao, six(l.chaveZadodovu), six(l.protocolo)};
    for (int c = 0; c < texts.size(); ++c) DBGrid1->setItem(r, c + 1, cell(texts[c]));
  }
  // Column 1, because column 0 holds only the tick. Moving the current cell can run mostrarMemo,
  // which clears filling_, so the cells are filled before this.
  if (!Lista.isEmpty()) DBGrid1->setCurrentCell(0, 1);
  DBGrid1->setUpdatesEnabled(true);
  filling_ = false;
  // Called explicitly because currentCellChanged is not sent when the current cell stays the same.
  // If row 0 was current before and after a refill, the memo would otherwise keep the former act's
  // text.
  mostrarMemo();
}

// Loads the current row's xml, or blanks the memo when there is none. The flag keeps this from
// counting as typing: the text read back from the widget may differ in its line ends, and would
// replace the stored xml.
void TAtd_SASE::mostrarMemo() {
  filling_ = true;
  const int r = linhaAtual();
  DBMemo1->setPlainText(r >= 0 ? Lista[r].xml : QString());
  filling_ = false;
}

// Enter opens the editor, Insert ticks the current row and Delete unticks it. Returning true ends
// the event here, so neither the grid nor the dialog acts on the key as well.
bool TAtd_SASE::eventFilter(QObject* o, QEvent* e) {
  if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const int r = linhaAtual();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      AbrirEditor();
      return true;
    }
    if ((key == Qt::Key_Insert || key == Qt::Key_Delete) && r >= 0) {
      // The list is set directly and the tick drawn under filling_, so the itemChanged handler has
      // nothing left to do.
      Lista[r].sn = key == Qt::Key_Insert;
      filling_ = true;
      DBGrid1->item(r, 0)->setCheckState(Lista[r].sn ? Qt::Checked : Qt::Unchecked);
      filling_ = false;
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TAtd_SASE::btListarClick() {
  // The question asks whether to keep changes, while ListarSetor takes the opposite: Yes passes
  // overwrite = false, No passes true.
  const bool overwrite = !AskYesNo(QStringLiteral("Manter possíveis alterações feitas?"));
  Lista.clear();
  ListaExiste = true;
  try {
    SaseListing::ListarSetor(db(), ComboBox1->currentText(), DateTimePicker1->date(), overwrite, Lista);
  } catch (const std::exception& e) {
    // The grid is redrawn on failure too, so that it matches whatever Lista holds after the
    // exception.
    mostrarLista();
    UiHooks::showException(e);
    return;
  }
  mostrarLista();
}

void TAtd_SASE::preencherEditor(const QString& element) {
  // Parsed before any widget is touched: if this throws, VList and paths_ still describe the
  // previous element together.
  const QList<SaseEditorRow> rows = SaseEditor::Rows(element);
  VList->setRowCount(int(rows.size()));
  paths_.clear();
  for (int i = 0; i < rows.size(); ++i) {
    VList->setItem(i, 0, cell(rows[i].caption));
    VList->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    // paths_ runs parallel to the rows of VList; btSalvarClick joins the two by index to know
    // which node each value belongs to.
    paths_ << rows[i].path;
  }
}

void TAtd_SASE::AbrirEditor() {
  const int r = linhaAtual();
  if (!ListaExiste || r < 0) return;
  try {
    preencherEditor(Lista[r].sd_dados);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  // Set only once the element was read without error, so a failed opening leaves the list panel in
  // view and editando_ unchanged.
  editando_ = r;
  PnListagem->hide();
  PnCadastro->show();
  VList->setFocus();
  if (VList->rowCount() > 0) VList->setCurrentCell(0, 1);
}

// Builds the new element, checks it, writes it to the database and only then changes the row in
// memory. Any failure on the way leaves the editor open with what the user typed.
void TAtd_SASE::btSalvarClick() {
  if (editando_ < 0 || editando_ >= Lista.size()) return;
  SaseListRow& row = Lista[editando_];
  QList<SaseEditorRow> rows;
  for (int i = 0; i < VList->rowCount(); ++i)
    rows << SaseEditorRow{paths_.value(i), VList->item(i, 0)->text(), VList->item(i, 1) ? VList->item(i, 1)->text() : QString()};
  try {
    const QString result = SaseEditor::Apply(row.xml, rows);
    QString pend;
    // True means problems were found and pend holds them. Nothing has been written at this point,
    // so returning keeps the stored element as it was.
    if (SaseListing::VerificarPendencias(result, pend)) {
      ShowMessageBox(QStringLiteral("Consta erros na informação.\r\rPendências: ") + pend);
      return;
    }
    DbConnection& d = db();
    ExecInTransaction(QStringLiteral("update caixa_mov_itens set sd_dados = ") + d.quote(result) +
                          QStringLiteral(" where id = ") + QString::number(row.chaveZadodovu) + QStringLiteral(";"),
                      &d);
    // Reached only after the transaction succeeded. Status 0 and empty pendencias also let the act
    // through btGerarClick, which refuses ticked rows with status 1.
    row.sd_dados = result;
    row.statusI = 0;
    row.pendencias.clear();
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  // btCancelarClick resets editando_ to -1 and mostrarLista selects row 0, so the index is saved
  // first to return to the edited act.
  const int keep = editando_;
  btCancelarClick();
  mostrarLista();
  DBGrid1->setCurrentCell(keep, 1);
}

void TAtd_SASE::btCancelarClick() {
  editando_ = -1;
  PnCadastro->hide();
  PnListagem->show();
  DBGrid1->setFocus();
}

void TAtd_SASE::btRestaurarClick() {
  if (editando_ < 0 || editando_ >= Lista.size()) return;
  // Changes the row in memory only; the database is written by Salvar alone. The fields are then
  // rebuilt, which discards unsaved typing in the editor.
  Lista[editando_].sd_dados = Lista[editando_].xml;
  try {
    preencherEditor(Lista[editando_].sd_dados);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

void TAtd_SASE::btPendenciasClick() {
  if (editando_ < 0 || editando_ >= Lista.size()) return;
  try {
    QString pend;
    // Checks the element held in the list, not values typed in the grid since. When nothing is
    // pending, no message appears.
    if (SaseListing::VerificarPendencias(Lista[editando_].sd_dados, pend))
      ShowMessageBox(QStringLiteral("Código dos Erros: ") + pend);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

void TAtd_SASE::btGerarClick() {
  if (!ListaExiste) {
    ShowMessageBox(QStringLiteral("Nenhum atos listado!"));
    return;
  }
  // Pending data is checked before anything leaves the list.
  for (const SaseListRow& r : Lista)
    if (r.sn && r.statusI == 1) {
      ShowMessageBox(QStringLiteral("Há atos selecionados com pendências a serem sanadas."));
      return;
    }
  // From here unticked acts leave the list: with ten listed and seven ticked, seven remain, even
  // if the save dialog is then cancelled.
  QList<SaseListRow> kept;
  for (const SaseListRow& r : Lista)
    if (r.sn) kept << r;
  Lista = kept;
  mostrarLista();
  if (Lista.isEmpty()) {
    ShowMessageBox(QStringLiteral("Não é possivel gerar o arquivo sem atos selecionados!"));
    return;
  }
  int lote = 0;
  try {
    // Asked for before the dialog because the proposed file name contains it; the same number goes
    // to Generate.
    lote = SaseRemessa::ProposedLote(db());
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  const QDate limite = DateTimePicker1->date();
  const QString path = fileDialog("SaveDialog1", true, SaseRemessa::ProposedFileName(lote, limite));
  if (path.isEmpty()) return;
  QList<SaseRemessa::Item> items;
  for (const SaseListRow& r : Lista) items << SaseRemessa::Item{r.chaveZadodovu, r.sd_dados};
  try {
    const SaseRemessa::Result res =
        SaseRemessa::Generate(db(), path, lote, limite, GetCadastroValue(QStringLiteral("CADGRLSEV")), items);
    // The list is emptied only after Generate returned. If it throws, the selected acts stay
    // listed and the user can try again.
    Lista.clear();
    mostrarLista();
    ShowMessageBox(QStringLiteral("Remessa gerada com sucesso na diretório: ") +
                   QDir::toNativeSeparators(QFileInfo(res.path).absolutePath() + QLatin1Char('/')));
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro ao gerar arquivo, contate o suporte para a solução do problema.\r\rMsg: ") +
                   QString::fromUtf8(e.what()));
  }
}

void TAtd_SASE::btEstornarClick() {
  // Tested before the file dialog, so a user without the right gets no further.
  if (!SealRights::granted(QString::fromLatin1(kEstornarRight))) return;
  const QString path = fileDialog("OpenDialog1", false, QString());
  try {
    const SaseRemessa::Found f = SaseRemessa::FindRemessa(db(), path);
    if (!path.isEmpty() && !f.found) {
      ShowMessageBox(QStringLiteral("Remessa não encontrada."));
      return;
    }
    if (!AskYesNo(QStringLiteral("Confirmar exclusão da remessa abaixo?\r\rArquivo: ") + f.arquivo +
                  QStringLiteral("\rLote: ") + f.lote))
      return;
    // The reversal goes by the lote found for the file, not by the acts on screen; the list is
    // left as it stands.
    SaseRemessa::Estornar(db(), f.lote);
    ShowMessageBox(QStringLiteral("Remessa estornarda com sucesso!"));
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro!\r\rMsg: ") + QString::fromUtf8(e.what()));
  }
}

// Registers the dialog under its class name. The factory passes no connection, so windows opened
// this way work on the default one.
void InstallSaseWindows() {
  ModuleForms::registerDialog(QStringLiteral("TAtd_SASE"), [] { return new TAtd_SASE; });
}
