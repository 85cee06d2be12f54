#pragma once
// Labelled money edit filled from the right ("R$ 1.234,56").
#include <QLineEdit>

#include "core/controls/sLabelledFrame.h"

class TsEditCurrency : public TsLabelledFrame {
  Q_OBJECT
 public:
  explicit TsEditCurrency(QWidget* parent = nullptr);
  QString Value() const override { return edValue->text(); }
  void SetValue(const QString& value) override;
  void Reload() override;

  // The text a money frame shows for any text: its digits as hundredths.
  static QString Normalised(const QString& text);

  QLineEdit* edValue;

 protected:
  void focusEntered() override;
  void focusLeft() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rewrite();
  bool rewriting_ = false;
};
