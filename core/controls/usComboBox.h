/*
 * Puts a combo box into the labelled frame, with a style that decides whether text can be typed
 * and how a value missing from the list is treated.
 */
#pragma once
// Labelled combo box.
#include <QComboBox>

#include "core/controls/sLabelledFrame.h"

class TsComboBox : public TsLabelledFrame {
  Q_OBJECT
 public:
  // The combo box styles of the office's windows.
  enum Style { csDropDown = 0, csSimple = 1, csDropDownList = 2, csOwnerDrawFixed = 3, csOwnerDrawVariable = 4 };

  explicit TsComboBox(QWidget* parent = nullptr);
  // In an editable style this can be typed text that matches no item.
  QString Value() const override { return edValue->currentText(); }
  void SetValue(const QString& value) override;
  void Reload() override;
  void setStyle(Style s);
  Style style() const { return style_; }
  int FStyle = csSimple;

  QComboBox* edValue;

 private:
  Style style_ = csDropDown;
};
