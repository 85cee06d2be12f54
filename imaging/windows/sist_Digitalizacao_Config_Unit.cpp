/*
 * Edits the capture settings and the choice of scanner or webcam, and supplies the small dialog
 * for waiting on paper. The constructor fills the controls from the cached settings and
 * config.ini; Salvar gathers them into Values, lets StoreScript make the SQL and runs it in a
 * transaction before it touches config.ini and the cache. The scanner choice takes a path of its
 * own and is written as soon as it is made. The free functions of DigitalizacaoConfig are shared
 * with the scanning window, which uses them to parse numbers and to choose between scanner and
 * webcam.
 */
#include "imaging/windows/sist_Digitalizacao_Config_Unit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "imaging/scan/TScanDevice.h"

namespace {
// The stored form of a ticked box. Comparisons with it are exact, so a value such as "sim" counts
// as unticked.
const QString kSim = QStringLiteral("SIM");
const QString kNao = QStringLiteral("NÃO");
const QString kSection = QStringLiteral("DIGITALIZACAO");
QString yesNo(bool b) { return b ? kSim : kNao; }
}  // namespace

namespace DigitalizacaoConfig {

// The leading zero makes an empty setting a valid 0, and " 40 " becomes "040" and so 40, since
// toInt reads base 10. "-5" becomes "0-5", which does not parse: the result is 0 and ok is false,
// so negative settings cannot come out of here.
int SettingInteger(const QString& value, bool* ok) {
  bool good = false;
  const int n = (QStringLiteral("0") + value.trimmed()).toInt(&good);
  if (ok) *ok = good;
  return good ? n : 0;
}

// The caller passes the quoting function, so the text follows the rules of the connection that
// will run it. scnCor goes in as text and may be empty, unlike the two numbers.
QString StoreScript(const Values& v, const std::function<QString(const QString&)>& quote) {
  const QList<QPair<QString, QString>> rows = {
      {QStringLiteral("DIGSCNUID"), yesNo(v.uid)},       {QStringLiteral("DIGSCNCFG"), yesNo(v.cfg)},
      {QStringLiteral("DIGBRCDEL"), yesNo(v.del)},       {QStringLiteral("DIGSCNPRG"), yesNo(v.prg)},
      {QStringLiteral("DIGBRCPIX"), QString::number(v.pix)}, {QStringLiteral("DIGBRCCOR"), QString::number(v.cor)},
      {QStringLiteral("DIGSCNCOR"), v.scnCor},
  };
  QString sql;
  // Both arguments go into one arg call, which fills the markers in a single pass, so a "%2"
  // inside a quoted value is left as it is.
  for (const auto& r : rows)
    sql += QStringLiteral("REPLACE INTO sistema_cadastro (CODIGO, VALOR) VALUES (%1, %2);\n")
               .arg(quote(r.first), quote(r.second));
  return sql;
}

// Empty both when no scanner was chosen and when there is no configuration to read.
QString ChosenScanner() {
  if (!sist_DModule || !sist_DModule->ConfigIni) return QString();
  return sist_DModule->ConfigIni->readString(kSection, QStringLiteral("SCANNER"), QString());
}

void SetChosenScanner(const QString& device) {
  if (sist_DModule && sist_DModule->ConfigIni)
    sist_DModule->ConfigIni->writeString(kSection, QStringLiteral("SCANNER"), device);
}

// Without a configuration or a stored value the workstation counts as one with a scanner.
bool WebcamWorkstation() {
  if (!sist_DModule || !sist_DModule->ConfigIni) return false;
  return sist_DModule->ConfigIni->readString(kSection, QStringLiteral("WEBCAM"), kNao) == kSim;
}
}  // namespace DigitalizacaoConfig

Tsist_Digitalizacao_Config::Tsist_Digitalizacao_Config(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Digitalizacao_Config"));
  // Called only when SelecionarScanner runs, so it can be replaced after construction.
  ScannerFactory = [] { return NewSaneScanner(); };
  TImage* close = nullptr;
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("Configurações de Digitalização"), &close);
  auto* panel = new QWidget(this);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(12);
  const auto check = [&](const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, panel);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  cbConfiguracoes = check("cbConfiguracoes", QStringLiteral("Configurações"));
  cbProgresso = check("cbProgresso", QStringLiteral("Progresso"));
  cbApagarBrancas = check("cbApagarBrancas", QStringLiteral("Apagar brancas"));
  cbUsarID = check("cbUsarID", QStringLiteral("Usar ID"));
  cbWebcam = check("cbWebcam", QStringLiteral("Webcam"));
  edCor = new QSpinBox(panel);
  edCor->setObjectName(QStringLiteral("edCor"));
  edCor->setRange(0, 8);
  auto* lbCorModo = new QLabel(QStringLiteral("Cor"), panel);
  tbPixel = new QSlider(Qt::Horizontal, panel);
  tbPixel->setObjectName(QStringLiteral("tbPixel"));
  tbPixel->setRange(1, 1000);
  tbPixel->setPageStep(1);
  lbPixel = new QLabel(QStringLiteral("Sensibilidade de Pixel (%Preto)"), panel);
  lbPixel->setObjectName(QStringLiteral("lbPixel"));
  tbCor = new QSlider(Qt::Horizontal, panel);
  tbCor->setObjectName(QStringLiteral("tbCor"));
  tbCor->setRange(200, 255);
  lbCor = new QLabel(QStringLiteral("Sensibilidade de Cor"), panel);
  lbCor->setObjectName(QStringLiteral("lbCor"));
  int row = 0;
  grid->addWidget(cbConfiguracoes, row, 0);
  grid->addWidget(cbProgresso, row++, 1);
  grid->addWidget(lbCorModo, row, 0);
  grid->addWidget(edCor, row++, 1);
  grid->addWidget(cbApagarBrancas, row, 0);
  grid->addWidget(cbUsarID, row++, 1);
  grid->addWidget(lbPixel, row++, 0, 1, 2);
  grid->addWidget(tbPixel, row++, 0, 1, 2);
  grid->addWidget(lbCor, row++, 0, 1, 2);
  grid->addWidget(tbCor, row++, 0, 1, 2);
  grid->addWidget(cbWebcam, row++, 0, 1, 2);
  body->addWidget(panel);
  auto* bar = new QWidget(this);
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(16, 4, 16, 12);
  btSelecionarScanner = new TPanelButton(QStringLiteral("btSelecionarScanner"), QStringLiteral("Selecionar Scanner"), 4, bar);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, bar);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, bar);
  for (TPanelButton* b : {btSelecionarScanner, btSalvar, btCancelar}) {
    b->setFixedSize(b == btSelecionarScanner ? 140 : 100, 30);
    buttons->addWidget(b);
  }
  // Index 1 is just after the scanner button, which keeps that button on the left and pushes the
  // other two to the right.
  buttons->insertStretch(1);
  body->addWidget(bar);
  connect(btSalvar, &TPanelButton::clicked, this, &Tsist_Digitalizacao_Config::Salvar);
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  connect(btSelecionarScanner, &TPanelButton::clicked, this, &Tsist_Digitalizacao_Config::SelecionarScanner);
  // Connected before the settings are loaded, so setValue below already refreshes the captions. A
  // value equal to the slider's current one emits nothing, which is why updateLabels is also
  // called at the end.
  connect(tbPixel, &QSlider::valueChanged, this, [this] { updateLabels(); });
  connect(tbCor, &QSlider::valueChanged, this, [this] { updateLabels(); });
  resize(420, 360);

  // Each control takes its setting; a missing one is announced by the cache
  // and shows as unticked, at the minimum or empty.
  const auto value = [](const char* code) { return GetCadastroValue(QString::fromLatin1(code)); };
  cbConfiguracoes->setChecked(value("DIGSCNCFG") == kSim);
  cbProgresso->setChecked(value("DIGSCNPRG") == kSim);
  const QString cor = value("DIGSCNCOR");
  edCor->setSpecialValueText(QString());
  // A blank setting shows as a blank box, so that it can be told from a stored 0.
  if (cor.trimmed().isEmpty()) {
    edCor->clear();
  } else {
    edCor->setValue(DigitalizacaoConfig::SettingInteger(cor));
  }
  cbApagarBrancas->setChecked(value("DIGBRCDEL") == kSim);
  // The sliders clamp what they are given: a missing setting reads as 0 and appears as 1 here and
  // as 200 on the colour slider. Salvar then stores the clamped numbers, not the 0.
  tbPixel->setValue(DigitalizacaoConfig::SettingInteger(value("DIGBRCPIX")));
  tbCor->setValue(DigitalizacaoConfig::SettingInteger(value("DIGBRCCOR")));
  cbUsarID->setChecked(value("DIGSCNUID") == kSim);
  // This box comes from config.ini and so belongs to the workstation, while the others come from
  // the shared settings table.
  cbWebcam->setChecked(DigitalizacaoConfig::WebcamWorkstation());
  updateLabels();
}

Tsist_Digitalizacao_Config::~Tsist_Digitalizacao_Config() = default;

void Tsist_Digitalizacao_Config::updateLabels() {
  lbPixel->setText(QStringLiteral("Sensibilidade de Pixel [") + QString::number(tbPixel->value()) + QStringLiteral("]"));
  lbPixel->setToolTip(QStringLiteral("Porcentagem de preto!"));
  tbPixel->setToolTip(QStringLiteral("Porcentagem de preto!"));
  lbCor->setText(QStringLiteral("Sensibilidade de Cor [") + QString::number(tbCor->value()) + QStringLiteral("]"));
}

void Tsist_Digitalizacao_Config::FormShow() { updateLabels(); }

void Tsist_Digitalizacao_Config::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void Tsist_Digitalizacao_Config::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// The order matters: the database comes first because it can fail, then config.ini, then the
// cache. An exception from the script returns before the later steps, with the clerk's input still
// in the controls.
void Tsist_Digitalizacao_Config::Salvar() {
  DigitalizacaoConfig::Values v;
  v.uid = cbUsarID->isChecked();
  v.cfg = cbConfiguracoes->isChecked();
  v.del = cbApagarBrancas->isChecked();
  v.prg = cbProgresso->isChecked();
  v.pix = tbPixel->value();
  v.cor = tbCor->value();
  // The displayed text is taken because value() would give a number even for a blank box.
  v.scnCor = edCor->cleanText();
  DbConnection& db = DefaultConnection();
  try {
    // The seven statements run as one transaction, so a failure does not leave half of the
    // settings replaced.
    ExecInTransaction(DigitalizacaoConfig::StoreScript(v, [&](const QString& s) { return db.quote(s); }), &db);
  } catch (const std::exception& e) {
    // The dialog stays open and nothing of the workstation changed either.
    ShowExceptionBox(e);
    return;
  }
  // Written after the settings are stored, so a failed script leaves both as they were.
  if (sist_DModule && sist_DModule->ConfigIni)
    sist_DModule->ConfigIni->writeString(kSection, QStringLiteral("WEBCAM"), yesNo(cbWebcam->isChecked()));
  // Values cached before the save would otherwise be read again, for example by the scanning
  // window, which rereads its settings once this dialog closes.
  ClearCadastroCache();
  accept();
}

void Tsist_Digitalizacao_Config::SelecionarScanner() {
  // A missing factory, a factory that returns null and an empty device list all end in the same
  // message.
  std::unique_ptr<TScanDevice> scanner = ScannerFactory ? ScannerFactory() : nullptr;
  const QStringList devices = scanner ? scanner->Devices() : QStringList();
  if (devices.isEmpty()) {
    ShowMessageBox(QStringLiteral("Nenhum scanner encontrado."));
    return;
  }
  QString current = DigitalizacaoConfig::ChosenScanner();
  // A remembered scanner that is not listed now is replaced by the first one found, but only as
  // the preselected answer.
  if (!devices.contains(current)) current = devices.first();
  TArrayString v;
  PerguntarValores(QStringLiteral("Selecionar Scanner"), {QStringLiteral("Scanner")}, {QString()}, {40},
                   {TTipos::tpOpcoes}, {current}, {devices.join(QLatin1Char(','))}, v);
  // An empty answer list means the question was cancelled, and the stored scanner stays.
  if (v.isEmpty()) return;
  // Written at once, without waiting for Salvar, so cancelling the settings dialog does not undo
  // it.
  DigitalizacaoConfig::SetChosenScanner(v.first());
}

Tsist_Digitalizacao_Aguardar::Tsist_Digitalizacao_Aguardar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Digitalizacao_Aguardar"));
  // CustomizeWindowHint with only a title hint gives a title bar without a close button, which
  // leaves the dialog's own buttons as the visible way out.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setWindowTitle(QStringLiteral("Digitalização"));
  auto* l = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Aguardando alimentação de papel"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // Equal limits turn the bar into a busy indicator, as the number of sheets is not known.
  ProgressBar1->setRange(0, 0);
  auto* row = new QHBoxLayout;
  btOk = new TPanelButton(QStringLiteral("btOk"), QStringLiteral("Ok"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  btOk->setMinimumSize(90, 28);
  btCancelar->setMinimumSize(90, 28);
  row->addStretch();
  row->addWidget(btOk);
  row->addWidget(btCancelar);
  l->addWidget(Label1);
  l->addWidget(ProgressBar1);
  l->addLayout(row);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Ok is the one answer recorded in Resposta. Cancelling leaves the earlier value, so whoever
  // shows the dialog again must reset it first.
  connect(btOk, &TPanelButton::clicked, this, [this] {
    Resposta = TResultado::Editando;
    accept();
  });
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
}

void Tsist_Digitalizacao_Aguardar::keyPressEvent(QKeyEvent* e) {
  // With a callback set the dialog handles no key itself, not even Escape; the callback decides
  // what happens.
  if (KeyEvent) {
    KeyEvent(e);
    return;
  }
  QDialog::keyPressEvent(e);
}
