#pragma once
// The building blocks of the program's borderless dialogs: panels and labels
// used as buttons (coloured by their tag), clickable images, and the dark
// 35-pixel title panel with its close cross.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <functional>

class QDialog;
class QVBoxLayout;

// The "tag" of a control: the colour code of panel buttons, 55555 on module tabs.
int Tag(const QObject* o);
void SetTag(QObject* o, int tag);

// Own background colour (the control stops taking its parent's colour).
void SetPanelColor(QWidget* w, const QColor& c);
// The colour the control shows: its own, or its parent's when it has none.
QColor PanelColor(const QWidget* w);
bool TakesParentColor(const QWidget* w);
void SetParentColor(QWidget* w);
void SetTextColor(QWidget* w, const QColor& c);
QColor TextColor(const QWidget* w);

// The colour of a panel button's tag: 1 #0080FF (confirm), 2 #BB3B3B
// (cancel), 4 #E3E3E3; invalid for any other tag.
QColor TagColor(int tag);
// The caption colour on that tag's colour: white, dark on the light grey of tag 4.
QColor TagTextColor(int tag);
// Panels and labels used as buttons, under the mouse.
QColor HoverColor();
// A disabled panel button: muted grey with grey text.
QColor DisabledButtonColor();
QColor DisabledButtonTextColor();

// A label used as a button: centred caption, hand cursor, clicked on release.
// Disabled, it turns grey and takes no clicks.
class TPanelButton : public QLabel {
  Q_OBJECT
 public:
  TPanelButton(const QString& name, const QString& caption, int tag, QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

// A picture that reacts to clicks.
class TImage : public QLabel {
  Q_OBJECT
 public:
  explicit TImage(const QString& name, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// The 22 x 22 close cross of the title panels.
QPixmap CloseCrossPixmap(int size = 22, const QColor& color = Qt::white);
// The title panel of a dialog: PnTitulo (35 high, #34474B, white bold caption)
// with Panel8 at its right holding the close image (named closeName).
// Dragging it moves the dialog.
QFrame* MakeTitlePanel(QWidget* dialog, const QString& caption, TImage** closeImage,
                       const QString& closeName = QStringLiteral("form_ImgClose"));

struct FramelessDialogOptions {
  QString closeName = QStringLiteral("form_ImgClose");
  // What the close image does; empty: it rejects the dialog.
  std::function<void()> onClose = nullptr;
  // Between the title panel and what the caller adds below it (-1: the style's).
  int spacing = 0;
  // Besides Qt::Dialog | Qt::FramelessWindowHint (such as staying on top).
  Qt::WindowFlags extraFlags = {};
  // Given the title panel, when set.
  QFrame** titlePanel = nullptr;
};
// The borderless dialog most windows are: no frame, the title panel on top
// (heading as its caption, and as the window title when the dialog has none
// yet) and, below it, the returned layout without margins, for the body.
QVBoxLayout* MakeFramelessDialog(QDialog* dialog, const QString& heading, TImage** closeImage,
                                 const FramelessDialogOptions& options = {});
QString TitleCaption(const QFrame* titlePanel);
void SetTitleCaption(QFrame* titlePanel, const QString& caption);

// The form of a component: the nearest module window (kept inside the main
// window) or window that holds it, itself included; null when it is on none.
QWidget* FormOf(const QObject* component);

// Raises the window (a no-op on platforms without stacking, such as offscreen).
void BringToFront(QWidget* w);
