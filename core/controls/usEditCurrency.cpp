/*
 * Keeps a line edit holding a money text typed from the right. Typed characters are caught in
 * eventFilter and computed by TypedAmount, while text set by other means is brought into the same
 * form by rewrite through textChanged.
 */
#include "core/controls/usEditCurrency.h"

#include <QKeyEvent>
#include <QTimer>

#include "core/controls/CadastroKeyHandler.h"
#include "core/kernel/TypedAmount.h"

TsEditCurrency::TsEditCurrency(QWidget* parent) : TsLabelledFrame(parent) {
  setObjectName(QStringLiteral("sEditCurrency"));
  edValue = new QLineEdit(this);
  edValue->setFrame(false);
  edValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setInput(edValue);
  connect(edValue, &QLineEdit::textChanged, this, [this] { rewrite(); });
}

QString TsEditCurrency::Normalised(const QString& text) {
  // The leading zero makes a text without digits read as 0. Only digits count, so "1234" becomes
  // 1234 hundredths; a number too large for 64 bits gives a null string.
  QString digits = QStringLiteral("0");
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  bool ok = false;
  const qint64 n = digits.toLongLong(&ok);
  if (!ok) return QString();
  return QStringLiteral("R$ ") + TypedAmount::formatScaled(n, 2);
}

void TsEditCurrency::rewrite() {
  if (rewriting_) return;
  const QString t = Normalised(edValue->text());
  if (t.isEmpty()) return;  // errors leave the text alone
  // setText emits textChanged, which calls back into this method; the flag ends that recursion.
  rewriting_ = true;
  if (edValue->text() != t) edValue->setText(t);
  edValue->setCursorPosition(int(t.size()));
  rewriting_ = false;
}

void TsEditCurrency::SetValue(const QString& value) {
  edValue->setText(value);
  // Needed as well as the signal, which setText does not emit when the text is unchanged.
  rewrite();
  UpdateLine();
}

void TsEditCurrency::Reload() {
  FValid = true;
  FCheck = false;
  edValue->setPlaceholderText(lbTitle->text());
  edValue->setText(QStringLiteral("R$ 0,00"));
  focusLeft();
}

void TsEditCurrency::focusEntered() {
  TsLabelledFrame::focusEntered();
  // Deferred to the event loop so the caret moves after the focus event has been handled.
  QTimer::singleShot(0, edValue, [this] { edValue->setCursorPosition(int(edValue->text().size())); });
}

void TsEditCurrency::focusLeft() {
  if (!edValue->text().trimmed().isEmpty()) setTitleColor(colorTitle());
  else setTitleColor(lbTitle->palette().color(QPalette::Window));
  UpdateLine();
}

bool TsEditCurrency::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edValue && event->type() == QEvent::KeyPress) {
    const QChar key = KeyCharOf(*static_cast<QKeyEvent*>(event));
    if (!key.isNull()) {
      TypedAmount::MoneyOptions o;
      o.trimBeforeReading = true;
      const auto r = TypedAmount::moneyKey(edValue->text(), key, o);
      if (r.changed && !r.text.isEmpty()) {
        edValue->setText(r.text);
        edValue->setCursorPosition(r.caret);
      }
      return true;
    }
  }
  return TsLabelledFrame::eventFilter(watched, event);
}
