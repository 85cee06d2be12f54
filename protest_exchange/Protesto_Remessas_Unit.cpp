/*
 * Runs a dialog whose two listing tabs fill one shared dataset, shown in a single grid. The first
 * tab lists pending titles up to a date, lets the clerk untick some, stamps the rest with a
 * remittance number and writes the file; the second lists a stamped remittance and writes its file
 * again. The enabled state of the buttons keeps the order: listing locks the inputs and frees the
 * follow-up buttons, and cancelling or changing tab empties the dataset and resets them. The third
 * tab exports a separate CENPROT file without using the grid. Handlers that touch data run through
 * guarded(), which turns exceptions into a message box.
 */
#include "protest_exchange/Protesto_Remessas_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/frame/ModuleForms.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/grid/sist_Controles_DBGrid_Print_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest_exchange/bureau/BureauRemessa.h"
#include "protest_exchange/bureau/BureauRemessas.h"
#include "protest_exchange/cenprot/Cenprot.h"
#include "protest_exchange/electronic/Protesto_Eletronico2_Unit.h"
#include "protest_exchange/ui/FrameworkDialogs.h"

namespace {

// Shared by every instance: the first click on the tick column's title unticks all.
bool g_tickAll = false;

// Pads with zeros on the left, so 42 becomes 000042; a longer number is kept whole.
QString sixDigits(qint64 n) { return QString::number(n).rightJustified(6, u'0'); }

// The tick column: a tick mark at the cell's left edge, one pixel below its top.
class TickDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    // Without this the style would print the boolean as text; the call below then draws just the
    // background and selection.
    o.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, p);
    const QVariant v = index.data(Qt::EditRole);
    if (v.toBool()) {
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      // The tick is two strokes, a short one down to the low point and a long one up to the right,
      // inside a 14 pixel square.
      p->setPen(QPen(QColor(0x0080FF), 2));
      const QRect r(option.rect.left() + 2, option.rect.top() + 1, 14, 14);
      p->drawLine(r.left() + 2, r.center().y(), r.left() + 5, r.bottom() - 2);
      p->drawLine(r.left() + 5, r.bottom() - 2, r.right() - 1, r.top() + 2);
      p->restore();
    }
  }
};

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

TProtesto_Remessas::TProtesto_Remessas(QWidget* parent, DbConnection* connection)
    : QDialog(parent), connection_(connection) {
  // The protest panel finds it by this name.
  setObjectName(QStringLiteral("Protesto_Serasa"));
  setWindowTitle(QStringLiteral("    Controle de Remessas  - SERASA / BOA VISTA"));
  // Fills form_ImgClose and PnTitulo, so it has to run before the caption is looked up in the
  // panel below.
  QVBoxLayout* root = MakeFramelessDialog(this, windowTitle(), &form_ImgClose,
                                          {.onClose = [this] { btFecharClick(); }, .titlePanel = &PnTitulo});
  LbTitulo = PnTitulo->findChild<QLabel*>(QStringLiteral("PnTituloCaption"));
  LbTitulo->setObjectName(QStringLiteral("LbTitulo"));
  SetPanelColor(this, QColor(0xFEFEFE));
  resize(900, 600);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 8);
  root->addLayout(body, 1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFixedHeight(80);

  auto* tab1 = new QWidget;
  tab1->setObjectName(QStringLiteral("TabGerar"));
  auto* l1 = new QHBoxLayout(tab1);
  auto* lbAte = new QLabel(QStringLiteral("Até ->"), tab1);
  lbAte->setObjectName(QStringLiteral("lbAte"));
  l1->addWidget(lbAte);
  edData = new QDateEdit(tab1);
  edData->setObjectName(QStringLiteral("edData"));
  edData->setCalendarPopup(true);
  edData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  l1->addWidget(edData);
  btListar = button(QStringLiteral("btListar"), QStringLiteral("Listar"), tab1);
  btRemesa = button(QStringLiteral("btRemesa"), QStringLiteral("Gerar Remessa"), tab1);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), tab1);
  l1->addWidget(btListar);
  l1->addWidget(btRemesa);
  l1->addWidget(btCancelar);
  l1->addStretch(1);
  PageControl1->addTab(tab1, QStringLiteral("Gerar Remessa"));

  auto* tab2 = new QWidget;
  tab2->setObjectName(QStringLiteral("TabConsultar"));
  auto* l2 = new QHBoxLayout(tab2);
  auto* lbNumero = new QLabel(QStringLiteral("Número da Remessa"), tab2);
  lbNumero->setObjectName(QStringLiteral("lbNumeroRemessa"));
  l2->addWidget(lbNumero);
  Consulta_Remessas = new QComboBox(tab2);
  Consulta_Remessas->setObjectName(QStringLiteral("Consulta_Remessas"));
  Consulta_Remessas->setEditable(false);
  Consulta_Remessas->setMinimumWidth(100);
  l2->addWidget(Consulta_Remessas);
  btAtualizarLista = button(QStringLiteral("btAtualizarLista"), QStringLiteral("Atualizar"), tab2);
  Consulta_btListar = button(QStringLiteral("Consulta_btListar"), QStringLiteral("Listar"), tab2);
  Consulta_btRefazer = button(QStringLiteral("Consulta_btRefazer"), QStringLiteral("Refazer Arquivo"), tab2);
  Consulta_btCancelar = button(QStringLiteral("Consulta_btCancelar"), QStringLiteral("Cancelar"), tab2);
  l2->addWidget(btAtualizarLista);
  l2->addWidget(Consulta_btListar);
  l2->addWidget(Consulta_btRefazer);
  l2->addWidget(Consulta_btCancelar);
  l2->addStretch(1);
  PageControl1->addTab(tab2, QStringLiteral("Consultar Remesas"));

  auto* tab3 = new QWidget;
  tab3->setObjectName(QStringLiteral("TabLegado"));
  auto* l3 = new QHBoxLayout(tab3);
  Button1 = button(QStringLiteral("Button1"), QStringLiteral("CENPROT"), tab3);
  l3->addWidget(Button1);
  l3->addStretch(1);
  PageControl1->addTab(tab3, QStringLiteral("Arquivo Legado (5 Anos)"));
  body->addWidget(PageControl1);

  DSetREMESSA = new TClientDataSet(QStringLiteral("DSetREMESSA"), this);
  auto addField = [&](const char* name, FieldType type, const char* format) {
    TDataField* f = DSetREMESSA->addField(QString::fromLatin1(name), type);
    f->DisplayFormat = QString::fromUtf8(format);
    return f;
  };
  // The order of these eleven fields is a contract with fill(), which writes its values by
  // position. A field added or moved here must be added or moved there too.
  addField("ID", FieldType::LargeInt, "000000");
  addField("NUMERO", FieldType::LargeInt, "000000");
  addField("DEV_NOME", FieldType::String, "");
  addField("DEV_CPF_CNPJ", FieldType::String, "");
  addField("SITUACAO", FieldType::String, "");
  addField("PT_DATA", FieldType::Date, "dd/mm/yyyy");
  addField("CA_DATA", FieldType::Date, "dd/mm/yyyy");
  addField("TIT_ESPECIE", FieldType::String, "");
  addField("TIT_VALOR", FieldType::Float, "R$ #,##0.00");
  addField("SN", FieldType::Boolean, "");
  addField("ordem", FieldType::LargeInt, "000000");
  DSetREMESSA->createDataSet();
  // Rows are kept by ordem, the running number fill() gives them, so the grid shows them in the
  // order the query returned.
  DSetREMESSA->setSort({SortKey{QStringLiteral("ordem")}}, QStringLiteral("idxOrdem"));

  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(DSetREMESSA);
  // SN has to stay the first column: the tick delegate and both grid click handlers recognise it
  // by index 0.
  DBGrid1->setColumns({
      TColumn{QStringLiteral("SN"), QString(), 24},
      TColumn{QStringLiteral("NUMERO"), QStringLiteral("Número"), 70},
      TColumn{QStringLiteral("DEV_NOME"), QStringLiteral("Devedor"), 250},
      TColumn{QStringLiteral("SITUACAO"), QStringLiteral("Situação"), 100},
      TColumn{QStringLiteral("PT_DATA"), QStringLiteral("Protestado"), 85},
      TColumn{QStringLiteral("CA_DATA"), QStringLiteral("Cancelado"), 85},
      TColumn{QStringLiteral("TIT_ESPECIE"), QStringLiteral("Espécie"), 120},
      TColumn{QStringLiteral("TIT_VALOR"), QStringLiteral("Valor"), 100},
  });
  DBGrid1->setItemDelegateForColumn(0, new TickDelegate(DBGrid1));
  // The grid opens no editors; ticks change through the click handlers instead.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  body->addWidget(DBGrid1, 1);

  auto* bottom = new QHBoxLayout;
  btImprimir = button(QStringLiteral("btImprimir"), QStringLiteral("Imprimir Listagem"), this);
  btFechar = button(QStringLiteral("btFechar"), QStringLiteral("Fechar"), this);
  bottom->addWidget(btImprimir);
  bottom->addStretch(1);
  bottom->addWidget(btFechar);
  body->addLayout(bottom);

  // Connected after the tabs are added, because adding the first tab already emits currentChanged
  // and the handler needs the dataset.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { guarded([this] { PageControl1Change(); }); });
  connect(btFechar, &QPushButton::clicked, this, [this] { btFecharClick(); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { guarded([this] { btImprimirClick(); }); });
  connect(DBGrid1, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& i) { guarded([&] { DBGrid1CellClick(i.row(), i.column()); }); });
  connect(DBGrid1, &TDBGrid::titleClicked, this, [this](int c, Qt::KeyboardModifiers) {
    guarded([&] { DBGrid1TitleClick(c); });
  });
  connect(btListar, &QPushButton::clicked, this, [this] { guarded([this] { btListarClick(); }); });
  connect(btRemesa, &QPushButton::clicked, this, [this] { guarded([this] { btRemesaClick(); }); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { guarded([this] { btCancelarClick(); }); });
  connect(btAtualizarLista, &QPushButton::clicked, this, [this] { guarded([this] { btAtualizarListaClick(); }); });
  connect(Consulta_btListar, &QPushButton::clicked, this, [this] { guarded([this] { Consulta_btListarClick(); }); });
  connect(Consulta_btRefazer, &QPushButton::clicked, this, [this] { guarded([this] { Consulta_btRefazerClick(); }); });
  connect(Consulta_btCancelar, &QPushButton::clicked, this, [this] { guarded([this] { Consulta_btCancelarClick(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });

  // Comes last because it sets the state of widgets created above.
  FormCreate();
}

// Resolved at each call, so the default connection is not looked up until a handler needs the
// database.
DbConnection& TProtesto_Remessas::db() const { return connection_ ? *connection_ : DefaultConnection(); }

template <class F>
void TProtesto_Remessas::guarded(F&& f) {
  // An exception must not leave a slot and travel through Qt's event loop. The handler stops where
  // it threw, so whatever it did before that point stays done.
  try {
    f();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void TProtesto_Remessas::FormCreate() {
  BindTitleHandlers(PnTitulo);
  edData->setDate(QDate::currentDate());
  // Nothing is listed yet, so the buttons that act on a listing start disabled on both tabs.
  btRemesa->setEnabled(false);
  btCancelar->setEnabled(false);
  Consulta_btRefazer->setEnabled(false);
  Consulta_btCancelar->setEnabled(false);
  // Keeps the tab reset from running PageControl1Change; signals resume when the method returns.
  QSignalBlocker block(PageControl1);
  PageControl1->setCurrentIndex(0);
}

// Both tabs show the same dataset, so a listing from one must not remain under the buttons of the
// other. Both cancel handlers run whichever tab was left, which means they must work with nothing
// listed. The remittance numbers go too and have to be loaded again with btAtualizarLista.
void TProtesto_Remessas::PageControl1Change() {
  btCancelarClick();
  Consulta_btCancelarClick();
  Consulta_Remessas->clear();
}

void TProtesto_Remessas::btFecharClick() { close(); }

void TProtesto_Remessas::btImprimirClick() {
  Tsist_Controles_DBGrid_Print form(this);
  form.DBGrid = DBGrid1;
  ShowModalDimmed(&form);
}

void TProtesto_Remessas::DBGrid1CellClick(int row, int column) {
  // Clicks outside the tick column or the record range change nothing.
  if (column != 0 || row < 0 || row >= DSetREMESSA->recordCount()) return;
  // Grid rows count from 0 and records from 1, so row 0 is record 1.
  DSetREMESSA->setRecNo(row + 1);
  DSetREMESSA->edit();
  TDataField* sn = DSetREMESSA->fieldByName(QStringLiteral("SN"));
  sn->setValue(!sn->value().toBool());
  DSetREMESSA->post();
}

void TProtesto_Remessas::DBGrid1TitleClick(int column) {
  if (column != 0) return;
  // Kept because the loop below moves the cursor through the whole dataset.
  const int current = DSetREMESSA->recNo();
  // Detaches the grid during the loop so it need not follow every record.
  DSetREMESSA->disableControls();
  DSetREMESSA->first();
  while (!DSetREMESSA->eof()) {
    DSetREMESSA->edit();
    DSetREMESSA->fieldByName(QStringLiteral("SN"))->setValue(g_tickAll);
    DSetREMESSA->post();
    DSetREMESSA->next();
  }
  // The next title click does the opposite: after one that unticked the rows comes one that ticks
  // them.
  g_tickAll = !g_tickAll;
  DSetREMESSA->enableControls();
  // Goes back to the record the clerk was on, or to the first if the saved number is out of range.
  // An empty dataset has no record to select.
  if (DSetREMESSA->recordCount() > 0)
    DSetREMESSA->setRecNo(current >= 1 && current <= DSetREMESSA->recordCount() ? current : 1);
}

// Replaces the listing with rows, for both the pending and the past remittance lists. Each row
// arrives ticked, so the clerk only unticks what should stay out.
void TProtesto_Remessas::fill(const std::vector<RemessaRow>& rows) {
  DSetREMESSA->disableControls();
  DSetREMESSA->emptyDataSet();
  qint64 ordem = 0;
  for (const RemessaRow& r : rows) {
    DSetREMESSA->append();
    // Same order as the addField calls in the constructor. Invalid dates become null values, so
    // the cell has no date to format; ordem runs 1, 2, 3 and preserves the order of rows.
    const QList<QVariant> values{r.id, r.numero, r.dev_nome, r.dev_cpf_cnpj, r.situacao,
                                 r.pt_data.isValid() ? QVariant(r.pt_data) : QVariant(),
                                 r.ca_data.isValid() ? QVariant(r.ca_data) : QVariant(),
                                 r.tit_especie, r.tit_valorprotestado, true, ++ordem};
    for (int i = 0; i < values.size(); ++i) DSetREMESSA->field(i)->setValue(values[i]);
    DSetREMESSA->post();
  }
  DSetREMESSA->enableControls();
  if (DSetREMESSA->recordCount() > 0) DSetREMESSA->first();
}

// Once the rows are shown, the date and the list button are locked so that the listing keeps
// matching the date on screen. Cancelling or finishing the remittance unlocks them. If the query
// throws, no button has changed yet.
void TProtesto_Remessas::btListarClick() {
  fill(BureauRemessas::Pendentes(db(), edData->date()));
  btCancelar->setEnabled(true);
  btRemesa->setEnabled(true);
  btListar->setEnabled(false);
  edData->setEnabled(false);
}

// Turns the ticked rows into a numbered remittance in three stages: split them into protests and
// cancellations, stamp them under a confirmed number, then offer to write the file. Nothing is
// stamped before the clerk says yes.
void TProtesto_Remessas::btRemesaClick() {
  if (DSetREMESSA->isEmpty()) {
    ShowMessageBox(QStringLiteral("Nenhum título listado"));
    return;
  }
  // Only a proposal: the number may be taken before the stamp, which the loop below handles.
  int numero = BureauRemessas::ProximoNumero(db());
  // Only the ticked rows stay.
  QList<qint64> protestos;
  QList<qint64> cancelamentos;
  DSetREMESSA->disableControls();
  DSetREMESSA->first();
  while (!DSetREMESSA->eof()) {
    if (!DSetREMESSA->fieldByName(QStringLiteral("SN"))->value().toBool()) {
      // Deleting leaves the cursor on the following record, so calling next() here as well would
      // skip one.
      DSetREMESSA->deleteRecord();
      continue;
    }
    const qint64 id = DSetREMESSA->fieldByName(QStringLiteral("ID"))->value().toLongLong();
    // Any situation other than PROTESTADO goes to the cancellations.
    if (DSetREMESSA->fieldByName(QStringLiteral("SITUACAO"))->asString() == QStringLiteral("PROTESTADO"))
      protestos << id;
    else
      cancelamentos << id;
    DSetREMESSA->next();
  }
  DSetREMESSA->enableControls();
  // Ends on a refusal or a successful stamp. If 42 is offered and found taken, the exception may
  // bring 43, and the clerk is asked again with that number. A refusal returns with the listing
  // still there, reduced to the ticked rows, and the buttons still enabled. Other exceptions leave
  // through guarded() in the same state.
  for (;;) {
    if (!AskYesNo(QStringLiteral("Confirmar geração de remessa n. ") + sixDigits(numero))) return;
    try {
      BureauRemessas::Carimbar(db(), numero, protestos, cancelamentos);
      break;
    } catch (const ERemessaNumeroTomado& e) {
      // Another desk numbered a remittance meanwhile: offer the next free number.
      ShowMessageBox(e.message());
      numero = e.livre();
    }
  }
  // The rows are stamped now, so the tab returns to its starting state before the file is dealt
  // with.
  DSetREMESSA->emptyDataSet();
  btCancelar->setEnabled(false);
  btRemesa->setEnabled(false);
  btListar->setEnabled(true);
  edData->setEnabled(true);
  // The file is loaded by number, not from the grid, which is already empty. If no layout is
  // picked the stamp stands, and the file can still be written from the second tab.
  if (const auto layout = FrameworkDialogs::AskLayout())
    TRemessa::New(*layout, &db())->Load(numero)->SaveToFile();
}

// Drops the listing without touching the database and unlocks the date for a new one.
void TProtesto_Remessas::btCancelarClick() {
  btCancelar->setEnabled(false);
  btRemesa->setEnabled(false);
  btListar->setEnabled(true);
  edData->setEnabled(true);
  DSetREMESSA->emptyDataSet();
}

void TProtesto_Remessas::btAtualizarListaClick() {
  // Cleared before the query, so a failed refresh shows an empty list instead of old numbers.
  Consulta_Remessas->clear();
  Consulta_Remessas->addItems(BureauRemessas::Numeros(db()));
}

void TProtesto_Remessas::Consulta_btListarClick() {
  bool ok = false;
  const int numero = Consulta_Remessas->currentText().toInt(&ok);
  // The box is not editable, so this happens mainly when no numbers are loaded and its text is
  // empty. The exception reaches the clerk through guarded().
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Consulta_Remessas->currentText()));
  fill(BureauRemessas::DaRemessa(db(), numero));
  Consulta_btCancelar->setEnabled(true);
  Consulta_btRefazer->setEnabled(true);
  // Locks the chosen number while its rows are shown, since Consulta_btRefazerClick reads it from
  // the box again.
  Consulta_btListar->setEnabled(false);
  Consulta_Remessas->setEnabled(false);
}

// Writes the file of an already stamped remittance again. It goes by the number alone, so ticks in
// the grid have no effect, and no stamping takes place here.
void TProtesto_Remessas::Consulta_btRefazerClick() {
  bool ok = false;
  const int numero = Consulta_Remessas->currentText().toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Consulta_Remessas->currentText()));
  if (const auto layout = FrameworkDialogs::AskLayout()) TRemessa::New(*layout, &db())->Load(numero)->SaveToFile();
}

// Counterpart of btCancelarClick for the second tab: it unlocks the number and empties the shared
// dataset.
void TProtesto_Remessas::Consulta_btCancelarClick() {
  Consulta_btCancelar->setEnabled(false);
  Consulta_btRefazer->setEnabled(false);
  Consulta_btListar->setEnabled(true);
  Consulta_Remessas->setEnabled(true);
  DSetREMESSA->emptyDataSet();
}

void TProtesto_Remessas::Button1Click() {
  // The suggested file name is built from three settings and today's date.
  const QString nome = BureauRemessas::CenprotFileName(
      TCenprotZadodovu::Setting(QStringLiteral("CADGRLUFE")), TCenprotZadodovu::Setting(QStringLiteral("DSPCRAIBG")),
      TCenprotZadodovu::Setting(QStringLiteral("CADPRTNUM")), QDate::currentDate());
  const QString file = FrameworkDialogs::PromptSaveFile(QStringLiteral("SaveDialogXML"),
                                                        QStringLiteral("Arquivo de Texto|*.xml"),
                                                        QStringLiteral("d:\\"), nome, QStringLiteral("xml"));
  // An empty name means there is nowhere to save, so the ids are not even queried.
  if (file.isEmpty()) return;
  TCenprot cenprot;
  // The ids are all added before Load(), which is followed directly by the save.
  for (const int id : BureauRemessas::CenprotIds(db())) cenprot.Add(id);
  cenprot.Load().SaveToFile(file);
}

void AbrirProtestoRemessas() {
  TProtesto_Remessas form(QApplication::activeWindow());
  ShowModalDimmed(&form);
}

void InstallProtestExchangeWindows() {
  // The key differs from the class name; it is the text the dialog is looked up by and must not
  // follow a rename of the class. Each call of the factory makes a new window without a parent.
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Serasa"), [] { return new TProtesto_Remessas(); });
  // One call to this function thus sets up the electronic protest windows as well.
  InstallElectronicProtestWindows();
}
