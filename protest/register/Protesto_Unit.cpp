/*
 * Runs the register of titles for protest as one window with two faces: function buttons with
 * alert counters, and a list above a scrolling detail form. The constructor builds both faces,
 * sets the hooks, opens an empty list to create its fields and only then makes the controller,
 * which calls the hooks while titles are shown, inserted, edited and saved. The form's widgets are
 * tied to database columns by name through campos_, and lookups, checks and audit read and write
 * the title through those widgets. The list reads few columns per row; the others come from
 * registro_, read by id when one title is opened. The situation text decides which outcome panel
 * is visible and which outcome data survives a save.
 */
#include "protest/register/Protesto_Unit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Dates.h"
#include "core/kernel/NumberText.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/FlowLayout.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"
#include "protest/admin/JanelasProtesto.h"
#include "protest/admin/Protesto_Administrativo_Unit.h"
#include "protest/deadline/Protesto_NoPrazo.h"
#include "protest/deadline_after/Protesto_Protestar_Unit.h"
#include "protest/notify/Protesto_Notificar_Remessa_Unit.h"
#include "protest/notify/Protesto_Notificar_Unit.h"
#include "protest/record/Auditoria.h"
#include "protest/record/ProtestoColunas.h"
#include "protest/record/ProtestoEstados.h"
#include "protest/record/TiposDeTitulo.h"
#include "protest/register/ProtestoChecks.h"
#include "protest/register/ProtestoListas.h"
#include "protest/register/ProtestoRegistro.h"

using namespace ProtestoEstados;

// Static, so one assignment serves every instance of the window. When it holds a function, the
// Cancelar / Sustar button calls that with the form and opens no dialog.
std::function<void(TProtesto*)> TProtesto::CancelarTitulosSeam;

namespace {
const QString kDateMask = QStringLiteral("!99/99/9999;1;_");

// Pads with zeros up to the width: fmt(7, 6) gives "000007". The width is a minimum, so a longer
// number keeps its digits and is not cut.
QString fmt(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QChar(u'0')); }

// The one row of a statement, column texts by name.
struct Linha {
  DbResult r;
  bool ok() const { return r.rowCount() > 0; }
  // A missing column, an empty result and a NULL all come back as an empty string, so callers
  // cannot tell them apart and need no test before toInt(), which then gives 0. The row test
  // stands before isNull() because there may be no row 0 to ask about.
  QString s(const char* name) const {
    const int c = r.columnIndex(QString::fromLatin1(name));
    return c < 0 || !ok() || r.isNull(0, c) ? QString() : r.text(0, c);
  }
};

Linha umaLinha(DbConnection& db, const QString& sql) { return Linha{db.query(sql)}; }

// Reads any form widget as text, which lets checks, audit and lookups treat all columns alike. A
// check box reads as SIM or NÃO, the form setTextOf() understands. A null pointer fails every cast
// and gives an empty string, so texto() may be called for a column without a widget.
QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* k = qobject_cast<QCheckBox*>(w)) return k->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NÃO");
  return QString();
}

// The inverse of textOf(). Only the exact text SIM ticks a check box; anything else, an empty
// value included, removes the tick.
void setTextOf(QWidget* w, const QString& v) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(v);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(v);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A value that is not among the items leaves the combo with no selection; only an editable
    // combo can still show it as typed text.
    const int at = c->findText(v);
    c->setCurrentIndex(at);
    if (at < 0 && c->isEditable()) c->setEditText(v);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(v);
  else if (auto* k = qobject_cast<QCheckBox*>(w)) k->setChecked(v == QStringLiteral("SIM"));
}

// Empties line edits, text boxes and combos. Labels and check boxes are left as they are.
void clearField(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear();
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(-1);
}

// Turns a widget's object name back into its column: "DBTdev_cep" gives "dev_cep". Any other name,
// or a null object, gives an empty string, which matches no column in the key and focus handlers.
QString columnOf(const QObject* o) {
  const QString n = o ? o->objectName() : QString();
  return n.startsWith(QLatin1String("DBT"), Qt::CaseInsensitive) ? n.mid(3).toLower() : QString();
}

// These texts are stored as they stand and found again by exact match in setTextOf().
// DoAfterInsert() preselects the first one by its text, so a change of wording must be made there
// too.
const QStringList kMotivos = {
    QStringLiteral("POR FALTA DE PAGAMENTO"),
    QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA"),
    QStringLiteral("POR FALTA DE ACEITE"),
    QStringLiteral("POR FALTA DE ACEITE, PARA FINS DE FALÊNCIA"),
    QStringLiteral("POR FALTA DE DEVOLUÇÃO"),
    QStringLiteral("POR FALTA DE DEVOLUÇÃO, PARA FINS DE FALÊNCIA"),
    QStringLiteral("PARA O EXERCÍCIO DO DIREITO DE REGRESSO"),
};

// Columns whose digits are formatted while typing in DoKeyUp() and whose text is remembered on
// entry in DoEnter().
const QStringList kDocumentos = {QStringLiteral("dev_cpf_cnpj"), QStringLiteral("apres_cpf_cnpj"),
                                 QStringLiteral("ced_cpf_cnpj"), QStringLiteral("cred_cpf_cnpj")};
// Date columns where a released key makes DoKeyUp() run DoAtualizar() again.
const QStringList kDatasAtualizam = {QStringLiteral("ap_notdata"), QStringLiteral("pg_data"), QStringLiteral("dv_data"),
                                     QStringLiteral("st_data"),    QStringLiteral("pt_data"), QStringLiteral("ca_data")};

// The captions, visibility and display formats of the register's fields.
void formatar(TClientDataSet* ds) {
  for (int i = 0; i < ds->fieldCount(); ++i) {
    TDataField* f = ds->field(i);
    const QString n = f->fieldName().toLower();
    const QString caption = ProtestoColunas::rotulo(n);
    if (!caption.isEmpty()) f->DisplayLabel = caption;
    // A column without a caption in ProtestoColunas is hidden, so giving a new column a caption
    // there is what makes it appear, unless ocultas() names it.
    f->Visible = !caption.isEmpty() && !ProtestoColunas::ocultas().contains(n);
    // The name tests come before the type tests, so a protocol, book or page number gets its
    // leading zeros whatever type the database reports. With these formats id 123 shows as 000123
    // and book 7 as 007. What remains is formatted by type, with floats and BCD shown as money.
    if (n == QLatin1String("id") || n == QLatin1String("numero") || n.endsWith(QLatin1String("_processo")) ||
        n == QLatin1String("proc_ds_protocolo"))
      f->DisplayFormat = QStringLiteral("000000");
    else if (n == QLatin1String("ap_livro") || n == QLatin1String("ap_folha") || n == QLatin1String("pt_livro") ||
             n == QLatin1String("pt_folha"))
      f->DisplayFormat = QStringLiteral("000");
    else if (f->isFloat() || f->dataType() == FieldType::BCD)
      f->DisplayFormat = QStringLiteral("R$ #,##0.00");
    else if (f->isDateKind())
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  }
}
}  // namespace

// ------------------------------------------------------------------ creation

TProtesto::TProtesto(DbConnection* db)
    : TModuleForm(QStringLiteral("TProtesto"), QStringLiteral("Protesto"), QStringLiteral("Protesto de Títulos"),
                  QColor(0xFE, 0xFE, 0xFE)),
      db_(db) {
  resize(1100, 720);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  PanelBotoes = new QWidget(this);
  PanelBotoes->setObjectName(QStringLiteral("PanelBotoes"));
  // Both build calls must come before the layout below, which adds PanelPrincipal and
  // PanelAuxiliar, the widgets they create. They also fill campos_, which the constructor walks
  // further down.
  buildFunctionPanel();
  buildRegister();
  auto* row = new QHBoxLayout();
  row->addWidget(PanelBotoes);
  // The two faces share one column and are never meant to be visible together: btFnCadastroClick()
  // and DoFFuncoes() hide one before showing the other.
  auto* faces = new QVBoxLayout();
  faces->addWidget(PanelPrincipal);
  faces->addWidget(PanelAuxiliar, 1);
  row->addLayout(faces, 1);
  l->addLayout(row, 1);

  // The hooks are set before NewControlesBotoes() so that the controller finds them filled from
  // its first call. Each only forwards to a method of this form, where the work is done.
  AfterInsert = [this] { DoAfterInsert(); };
  CarregarTabela = [this] { DoCarregarTabela(); };
  BeforeEdit = [this] { DoBeforeEdit(); };
  BeforePost = [this] { DoBeforePost(); };
  Atualizar = [this](QObject* s) { DoAtualizar(s); };
  FFuncoes = [this] { DoFFuncoes(); };
  OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DoKeyDown(s, k, m); };
  OnKeyUp = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DoKeyUp(s, k, m); };
  OnKeyPress = [this](QObject* s, QChar& k) { DoKeyPress(s, k); };
  OnEnter = [this](QObject* s) { DoEnter(s); };
  OnExit = [this](QObject* s) { DoExit(s); };
  DBGridDrawColumnCell = [this](QPainter* p, const QRect& r, int c, bool sel) { paintRow(p, r, c, sel); };

  tb_protesto = new TListQuery(QStringLiteral("tb_protesto"), this);
  tb_protesto->setConnection(db_);
  PanelCadastro->verticalScrollBar()->setValue(0);
  // The list's fields get their captions and formats before the controller
  // lays out its grid (a user's own layout then still wins).
  // The columns of the title's fields the page does not read: they are read
  // by the title's id when it is opened, and their fields exist in the list
  // (empty there) so that the save still writes them.
  for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) {
    const QString& c = it.key();
    if (ProtestoColunas::existe(c) && !ProtestoColunas::lista().contains(c) && !ProtestoColunas::calculadas().contains(c))
      somenteRegistro_ << c;
  }
  // Sorting fixes the column order regardless of how campos_ iterates. The same list is joined
  // into this statement and into the one of lerRegistro().
  somenteRegistro_.sort();
  // The extra columns are put in by replacing the exact text "\rFROM tb_protesto\r" of ListSQL().
  // If that text changes there, the replace finds nothing, the fields are not created and the save
  // has nowhere to put those columns. The statement returns no rows; it is opened for its fields.
  tb_protesto->setSQL(ControlesSQL::EmptyListStatement(
      ListSQL().replace(QStringLiteral("\rFROM tb_protesto\r"),
                        (somenteRegistro_.isEmpty() ? QString() : QStringLiteral(", ") + somenteRegistro_.join(QStringLiteral(", "))) +
                            QStringLiteral("\rFROM tb_protesto\r")),
      QStringLiteral("id")));
  tb_protesto->open();
  formatar(tb_protesto);
  // A second data set for the one opened title, so that reading its remaining columns does not
  // disturb the list's rows or position.
  registro_ = new TListQuery(QStringLiteral("registro_tb_protesto"), this);
  registro_->setConnection(db_);
  // The controller gets ListSQL() without the extra columns, so its pages stay narrow although the
  // list already has fields for them.
  Controles = NewControlesBotoes(this, tb_protesto, ListSQL(), false, QString());
  // Saved columns are tagged; the protocol number is not: the database gives
  // it when the title is inserted (and it never changes afterwards).
  for (const QString& c : ProtestoColunas::salvas())
    if (TDataField* f = tb_protesto->findField(c)) f->Tag = c == QLatin1String("numero") ? 0 : 1;
  // PanelBusca has no layout until the controller puts the list into it, so this must follow
  // NewControlesBotoes(). Added last, the status line ends up below the grid.
  if (PanelBusca->layout()) PanelBusca->layout()->addWidget(PanelStatus);
  // The statements returned here go with the controller's save, which passes the title's key;
  // auditoria() builds the audit row from it.
  Controles->ScriptAdicional = [this](TClientDataSet*, const QString& chave) { return auditoria(chave); };
  // The history line describes the current row, so it is refreshed at every move in the list, with
  // no need to open the title.
  connect(tb_protesto, &TClientDataSet::currentChanged, this, [this] { atualizarHistorico(); });
  // The function panel is the first face.
  PanelAuxiliar->hide();
  PanelPrincipal->show();
  AtualizarAlertas();
}

TProtesto::~TProtesto() = default;

// A form built without a connection works on the application's default one. Code in this class
// should ask here and not use db_, which may be null.
DbConnection& TProtesto::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// Adds four computed columns to the listed ones: the deadline, the real situation, and the dates
// of prescription and exclusion. The deadline is NULL while there is no notification date. The
// <%WHERE%> mark stays in the text, for the condition of the page being read. The aliases matter:
// atualizarHistorico() and paintRow() find situacao_real and exclusao_data by these names.
QString TProtesto::ListSQL() {
  // The page reads the columns its grid shows and its keys, not the whole
  // title: a hundred wide rows cost more than the page may take.
  // "Data Limite" read from the calendar, one key per row shown (the day
  // carries its date plus three business days): a stored function call per
  // row would cost more than the page. The function still answers dates whose
  // limit falls outside the calendar.
  return QStringLiteral("SELECT ") + ProtestoColunas::lista().join(QStringLiteral(", ")) +
         QStringLiteral(",\r  IF(ap_notdata IS NULL, NULL, COALESCE((SELECT c.util_mais3 FROM sistema_calendario_dias c"
                        " WHERE c.data = tb_protesto.ap_notdata), sistema_funcoes_IncDiaUtil(ap_notdata, 3)))"
                        " as \"ap_datalimite\",\r  ") +
         ProtestoEstados::sqlSituacaoReal() + QStringLiteral(" as situacao_real,\r  ") +
         ProtestoEstados::sqlPrescritoData() + QStringLiteral(" as prescrito_data,\r  ") +
         ProtestoEstados::sqlExclusaoData() + QStringLiteral(" as exclusao_data\rFROM tb_protesto\r<%WHERE%> ");
}

// Builds the first face. Two local helpers make the buttons and the alert counters, then the
// clicks are connected. Windows are named by strings and opened through AbrirJanela(), so this
// file needs no type for most of them.
void TProtesto::buildFunctionPanel() {
  PanelPrincipal = new QWidget(this);
  PanelPrincipal->setObjectName(QStringLiteral("PanelPrincipal"));
  SetPanelColor(PanelPrincipal, QColor(0x34, 0x47, 0x4B));
  auto* l = new QVBoxLayout(PanelPrincipal);
  // The buttons wrap onto a second row rather than cut their captions.
  auto* bar = new TFlowLayout();
  auto mk = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, PanelPrincipal);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(112, 64);
    bar->addWidget(b);
    return b;
  };
  btFnCadastro = mk("btFnCadastro", QStringLiteral("Cadastro / Consulta"));
  btFnNotificacao = mk("btFnNotificacao", QStringLiteral("Notificação"));
  btFnNoPrazo = mk("btFnNoPrazo", QStringLiteral("Aguardando Prazo"));
  btFnProtestar = mk("btFnProtestar", QStringLiteral("Protestar / Devolver"));
  btFnCancelar = mk("btFnCancelar", QStringLiteral("Cancelar / Sustar"));
  btFnRepasse = mk("btFnRepasse", QStringLiteral("Controle de Repasse"));
  btFnCertidoes = mk("btFnCertidoes", QStringLiteral("Certidões"));
  btFnEletronicos = mk("btFnEletronicos", QStringLiteral("Títulos Eletrônicos"));
  btFnOutras = mk("btFnOutras", QStringLiteral("Outras Funções"));
  l->addLayout(bar);
  auto* alerts = new QHBoxLayout();
  // Makes one alert as three labels (icon, number, caption) and hands them back through the
  // reference parameters. AtualizarAlertas() needs all three, as it shows or hides them together.
  auto counter = [&](const char* img, const char* lb, const QString& caption, QLabel*& image, QLabel*& label,
                     QLabel*& text) {
    image = new QLabel(PanelPrincipal);
    image->setObjectName(QString::fromLatin1(img));
    image->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/emblem-important.svg"), QSize(32, 32), QColor(0xFF, 0x80, 0x00)));
    label = new QLabel(QStringLiteral("000"), PanelPrincipal);
    label->setObjectName(QString::fromLatin1(lb));
    label->setToolTip(caption);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    label->setFont(f);
    SetTextColor(label, Qt::white);
    text = new QLabel(caption, PanelPrincipal);
    text->setObjectName(QString::fromLatin1(lb) + QStringLiteral("Texto"));
    SetTextColor(text, Qt::white);
    alerts->addWidget(image);
    alerts->addWidget(label);
    alerts->addWidget(text);
    alerts->addSpacing(24);
  };
  counter("imgNotificar", "lbNotificar", QStringLiteral("Títulos aguardando notificação"), imgNotificar, lbNotificar,
          lbNotificarTexto);
  counter("imgProtestar", "lbProtestar", QStringLiteral("Títulos prontos para protesto"), imgProtestar, lbProtestar,
          lbProtestarTexto);
  alerts->addStretch();
  l->addLayout(alerts);
  l->addStretch();

  connect(btFnCadastro, &QPushButton::clicked, this, [this] { btFnCadastroClick(); });
  connect(btFnNotificacao, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_Notificar"), QStringLiteral("Protesto_Notificar"), QStringLiteral("Notificação"));
    // AbrirJanela() returns once the dialog is closed, and the work done in it may have changed
    // how many titles are waiting, so the counters are read again. The Protestar / Devolver button
    // does the same.
    AtualizarAlertas();
  });
  connect(btFnNoPrazo, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_NoPrazo"), QStringLiteral("Protesto_NoPrazo"),
                QStringLiteral("Controle de Título Dentro do Prazo"));
  });
  connect(btFnProtestar, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_Protestar"), QStringLiteral("Protesto_Protestar"),
                QStringLiteral("Protesto / Devolução"));
    AtualizarAlertas();
  });
  connect(btFnCancelar, &QPushButton::clicked, this, [this] {
    // The replacement function is looked up at each click, so it can be set or removed after the
    // form was built.
    if (CancelarTitulosSeam) CancelarTitulosSeam(this);
    else
      AbrirJanela(QStringLiteral("TProtesto_Cancelar_Confirmar"), QStringLiteral("Protesto_Cancelar_Confirmar"),
                  QStringLiteral("Cancelar Título"));
  });
  connect(btFnRepasse, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_Repassar"), QStringLiteral("Protesto_Repassar"),
                QStringLiteral("Controle de Repasse de Valores ao Apresentante"));
  });
  connect(btFnCertidoes, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_Certidoes"), QStringLiteral("Protesto_Certidoes"), QStringLiteral("Certidões"));
  });
  connect(btFnEletronicos, &QPushButton::clicked, this, [this] {
    AbrirJanela(QStringLiteral("TProtesto_Eletronico2"), QStringLiteral("Protesto_Eletronico2"),
                QStringLiteral("Títulos Eletrônicos"));
  });
  connect(btFnOutras, &QPushButton::clicked, this, [this] { btFnOutrasClick(); });
}

// Finds the dialog in three steps: an instance the application already has under componentName,
// then a new one from the factory registered for className, and last a TDialogPending with the
// caption when no factory is registered. A window therefore becomes reachable from its button just
// by being registered under the same class name.
void TProtesto::AbrirJanela(const QString& className, const QString& componentName, const QString& caption) {
  // An application component of this name that is not a QDialog counts as not found, and a new
  // dialog is made.
  QDialog* d = qobject_cast<QDialog*>(FindAppComponent(componentName));
  const bool made = !d;
  if (!d) {
    if (ModuleForms::hasDialog(className)) d = ModuleForms::createDialog(className);
    else d = new TDialogPending(className, componentName, caption);
  }
  // Deletes the dialog on leaving the method, also when ShowModalDimmed() throws. Only a dialog
  // made here is deleted; one found in the application belongs to its owner and must outlive this
  // call.
  struct Free {
    QDialog* d;
    bool made;
    ~Free() {
      if (made) delete d;
    }
  } free{d, made};
  ShowModalDimmed(d);
}

void TProtesto::btFnOutrasClick() {
  // The answer is the position in the list: 0 opens the Serasa export, 1 the administrative
  // control, and any other value opens nothing. PodeAbrir() is asked only for the second, after it
  // was chosen, so a refusal there leaves the first entry usable. Reordering the items means
  // changing the tests below.
  const int i = ChooseItem(QStringLiteral("Protesto de Títulos"),
                           {QStringLiteral("Exportar Arquivo Serasa"), QStringLiteral("Controle Administrativo")}, {7, 6});
  if (i == 0)
    AbrirJanela(QStringLiteral("TProtesto_Serasa"), QStringLiteral("Protesto_Serasa"),
                QStringLiteral("Exportar Arquivo Serasa"));
  else if (i == 1 && TProtesto_Administrativo::PodeAbrir())
    AbrirJanela(QStringLiteral("TProtesto_Administrativo"), QStringLiteral("Protesto_Administrativo"),
                QStringLiteral("Controle Administrativo"));
}

// Switches to the register face; DoFFuncoes() is the way back.
void TProtesto::btFnCadastroClick() {
  PanelPrincipal->hide();
  PanelAuxiliar->show();
  // The grid takes the focus after its panel is shown, so the keyboard works on the list at once.
  if (Controles && Controles->DBGrid) Controles->DBGrid->setFocus();
}

// The register is only hidden, so its list position and form contents are still there when it is
// shown again.
void TProtesto::DoFFuncoes() {
  PanelAuxiliar->hide();
  PanelPrincipal->show();
}

// Hides both alerts first and then shows those with something to report, so a count that dropped
// to zero disappears. With 12 titles to notify and none to protest, the first group shows "12" and
// the second stays hidden.
void TProtesto::AtualizarAlertas() {
  // A caption without its number says nothing: it goes with the number.
  for (QLabel* w : {imgNotificar, lbNotificar, lbNotificarTexto, imgProtestar, lbProtestar, lbProtestarTexto})
    w->hide();
  const AlertCounts a = ProtestoRegistro::alertas(Connection());
  if (a.notificar > 0) {
    lbNotificar->setText(QString::number(a.notificar));
    for (QLabel* w : {imgNotificar, lbNotificar, lbNotificarTexto}) w->show();
  }
  if (a.protestar > 0) {
    lbProtestar->setText(QString::number(a.protestar));
    for (QLabel* w : {imgProtestar, lbProtestar, lbProtestarTexto}) w->show();
  }
}

// ------------------------------------------------------------------ register

void TProtesto::buildRegister() {
  // Builds the second face: the list panel above and the scrolling form below, which gets twice
  // the list's share of the height. The list itself is placed later by the controller.
  PanelAuxiliar = new QWidget(this);
  PanelAuxiliar->setObjectName(QStringLiteral("PanelAuxiliar"));
  auto* l = new QVBoxLayout(PanelAuxiliar);
  l->setContentsMargins(0, 0, 0, 0);
  FiltroAuxiliarCB = new QComboBox(PanelAuxiliar);
  FiltroAuxiliarCB->setObjectName(QStringLiteral("FiltroAuxiliarCB"));
  FiltroAuxiliarCB->addItems({QStringLiteral("SITUACAO"), QStringLiteral("TODOS"), QStringLiteral("APONTADO"),
                              QStringLiteral("PAGO"), QStringLiteral("DEVOLVIDO"), QStringLiteral("SUSTADO"),
                              QStringLiteral("PROTESTADO"), QStringLiteral("CANCELADO")});
  FiltroAuxiliarCB->setFixedWidth(140);
  PanelBusca = new QWidget(PanelAuxiliar);
  PanelBusca->setObjectName(QStringLiteral("PanelBusca"));
  l->addWidget(PanelBusca, 1);
  // The status line sits under the list (the controller puts the list into PanelBusca).
  PanelStatus = new QWidget(PanelBusca);
  PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
  auto* status = new QHBoxLayout(PanelStatus);
  status->setContentsMargins(4, 2, 4, 2);
  lbHistorico = new QLabel(QStringLiteral("...........:"), PanelStatus);
  lbHistorico->setObjectName(QStringLiteral("lbHistorico"));
  lbHistoricoData = new QLabel(PanelStatus);
  lbHistoricoData->setObjectName(QStringLiteral("lbHistoricoData"));
  lbInformacao = new QLabel(PanelStatus);
  lbInformacao->setObjectName(QStringLiteral("lbInformacao"));
  status->addWidget(lbHistorico);
  status->addWidget(lbHistoricoData);
  status->addWidget(lbInformacao, 1);
  PanelCadastro = new QScrollArea(PanelAuxiliar);
  PanelCadastro->setObjectName(QStringLiteral("PanelCadastro"));
  // Lets the form follow the width of the scroll area, so its six columns stretch with the window
  // and do not keep a fixed size.
  PanelCadastro->setWidgetResizable(true);
  PanelCadastroCentral = buildDetail();
  PanelCadastro->setWidget(PanelCadastroCentral);
  l->addWidget(PanelCadastro, 2);
}

// Builds the whole form through small local helpers that share box, g, row and col. A field goes
// into the group opened last, at the next free cell, so the order of the calls is the layout and,
// as the widgets are created in that order, also the basis of the tab order. Moving one line moves
// the field in both.
QWidget* TProtesto::buildDetail() {
  // Made without a parent: QScrollArea::setWidget(), called by buildRegister(), takes ownership of
  // it.
  auto* central = new QWidget();
  central->setObjectName(QStringLiteral("PanelCadastroCentral"));
  auto* v = new QVBoxLayout(central);
  QGridLayout* g = nullptr;
  QWidget* box = nullptr;
  int row = 0, col = 0;
  // Opens a new group and points the shared variables at it, with the cell counter back at the
  // start. A group given a parent is not added to the main column; its caller must place it, as
  // state() does below.
  auto group = [&](const QString& title, QWidget* parent = nullptr) {
    auto* gb = new QGroupBox(title, parent ? parent : central);
    g = new QGridLayout(gb);
    for (int i = 0; i < 6; ++i) g->setColumnStretch(i, 1);
    box = gb;
    row = 0;
    col = 0;
    if (!parent) v->addWidget(gb);
    return gb;
  };
  auto place = [&](const QString& caption, QWidget* w, int span = 1) {
    // A field that does not fit in the six columns starts a new row. In the "Título" group the
    // document (1), name (3) and endorsement (1) fill five columns; the kind needs three, 5 + 3
    // exceeds 6, so it opens the next row at column 0.
    if (col + span > 6) {
      ++row;
      col = 0;
    }
    auto* cap = new QLabel(caption, box);
    // Each form row takes two grid rows, caption above and widget below: row 1 uses grid rows 2
    // and 3. Code that adds to the grid directly must count the same way.
    g->addWidget(cap, row * 2, col, 1, span);
    g->addWidget(w, row * 2 + 1, col, 1, span);
    col += span;
  };
  // Links a widget to its column in both directions: campos_ leads from column to widget, and the
  // DBT name leads from an event's sender back to the column through columnOf(). Column names must
  // be given in lower case, because campo() lowers the name before it searches.
  auto reg = [&](const QString& c, QWidget* w) {
    w->setObjectName(QStringLiteral("DBT") + c);
    campos_.insert(c, w);
    return w;
  };
  auto edit = [&](const char* c, const QString& caption, int span = 1) {
    auto* e = new QLineEdit(box);
    reg(QString::fromLatin1(c), e);
    place(caption, e, span);
    return e;
  };
  auto mask = [&](const char* c, const QString& caption, const QString& m, int span = 1) {
    auto* e = new TMaskEdit(box);
    // The document fields pass an empty mask, since a CPF and a CNPJ differ in length and no
    // single mask fits both; DoKeyUp() formats them while they are typed.
    if (!m.isEmpty()) e->setEditMask(m);
    reg(QString::fromLatin1(c), e);
    place(caption, e, span);
    return e;
  };
  // Used for columns the user sees but does not type. They are registered like the others, so
  // setTexto() can fill them and the save and audit can read them.
  auto label = [&](const char* c, const QString& caption, int span = 1) {
    auto* e = new QLabel(box);
    e->setFrameShape(QFrame::StyledPanel);
    e->setMinimumHeight(22);
    reg(QString::fromLatin1(c), e);
    place(caption, e, span);
    return e;
  };
  auto combo = [&](const char* c, const QString& caption, const QStringList& items, int span = 1) {
    auto* e = new QComboBox(box);
    e->addItems(items);
    reg(QString::fromLatin1(c), e);
    place(caption, e, span);
    return e;
  };
  auto check = [&](const char* c, const QString& caption) {
    auto* e = new QCheckBox(caption, box);
    reg(QString::fromLatin1(c), e);
    // The check box carries its own caption, so an empty one is placed above it to keep it level
    // with the neighbouring fields.
    place(QString(), e);
    return e;
  };
  // A field with the lookup button beside it (hint "Buscar (F2)").
  auto lookup = [&](QWidget* w, std::function<void()> run) {
    auto* b = new QToolButton(box);
    // The name comes from the field's own without its prefix: DBTdev_cep gets the button
    // btdev_cep_busca.
    b->setObjectName(QStringLiteral("bt") + w->objectName().mid(3) + QStringLiteral("_busca"));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Buscar (F2)"));
    // Without focus of its own the button leaves the cursor in the field when clicked. Otherwise
    // the click would first leave the field, DoExit() would run, and an empty seal field would
    // open the picker once there and again from the button.
    b->setFocusPolicy(Qt::NoFocus);
    // The button shares the field's cell.
    int r = 0, c = 0, rs = 1, cs = 1;
    // The cell must be read before removeWidget(), as the grid forgets it afterwards. The holder
    // goes back to the same cell with the same span, so the running position kept by place() still
    // holds.
    g->getItemPosition(g->indexOf(w), &r, &c, &rs, &cs);
    g->removeWidget(w);
    auto* holder = new QWidget(box);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(2);
    w->setParent(holder);
    hl->addWidget(w, 1);
    hl->addWidget(b);
    g->addWidget(holder, r, c, rs, cs);
    // The action is captured by copy because the parameter ends with this call, while the button
    // keeps the connection. Outside an insert or edit the button does nothing, so browsing cannot
    // change the form.
    connect(b, &QToolButton::clicked, this, [this, run] {
      if (editando()) run();
    });
  };

  // The distribution's data and the entry seals come filled by the
  // distribution or the seal picker: their fields are made last (into cells
  // kept for them here), so that they come last in the tab order.
  auto cell = [&](const QString& caption) {
    // An empty holder that takes the next cell now; the field is created and put into its layout
    // at the end of buildDetail().
    auto* holder = new QWidget(box);
    auto* hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(2);
    place(caption, holder);
    return holder;
  };
  group(QStringLiteral("Apontamento"));
  label("numero", QStringLiteral("Protocolo"));
  label("data", QStringLiteral("Protocolado"));
  label("situacao", QStringLiteral("Situação"));
  QWidget* cellDsData = cell(QStringLiteral("Dt. Distribuição"));
  QWidget* cellDsProtocolo = cell(QStringLiteral("Distribuição - Protocolo"));
  label("ap_livro", QStringLiteral("Livro"));
  label("ap_folha", QStringLiteral("Folha"));
  label("ap_folhan", QStringLiteral("Contador"));
  label("ap_flado", QStringLiteral("Lado"));
  QWidget* cellSelo = cell(QStringLiteral("Apontamento - Selo"));
  QWidget* cellSeloDg = cell(QStringLiteral("Apontamento - Digitalização"));

  group(QStringLiteral("Título"));
  QWidget* apresDoc = mask("apres_cpf_cnpj", QStringLiteral("Apresentante Documento"), QString());
  lookup(apresDoc, [this] { BuscarApresentante(); });
  edit("apres_nome", QStringLiteral("Apresentante Nome"), 3);
  combo("tit_endosso", QStringLiteral("Endosso"),
        {QStringLiteral("MANDATO"), QStringLiteral("TRANSLATIVO"), QStringLiteral("SEM ENDOSSO")});
  combo("tit_especie", QStringLiteral("Espécie"), Especies::nomesOrdenados(), 3);
  label("tit_especie_sigla", QStringLiteral("Sigla"));
  edit("tit_numero", QStringLiteral("Número do Título"));
  mask("tit_dataemissao", QStringLiteral("Emissão"), kDateMask);
  edit("tit_venc", QStringLiteral("Vencimento"));
  edit("tit_valor", QStringLiteral("Valor do Título"));
  edit("tit_valorprotestado", QStringLiteral("Valor Protestado"));
  combo("motivo", QStringLiteral("Motivo do Protesto"), kMotivos, 3);

  group(QStringLiteral("Devedor"));
  lookup(mask("dev_cpf_cnpj", QStringLiteral("Devedor Documento"), QString()), [this] { BuscarDevedor(); });
  edit("dev_nome", QStringLiteral("Devedor Nome"), 4);
  lookup(mask("dev_cep", QStringLiteral("Devedor CEP"), QStringLiteral("!99.999-999;1;_")), [this] { BuscarCep(); });
  edit("dev_endereco", QStringLiteral("Devedor Endereço"), 4);
  edit("dev_bairro", QStringLiteral("Devedor Bairro"), 2);
  edit("dev_cidade", QStringLiteral("Devedor Cidade"), 2);
  combo("dev_uf", QStringLiteral("Devedor UF"), {QString(), QStringLiteral("CE")});

  group(QStringLiteral("Cedente e Sacador/Credor"));
  lookup(mask("ced_cpf_cnpj", QStringLiteral("Cedente Documento"), QString()), [this] { BuscarCedente(); });
  edit("ced_nome", QStringLiteral("Cedente Nome"), 4);
  lookup(mask("cred_cpf_cnpj", QStringLiteral("Credor Documento"), QString()), [this] { BuscarCredor(); });
  edit("cred_nome", QStringLiteral("Sacador/Credor Nome"), 4);

  group(QStringLiteral("Notificação e Custas"));
  // The empty entry must stay first: DoExit() takes index 0 or no selection to mean that no form
  // of notification was chosen, and DoAfterInsert() selects it for a new title.
  combo("ap_notforma", QStringLiteral("Forma da Notificação"),
        {QString(), QStringLiteral("PORTADOR DO TABELIONATO"), QStringLiteral("PORTADOR DO TABELIONATO RECUSADA"),
         QStringLiteral("AR"), QStringLiteral("EDITAL")},
        2);
  mask("ap_notdata", QStringLiteral("Notificado"), kDateMask);
  label("ap_datalimite", QStringLiteral("Data Limite"));
  label("ap_notar", QStringLiteral("AR"));
  label("ap_notar_envio", QStringLiteral("AR [Envio]"));
  edit("ap_boleto_remessa", QStringLiteral("Boleto - Remessa"));
  mask("ap_boleto_emissao", QStringLiteral("Boleto - Emissão"), kDateMask);
  check("custas_aguardar", QStringLiteral("Aguardar PGTO"));
  ++row;
  col = 0;
  g->addWidget(new QLabel(QStringLiteral("Atos pagos na apresentação"), box), row * 2, 0, 1, 2);
  ++row;
  check("custas_pago_ap", QStringLiteral("AP."));
  check("custas_pago_ed", QStringLiteral("ED."));
  check("custas_pago_ar", QStringLiteral("AR."));
  check("custas_pago_pt", QStringLiteral("PT."));

  // One panel per outcome.
  auto* states = new QWidget(central);
  auto* sl = new QVBoxLayout(states);
  sl->setContentsMargins(0, 0, 0, 0);
  v->addWidget(states);
  // Adds a panel under its situation text, which is the key DoAtualizar() uses to find the one to
  // show. The object name keeps the first letter and lowers the others, so PAGO gives PnPago. A
  // situation without a panel here leaves the form's panels as they were.
  auto state = [&](const QString& s, const QString& title) {
    QGroupBox* gb = group(title, states);
    gb->setObjectName(QStringLiteral("Pn") + s.left(1) + s.mid(1).toLower());
    sl->addWidget(gb);
    PanelsSituacao.insert(s, gb);
  };
  state(kApontado, QStringLiteral("APONTADO"));
  g->addWidget(new QLabel(QStringLiteral("Título apontado, aguardando o prosseguimento do processo."), box), 0, 0, 1, 6);
  state(kPago, QStringLiteral("PAGO"));
  mask("pg_data", QStringLiteral("Pago"), kDateMask);
  edit("pg_repasse_numero", QStringLiteral("Repasse Número"));
  mask("pg_repasse_data", QStringLiteral("Repasse Data"), kDateMask);
  state(kDevolvido, QStringLiteral("DEVOLVIDO"));
  mask("dv_data", QStringLiteral("Devolvido"), kDateMask);
  // The number is the seal type handed to the picker. DoKeyDown() and DoExit() pass the same type
  // for this column, so a change must be made in all three places.
  lookup(edit("dv_selo", QStringLiteral("Devolvido - Selo")), [this] { BuscarSelo(QStringLiteral("dv_selo"), 5); });
  lookup(edit("dv_processo", QStringLiteral("Devolvido - Processo")),
         [this] { BuscarProcesso(QStringLiteral("dv_processo")); });
  state(kSustado, QStringLiteral("SUSTADO"));
  mask("st_data", QStringLiteral("Sustado"), kDateMask);
  lookup(edit("st_selo", QStringLiteral("Sustado - Selo")), [this] { BuscarSelo(QStringLiteral("st_selo"), 5); });
  lookup(edit("st_processo", QStringLiteral("Sustado - Processo")),
         [this] { BuscarProcesso(QStringLiteral("st_processo")); });
  state(kProtestado, QStringLiteral("PROTESTADO"));
  mask("pt_data", QStringLiteral("Protestado"), kDateMask);
  lookup(edit("pt_selo", QStringLiteral("Protestado - Selo")), [this] { BuscarSelo(QStringLiteral("pt_selo"), 5); });
  QWidget* livro = edit("pt_livro", QStringLiteral("Livro"));
  // The button proposes the position after the last protest recorded and fills book, page, side
  // and counter together.
  lookup(livro, [this] { PropostaLivroProtesto(); });
  edit("pt_folha", QStringLiteral("Folha"));
  edit("pt_flado", QStringLiteral("Lado"));
  label("pt_folhan", QStringLiteral("Contador"));
  combo("pt_alegou", QStringLiteral("Declaração Oferecida"),
        {QStringLiteral("Nada alegou"), QStringLiteral("Não recebeu Mercadoria/Serviço"),
         QStringLiteral("Já efetuou o pagamento")},
        2);
  label("pt_serasa_numero", QStringLiteral("Remessa Número"));
  label("pt_serasa_data", QStringLiteral("Remessa Data"));
  state(kCancelado, QStringLiteral("CANCELADO"));
  mask("ca_data", QStringLiteral("Cancelado"), kDateMask);
  lookup(edit("ca_selo", QStringLiteral("Cancelado - Selo")), [this] { BuscarSelo(QStringLiteral("ca_selo"), 5); });
  lookup(edit("ca_processo", QStringLiteral("Cancelado - Processo")),
         [this] { BuscarProcesso(QStringLiteral("ca_processo")); });
  label("ca_serasa_numero", QStringLiteral("Remessa Número"));
  label("ca_serasa_data", QStringLiteral("Remessa Data"));
  // These labels only repeat protest data on the cancellation panel. They get no DBT name and no
  // entry in campos_, so they are neither saved nor cleared; DoAtualizar() fills them.
  auto copy = [&](const char* name, const QString& caption) {
    auto* e = new QLabel(box);
    e->setObjectName(QString::fromLatin1(name));
    e->setFrameShape(QFrame::StyledPanel);
    place(caption, e);
    return e;
  };
  lbCaPtLivro = copy("lbCaPtLivro", QStringLiteral("Protesto - Livro"));
  lbCaPtFolha = copy("lbCaPtFolha", QStringLiteral("Protesto - Folha"));
  lbCaPtData = copy("lbCaPtData", QStringLiteral("Protesto - Data"));
  lbCaPtSelo = copy("lbCaPtSelo", QStringLiteral("Protesto - Selo"));
  lbCaPtRemessa = copy("lbCaPtRemessa", QStringLiteral("Protesto - Remessa"));
  state(kIrregular, QStringLiteral("IRREGULAR"));
  combo("ir_irregularidade", QStringLiteral("Descrição da Irregularidade"),
        QStringList{QString()} + ProtestoRegistro::irregularidades(), 6);

  group(QStringLiteral("Observação"));
  auto* obs = new QPlainTextEdit(box);
  reg(QStringLiteral("observacao"), obs);
  // Tab must leave the text box and not insert a tab character. On a new title DoKeyDown() catches
  // the key earlier and uses it to save.
  obs->setTabChangesFocus(true);
  obs->setFixedHeight(70);
  place(QString(), obs, 6);
  v->addStretch();

  auto* dsData = new TMaskEdit(cellDsData);
  dsData->setEditMask(kDateMask);
  reg(QStringLiteral("proc_ds_data"), dsData);
  cellDsData->layout()->addWidget(dsData);
  auto* dsProtocolo = new QLineEdit(cellDsProtocolo);
  reg(QStringLiteral("proc_ds_protocolo"), dsProtocolo);
  cellDsProtocolo->layout()->addWidget(dsProtocolo);
  // Fills the two reserved seal cells. The field and button are built by hand because lookup()
  // moves a widget that sits directly in the grid, while these sit in a holder already.
  for (const auto& [c, cellOf, tipo] : {std::tuple{"ap_selo", cellSelo, 5}, std::tuple{"ap_selodg", cellSeloDg, 1}}) {
    const QString coluna = QString::fromLatin1(c);
    auto* e = new QLineEdit(cellOf);
    reg(coluna, e);
    auto* b = new QToolButton(cellOf);
    b->setObjectName(QStringLiteral("bt") + coluna + QStringLiteral("_busca"));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Buscar (F2)"));
    b->setFocusPolicy(Qt::NoFocus);
    cellOf->layout()->addWidget(e);
    cellOf->layout()->addWidget(b);
    // A copy: clang captures no structured binding.
    const int tipoSelo = tipo;
    connect(b, &QToolButton::clicked, this, [this, coluna, tipoSelo] {
      if (editando()) BuscarSelo(coluna, tipoSelo);
    });
  }

  // Entry fields: enabled for a new title, locked for an electronic one.
  for (const char* c : {"apres_cpf_cnpj", "apres_nome", "tit_endosso", "tit_especie", "tit_numero", "tit_dataemissao",
                        "tit_venc", "tit_valor", "tit_valorprotestado", "motivo", "dev_cpf_cnpj", "dev_nome",
                        "dev_cep", "dev_endereco", "dev_bairro", "dev_cidade", "dev_uf", "ced_cpf_cnpj", "ced_nome",
                        "cred_cpf_cnpj", "cred_nome"})
    entrada_ << campos_.value(QString::fromLatin1(c));

  // Must stay after all fields are made, since it looks up the seal fields created just above.
  ordenarTabulacao();

  auto* especie = qobject_cast<QComboBox*>(campos_.value(QStringLiteral("tit_especie")));
  // The abbreviation follows the kind however it changes, by the user or by setTexto(). Code that
  // wants a different abbreviation has to set it after the kind.
  connect(especie, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { setTexto(QStringLiteral("tit_especie_sigla"), GetEspecieSigla(t)); });
  auto* venc = qobject_cast<QLineEdit*>(campos_.value(QStringLiteral("tit_venc")));
  // Rewrites the due date while it is typed. The signals are blocked during setText() so that the
  // handler does not call itself, and nothing is set when the text is already in its final form,
  // which leaves the cursor alone.
  connect(venc, &QLineEdit::textChanged, this, [venc](const QString& t) {
    const QString r = ProtestoRegistro::vencimentoDigitado(t);
    if (r != t) {
      const QSignalBlocker b(venc);
      venc->setText(r);
      venc->setCursorPosition(r.size());
    }
  });
  return central;
}

void TProtesto::ordenarTabulacao() {
  // The fields follow the form as a clerk types a title from the paper:
  // presenter, title, debtor, assignor and creditor, then the workflow, the
  // observation, and last the distribution's data and the entry seals (made
  // in that order). An office that takes a seal for every entry gets the
  // seal fields right after the title's data instead: leaving the field
  // asks for the seal before the debtor is typed.
  if (GetCadastroValue(QStringLiteral("PRTAPTSEL")) != QStringLiteral("SIM")) return;
  // Moves the seal behind the reason for protest, the last field of the title's group. The second
  // call then hangs the other seal field on the first, so the two must run in this order.
  QWidget::setTabOrder(campo(QStringLiteral("motivo")), campo(QStringLiteral("ap_selo")));
  QWidget::setTabOrder(campo(QStringLiteral("ap_selo")), campo(QStringLiteral("ap_selodg")));
}

// Accepts the column in any case and returns null for one without a widget. Callers that use the
// pointer directly rely on the column being registered in buildDetail().
QWidget* TProtesto::campo(const QString& coluna) const { return campos_.value(coluna.toLower()); }
QLabel* TProtesto::lbSituacao() const { return qobject_cast<QLabel*>(campo(QStringLiteral("situacao"))); }
QString TProtesto::texto(const QString& coluna) const { return textOf(campo(coluna)); }
// A column without a widget is ignored without notice, so a misspelt name shows up only as a field
// that stays empty.
void TProtesto::setTexto(const QString& coluna, const QString& valor) {
  if (QWidget* w = campo(coluna)) setTextOf(w, valor);
}

// True only during an insert or an edit. The test of Controles covers events that arrive while the
// constructor has not yet made the controller.
bool TProtesto::editando() const {
  return Controles && (Controles->State == TState::Inserir || Controles->State == TState::Editar);
}

// Works on the list collected in buildDetail(): the title's data and its parties. Outcome,
// notification and cost fields are not in it and stay usable on an electronic title.
void TProtesto::setEntradaEnabled(bool on) {
  for (QWidget* w : entrada_) w->setEnabled(on);
}

// --------------------------------------------------------------------- hooks

void TProtesto::DoAfterInsert() {
  // One statement returns both the last title and today's date, so the new title is dated by the
  // database and not by the workstation's clock.
  const Linha u = umaLinha(Connection(), ProtestoRegistro::ultimoTituloSql());
  const QDate hoje = QDate::fromString(u.s("hoje"), Qt::ISODate);
  const QDate ultimaData = QDate::fromString(u.s("data"), Qt::ISODate);
  // With no title registered yet the last date is invalid and the test is passed over. Otherwise a
  // last title dated after today means the new one would be entered out of date order, so the
  // insert is cancelled before anything is filled in.
  if (ultimaData.isValid() && hoje.isValid() && ultimaData > hoje) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Há titulos cadastrados com data superir a data atual. Verifique a "
                                  "data do servidor de banco da dados ou contate o suporte para obter ajuda!"));
    Controles->btCancelar->click();
    return;
  }
  // A new title has no earlier values; those left from the last edit must not reach its audit row.
  carregados_.clear();
  // Only a preview of the number, which the database assigns at the insert. After 004187 it shows
  // 004188, and with no title yet the empty text counts as 0 and gives 000001.
  setTexto(QStringLiteral("numero"), fmt(u.s("numero").toInt() + 1, 6));
  setTexto(QStringLiteral("data"), hoje.toString(QStringLiteral("dd/MM/yyyy")));
  // The debtor's city and state, the presenter and the kind are carried over from the last title,
  // since consecutive titles often share them.
  setTexto(QStringLiteral("dev_cidade"), u.s("dev_cidade"));
  setTexto(QStringLiteral("dev_uf"), u.s("dev_uf"));
  setTexto(QStringLiteral("apres_cpf_cnpj"), u.s("apres_cpf_cnpj"));
  setTexto(QStringLiteral("apres_nome"), u.s("apres_nome"));
  setTexto(QStringLiteral("tit_especie"), u.s("tit_especie"));
  // Has to come after the kind: setting the kind computes an abbreviation through the combo's
  // signal, and this line then puts the last title's stored one in its place.
  setTexto(QStringLiteral("tit_especie_sigla"), u.s("tit_especie_sigla"));
  setTexto(QStringLiteral("motivo"), QStringLiteral("POR FALTA DE PAGAMENTO"));
  setTexto(QStringLiteral("tit_endosso"), QStringLiteral("MANDATO"));
  setTexto(QStringLiteral("situacao"), kApontado);
  if (auto* c = qobject_cast<QComboBox*>(campo(QStringLiteral("ap_notforma")))) c->setCurrentIndex(0);
  setEntradaEnabled(true);
  // Needs the situation set above. It shows the APONTADO panel and empties the outcome panels,
  // which may still hold the data of the title shown before.
  DoAtualizar(nullptr);
  PanelCadastro->verticalScrollBar()->setValue(0);
  // The title starts on the presenter; after an electronic title its field
  // was still locked when the controller chose the first one.
  campo(QStringLiteral("apres_cpf_cnpj"))->setFocus(Qt::TabFocusReason);
}

void TProtesto::lerRegistro() {
  // Reads the columns the list leaves out, plus the electronic mark, for the list's current title.
  // With no current title the id text is empty; callers test registro_->isEmpty() before they use
  // a value.
  const TDataField* id = tb_protesto->findField(QStringLiteral("id"));
  registro_->setSQL(QStringLiteral("select proc_eletronico") +
                    (somenteRegistro_.isEmpty() ? QString() : QStringLiteral(", ") + somenteRegistro_.join(QStringLiteral(", "))) +
                    QStringLiteral("\rfrom tb_protesto\rwhere id = ") +
                    Connection().quote(id && tb_protesto->active() && !tb_protesto->isEmpty() ? id->asString() : QString()));
  registro_->open();
  // Gives these fields the list's formats, so a value looks the same from whichever data set it
  // comes.
  formatar(registro_);
}

// Prepares an edit in two parts: it locks the title's data when the title came electronically, and
// it keeps the old values for the audit. Both need the columns read by lerRegistro(), so that
// comes first.
void TProtesto::DoBeforeEdit() {
  lerRegistro();
  const TDataField* eletronico = registro_->findField(QStringLiteral("proc_eletronico"));
  // Only an explicit SIM locks the fields; a missing column or an unread title leaves them open.
  setEntradaEnabled(!eletronico || registro_->isEmpty() || eletronico->asString() != QStringLiteral("SIM"));
  // The title as it was, for the audit row of the save.
  carregados_.clear();
  for (const QString& c : ProtestoColunas::salvas()) {
    // The columns left out of the page exist in the list too, but are empty there. Taking them
    // from the list would record every one of them as blank before the edit, so they come from
    // registro_.
    TClientDataSet* from = somenteRegistro_.contains(c) ? static_cast<TClientDataSet*>(registro_) : tb_protesto;
    if (const TDataField* f = from->findField(c); f && !from->isEmpty())
      carregados_.insert(c, Tsist_Controles_Botoes::ValorExibicao(f));
  }
}

// Completes the form with the columns the list holds empty. An insert has no stored title to read,
// so it returns at once. Outside an edit each call runs a query by id, while an edit uses the row
// DoBeforeEdit() has just read.
void TProtesto::DoCarregarTabela() {
  // The fields the page did not read, from the title itself (an edit read it
  // just before, for its audit).
  if (Controles->State == TState::Inserir || somenteRegistro_.isEmpty()) return;
  if (Controles->State != TState::Editar) lerRegistro();
  if (!registro_->isEmpty()) Controles->CarregarValores(registro_, Controles->State);
}

void TProtesto::DoBeforePost() {
  // Clears the panels that do not belong to the situation before anything is checked, so data left
  // from another outcome is not saved with the title.
  DoAtualizar(nullptr);
  // The checks get plain texts copied from the widgets and do not know the form, so a new rule
  // about another column needs a member in this structure and a line here.
  ProtestoEntrada e;
  e.endosso = texto(QStringLiteral("tit_endosso"));
  e.motivo = texto(QStringLiteral("motivo"));
  e.especie = texto(QStringLiteral("tit_especie"));
  e.dataEmissao = texto(QStringLiteral("tit_dataemissao"));
  e.dataApontamento = texto(QStringLiteral("data"));
  e.vencimento = texto(QStringLiteral("tit_venc"));
  e.numeroTitulo = texto(QStringLiteral("tit_numero"));
  e.valor = texto(QStringLiteral("tit_valor"));
  e.valorProtestado = texto(QStringLiteral("tit_valorprotestado"));
  e.devDocumento = texto(QStringLiteral("dev_cpf_cnpj"));
  e.devNome = texto(QStringLiteral("dev_nome"));
  e.devCep = texto(QStringLiteral("dev_cep"));
  e.devEndereco = texto(QStringLiteral("dev_endereco"));
  e.devBairro = texto(QStringLiteral("dev_bairro"));
  e.devCidade = texto(QStringLiteral("dev_cidade"));
  e.devUf = texto(QStringLiteral("dev_uf"));
  e.apresNome = texto(QStringLiteral("apres_nome"));
  e.credDocumento = texto(QStringLiteral("cred_cpf_cnpj"));
  e.credNome = texto(QStringLiteral("cred_nome"));
  e.situacao = texto(QStringLiteral("situacao"));
  e.notForma = texto(QStringLiteral("ap_notforma"));
  e.notData = texto(QStringLiteral("ap_notdata"));
  const std::optional<ProtestoFalha> f =
      ProtestoChecks::verificar(e, [](const QString& q) { return AskYesNo(q); },
                                [](const QString& c) { return AskPermission(c); });
  // No failure means the save goes on. The questions and permission requests passed in above have
  // been answered by then.
  if (!f) return;
  // The failure names the widget by its object name, so the user lands on the field to correct.
  // The exception then stops the save, and the title stays open in its present state.
  if (QWidget* w = findChild<QWidget*>(f->foco)) w->setFocus();
  throw EEditorAbort();
}

// Builds the audit statement for a save from the values kept by DoBeforeEdit() and the texts now
// in the form. Both are in display form. The controller calls it through ScriptAdicional with the
// title's key.
QStringList TProtesto::auditoria(const QString& chave) {
  const auto quote = [this](const QString& t) { return Connection().quote(t); };
  QHash<QString, QString> novos;
  // Saved columns without a widget are left out of the new values, as the form cannot have changed
  // them.
  for (const QString& c : ProtestoColunas::salvas())
    if (QWidget* w = campo(c)) novos.insert(c, textOf(w));
  // Any state other than an edit counts as an insert.
  const bool insercao = Controles->State != TState::Editar;
  const QString usuario = sist_DModule ? sist_DModule->UsuarioNick : QString();
  return {ProtestoRegistro::auditoriaSalvar(quote, usuario, insercao, chave, carregados_, novos)};
}

// Clears the database fields of one outcome panel. The search covers nested children, because
// fields with a lookup button sit inside a holder, and the name prefix leaves captions and buttons
// out. A situation without a panel is ignored.
void TProtesto::limparPainel(const QString& situacao) {
  QWidget* p = PanelsSituacao.value(situacao);
  if (!p) return;
  for (QWidget* w : p->findChildren<QWidget*>())
    if (w->objectName().startsWith(QLatin1String("DBT"), Qt::CaseInsensitive)) clearField(w);
}

// Shows the panel of the current situation and empties the others. With PAGO, the returned,
// suspended, protested, cancelled and irregular panels are cleared; with CANCELADO the protested
// one is kept. APONTADO is passed over, having no fields. The situation must therefore be right
// before this runs, because what it clears is gone from the form.
void TProtesto::DoAtualizar(QObject*) {
  const QString s = texto(QStringLiteral("situacao"));
  // An empty or unknown situation has no panel. Returning here keeps the loop from treating all
  // panels as foreign and clearing them.
  if (!PanelsSituacao.contains(s)) return;
  for (auto it = PanelsSituacao.begin(); it != PanelsSituacao.end(); ++it) {
    it.value()->setVisible(it.key() == s);
    // A cancelled title keeps its protest data (its panel shows a copy).
    if (it.key() != s && it.key() != kApontado && !(s == kCancelado && it.key() == kProtestado))
      limparPainel(it.key());
  }
  if (s == kCancelado) {
    // Runs after the loop and reads the protest fields it spared. Page and side are joined, so
    // page 012 with side V reads 012V.
    lbCaPtLivro->setText(texto(QStringLiteral("pt_livro")));
    lbCaPtFolha->setText(texto(QStringLiteral("pt_folha")) + texto(QStringLiteral("pt_flado")));
    lbCaPtData->setText(texto(QStringLiteral("pt_data")));
    lbCaPtSelo->setText(texto(QStringLiteral("pt_selo")));
    lbCaPtRemessa->setText(texto(QStringLiteral("pt_serasa_numero")) + QStringLiteral(" ") +
                           texto(QStringLiteral("pt_serasa_data")));
  }
  SetTextColor(lbSituacao(), ProtestoRegistro::corRotuloSituacao(s));
}

// Fills the status line from the list's current row and not from the form, so it is also right
// while a title is only being browsed. It uses situacao_real, computed by the statement, and not
// the stored situation.
void TProtesto::atualizarHistorico() {
  if (!tb_protesto->active() || tb_protesto->isEmpty()) {
    lbHistorico->setText(QStringLiteral("...........:"));
    lbHistoricoData->clear();
    lbInformacao->clear();
    return;
  }
  auto value = [this](const char* n) {
    const TDataField* f = tb_protesto->findField(QString::fromLatin1(n));
    return f ? f->asString() : QString();
  };
  // A NULL gives an invalid QDate, which the code below shows as blank text.
  auto date = [this](const char* n) {
    const TDataField* f = tb_protesto->findField(QString::fromLatin1(n));
    return f && !f->isNull() ? f->asDate() : QDate();
  };
  const QString real = value("situacao_real");
  // The return date goes along because the wording for the real situation may depend on it.
  const Historico h = historico(real, date("dv_data"));
  lbHistorico->setText(h.rotulo);
  lbInformacao->setText(h.texto);
  const QDate d = date("exclusao_data");
  lbHistoricoData->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

// Blue marks an open title, green a closed one, red a protested one and grey a prescribed one. For
// any other text the colour is invalid, which tells paintRow() to leave the cell as the grid drew
// it.
QColor TProtesto::CorSituacao(const QString& s) {
  if (s == kApontado) return QColor(0x00, 0x00, 0x80);
  if (s == kPago || s == kDevolvido || s == kSustado || s == kCancelado) return QColor(0x00, 0x80, 0x00);
  if (s == kProtestado) return QColor(0xFF, 0x00, 0x00);
  if (s == kPrescrito) return QColor(0x80, 0x80, 0x80);
  return QColor();
}

void TProtesto::paintRow(QPainter* p, const QRect& rect, int column, bool selected) {
  // A selected row keeps the grid's own drawing, so its highlight stays readable.
  if (selected || !Controles || !Controles->DBGrid) return;
  TDBGrid* grid = Controles->DBGrid;
  // The hook gives only the column, so the row is found from the cell's vertical centre.
  const int row = grid->rowAt(rect.center().y());
  const TDataField* f = tb_protesto->findField(QStringLiteral("situacao_real"));
  if (row < 0 || !f) return;
  // Grid rows count from 0 and the data set's records from 1, hence row + 1: the top row reads
  // record 1.
  const QColor c = CorSituacao(tb_protesto->valueAt(row + 1, f->index()).toString());
  if (!c.isValid()) return;
  const QModelIndex idx = grid->model()->index(row, column);
  p->save();
  // The background is painted again to cover the text already in the cell; without it the coloured
  // text would lie over the first. rowColor() takes the record number and keeps the list's row
  // shading.
  p->fillRect(rect, DataSetModel::rowColor(row + 1));
  p->setPen(c);
  const QVariant align = idx.data(Qt::TextAlignmentRole);
  p->drawText(rect.adjusted(3, 0, -3, 0),
              align.isValid() ? Qt::Alignment(align.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter),
              idx.data(Qt::DisplayRole).toString());
  p->restore();
}

// ------------------------------------------------------------------- lookups

namespace {
// Brings a typed document to the formatted form before it is searched. When FormatCpfCnpj()
// returns nothing, the trimmed text is used as typed, so an empty result means an empty field, and
// the lookups stop there.
QString documento(const QString& t) {
  const QString f = FormatCpfCnpj(t);
  return f.isEmpty() ? t.trimmed() : f;
}
}  // namespace

// Takes name and address from the last title with the same debtor document. When one is found it
// replaces what is in those fields, blanks included; when none is found, what was typed stays.
void TProtesto::BuscarDevedor() {
  const QString d = documento(texto(QStringLiteral("dev_cpf_cnpj")));
  if (d.isEmpty()) return;
  const Linha r = umaLinha(Connection(), ProtestoRegistro::ultimoPorDocumentoSql(QStringLiteral("dev_cpf_cnpj"),
                                                                                 Connection().quote(d)));
  if (!r.ok()) return;
  setTexto(QStringLiteral("dev_cep"), r.s("dev_cep").trimmed());
  if (auto* m = qobject_cast<TMaskEdit*>(campo(QStringLiteral("dev_cep")))) m->setMaskedText(r.s("dev_cep").trimmed());
  setTexto(QStringLiteral("dev_endereco"), r.s("dev_endereco").trimmed());
  setTexto(QStringLiteral("dev_bairro"), r.s("dev_bairro").trimmed());
  setTexto(QStringLiteral("dev_cidade"), r.s("dev_cidade").trimmed());
  setTexto(QStringLiteral("dev_uf"), r.s("dev_uf").trimmed());
  setTexto(QStringLiteral("dev_nome"), r.s("dev_nome").trimmed());
}

void TProtesto::BuscarApresentante() {
  const QString d = documento(texto(QStringLiteral("apres_cpf_cnpj")));
  if (d.isEmpty()) return;
  const Linha r = umaLinha(Connection(), ProtestoRegistro::apresentanteSql(Connection().quote(d)));
  if (!r.ok()) return;
  setTexto(QStringLiteral("apres_nome"), r.s("apres_nome").trimmed());
  // The presenter's record decides which acts are ticked as paid on presentation. Only SIM ticks a
  // box, so NULL or any other value removes a tick left from another presenter. PG_DL is the
  // column that feeds the AR box.
  setTexto(QStringLiteral("custas_pago_ap"), r.s("PG_AP"));
  setTexto(QStringLiteral("custas_pago_ar"), r.s("PG_DL"));
  setTexto(QStringLiteral("custas_pago_ed"), r.s("PG_ED"));
  setTexto(QStringLiteral("custas_pago_pt"), r.s("PG_PT"));
}

void TProtesto::BuscarCedente() {
  const QString d = documento(texto(QStringLiteral("ced_cpf_cnpj")));
  if (d.isEmpty()) return;
  const Linha r = umaLinha(Connection(), ProtestoRegistro::ultimoPorDocumentoSql(QStringLiteral("ced_cpf_cnpj"),
                                                                                 Connection().quote(d)));
  // Without an earlier title for this document the typed name is kept.
  if (r.ok()) setTexto(QStringLiteral("ced_nome"), r.s("ced_nome").trimmed());
}

void TProtesto::BuscarCredor() {
  const QString d = documento(texto(QStringLiteral("cred_cpf_cnpj")));
  if (d.isEmpty()) return;
  const Linha r = umaLinha(Connection(), ProtestoRegistro::ultimoPorDocumentoSql(QStringLiteral("cred_cpf_cnpj"),
                                                                                 Connection().quote(d)));
  if (r.ok()) setTexto(QStringLiteral("cred_nome"), r.s("cred_nome").trimmed());
}

void TProtesto::BuscarCep() {
  // The digits are read as a number, which drops a leading zero, and fmt() puts it back:
  // 01.310-100 becomes 1310100 and then "01310100", the form searched in the table.
  const QString cep = fmt(ExtractInteger(QString(), texto(QStringLiteral("dev_cep"))), 8);
  const Linha r = umaLinha(Connection(), QStringLiteral("SELECT cep, uf, cidade, bairro, rua FROM sistema_cep WHERE cep = ") +
                                             Connection().quote(cep) + QStringLiteral(" LIMIT 1"));
  if (!r.ok()) return;
  // The table's texts are turned to upper case to match what is typed, which DoKeyPress() raises
  // too.
  setTexto(QStringLiteral("dev_uf"), r.s("uf").trimmed().toUpper());
  setTexto(QStringLiteral("dev_cidade"), r.s("cidade").trimmed().toUpper());
  setTexto(QStringLiteral("dev_bairro"), r.s("bairro").trimmed().toUpper());
  setTexto(QStringLiteral("dev_endereco"), r.s("rua").trimmed().toUpper());
}

void TProtesto::BuscarSelo(const QString& coluna, int tipo) {
  // An empty field can be filled freely; replacing a seal already there needs the permission.
  if (!texto(coluna).trimmed().isEmpty() && !AskPermission(QStringLiteral("PRTCT20032"))) {
    ShowMessageBox(QStringLiteral("Alteração não permitida!"));
    return;
  }
  const TArrayString s = SelecionarSelos(TArrayString{QString()}, tipo);
  // Only a choice of exactly one seal is taken. After a cancelled or multiple choice the field
  // keeps its text.
  if (s.size() == 1) setTexto(coluna, s.first());
}

// Proposes the number after the highest in the column: 000041 gives 000042, and an empty column
// gives 000001. The column name goes into the statement as text, so pass only names fixed in the
// code, as the callers here do.
void TProtesto::BuscarProcesso(const QString& coluna) {
  const Linha r = umaLinha(Connection(), QStringLiteral("SELECT MAX(") + coluna.toUpper() +
                                             QStringLiteral(") AS m FROM TB_PROTESTO"));
  setTexto(coluna, fmt(r.s("m").toInt() + 1, 6));
}

void TProtesto::PropostaLivroProtesto() {
  // A book already filled in is not touched, so pressing the button on a recorded protest cannot
  // move it to another page.
  if (!texto(QStringLiteral("pt_livro")).trimmed().isEmpty()) return;
  const Linha r = umaLinha(Connection(), ProtestoRegistro::ultimoLivroProtestoSql());
  TPaginacao p;
  // With no protest recorded yet these three read as 0, and proximaPosicaoLivro() has to find the
  // first position from that. The same holds for the item limit below when its setting is empty.
  p.Livro = r.s("PT_LIVRO").toInt();
  p.Folha = r.s("PT_FOLHA").toInt();
  p.Itens = r.s("PT_FOLHAN").toInt();
  p.MaxVerso = GetCadastroValue(QStringLiteral("PRTPRTUVR")) == QStringLiteral("SIM");
  p.MaxItens = GetCadastroValue(QStringLiteral("PRTPRTMNF")).toInt();
  const ProtestoRegistro::PropostaLivro n = ProtestoRegistro::proximaPosicaoLivro(p);
  setTexto(QStringLiteral("pt_folhan"), QString::number(n.contador));
  setTexto(QStringLiteral("pt_flado"), n.lado);
  // Book and page are padded to three digits, so page 7 is written as 007, as the list shows it.
  setTexto(QStringLiteral("pt_folha"), fmt(n.folha, 3));
  setTexto(QStringLiteral("pt_livro"), fmt(n.livro, 3));
}

// ---------------------------------------------------------------- field aids

void TProtesto::DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
  // Handles two things during an insert or edit: F2 runs the lookup of the field it is pressed in,
  // and on a new title the last key of the entry saves it. Events from widgets outside the form
  // give an empty column and match nothing.
  const QString c = columnOf(sender);
  if (!editando()) return;
  // F2 ends here for every field, also for one without a lookup.
  if (key == Qt::Key_F2) {
    if (c == QLatin1String("dev_cpf_cnpj")) BuscarDevedor();
    else if (c == QLatin1String("dev_cep")) BuscarCep();
    else if (c == QLatin1String("apres_cpf_cnpj")) BuscarApresentante();
    else if (c == QLatin1String("ced_cpf_cnpj")) BuscarCedente();
    else if (c == QLatin1String("cred_cpf_cnpj")) BuscarCredor();
    else if (c == QLatin1String("ap_selo") || c == QLatin1String("dv_selo") || c == QLatin1String("st_selo") ||
             c == QLatin1String("pt_selo") || c == QLatin1String("ca_selo"))
      BuscarSelo(c, 5);
    else if (c == QLatin1String("ap_selodg")) BuscarSelo(c, 1);
    else if (c == QLatin1String("dv_processo") || c == QLatin1String("st_processo") ||
             c == QLatin1String("ca_processo"))
      BuscarProcesso(c);
    return;
  }
  // The next title can be typed at once after a saved one.
  const bool salvar = Controles->State == TState::Inserir &&
                      ((c == QLatin1String("cred_nome") && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
                       (c == QLatin1String("observacao") && key == Qt::Key_Tab && !(shift & Qt::AltModifier)));
  // Enter in the creditor's name or Tab in the observation saves, but only on a new title; in an
  // edit both keys keep their usual effect. Qt reports Shift+Tab as Key_Backtab, so going back
  // from the observation does not save.
  if (salvar) {
    // Setting the key to 0 consumes it, so it does not also move the focus while the save runs.
    key = 0;
    Controles->btSalvar->click();
    // The state returns to Consultar only when the save went through. If a check stopped it, the
    // title is still being inserted and no new one is started over it.
    if (Controles->State == TState::Consultar) Controles->btNovo->click();
  }
}

void TProtesto::DoKeyUp(QObject* sender, int& key, Qt::KeyboardModifiers) {
  if (!editando()) return;
  const QString c = columnOf(sender);
  // Formatting waits for the key's release, when the digit is already in the text. Only digits
  // trigger it, so Backspace can remove a separator without it being put back at once.
  if (kDocumentos.contains(c) && key >= Qt::Key_0 && key <= Qt::Key_9) {
    if (auto* e = qobject_cast<QLineEdit*>(sender)) {
      const QString r = ProtestoRegistro::documentoDigitado(e->text());
      // Setting the text moves the cursor, so it is done only when the format changed something,
      // and the cursor then goes to the end, where typing continues.
      if (r != e->text()) {
        e->setText(r);
        e->setCursorPosition(r.size());
      }
    }
  }
  if (kDatasAtualizam.contains(c)) DoAtualizar(sender);
}

// Raises the letters a to z in every field. Accented letters are outside that range and pass as
// typed.
void TProtesto::DoKeyPress(QObject*, QChar& key) {
  if (key >= u'a' && key <= u'z') key = key.toUpper();
}

void TProtesto::DoEnter(QObject* sender) {
  const QString c = columnOf(sender);
  // Remembers the document as it was on entry, for DoExit() to see whether it was changed. There
  // is one value for all document fields, as only one has the focus at a time.
  if (kDocumentos.contains(c)) documentoEntrada_ = textOf(qobject_cast<QWidget*>(sender));
  if (c == QLatin1String("tit_valor") || c == QLatin1String("tit_valorprotestado"))
    if (auto* e = qobject_cast<QLineEdit*>(sender)) e->setCursorPosition(e->text().size());
}

// Completes or checks a field when the user leaves it during an insert or edit. Most branches fill
// only what is still empty, so passing through the form with Tab does not undo typed data.
void TProtesto::DoExit(QObject* sender) {
  if (!editando()) return;
  const QString c = columnOf(sender);
  if (c == QLatin1String("dev_cpf_cnpj")) {
    // The lookup would overwrite the address, so it runs only when the document changed;
    // corrections made by hand survive passing through the field again.
    if (texto(c) != documentoEntrada_) BuscarDevedor();
  } else if (c == QLatin1String("apres_cpf_cnpj")) {
    BuscarApresentante();
  } else if (c == QLatin1String("ced_cpf_cnpj")) {
    BuscarCedente();
    // The assignor is taken as creditor too while the creditor has neither name nor document. One
    // of them filled in is enough to keep both from being replaced.
    if (texto(QStringLiteral("cred_nome")).trimmed().isEmpty() &&
        texto(QStringLiteral("cred_cpf_cnpj")).trimmed().isEmpty()) {
      setTexto(QStringLiteral("cred_cpf_cnpj"), texto(QStringLiteral("ced_cpf_cnpj")));
      setTexto(QStringLiteral("cred_nome"), texto(QStringLiteral("ced_nome")));
    }
  } else if (c == QLatin1String("cred_cpf_cnpj")) {
    BuscarCredor();
  } else if (c == QLatin1String("ced_nome")) {
    // Covers an assignor not found by document: leaving the document copied it to the creditor
    // with an empty name, and the name typed afterwards follows here. A creditor with a different
    // document is left alone.
    if (texto(QStringLiteral("cred_nome")).trimmed().isEmpty() &&
        texto(QStringLiteral("cred_cpf_cnpj")) == texto(QStringLiteral("ced_cpf_cnpj")))
      setTexto(QStringLiteral("cred_nome"), texto(QStringLiteral("ced_nome")));
  } else if (c == QLatin1String("tit_valor")) {
    setTexto(c, ProtestoRegistro::valorDigitado(texto(c)));
    // The protested value follows the title's value while it is blank or zero. Once it holds an
    // amount it stays, even if the title's value is changed later.
    const QString p = texto(QStringLiteral("tit_valorprotestado")).trimmed();
    if (p.isEmpty() || p == QStringLiteral("R$ 0,00"))
      setTexto(QStringLiteral("tit_valorprotestado"), texto(QStringLiteral("tit_valor")));
  } else if (c == QLatin1String("tit_valorprotestado")) {
    setTexto(c, ProtestoRegistro::valorDigitado(texto(c)));
  } else if (c == QLatin1String("ap_selo")) {
    // The entry seal is asked for only under the setting that also moves this field forward in
    // ordenarTabulacao().
    if (texto(c).trimmed().isEmpty() && GetCadastroValue(QStringLiteral("PRTAPTSEL")) == QStringLiteral("SIM"))
      BuscarSelo(c, 5);
  } else if (c == QLatin1String("dv_selo") || c == QLatin1String("st_selo") || c == QLatin1String("pt_selo") ||
             c == QLatin1String("ca_selo")) {
    // Unlike the entry seal, the outcome seals are asked for whenever the field is left blank,
    // whatever the setting.
    if (texto(c).trimmed().isEmpty()) BuscarSelo(c, 5);
  } else if (c == QLatin1String("dev_cep")) {
    // An address already present is kept, whether typed or brought by the debtor's lookup; F2 or
    // the button forces the search.
    if (texto(QStringLiteral("dev_endereco")).trimmed().isEmpty()) BuscarCep();
  } else if (c == QLatin1String("tit_especie")) {
    setTexto(QStringLiteral("tit_especie_sigla"), GetEspecieSigla(texto(c)));
  } else if (c == QLatin1String("ap_notforma")) {
    auto* cb = qobject_cast<QComboBox*>(campo(c));
    // Without a form of notification there can be no notification date, so it is erased.
    if (cb && cb->currentIndex() <= 0) setTexto(QStringLiteral("ap_notdata"), QString());
  }
}

// ------------------------------------------------------------------ install

void InstallProtestWindows() {
  // Must run before the protest windows are opened, since they are found by name. The strings
  // registered here have to equal the class names passed to AbrirJanela(); for a name that is not
  // registered it shows a TDialogPending. The factories only run when a window is requested, so
  // nothing is built at this point.
  ListCatalog::Register(ProtestoListas::Registro());
  ModuleForms::registerWindow(QStringLiteral("TProtesto"), [] { return new TProtesto(); });
  InstallProtestoRepasseCertidoesAdministrativo();
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Notificar"), [] { return new TProtesto_Notificar(); });
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Notificar_Remessa"), [] { return new TProtesto_Notificar_Remessa(); });
  InstallNoPrazoWindows();
  InstallProtestoAposPrazo();
}
