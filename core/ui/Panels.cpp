/*
 * Builds borderless dialogs out of coloured labels and frames, and keeps the colour rules they
 * share. A number stored as a dynamic property picks a button's resting colours, while the
 * autofill flag tells whether a widget paints its own background or lets its parent's show
 * through. TPanelButton sets its colours with these helpers when built and when enabled or
 * disabled; the hover handlers bound to it change them in between. MakeFramelessDialog puts the
 * panel from MakeTitlePanel at the top of a new layout, connects its close image and returns the
 * layout.
 */
#include "core/ui/Panels.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

#include "core/ui/Icons.h"
#include "core/ui/TitleHandlers.h"

QColor TagColor(int tag) {
  switch (tag) {
    case 1: return QColor(0x0080FF);
    case 2: return QColor(0xBB3B3B);
    case 4: return QColor(0xE3E3E3);
    default: return QColor();
  }
}
QColor TagTextColor(int tag) { return tag == 4 ? QColor(0x34474B) : QColor(Qt::white); }
QColor HoverColor() { return QColor(0x496369); }
QColor DisabledButtonColor() { return QColor(0xD5DBDC); }
QColor DisabledButtonTextColor() { return QColor(0x7E8B8E); }

// A null object and one that never got a tag both read as 0, for which TagColor has no colour.
int Tag(const QObject* o) { return o ? o->property("tag").toInt() : 0; }
void SetTag(QObject* o, int tag) { o->setProperty("tag", tag); }

void SetPanelColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

bool TakesParentColor(const QWidget* w) { return !w->autoFillBackground(); }

// Only the flag is cleared. The palette keeps the old colour, so the flag and not the palette
// tells whether a widget has a colour of its own.
void SetParentColor(QWidget* w) { w->setAutoFillBackground(false); }

// Climbs to the nearest widget that fills its background; when none up to the top does, the answer
// is white.
QColor PanelColor(const QWidget* w) {
  while (w && !w->autoFillBackground()) w = w->parentWidget();
  return w ? w->palette().color(QPalette::Window) : QColor(Qt::white);
}

// Sets both text roles, WindowText as used by labels and Text as used by entry fields; TextColor
// reads back only the first.
void SetTextColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

QColor TextColor(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

TPanelButton::TPanelButton(const QString& name, const QString& caption, int tag, QWidget* parent)
    : QLabel(caption, parent) {
  setObjectName(name);
  SetTag(this, tag);
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  f.setBold(true);
  setFont(f);
  SetTextColor(this, TagTextColor(tag));
  // A tag without a colour, such as 3, leaves the button showing its parent's background.
  if (TagColor(tag).isValid()) SetPanelColor(this, TagColor(tag));
  BindHoverHandlers(this);
  // "&Sim" shows "Sim" with the S underlined, and Alt+S clicks it.
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  if (!mnemonic.isEmpty()) {
    auto* sc = new QShortcut(mnemonic, this);
    sc->setContext(Qt::WindowShortcut);
    // The shortcut works from anywhere in the window, so the button's own state is checked before
    // the click is reported.
    connect(sc, &QShortcut::activated, this, [this] {
      if (isEnabled() && isVisible()) emit clicked();
    });
  }
}

void TPanelButton::paintEvent(QPaintEvent* e) {
  if (!text().contains(QLatin1Char('&'))) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  // QLabel treats "&" as a mnemonic mark only when it has a buddy, so such captions are drawn here
  // by the style.
  style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextShowMnemonic, palette(), isEnabled(), text(),
                        foregroundRole());
}

void TPanelButton::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  // The palette changes made below come back here as change events of their own; this test ends
  // them at once.
  if (e->type() != QEvent::EnabledChange) return;
  if (!isEnabled()) {
    // Drops the caption colour saved by a hover, which would otherwise outlive the disabling and
    // be put back by a later leave. An invalid QVariant removes the property.
    setProperty("ledranoRestText", QVariant());
    SetPanelColor(this, DisabledButtonColor());
    SetTextColor(this, DisabledButtonTextColor());
    setCursor(Qt::ArrowCursor);
  } else {
    if (TagColor(Tag(this)).isValid()) SetPanelColor(this, TagColor(Tag(this)));
    else SetParentColor(this);
    SetTextColor(this, TagTextColor(Tag(this)));
    setCursor(Qt::PointingHandCursor);
  }
}

void TPanelButton::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Releasing outside the button cancels the click, as with an ordinary push button.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled()) emit clicked();
}

TImage::TImage(const QString& name, QWidget* parent) : QLabel(parent) {
  setObjectName(name);
  setAlignment(Qt::AlignCenter);
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled()) emit clicked();
}

QPixmap CloseCrossPixmap(int size, const QColor& color) {
  // The cross takes three quarters of the size, rounded by QSize: 22 * 3 / 4 = 16.5 gives 17
  // pixels.
  return Icons::render(Icons::find(QStringLiteral("button"), QStringLiteral("form_ImgClose")).file,
                       QSize(size, size) * 3 / 4, color);
}

QFrame* MakeTitlePanel(QWidget* dialog, const QString& caption, TImage** closeImage, const QString& closeName) {
  auto* title = new QFrame(dialog);
  title->setObjectName(QStringLiteral("PnTitulo"));
  title->setFixedHeight(35);
  SetPanelColor(title, QColor(0x34474B));
  auto* lay = new QHBoxLayout(title);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* label = new QLabel(caption, title);
  label->setObjectName(QStringLiteral("PnTituloCaption"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(13);
  f.setBold(true);
  label->setFont(f);
  SetTextColor(label, Qt::white);
  // Presses on the caption must reach the title panel itself, since the drag filter is installed
  // there and measures positions inside it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  lay->addWidget(label, 1);
  auto* p8 = new QFrame(title);
  p8->setObjectName(QStringLiteral("Panel8"));
  p8->setFixedWidth(37);
  auto* l8 = new QHBoxLayout(p8);
  l8->setContentsMargins(0, 0, 0, 0);
  auto* img = new TImage(closeName, p8);
  img->setPixmap(CloseCrossPixmap());
  img->setFixedSize(22, 22);
  img->setCursor(Qt::PointingHandCursor);
  l8->addWidget(img, 0, Qt::AlignCenter);
  lay->addWidget(p8);
  if (closeImage) *closeImage = img;
  BindTitleHandlers(title);
  return title;
}

// Call it before the dialog is shown, because setWindowFlags hides a visible window, and on a
// dialog that has no layout yet.
QVBoxLayout* MakeFramelessDialog(QDialog* dialog, const QString& heading, TImage** closeImage,
                                 const FramelessDialogOptions& options) {
  // The window title loses the heading's outer spaces; the caption in the panel keeps them.
  if (dialog->windowTitle().isEmpty()) dialog->setWindowTitle(heading.trimmed());
  dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | options.extraFlags);
  auto* root = new QVBoxLayout(dialog);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(options.spacing);
  TImage* close = nullptr;
  QFrame* title = MakeTitlePanel(dialog, heading, &close, options.closeName);
  root->addWidget(title);
  if (options.titlePanel) *options.titlePanel = title;
  // The dialog is the context of the connection, so the handler is dropped when the dialog is
  // destroyed.
  if (options.onClose)
    QObject::connect(close, &TImage::clicked, dialog, options.onClose);
  else
    QObject::connect(close, &TImage::clicked, dialog, &QDialog::reject);
  if (closeImage) *closeImage = close;
  return root;
}

QString TitleCaption(const QFrame* titlePanel) {
  auto* l = titlePanel->findChild<QLabel*>(QStringLiteral("PnTituloCaption"));
  return l ? l->text() : QString();
}

void SetTitleCaption(QFrame* titlePanel, const QString& caption) {
  if (auto* l = titlePanel->findChild<QLabel*>(QStringLiteral("PnTituloCaption"))) l->setText(caption);
}

void BringToFront(QWidget* w) {
  if (!w) return;
  // Only top-level windows are skipped on this platform; child widgets are still raised among
  // their siblings.
  if (w->isWindow() && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  w->raise();
}

QWidget* FormOf(const QObject* component) {
  for (const QObject* o = component; o; o = o->parent()) {
    // Parents that are not widgets give null here and are passed over, so a plain QObject owned by
    // a form also finds it.
    auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(o));
    // Module windows are child widgets of the main window, not windows.
    if (w && (w->isWindow() || w->inherits("TModuleForm"))) return w;
  }
  return nullptr;
}
