/*
 * Lets the user choose printer, page range and copies, then prints the report or opens its
 * preview. ExibirPreImpressao drives it: it builds the form, calls setup with the page count,
 * selects the remembered printer and shows the form modally. Buttons and keys end in the same
 * three click methods, which store Resultado and close the form. The caller then reads Resultado
 * and options() from the closed form, which is still alive on its stack.
 */
#include "reports/runner/sist_RelatorioPreImpressao_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>

#include "core/data/sist_DModule_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "reports/engine/ReportEngine.h"
#include "reports/runner/sist_RelatorioPreview_Unit.h"

namespace {
const QString kPrinters = QStringLiteral("PRINTERS");

QLabel* label(const QString& text, QWidget* parent, int x, int y, int w = 200) {
  auto* l = new QLabel(text, parent);
  QFont f(QStringLiteral("Calibri"));
  f.setPixelSize(16);
  l->setFont(f);
  l->setGeometry(x, y, w, 22);
  return l;
}

// Values start at 1. For the two page boxes the maximum given here holds only until setup puts the
// real page count in.
QSpinBox* spin(const QString& name, QWidget* parent, int x, int y, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(1, max);
  s->setValue(1);
  s->setGeometry(x, y, 80, 26);
  return s;
}
}  // namespace

// Pads with zeros: 42 gives "000042". A longer number keeps all its digits.
QString PrinterKeyOf(int tag) { return QStringLiteral("%1").arg(tag, 6, 10, QLatin1Char('0')); }

Tsist_RelatorioPreImpressao::Tsist_RelatorioPreImpressao(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_RelatorioPreImpressao"));
  setWindowTitle(QStringLiteral("Comandos de Impressão"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetPanelColor(this, QColor(0xFEFEFE));
  setFixedSize(473, 317);
  // Also sets form_ImgClose through the pointer, so it has to run before the close image is
  // connected below.
  PnTitulo = MakeTitlePanel(this, QStringLiteral("    Comandos de Impressão"), &form_ImgClose);
  PnTitulo->setGeometry(0, 0, 473, 35);

  GroupBox1 = new QGroupBox(QStringLiteral("Configurações de Impressão"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFont(QFont(QStringLiteral("Calibri")));
  GroupBox1->setGeometry(12, 45, 449, 200);
  label(QStringLiteral("Impressoras Instaladas"), GroupBox1, 14, 24);
  label(QStringLiteral("Nome:"), GroupBox1, 14, 56, 50);
  Impressora = new QComboBox(GroupBox1);
  Impressora->setObjectName(QStringLiteral("Impressora"));
  Impressora->setEditable(false);
  Impressora->setGeometry(70, 54, 365, 26);
  label(QStringLiteral("Intervalor de Impressão / Número de Copias"), GroupBox1, 14, 100, 420);
  label(QStringLiteral("Paginas de:"), GroupBox1, 14, 140, 85);
  Intervalo1 = spin(QStringLiteral("Intervalo1"), GroupBox1, 100, 138, 100);
  label(QStringLiteral("até"), GroupBox1, 190, 140, 30);
  Intervalo2 = spin(QStringLiteral("Intervalo2"), GroupBox1, 220, 138, 100);
  label(QStringLiteral("Cópias:"), GroupBox1, 310, 140, 55);
  Copias = spin(QStringLiteral("Copias"), GroupBox1, 365, 138, 1000);
  Copias->setFixedWidth(70);

  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Fechar [Esc]"), 2, this);
  btVisualizar = new TPanelButton(QStringLiteral("btVisualizar"), QStringLiteral("&Visualizar"), 1, this);
  btImprimir = new TPanelButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir [Enter]"), 1, this);
  QFont bf(QStringLiteral("Tahoma"));
  bf.setPixelSize(11);
  bf.setBold(true);
  // Buttons are 107 wide and 114 apart, which leaves gaps of 7: they start at 121, 235 and 349.
  int x = 121;
  for (TPanelButton* b : {btCancelar, btVisualizar, btImprimir}) {
    b->setFont(bf);
    b->setGeometry(x, 262, 107, 39);
    x += 114;
    BindHoverHandlers(b);
  }
  SetPanelColor(btCancelar, QColor(0xBB3B3B));
  SetPanelColor(btVisualizar, QColor(0x0080FF));
  SetPanelColor(btImprimir, QColor(0x0080FF));
  connect(btImprimir, &TPanelButton::clicked, this, &Tsist_RelatorioPreImpressao::btImprimirClick);
  connect(btVisualizar, &TPanelButton::clicked, this, &Tsist_RelatorioPreImpressao::btVisualizarClick);
  connect(btCancelar, &TPanelButton::clicked, this, &Tsist_RelatorioPreImpressao::btCancelarClick);
  connect(form_ImgClose, &TImage::clicked, this, &Tsist_RelatorioPreImpressao::btCancelarClick);
  connect(Intervalo1, &QSpinBox::valueChanged, this, &Tsist_RelatorioPreImpressao::Intervalo1Change);
  connect(Intervalo2, &QSpinBox::valueChanged, this, &Tsist_RelatorioPreImpressao::Intervalo2Change);
  // Key preview: the form sees Enter, V and Esc before the control with the focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  Impressora->setFocus();
}

void Tsist_RelatorioPreImpressao::setup(int pages) {
  Impressora->clear();
  Impressora->addItems(ReportPrinting::installedPrinters());
  Impressora->setCurrentIndex(Impressora->findText(ReportPrinting::currentPrinter()));
  // findText gives -1 when the current printer is not in the list; the first one is taken then.
  // With no printers installed nothing is selected.
  if (Impressora->currentIndex() < 0 && Impressora->count() > 0) Impressora->setCurrentIndex(0);
  const int max = pages > 0 ? pages : 1;
  for (QSpinBox* s : {Intervalo1, Intervalo2}) {
    // Lowering the maximum can change the value, and the change handlers would then move the other
    // box while the range is half set.
    QSignalBlocker block(s);
    s->setMaximum(max);
    s->setEnabled(pages > 0);
  }
  {
    QSignalBlocker block(Intervalo1);
    Intervalo1->setValue(1);
  }
  // This blocker lasts to the end of the method, so the last page is set without running
  // Intervalo2Change. For 12 pages the range ends as 1 to 12.
  QSignalBlocker block(Intervalo2);
  Intervalo2->setValue(max);
}

// Writes the range as text, such as "2-5". showDialog is left to the caller, which sets it
// differently for print and preview.
PrintOptions Tsist_RelatorioPreImpressao::options() const {
  PrintOptions o;
  o.printer = Impressora->currentText();
  o.pageNumbers = Intervalo1->text() + QLatin1Char('-') + Intervalo2->text();
  o.copies = Copias->value();
  return o;
}

void Tsist_RelatorioPreImpressao::btImprimirClick() {
  // Set before accept(), since the caller reads it once the modal loop has ended. The other two
  // click methods keep the same order.
  Resultado = TResultado::Imprimir;
  accept();
}

void Tsist_RelatorioPreImpressao::btVisualizarClick() {
  Resultado = TResultado::Visualizar;
  accept();
}

void Tsist_RelatorioPreImpressao::btCancelarClick() {
  Resultado = TResultado::Cancelar;
  reject();
}

// Keeps the first page from passing the last: with 1 to 3, raising the first to 5 moves the last
// to 5. That change calls Intervalo2Change, which finds both equal and stops, so the two handlers
// don't chase each other.
void Tsist_RelatorioPreImpressao::Intervalo1Change() {
  if (Intervalo2->value() < Intervalo1->value()) Intervalo2->setValue(Intervalo1->value());
}

void Tsist_RelatorioPreImpressao::Intervalo2Change() {
  if (Intervalo2->value() < Intervalo1->value()) Intervalo1->setValue(Intervalo2->value());
}

// Returns true when the key was used up, which tells both callers not to pass it on.
bool Tsist_RelatorioPreImpressao::handleKey(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      btImprimirClick();
      return true;
    case Qt::Key_Escape:
      btCancelarClick();
      return true;
    case Qt::Key_V:
      // V counts alone or with Shift; with Ctrl or Alt it goes on to the control as usual.
      if (btVisualizar->isVisible() && (e->modifiers() & ~Qt::ShiftModifier) == 0) {
        btVisualizarClick();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool Tsist_RelatorioPreImpressao::eventFilter(QObject* o, QEvent* e) {
  // Returning true keeps the key from the focused control, so Enter in a page box prints at once.
  // The cast is valid because the event type is checked first.
  if (e->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(e))) return true;
  return QDialog::eventFilter(o, e);
}

// Serves keys sent to the form itself, which the filter on its children doesn't see.
void Tsist_RelatorioPreImpressao::keyPressEvent(QKeyEvent* e) {
  if (!handleKey(e)) QDialog::keyPressEvent(e);
}

bool ExibirPreImpressao(ReportEngine& Report, int tag, const QString& title, const DotMatrixExport& matrix) {
  Tsist_RelatorioPreImpressao form;
  // Only the page count: the pages themselves are laid out for what is chosen.
  form.setup(Report.countPages());
  // Without the data module there is no ini: the printer chosen by setup stays, and none is
  // stored.
  IniFile* ini = sist_DModule ? sist_DModule->ConfigIni.get() : nullptr;
  const QString key = PrinterKeyOf(tag);
  if (ini) {
    const int remembered = form.Impressora->findText(ini->readString(kPrinters, key, QString()));
    // A remembered printer that is no longer installed is not found, and the choice made by setup
    // stands.
    if (remembered >= 0) form.Impressora->setCurrentIndex(remembered);
  }
  // Closed any other way than by its buttons counts as "Fechar".
  if (ShowModalDimmed(&form) != QDialog::Accepted) form.Resultado = TResultado::Cancelar;
  PrintOptions options = form.options();
  switch (form.Resultado) {
    case TResultado::Imprimir: {
      options.showDialog = false;
      // The pages are prepared only once printing is chosen, so closing the dialog costs no more
      // than the page count.
      const PreparedReport prepared = Report.prepare();
      ReportPrinting::print(prepared, options);
      // Written after print returns, so an exception there leaves the earlier printer remembered.
      // Preview does not write it here.
      if (ini) ini->writeString(kPrinters, key, options.printer);
      return true;
    }
    case TResultado::Visualizar: {
      options.showDialog = true;
      ShowReportPreview(Report, title, options, matrix);
      return true;
    }
    case TResultado::Cancelar:
      return false;
  }
  // Each TResultado value has already returned above; this covers the path after the switch.
  return false;
}
