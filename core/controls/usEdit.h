#pragma once
// Labelled masked text edit. The edit mask uses the office programs' notation
// ("000.000.000-00;0;_": 0 required digit, 9 optional digit, then whether
// literals are kept and the blank character).
#include "core/controls/sLabelledFrame.h"
#include "core/ui/TMaskEdit.h"

class TsEdit : public TsLabelledFrame {
  Q_OBJECT
 public:
  explicit TsEdit(QWidget* parent = nullptr);
  QString Value() const override { return edValue->text(); }
  void SetValue(const QString& value) override;
  void Reload() override;
  // The mask given at design time; kept aside while the edit has no focus.
  void setEditMask(const QString& editMask);
  const QString& mask() const { return FMask; }

  TMaskEdit* edValue;

 protected:
  void focusEntered() override;
  void focusLeft() override;

 private:
  QString FMask;
  QString designMask_;
};
