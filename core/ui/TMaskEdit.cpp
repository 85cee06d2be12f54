/*
 * A line edit that sends typing, deleting and pasting through an edit mask. keyPressEvent asks the
 * mask for a new text and cursor, and apply writes them to the field. Input method text is turned
 * into key presses so that it follows the same path. With no mask, QLineEdit does the editing and
 * at most the letter case is changed.
 */
#include "core/ui/TMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::setEditMask(const QString& mask) {
  maskText_ = mask;
  mask_ = EditMask(mask);
  // Fits the text already in the field to the new mask; removing the mask leaves the text as it
  // is.
  if (!mask_.isEmpty()) setText(mask_.format(text()));
}

void TMaskEdit::setMaskedText(const QString& value) { setText(mask_.isEmpty() ? value : mask_.format(value)); }

void TMaskEdit::apply(const EditMask::Edit& e) {
  if (!e.accepted) return;
  // setText moves the cursor to the end, so the position is set after it. It emits textChanged but
  // not textEdited.
  setText(e.text);
  setCursorPosition(e.cursor);
}

void TMaskEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (mask_.isEmpty() && !upper_) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  for (QChar c : e->commitString()) {
    // Key 0 matches no case in keyPressEvent, so the character is handled by its text alone.
    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    keyPressEvent(&k);
  }
}

void TMaskEdit::keyPressEvent(QKeyEvent* e) {
  if (mask_.isEmpty()) {
    if (upper_ && !e->text().isEmpty() && e->text().at(0).isLetter() && !(e->modifiers() & Qt::ControlModifier)) {
      QKeyEvent up(e->type(), e->key(), e->modifiers(), e->text().toUpper(), e->isAutoRepeat(), ushort(e->count()));
      QLineEdit::keyPressEvent(&up);
      return;
    }
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (isReadOnly()) return;
  // The mask's edits start from a text of the mask's full length, so one of another length is
  // formatted first.
  const QString current = text().size() == mask_.length() ? text() : mask_.format(text());
  if (e->matches(QKeySequence::Paste)) {
    QString t = current;
    int cur = cursorPosition();
    // Characters the mask refuses are skipped, and the rest go on from the last accepted position.
    for (QChar c : QApplication::clipboard()->text()) {
      const EditMask::Edit ed = mask_.type(t, cur, c);
      if (ed.accepted) {
        t = ed.text;
        cur = ed.cursor;
      }
    }
    apply({t, cur, true});
    return;
  }
  switch (e->key()) {
    case Qt::Key_Backspace:
      if (hasSelectedText()) apply(mask_.clear(current, selectionStart(), selectionEnd()));
      else apply(mask_.backspace(current, cursorPosition()));
      return;
    case Qt::Key_Delete:
      if (hasSelectedText()) apply(mask_.clear(current, selectionStart(), selectionEnd()));
      else apply(mask_.del(current, cursorPosition()));
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      QLineEdit::keyPressEvent(e);
      return;
    default:
      break;
  }
  if (e->modifiers() & Qt::ControlModifier) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const QString t = e->text();
  if (t.isEmpty() || !t.at(0).isPrint()) {
    // Lets the parent widget have keys that type nothing, such as function keys.
    e->ignore();
    return;
  }
  QString cur = current;
  int pos = cursorPosition();
  if (hasSelectedText()) {
    const EditMask::Edit cleared = mask_.clear(cur, selectionStart(), selectionEnd());
    cur = cleared.text;
    pos = cleared.cursor;
  }
  for (QChar c : t) {
    if (upper_) c = c.toUpper();
    const EditMask::Edit ed = mask_.type(cur, pos, c);
    if (ed.accepted) {
      cur = ed.text;
      pos = ed.cursor;
    }
  }
  // Accepted is set by hand, so a cleared selection stays cleared even when every typed character
  // was refused.
  apply({cur, pos, true});
}
