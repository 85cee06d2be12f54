/*
 * Builds the modal message box, runs it with an Ok button or with Sim and Não, and links it to the
 * data layer. setText breaks the text into display lines, joins them into the label's caption and
 * sizes the box to fit; the caller then picks the buttons and runs the box, and the answer is left
 * in Resposta. InstallDialogKit registers hooks that carry calls from other threads over to the
 * application's thread. It also registers a database wait hook, which keeps the windows painting
 * and brings up the animated wait message when an answer is slow.
 */
#include "core/ui/sist_KernelMSG_Unit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QVBoxLayout>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

namespace {
// Shared by the hidden RichEdit1 and by FormShow, which breaks the label's text at this width.
constexpr int kWrapWidth = 305;

QPixmap infoIcon() {
  QPixmap pm(40, 42);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x0080FF));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRect(1, 1, 38, 32));
  // The triangle overlaps the lower edge of the ellipse, so the two shapes read as one speech
  // bubble.
  QPolygon tail;
  tail << QPoint(10, 28) << QPoint(8, 41) << QPoint(20, 31);
  p.drawPolygon(tail);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(1, 1, 38, 32), Qt::AlignCenter, QStringLiteral("i"));
  return pm;
}
}  // namespace

QFont MessageFont() {
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(12);
  return f;
}

QStringList MessageDisplayLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  // The pair \r\n stands first in the pattern so that it counts as one break; otherwise "a\r\nb"
  // would give an empty line between a and b.
  const QStringList paragraphs = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& para : paragraphs) {
    // An empty paragraph stays as an empty line, so blank lines in the message keep their height.
    // An empty text gives one empty line.
    if (para.isEmpty()) {
      lines << QString();
      continue;
    }
    QTextLayout layout(para, font);
    QTextOption opt;
    // Breaks between words where it can, and inside a word only when the word alone is wider than
    // the line.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine l = layout.lineAt(i);
      QString piece = para.mid(l.textStart(), l.textLength());
      // The blank where a line was broken belongs to neither line.
      while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
      lines << piece;
    }
  }
  return lines;
}

QString MessageLabelText(const QStringList& lines) {
  // Short messages are spaced out: two lines give four breaks, three give six, while four lines
  // give four. FormShow counts these breaks to find the height, so the separator also decides the
  // size of the box.
  const QString sep = lines.size() < 4 ? QStringLiteral("\n\n") : QStringLiteral("\n");
  QString out;
  for (const QString& l : lines) out += l + sep;
  return out;
}

Tsist_KernelMSG::Tsist_KernelMSG(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_KernelMSG"));
  SetPanelColor(this, QColor(0xFEFEFE));
  setFixedWidth(391);
  resize(391, 255);
  // The close icon runs no(), so closing the box that way leaves Resposta false.
  QVBoxLayout* root = MakeFramelessDialog(this, QString(), &form_ImgClose,
                                          {.onClose = [this] { no(); }, .extraFlags = Qt::WindowStaysOnTopHint,
                                           .titlePanel = &PnTitulo});

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  root->addWidget(Panel1, 1);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(16, 18, 40, 42);
  Image1->setPixmap(infoIcon());
  Label1 = new QLabel(Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(MessageFont());
  Label1->move(63, 32);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  RichEdit1 = new QTextEdit(Panel1);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setGeometry(62, 29, kWrapWidth, 33);
  RichEdit1->setFont(MessageFont());
  RichEdit1->setAcceptRichText(false);
  RichEdit1->hide();

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(83);
  SetPanelColor(Panel2, QColor(0xFFFFFE));
  auto* bevel = new QFrame(Panel2);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setGeometry(0, 0, 391, 2);
  BtOK = new TPanelButton(QStringLiteral("BtOK"), QStringLiteral("Ok"), 1, Panel2);
  BtOK->setGeometry(262, 19, 100, 39);
  BtNAO = new TPanelButton(QStringLiteral("BtNAO"), QStringLiteral("&Não"), 2, Panel2);
  BtNAO->setGeometry(149, 19, 100, 39);
  BtSIM = new TPanelButton(QStringLiteral("BtSIM"), QStringLiteral("&Sim"), 1, Panel2);
  // BtSIM takes the same place as BtOK; showOk and showYesNo reveal different buttons, so a box
  // should use just one of them.
  BtSIM->setGeometry(262, 19, 100, 39);
  // Panels show the accelerator's "&" as typed; the key handler does the rest.
  BtNAO->setText(QStringLiteral("Não"));
  BtSIM->setText(QStringLiteral("Sim"));
  // The buttons start hidden, and the key handler goes by which of them have been shown. A box run
  // without showOk or showYesNo would have no button and would ignore the keyboard.
  BtOK->hide();
  BtNAO->hide();
  BtSIM->hide();
  root->addWidget(Panel2);

  connect(BtOK, &TPanelButton::clicked, this, &Tsist_KernelMSG::yes);
  connect(BtSIM, &TPanelButton::clicked, this, &Tsist_KernelMSG::yes);
  connect(BtNAO, &TPanelButton::clicked, this, &Tsist_KernelMSG::no);
}

void Tsist_KernelMSG::setText(const QString& text) {
  text_ = text;
  RichEdit1->setPlainText(text);
  setProperty("scriptText", text);
  // Lays the box out before it is shown, so its height is already right when it is placed;
  // showEvent does the layout once more.
  FormShow();
}

void Tsist_KernelMSG::showOk() {
  BtOK->show();
  setProperty("scriptKind", QStringLiteral("message"));
  setProperty("scriptButtons", QStringList{QStringLiteral("Ok")});
}

void Tsist_KernelMSG::showYesNo() {
  BtSIM->show();
  BtNAO->show();
  setProperty("scriptKind", QStringLiteral("question"));
  setProperty("scriptButtons", QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")});
}

void Tsist_KernelMSG::FormShow() {
  const QString title = QStringLiteral("    ") + QApplication::applicationName();
  SetTitleCaption(PnTitulo, title);
  setProperty("scriptTitle", title);
  const QStringList lines = MessageDisplayLines(text_, MessageFont(), kWrapWidth);
  const QString caption = MessageLabelText(lines);
  Label1->setText(caption);
  // The label does not wrap; its height is one line per break it holds.
  const int rows = int(caption.count(QLatin1Char('\n')));
  // One line of text gives two breaks, so with a line spacing of 15 pixels the label is 30 high
  // and the box 200.
  const int h = QFontMetrics(MessageFont()).lineSpacing() * qMax(1, rows);
  // The label gets the width of its longest line, measured with the same font that broke the
  // lines. The lower bound of 1 covers a message without text.
  int w = 0;
  for (const QString& l : lines) w = qMax(w, QFontMetrics(MessageFont()).horizontalAdvance(l));
  Label1->resize(qMax(w, 1), h);
  setFixedHeight(h + 170);
}

void Tsist_KernelMSG::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void Tsist_KernelMSG::yes() {
  // Set before accept(), as the caller reads it once the modal run ends.
  Resposta = true;
  accept();
}

void Tsist_KernelMSG::no() { reject(); }

// The keys act on the buttons the box offers: N and S count only in a question, and Enter means
// Sim or Ok. Escape means Não in a question but confirms an Ok box. The base class is not called,
// so QDialog's own handling of Escape and Enter does not come into play.
void Tsist_KernelMSG::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if (k == Qt::Key_N && BtNAO->isVisibleTo(this)) no();
  if (k == Qt::Key_S && BtSIM->isVisibleTo(this)) yes();
  if (k == Qt::Key_Escape) {
    if (BtNAO->isVisibleTo(this)) no();
    if (BtOK->isVisibleTo(this)) yes();
  }
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    if (BtSIM->isVisibleTo(this)) yes();
    if (BtOK->isVisibleTo(this)) yes();
  }
}

void ShowMessageBox(const QString& text) {
  Tsist_KernelMSG box;
  box.setText(text);
  box.showOk();
  ShowModalDimmed(&box);
}

bool AskYesNo(const QString& text) {
  Tsist_KernelMSG box;
  box.Resposta = false;
  box.setText(text);
  box.showYesNo();
  // Anything that ends the box other than yes() leaves Resposta false, so closing a question
  // counts as Não.
  ShowModalDimmed(&box);
  return box.Resposta;
}

bool ShowMessageFocus(const QString& text, QWidget* control) {
  ShowMessageBox(text);
  // The focus moves after the box is gone; a null control is allowed and just skips this. The
  // result is true in both cases.
  if (control) control->setFocus(Qt::OtherFocusReason);
  return true;
}

void ShowingExceptions(const std::function<void()>& work) {
  // Catches what derives from std::exception; anything else thrown by work passes on to the
  // caller.
  try {
    work();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void ShowExceptionBox(const std::exception& e) {
  QString msg;
  // The kernel's own Exception carries its message as a QString; for the others what() is read as
  // UTF-8.
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) msg = ex->message();
  else msg = QString::fromUtf8(e.what());
  Tsist_KernelMSG box;
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.setText(msg);
  box.showOk();
  // Must follow showOk(), which sets the kind to "message".
  box.setProperty("scriptKind", QStringLiteral("exception"));
  ShowModalDimmed(&box);
}

namespace {
// Runs fn on the user-interface thread and waits for it.
template <class F>
void onUiThread(F&& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call from a thread to itself would wait forever, so on the application's
  // thread, or with no application at all, fn runs directly.
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  // The caller is held until fn has run, so the locals that the hooks capture by reference still
  // exist, and an answer written to one can be read right after.
  QMetaObject::invokeMethod(app, std::forward<F>(fn), Qt::BlockingQueuedConnection);
}
}  // namespace

namespace {
// An answer of the database that takes longer than this shows the wait message.
constexpr int kWaitMessageAfterMs = 400;

// While the user-interface thread waits for the database, the window keeps
// repainting; after a moment the wait message shows. Timers and the user's
// input wait until the answer is in.
void WaitForDatabase(int waitedMs) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  // Lives on between calls: the hook is called again and again during one wait, and the message
  // must stay up across those calls.
  static std::unique_ptr<ThreadMSG_Aguarde> message;
  static int depth = 0;
  // A negative time marks the end of the wait and removes the message.
  if (waitedMs < 0) {
    message.reset();
    return;
  }
  // Handling events below can lead to another database wait, which would come back in here; the
  // inner call returns at once.
  if (depth > 0) return;
  // Counting in a constructor and a destructor restores depth even if handling the events throws.
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } inside;
  // At 350 ms only the events are handled; from 400 ms on the message is created. The cast leaves
  // out applications without widgets, which can't show windows.
  if (!message && waitedMs >= kWaitMessageAfterMs && qobject_cast<QApplication*>(app)) {
    bool shown = false;
    // Another part of the program may already show a wait box; a second one is not put over it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("sist_KernelMSG_Aguardar")) shown = true;
    if (!shown) message = std::make_unique<ThreadMSG_Aguarde>();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}
}  // namespace

void InstallDialogKit() {
  DbConnection::setWaitHook(WaitForDatabase);
  UiHooks::setMessageBox([](const QString& text) { onUiThread([&] { ShowMessageBox(text); }); });
  UiHooks::setAskYesNo([](const QString& text) {
    bool answer = false;
    onUiThread([&] { answer = AskYesNo(text); });
    return answer;
  });
  UiHooks::setExceptionBox([](const std::exception& e) { onUiThread([&] { ShowExceptionBox(e); }); });
}
