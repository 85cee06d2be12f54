#pragma once
// The codes the office settings form edits, their controls and text formats,
// and the key handling of its money fields: plain values without widgets.
#include <QString>
#include <QStringList>
#include <vector>

namespace SettingsCatalog {

enum class Kind { Text, Password, Number, Choice, OpenChoice, Money, Memo, Date, Hidden };

struct Setting {
  QString code;
  Kind kind = Kind::Text;
  QString page;
  QString group;   // group box caption, empty: none
  QString label;
  QString mask;    // input mask of a text (literals are stored)
  QStringList items;
  int minimum = 0, maximum = 9999;  // numbers
  int maxLength = 0;                // open choice
  bool upper = false;
  bool lower = false;
  bool readOnly = false;
  bool disabled = false;
  // A choice that shows nothing for a stored value not among its items
  // (instead of adding the value).
  bool strictChoice = false;
};

QStringList Pages();
// Every code with a control on the pages, in page order.
const std::vector<Setting>& Settings();
const Setting* Find(const QString& code);
// The codes as the form loads them, and as it saves them.
const QStringList& LoadOrder();
const QStringList& SaveOrder();
// The keys of the advanced page's key/value grid, in order.
const QStringList& AdvancedKeys();
const QStringList& MunicipiosCE();
QStringList Estados();
QStringList SimNao();

// A code the program reads, with the value a new office starts with and the
// setting named in words for the clerk ("Selar Apontamento" of "Protesto de
// Títulos").
struct Seed {
  QString code;
  QString value;
  QString words;
};
// Every code of the form's pages and of the advanced page, and the codes the
// modules read that no page edits; ledrano_schema adds the missing ones.
const std::vector<Seed>& Seeds();
const Seed* FindSeed(const QString& code);

// The state name always written as CADGRLEST.
inline QString EstadoNome() { return QStringLiteral("CEARÁ"); }

// "R$ 1.234,56" for a stored SQL decimal text; "R$ 0,00" when unreadable.
QString MoneyDisplay(const QString& stored);
// The SQL decimal text of a money field's display ("R$ 70,59" → "70.59").
QString MoneyToSql(const QString& shown);
// A money field after a key: a digit is appended from the right, Backspace
// drops the last digit; any other key (or unreadable text) leaves it as it was.
QString MoneyKey(const QString& shown, QChar digit, bool backspace);

// A colour text: a standard colour name ("clRed") or "$00BBGGRR"; invalid: not readable.
QString ColorText(unsigned rgb);
bool ParseColorText(const QString& text, unsigned& rgb);

}  // namespace SettingsCatalog
