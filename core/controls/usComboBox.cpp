/*
 * Fills the labelled frame with a combo box and applies values according to the chosen style.
 */
#include "core/controls/usComboBox.h"

#include <QLineEdit>

TsComboBox::TsComboBox(QWidget* parent) : TsLabelledFrame(parent) {
  setObjectName(QStringLiteral("sComboBox"));
  edValue = new QComboBox(this);
  edValue->setFrame(false);
  setInput(edValue);
  setStyle(csDropDown);
}

void TsComboBox::setStyle(Style s) {
  style_ = s;
  edValue->setEditable(s == csDropDown || s == csSimple);
}

void TsComboBox::SetValue(const QString& value) {
  // A value missing from the list is appended under csOwnerDrawFixed and shown as plain text in an
  // editable style; in the other styles the current selection stays.
  const int i = edValue->findText(value);
  if (i >= 0) {
    edValue->setCurrentIndex(i);
  } else if (style_ == csOwnerDrawFixed) {
    edValue->addItem(value);
    edValue->setCurrentIndex(edValue->count() - 1);
  } else if (edValue->isEditable()) {
    edValue->setEditText(value);
  }
  UpdateLine();
}

void TsComboBox::Reload() {
  FValid = true;
  FCheck = false;
  // The line edit exists only while the combo box is editable.
  if (edValue->isEditable() && edValue->lineEdit()) edValue->lineEdit()->setPlaceholderText(lbTitle->text());
  if (FStyle == csSimple) FStyle = style_;
  edValue->setMinimumHeight(20);
  focusLeft();
}
