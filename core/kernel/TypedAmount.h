#pragma once
// Amounts typed from the right, like a cash register: each digit enters at the
// last decimal place and the text is rewritten at once. The register fields,
// the key handler of the entry forms and the currency frame share this core;
// their few differences are the options below.
#include <QChar>
#include <QString>
#include <optional>

namespace TypedAmount {

enum class Kind { Money, Area, Length };

// The kind a field's name gives it: "VRS"/"VALOR" in upper case or "VR_" as
// written are money, "_M2" area, "_M_" length (first match wins).
std::optional<Kind> kindFromName(const QString& componentName);

struct KeyResult {
  bool changed = false;  // the text was rewritten
  QString text;          // the new text (the old one when not changed)
  int caret = 0;         // caret position in the new text
};

struct MoneyOptions {
  bool minusFlipsSign = false;  // the entry forms' key handler: "-" turns the sign
  bool trimBeforeReading = false;  // the currency frame reads the trimmed digits
};

// One key on a money text ("R$ 1.234,56"). Backspace is '\b'.
KeyResult moneyKey(const QString& text, QChar key, const MoneyOptions& options = {});
// One key on an area ("0,0150 m²") or length ("0,0150 m") text.
KeyResult measureKey(const QString& text, QChar key, Kind kind);

// The empty text of a kind: "R$ 0,00", "0,0000 m²", "0,0000 m".
QString emptyText(Kind kind);
// The unit suffix of a measure kind (" m²" or " m"), empty for money.
QString unit(Kind kind);
// Caret position in a text of that kind: money at the end, measures before the unit.
int caretFor(Kind kind, const QString& text);

// "1.234,56": an integer number of hundredths (or ten-thousandths) with the
// office's separators; decimals is 2 or 4.
QString formatScaled(qint64 value, int decimals);

}  // namespace TypedAmount
