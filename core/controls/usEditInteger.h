#pragma once
// Labelled whole-number edit with spin buttons; never negative.
#include <QLineEdit>
#include <QToolButton>

#include "core/controls/sLabelledFrame.h"

class TsEditInteger : public TsLabelledFrame {
  Q_OBJECT
 public:
  explicit TsEditInteger(QWidget* parent = nullptr);
  QString Value() const override { return edValue->text(); }
  void SetValue(const QString& value) override;
  void Reload() override;
  qint64 Number() const;
  void StepUp();
  void StepDown();

  // The number a text stands for: its digits only (0 when none or too many).
  static qint64 NumberOf(const QString& text);

  QLineEdit* edValue;
  QWidget* SpinButton1;

 protected:
  void focusEntered() override;
  void focusLeft() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rewrite();
  bool rewriting_ = false;
};
