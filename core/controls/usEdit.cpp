/*
 * Shows a text edit whose mask is applied on focus and taken off when focus leaves. Reload arms
 * this by copying designMask_ to FMask; until then FMask is empty and the focus handlers leave the
 * mask alone.
 */
#include "core/controls/usEdit.h"

TsEdit::TsEdit(QWidget* parent) : TsLabelledFrame(parent) {
  setObjectName(QStringLiteral("sEdit"));
  edValue = new TMaskEdit(this);
  edValue->setFrame(false);
  setInput(edValue);
}

void TsEdit::setEditMask(const QString& editMask) {
  designMask_ = editMask;
  const QString t = edValue->text();
  edValue->setEditMask(editMask);
  edValue->setMaskedText(t);
}

void TsEdit::SetValue(const QString& value) {
  edValue->setText(value);
  UpdateLine();
}

void TsEdit::Reload() {
  FValid = true;
  FCheck = false;
  edValue->setPlaceholderText(lbTitle->text());
  FMask = designMask_;
  const QString t = edValue->text();
  edValue->setEditMask(QString());
  // A text that is only the mask's blanks becomes empty, so the placeholder can show.
  edValue->setText(t == EditMask(FMask).emptyText() ? QString() : t);
  focusLeft();
}

void TsEdit::focusEntered() {
  if (!FMask.isEmpty()) {
    const QString t = edValue->text();
    edValue->setEditMask(FMask);
    edValue->setMaskedText(t);
    // Typing starts at the first position of the mask.
    if (t.isEmpty()) edValue->setCursorPosition(0);
  }
  TsLabelledFrame::focusEntered();
}

void TsEdit::focusLeft() {
  if (!FMask.isEmpty() && !edValue->editMaskText().isEmpty()) {
    const QString t = edValue->text();
    // Text and blank form are read before the mask is removed, as both depend on it.
    const QString blank = edValue->mask().emptyText();
    edValue->setEditMask(QString());
    edValue->setText(t == blank ? QString() : t);
  }
  TsLabelledFrame::focusLeft();
}
