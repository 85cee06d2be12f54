/*
 * Keeps the protected phrases of a deed intact while the clerk writes around them, and draws the
 * rulers beside the page. Keys, input methods, pastes and drops arrive by separate handlers, which
 * ask TrechoProtegido about the characters to be removed and InsercaoPermitida about the place
 * where text lands. Only then does the QTextEdit base act, or plain text go in through a cursor. A
 * refused event is accepted or ignored without touching the document.
 */
#include "notes/procuracao/ProcuracaoEditor.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include "notes/procuracao/ProcuracaoDocumento.h"

TProcuracaoEditor::TProcuracaoEditor(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  // The A4 page's width; its document's margins leave the printable column.
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  // 210 mm at 96 pixels per inch of 25.4 mm gives 793 pixels, the scale the rulers draw with.
  setLineWrapColumnOrWidth(int(210 * 96 / 25.4));
}

// Replacing text is both a removal and an insertion, so both must be allowed. An empty range
// removes nothing and is judged by the insertion point alone.
bool TProcuracaoEditor::EdicaoPermitida(int from, int to) const {
  if (from > to) std::swap(from, to);
  if (from != to && TrechoProtegido(*document(), from, to)) return false;
  return InsercaoPermitida(*document(), from);
}

void TProcuracaoEditor::keyPressEvent(QKeyEvent* e) {
  const QTextCursor c = textCursor();
  const int a = c.selectionStart(), b = c.selectionEnd();
  // Accepting the event without calling the base swallows the key, so it doesn't travel on to the
  // parent widget.
  auto refuse = [e] { e->accept(); };
  if (e == QKeySequence::Cut || e == QKeySequence::Delete || e == QKeySequence::DeleteStartOfWord ||
      e == QKeySequence::DeleteEndOfWord || e == QKeySequence::DeleteEndOfLine || e->key() == Qt::Key_Backspace ||
      e->key() == Qt::Key_Delete) {
    // With a selection these keys remove just that selection, whatever they would do without one.
    if (c.hasSelection()) {
      if (TrechoProtegido(*document(), a, b)) return refuse();
    } else {
      // What the key would remove.
      QTextCursor probe = c;
      // Ctrl+Backspace carries Key_Backspace as well, so the inner test must pick the word before
      // the character.
      if (e->key() == Qt::Key_Backspace || e == QKeySequence::DeleteStartOfWord)
        probe.movePosition(e == QKeySequence::DeleteStartOfWord ? QTextCursor::PreviousWord
                                                                : QTextCursor::PreviousCharacter,
                           QTextCursor::KeepAnchor);
      else if (e == QKeySequence::DeleteEndOfLine)
        probe.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
      else
        probe.movePosition(e == QKeySequence::DeleteEndOfWord ? QTextCursor::NextWord : QTextCursor::NextCharacter,
                           QTextCursor::KeepAnchor);
      // At the very start of the document Backspace selects nothing, and the key goes on to the
      // base.
      if (probe.hasSelection() && TrechoProtegido(*document(), probe.selectionStart(), probe.selectionEnd()))
        return refuse();
    }
    return QTextEdit::keyPressEvent(e);
  }
  if (e == QKeySequence::Paste) {
    if (!EdicaoPermitida(a, b)) return refuse();
    return QTextEdit::keyPressEvent(e);
  }
  // Return, Enter and Tab bring control characters that isPrint() rejects, so they are named
  // apart. Arrow keys bring no text and pass.
  const bool writes = !e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return ||
                                                e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab);
  if (writes && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !EdicaoPermitida(a, b)) return refuse();
  QTextEdit::keyPressEvent(e);
}

// The composition is refused from its first preedit text, not only at the commit. An event with
// both strings empty passes, so that a composition can be cleared.
void TProcuracaoEditor::inputMethodEvent(QInputMethodEvent* e) {
  const QTextCursor c = textCursor();
  if ((!e->commitString().isEmpty() || !e->preeditString().isEmpty()) &&
      !EdicaoPermitida(c.selectionStart(), c.selectionEnd())) {
    e->accept();
    return;
  }
  QTextEdit::inputMethodEvent(e);
}

bool TProcuracaoEditor::canInsertFromMimeData(const QMimeData* source) const {
  const QTextCursor c = textCursor();
  return EdicaoPermitida(c.selectionStart(), c.selectionEnd()) && QTextEdit::canInsertFromMimeData(source);
}

// Pasting can also come from the context menu, which doesn't pass through keyPressEvent, so the
// range is tested here again.
void TProcuracaoEditor::insertFromMimeData(const QMimeData* source) {
  const QTextCursor c = textCursor();
  if (!EdicaoPermitida(c.selectionStart(), c.selectionEnd())) return;
  // Pasted text takes the format where it lands: a protected style never comes in from outside.
  QTextCursor at = textCursor();
  at.insertText(source->text());
}

// The landing point is taken from the mouse position, not from the text cursor, which still marks
// the selection being dragged.
bool TProcuracaoEditor::dropAllowed(const QPoint& pos, bool move) const {
  const int at = cursorForPosition(pos).position();
  if (!InsercaoPermitida(*document(), at)) return false;
  const QTextCursor c = textCursor();
  // Moving text out of the document removes it from where it was.
  if (move && c.hasSelection() && TrechoProtegido(*document(), c.selectionStart(), c.selectionEnd())) return false;
  return true;
}

// A drag that began in this editor counts as a move even when it would copy, so a selection with
// protected text can't be dropped inside at all.
void TProcuracaoEditor::dragMoveEvent(QDragMoveEvent* e) {
  if (!dropAllowed(e->position().toPoint(), e->source() == viewport() || e->source() == this)) {
    e->ignore();
    return;
  }
  QTextEdit::dragMoveEvent(e);
}

void TProcuracaoEditor::dropEvent(QDropEvent* e) {
  const bool inside = e->source() == viewport() || e->source() == this;
  if (!dropAllowed(e->position().toPoint(), inside)) {
    e->ignore();
    return;
  }
  if (inside) return QTextEdit::dropEvent(e);
  // From outside: the plain text, in the format where it lands.
  QTextCursor at = cursorForPosition(e->position().toPoint());
  at.insertText(e->mimeData()->text());
  e->acceptProposedAction();
}

TProcuracaoRegua::TProcuracaoRegua(Qt::Orientation o, QWidget* parent) : QWidget(parent), o_(o) {
  setObjectName(o == Qt::Horizontal ? QStringLiteral("ReguaHorizontal") : QStringLiteral("ReguaVertical"));
  if (o == Qt::Horizontal)
    setFixedHeight(20);
  else
    setFixedWidth(20);
}

QSize TProcuracaoRegua::sizeHint() const { return o_ == Qt::Horizontal ? QSize(600, 20) : QSize(20, 600); }

// Ticks stand at each millimetre, longer at 5 and longest at 10, where the centimetre is written.
// Positions are computed from i, not summed, so rounding doesn't pile up: i = 25 falls on pixel 94
// with a tick of 6.
void TProcuracaoRegua::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(240, 240, 240));
  p.setPen(QColor(90, 90, 90));
  const double mm = 96 / 25.4;
  const int len = o_ == Qt::Horizontal ? width() : height();
  for (int i = 0; i * mm < len; ++i) {
    const int x = int(i * mm);
    const int tick = i % 10 == 0 ? 10 : (i % 5 == 0 ? 6 : 3);
    if (o_ == Qt::Horizontal) {
      p.drawLine(x, 20 - tick, x, 20);
      if (i % 10 == 0 && i) p.drawText(x + 2, 10, QString::number(i / 10));
    } else {
      p.drawLine(20 - tick, x, 20, x);
      if (i % 10 == 0 && i) p.drawText(2, x + 10, QString::number(i / 10));
    }
  }
}
