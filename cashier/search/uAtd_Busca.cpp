/*
 * Shows the dialog that searches attendances and acts on the selected one. Buscar() makes a
 * Request from the input fields, runs it through AttendanceSearch and loads the rows into dsBusca,
 * which feeds the grid; the observation box follows the current row through the data set's
 * signals. Opening, checking a payment and numbering work on that row, so each first tests for an
 * empty set. Button actions and Enter in the value field run inside guarded(), which turns
 * exceptions into message boxes. FObs carries the searched observation text from Buscar() to the
 * marking step.
 */
#include "cashier/search/uAtd_Busca.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "cashier/desk/uAtd_Principal.h"
#include "cashier/search/AttendanceSearch.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Exceptions.h"
#include "core/text/RtfReader.h"
#include "core/ui/Buttons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

using namespace AttendanceSearch;

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 32);
}
bool isEnter(int key) { return IsEnterKey(key); }
const QString kSemSelecao = QStringLiteral("Nenhum atendimento selecionado");
const QString kNaoDisponivel = QStringLiteral("Função não disponível nesta versão.");
}  // namespace

TAtd_Busca::TAtd_Busca(QWidget* owner, DbConnection* db) : QDialog(owner), db_(db) {
  setObjectName(QStringLiteral("Atd_Busca"));
  setWindowTitle(QStringLiteral("Busca de Lançamentos"));
  setProperty("scriptTitle", QStringLiteral("    Busca Atendimento"));
  SetPanelColor(this, QColor(0xFEFEFE));
  resize(1040, 640);

  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Busca Atendimento"), &form_ImgClose,
                                          {.spacing = -1, .titlePanel = &PnTitulo});

  root->setContentsMargins(0, 0, 0, 8);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 8, 10, 0);
  root->addLayout(body, 1);

  // The search fields: place, period and value side by side.
  auto* filtros = new QHBoxLayout;
  auto* gbLocal = new QGroupBox(QStringLiteral("Local da Busca"), this);
  gbLocal->setObjectName(QStringLiteral("gbLocal"));
  {
    auto* l = new QHBoxLayout(gbLocal);
    cbLocal = new QComboBox(gbLocal);
    cbLocal->setObjectName(QStringLiteral("cbLocal"));
    // Buscar() reads the chosen entry back through placeOf(), so the entries must be exactly the
    // names of placeNames().
    cbLocal->addItems(placeNames());
    cbLocal->setMinimumWidth(150);
    l->addWidget(cbLocal);
  }
  auto* gbPeriodo = new QGroupBox(QStringLiteral("Período"), this);
  gbPeriodo->setObjectName(QStringLiteral("gbPeriodo"));
  {
    auto* l = new QHBoxLayout(gbPeriodo);
    edDataIni = new QDateEdit(QDate::currentDate(), gbPeriodo);
    edDataIni->setObjectName(QStringLiteral("edDataIni"));
    edDataFim = new QDateEdit(QDate::currentDate(), gbPeriodo);
    edDataFim->setObjectName(QStringLiteral("edDataFim"));
    for (QDateEdit* d : {edDataIni, edDataFim}) {
      d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
      d->setCalendarPopup(true);
      d->setMinimumWidth(120);
    }
    l->addWidget(edDataIni);
    l->addWidget(new QLabel(QStringLiteral("a"), gbPeriodo));
    l->addWidget(edDataFim);
  }
  auto* gbValor = new QGroupBox(QStringLiteral("Valor da Busca"), this);
  gbValor->setObjectName(QStringLiteral("gbValor"));
  {
    auto* l = new QHBoxLayout(gbValor);
    edValor = new QLineEdit(gbValor);
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setMinimumWidth(240);
    btBuscar = button(QStringLiteral("btBuscar"), QStringLiteral("Buscar"), gbValor);
    btBuscar->setMinimumWidth(90);
    l->addWidget(edValor, 1);
    l->addWidget(btBuscar);
  }
  filtros->addWidget(gbLocal);
  filtros->addWidget(gbPeriodo);
  filtros->addWidget(gbValor, 1);
  body->addLayout(filtros);

  lbCopiar = new QLabel(QStringLiteral("(Pressione Ctrl+C para copiar conteúdo selecionado)"), this);
  lbCopiar->setObjectName(QStringLiteral("lbCopiar"));
  body->addWidget(lbCopiar);

  dsBusca = new TClientDataSet(QStringLiteral("dsBusca"), this);
  // Names and order are those of the select in AttendanceSearch::kTemplate; a column changed there
  // has to be changed here. The observation is a field without a grid column, since the box below
  // the grid shows it.
  auto field = [this](const char* name, FieldType type, const char* format) {
    TDataField* f = dsBusca->addField(QString::fromLatin1(name), type);
    f->DisplayFormat = QString::fromUtf8(format);
  };
  field("id", FieldType::Integer, "000000");
  field("atendimento", FieldType::String, "");
  field("data", FieldType::DateTime, "dd/mm/yyyy");
  field("usuario", FieldType::String, "");
  field("cliente", FieldType::String, "");
  field("cliente_cpf_cnpj", FieldType::String, "");
  field("observacao", FieldType::Memo, "");
  field("vr_debito", FieldType::Currency, "R$ #,##0.00");
  field("vr_pago", FieldType::Currency, "R$ #,##0.00");
  dsBusca->createDataSet();

  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(dsBusca);
  // Position counts here: cliente is the fifth column, index 4, which the resize mode below
  // addresses by number.
  DBGrid1->setColumns({
      TColumn{QStringLiteral("id"), QStringLiteral("Identificador"), 90},
      TColumn{QStringLiteral("atendimento"), QStringLiteral("Atendimento"), 110},
      TColumn{QStringLiteral("data"), QStringLiteral("Data"), 85},
      TColumn{QStringLiteral("usuario"), QStringLiteral("Usuário"), 90},
      TColumn{QStringLiteral("cliente"), QStringLiteral("Cliente"), 260},
      TColumn{QStringLiteral("cliente_cpf_cnpj"), QStringLiteral("CPF/CNPJ"), 150},
      TColumn{QStringLiteral("vr_debito"), QStringLiteral("Vr. Débito"), 100},
      TColumn{QStringLiteral("vr_pago"), QStringLiteral("Vr. Pago"), 100},
  });
  // The client's name takes what the window has to spare.
  DBGrid1->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);

  DBRichEdit1 = new QTextEdit(this);
  DBRichEdit1->setObjectName(QStringLiteral("DBRichEdit1"));
  DBRichEdit1->setReadOnly(true);
  // Set after setReadOnly(), which resets these flags to selection by mouse; in the other order
  // keyboard selection would be lost.
  DBRichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  DBRichEdit1->setFocusPolicy(Qt::ClickFocus);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("spBusca"));
  split->addWidget(DBGrid1);
  split->addWidget(DBRichEdit1);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  split->setChildrenCollapsible(false);
  DBRichEdit1->setMinimumHeight(70);
  body->addWidget(split, 1);

  auto* bar = new QHBoxLayout;
  btAbrir = button(QStringLiteral("btAbrir"), QStringLiteral("Abrir"), this);
  btImprimir = button(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"), this);
  btRemanejar = button(QStringLiteral("btRemanejar"), QStringLiteral("Remanejar Data"), this);
  btMesclar = button(QStringLiteral("btMesclar"), QStringLiteral("Mesclar"), this);
  btVerPgto = button(QStringLiteral("btVerPgto"), QStringLiteral("Ver. PGTO"), this);
  btExtornar = button(QStringLiteral("btExtornar"), QStringLiteral("Extornar PGTO"), this);
  btGerar = button(QStringLiteral("btGerar"), QStringLiteral("Gerar Atend."), this);
  for (QPushButton* b : {btAbrir, btImprimir, btRemanejar, btMesclar, btVerPgto, btExtornar, btGerar}) {
    b->setMinimumWidth(110);
    bar->addWidget(b);
  }
  bar->addStretch(1);
  body->addLayout(bar);
  // These have no action in this version: shown, never enabled.
  for (QPushButton* b : {btRemanejar, btMesclar, btExtornar}) {
    b->setEnabled(false);
    b->setToolTip(kNaoDisponivel);
  }
  connect(btBuscar, &QPushButton::clicked, this, [this] { guarded([this] { Buscar(); }); });
  connect(btAbrir, &QPushButton::clicked, this, [this] { guarded([this] { Abrir(); }); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { guarded([this] { Imprimir(); }); });
  connect(btVerPgto, &QPushButton::clicked, this, [this] { guarded([this] { VerPgto(); }); });
  connect(btGerar, &QPushButton::clicked, this, [this] { guarded([this] { GerarAtendimento(); }); });
  connect(dsBusca, &TClientDataSet::currentChanged, this, [this] { showObservation(); });
  connect(dsBusca, &TClientDataSet::dataChanged, this, [this] { showObservation(); });
  // Whenever the box's text changes the searched text is marked again.
  connect(DBRichEdit1, &QTextEdit::textChanged, this, [this] {
    if (FObs.isEmpty()) return;
    // Marking changes the formatting, which makes QTextEdit emit textChanged again; without the
    // block this handler would keep calling itself.
    const QSignalBlocker block(DBRichEdit1);
    destacarObservacao(*DBRichEdit1->document(), FObs);
  });
  // The filters let eventFilter() see the keys of both widgets before the widgets do: Enter in the
  // field searches, and the copy keys in the grid copy a cell.
  edValor->installEventFilter(this);
  DBGrid1->installEventFilter(this);

  enableButtons();
  edValor->setFocus();
}

// Resolved at each call, so a window made without a connection asks for the default one at the
// moment of use.
DbConnection& TAtd_Busca::db() const { return db_ ? *db_ : DefaultConnection(); }

// Runs an action and shows what it throws, since an exception must not leave a slot and reach Qt's
// event loop. Handlers are tried from the top, so the database error stands before the general
// types. An Exception shows its message alone, such as the one condition() throws for an invalid
// cash register.
template <class F>
void TAtd_Busca::guarded(F&& f) {
  try {
    f();
  } catch (const EDatabaseError& e) {
    ShowExceptionBox(e);
  } catch (const Exception& e) {
    ShowMessageBox(e.message());
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

// Only these two buttons depend on rows being present; VerPgto() and GerarAtendimento() keep
// theirs enabled and answer an empty list with a message.
void TAtd_Busca::enableButtons() {
  const bool any = dsBusca->recordCount() > 0;
  btAbrir->setEnabled(any);
  btImprimir->setEnabled(any);
}

// search() may throw, and it runs before the set is emptied, so a failed search leaves the earlier
// rows in the list.
void TAtd_Busca::Buscar() {
  FObs.clear();
  Request r;
  r.place = placeOf(cbLocal->currentText()).value_or(Place::Caixa);
  r.value = edValor->text();
  r.de = edDataIni->date();
  r.ate = edDataFim->date();
  // Set before the rows are loaded, because loading refreshes the box and the textChanged handler
  // then needs the text to mark. For the other places it stays empty and nothing is marked.
  if (r.place == Place::Observacao) FObs = r.value;
  const DbResult rows = search(db(), r);
  dsBusca->emptyDataSet();
  dsBusca->loadFromResult(rows, false);
  dsBusca->first();
  enableButtons();
  showObservation();
}

void TAtd_Busca::showObservation() {
  if (dsBusca->isEmpty()) {
    DBRichEdit1->clear();
    return;
  }
  const QString obs = dsBusca->fieldByName(QStringLiteral("observacao"))->asString();
  // The Latin-1 copy serves only the RTF check and reader. Characters outside Latin-1 are lost in
  // it, so plain text is set from the string itself.
  const QByteArray bytes = obs.toLatin1();
  if (RtfReader::isRtf(bytes))
    RtfReader::read(bytes, *DBRichEdit1->document());
  else
    DBRichEdit1->setPlainText(obs);
}

void TAtd_Busca::Abrir() {
  if (dsBusca->isEmpty()) {
    ShowMessageBox(kSemSelecao);
    return;
  }
  TAtd_Principal* desk = TAtd_Principal::Instance();
  if (!desk) {
    ShowMessageBox(QStringLiteral("Não foi possível abrir o atendimento."));
    return;
  }
  // The dialog closes only when the desk reports that it opened the attendance; otherwise the list
  // stays for another choice.
  if (desk->Abrir(dsBusca->fieldByName(QStringLiteral("id"))->asInteger())) accept();
}

void TAtd_Busca::VerPgto() {
  if (dsBusca->isEmpty()) {
    ShowMessageBox(kSemSelecao);
    return;
  }
  const int id = dsBusca->fieldByName(QStringLiteral("id"))->asInteger();
  const int status = verificarPagamento(db(), id);
  ShowMessageBox(pagamentoTexto(id, dsBusca->fieldByName(QStringLiteral("atendimento"))->asString(), status));
}

// A number already in the row is shown at once, without asking the database. Otherwise an old date
// needs the user's consent first, and refusing returns before anything is written.
void TAtd_Busca::GerarAtendimento() {
  if (dsBusca->isEmpty()) {
    ShowMessageBox(kSemSelecao);
    return;
  }
  TDataField* fAtendimento = dsBusca->fieldByName(QStringLiteral("atendimento"));
  TDataField* fData = dsBusca->fieldByName(QStringLiteral("data"));
  const QString atual = fAtendimento->asString().trimmed();
  if (!atual.isEmpty()) {
    ShowMessageBox(numeroTexto(atual));
    return;
  }
  const int id = dsBusca->fieldByName(QStringLiteral("id"))->asInteger();
  const bool mover = precisaMoverData(fData->asDate(), QDate::currentDate());
  if (mover && !AskYesNo(QStringLiteral("É nescessário alterar a data do orçamento para a data atual. Deseja continuar?")))
    return;
  const QString numero = gerarAtendimento(db(), id, mover);
  // The row is patched only after the database call has returned, so an error there leaves the
  // list as it was. At this point atual is empty, so an empty answer does not touch the number
  // field.
  dsBusca->edit();
  if (mover) fData->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  if (numero != atual) fAtendimento->setValue(numero);
  dsBusca->post();
  ShowMessageBox(numeroTexto(numero));
}

void TAtd_Busca::Imprimir() { AbrirModuloImpressao(QStringLiteral("Caixa")); }

// Takes the display text, so the clipboard gets the value as the grid shows it. Without a current
// cell the clipboard keeps what it had.
void TAtd_Busca::CopiarCelula() {
  const QModelIndex i = DBGrid1->currentIndex();
  if (!i.isValid()) return;
  QApplication::clipboard()->setText(i.data(Qt::DisplayRole).toString());
}

// Returning true consumes the key, so Enter in the value field starts one search and does not
// travel on to the dialog. Other events go to the base class.
bool TAtd_Busca::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == edValor && isEnter(k->key())) {
      guarded([this] { Buscar(); });
      return true;
    }
    if (o == DBGrid1 && k->matches(QKeySequence::Copy)) {
      CopiarCelula();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// Other keys still go to QDialog, where Escape rejects the dialog.
void TAtd_Busca::keyPressEvent(QKeyEvent* e) {
  // Enter must never close the search as a default button would.
  if (isEnter(e->key())) return;
  QDialog::keyPressEvent(e);
}

// Only registers a factory, which makes a new window with the constructor's default arguments each
// time it runs. This has to be called before the dialog is requested by that name.
void InstallAttendanceSearch() {
  ModuleForms::registerDialog(QStringLiteral("TAtd_Busca"), [] { return new TAtd_Busca(); });
}
