/*
 * Keeps a labelled edit showing a plain whole number of zero or more while the user types. A
 * changed text, whether from a key, a spin button or SetValue, reaches rewrite() through
 * textChanged, which reduces it to its digits with NumberOf and writes the number back. StepUp and
 * StepDown therefore just set a new text. The spin buttons show from focusEntered until focusLeft.
 */
#include "core/controls/usEditInteger.h"

#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

TsEditInteger::TsEditInteger(QWidget* parent) : TsLabelledFrame(parent) {
  setObjectName(QStringLiteral("sEditInteger"));
  edValue = new QLineEdit(this);
  edValue->setFrame(false);
  edValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setInput(edValue);
  SpinButton1 = new QWidget(pnBody);
  SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
  SpinButton1->setFixedWidth(20);
  auto* v = new QVBoxLayout(SpinButton1);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* up = new QToolButton(SpinButton1);
  up->setObjectName(QStringLiteral("SpinUp"));
  up->setArrowType(Qt::UpArrow);
  // Without NoFocus a click on the button would take the focus out of the edit being stepped.
  up->setFocusPolicy(Qt::NoFocus);
  auto* down = new QToolButton(SpinButton1);
  down->setObjectName(QStringLiteral("SpinDown"));
  down->setArrowType(Qt::DownArrow);
  down->setFocusPolicy(Qt::NoFocus);
  v->addWidget(up);
  v->addWidget(down);
  pnBody->layout()->addWidget(SpinButton1);
  SpinButton1->hide();
  connect(up, &QToolButton::clicked, this, &TsEditInteger::StepUp);
  connect(down, &QToolButton::clicked, this, &TsEditInteger::StepDown);
  connect(edValue, &QLineEdit::textChanged, this, [this] { rewrite(); });
}

qint64 TsEditInteger::NumberOf(const QString& text) {
  // The leading zero makes a text without digits read as 0. "1.2a3" is collected as "0123" and
  // gives 123, "-5" gives 5; a number too large for qint64 makes toLongLong fail and gives 0.
  QString digits = QStringLiteral("0");
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  bool ok = false;
  const qint64 n = digits.toLongLong(&ok);
  return ok ? n : 0;
}

qint64 TsEditInteger::Number() const { return NumberOf(edValue->text()); }

void TsEditInteger::rewrite() {
  // setText below emits textChanged and leads back here; the flag ends that nested call.
  if (rewriting_) return;
  rewriting_ = true;
  const QString t = QString::number(Number());
  if (edValue->text() != t) edValue->setText(t);
  edValue->setCursorPosition(int(t.size()));
  rewriting_ = false;
}

void TsEditInteger::SetValue(const QString& value) {
  edValue->setText(value);
  UpdateLine();
}

void TsEditInteger::Reload() {
  FValid = true;
  FCheck = false;
  edValue->setPlaceholderText(lbTitle->text());
  edValue->setText(QStringLiteral("0"));
  focusLeft();
}

void TsEditInteger::StepUp() { edValue->setText(QString::number(Number() + 1)); }

void TsEditInteger::StepDown() {
  const qint64 n = Number();
  // Stops at 0 because NumberOf drops the minus sign: "-1" would turn into 1.
  if (n != 0) edValue->setText(QString::number(n - 1));
}

void TsEditInteger::focusEntered() {
  SpinButton1->show();
  TsLabelledFrame::focusEntered();
  // Put off to the event loop, since the mouse press that gave the focus would otherwise place the
  // caret afterwards and undo the selection.
  QTimer::singleShot(0, edValue, &QLineEdit::selectAll);
}

void TsEditInteger::focusLeft() {
  SpinButton1->hide();
  if (!edValue->text().trimmed().isEmpty()) setTitleColor(colorTitle());
  UpdateLine();
}

bool TsEditInteger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edValue && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_Up) {
      StepUp();
      return true;
    }
    if (ke->key() == Qt::Key_Down) {
      StepDown();
      return true;
    }
    const QString t = ke->text();
    const bool passes = ke->key() == Qt::Key_Backspace || (t.size() == 1 && t[0].isDigit()) ||
                        t.isEmpty();  // navigation keys
    if (!passes) return true;
  }
  return TsLabelledFrame::eventFilter(watched, event);
}
