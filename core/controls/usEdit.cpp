#include "core/controls/usEdit.h"

QString QtInputMaskFromEditMask(const QString& editMask) {
  const QStringList parts = editMask.split(QLatin1Char(';'));
  const QString m = parts.value(0);
  const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
  QString out;
  for (qsizetype i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    switch (c.unicode()) {
      case u'\\':
        out += c;
        if (i + 1 < m.size()) out += m[++i];
        break;
      case u'0': out += QLatin1Char('9'); break;   // digit required
      case u'9': out += QLatin1Char('0'); break;   // digit optional
      case u'L': out += QLatin1Char('A'); break;   // letter required
      case u'l': out += QLatin1Char('a'); break;
      case u'A': out += QLatin1Char('N'); break;   // letter or digit required
      case u'a': out += QLatin1Char('n'); break;
      case u'C': out += QLatin1Char('X'); break;   // any character required
      case u'c': out += QLatin1Char('x'); break;
      case u'#': out += QLatin1Char('#'); break;
      case u'>': case u'<': out += c; break;
      case u'!': break;
      // Characters Qt reads as mask symbols are literals here.
      case u'N': case u'n': case u'X': case u'x': case u'H': case u'h': case u'B': case u'b':
      case u'D': case u'd': case u'{': case u'}': case u'[': case u']':
        out += QLatin1Char('\\');
        out += c;
        break;
      default: out += c; break;
    }
  }
  return out + QLatin1Char(';') + blank;
}

TsEdit::TsEdit(QWidget* parent) : TsLabelledFrame(parent) {
  setObjectName(QStringLiteral("sEdit"));
  edValue = new QLineEdit(this);
  edValue->setFrame(false);
  setInput(edValue);
}

void TsEdit::setEditMask(const QString& editMask) {
  designMask_ = editMask;
  edValue->setInputMask(editMask.isEmpty() ? QString() : QtInputMaskFromEditMask(editMask));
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
  edValue->setInputMask(QString());
  edValue->setText(t);
  focusLeft();
}

void TsEdit::focusEntered() {
  if (!FMask.isEmpty()) {
    const QString t = edValue->text();
    edValue->setInputMask(QtInputMaskFromEditMask(FMask));
    edValue->setText(t);
  }
  TsLabelledFrame::focusEntered();
}

void TsEdit::focusLeft() {
  if (!FMask.isEmpty() && !edValue->inputMask().isEmpty()) {
    const QString t = edValue->text();
    edValue->clear();
    const QString blank = edValue->text();  // the mask's empty template
    edValue->setInputMask(QString());
    edValue->setText(t == blank ? QString() : t);
  }
  TsLabelledFrame::focusLeft();
}
