#pragma once
// Edit masks in the notation of the original masked edit: "0" a required
// digit, "9" an optional digit, "A"/"a" a required/optional letter or digit,
// "L"/"l" a letter, "C"/"c" any character, "#" a digit or sign (optional),
// ">" upper case from here, "<" lower case, "<>" no case change, "\" the next
// character as literal, "!" ignored; any other character is a literal shown
// and kept in the text. An optional tail ";0" (literals not kept) or ";1",
// then ";" and the blank character (default "_"), may follow. Positions not
// typed show the blank character.
//
// Qt's own input masks read "9" and "0" the other way round, so the masked
// edit of the program uses this engine.
#include <QChar>
#include <QString>
#include <QVector>

class EditMask {
 public:
  EditMask() = default;
  explicit EditMask(const QString& mask);

  bool isEmpty() const { return slots_.isEmpty(); }
  int length() const { return int(slots_.size()); }
  bool isLiteral(int pos) const;
  QChar literal(int pos) const;
  bool isRequired(int pos) const;
  bool accepts(int pos, QChar c) const;
  QChar blank() const { return blank_; }
  bool keepsLiterals() const { return keepLiterals_; }

  // The text of an untouched field: literals and blanks.
  QString emptyText() const;
  // A value fitted into the mask position by position (literals of the value
  // that match the mask are taken as they are; characters that fit no
  // position are dropped).
  QString format(const QString& value) const;
  // The text without literals when the mask does not keep them.
  QString stored(const QString& text) const;
  // Every required position filled (an untouched field counts as complete).
  bool isComplete(const QString& text) const;

  struct Edit {
    QString text;
    int cursor = 0;
    bool accepted = false;
  };
  // A typed character at the cursor: fills the next input position, or jumps
  // past the literal it names.
  Edit type(const QString& text, int cursor, QChar c) const;
  Edit backspace(const QString& text, int cursor) const;
  Edit del(const QString& text, int cursor) const;
  // Clears the input positions of [from, to).
  Edit clear(const QString& text, int from, int to) const;

 private:
  enum class Kind { Literal, Digit, DigitOrSign, Alnum, Letter, Any };
  enum class Case { None, Upper, Lower };
  struct Slot {
    Kind kind = Kind::Literal;
    bool required = false;
    Case caseMode = Case::None;
    QChar ch;
  };
  QChar convert(int pos, QChar c) const;
  int skipLiterals(int pos) const;
  QVector<Slot> slots_;
  QChar blank_ = QLatin1Char('_');
  bool keepLiterals_ = true;
};
