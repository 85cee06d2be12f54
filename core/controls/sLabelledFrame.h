#pragma once
// The common look of the labelled edit frames: title on top, the input in a
// body panel, a coloured underline and a feedback line below.
#include <QFrame>
#include <QLabel>

class TsLabelledFrame : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString Value READ Value WRITE SetValue)
  Q_PROPERTY(bool Valid READ Valid WRITE SetValid)
 public:
  explicit TsLabelledFrame(QWidget* parent = nullptr);

  virtual QString Value() const = 0;
  virtual void SetValue(const QString& value) = 0;
  bool Valid() const { return FValid; }
  void SetValid(bool valid);
  // Back to the fresh state: valid, unchecked, hint from the title.
  virtual void Reload();

  QLabel* lbTitle;
  QFrame* pnBody;
  QFrame* pnButtom;
  QFrame* pnLine;
  QLabel* lbFeedbackValid;
  QLabel* lbFeedbackInvalid;

  // Line colours (the frames' own palette).
  static QColor colorValid() { return QColor(0x28, 0xA7, 0x43); }
  static QColor colorInvalid() { return QColor(0xF4, 0x43, 0x36); }
  static QColor colorFocus() { return QColor(0x00, 0x7A, 0xC1); }
  static QColor colorIdle() { return QColor(0xA0, 0xA0, 0xA0); }
  static QColor colorTitle() { return QColor(0x5B, 0x5B, 0x5B); }
  static QColor colorHover() { return QColor(0xF5, 0xF5, 0xF5); }
  QColor lineColor() const;

 protected:
  // The input widget, placed into the body by the subclass.
  void setInput(QWidget* input);
  QWidget* input() const { return input_; }
  void UpdateLine();
  virtual void focusEntered();
  virtual void focusLeft();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void setTitleColor(const QColor& c);

  bool FValid = true;
  bool FCheck = false;

 private:
  QWidget* input_ = nullptr;
  void setBodyHover(bool on);
};
