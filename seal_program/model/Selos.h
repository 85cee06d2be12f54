#pragma once
// The seal types as the seal program shows them, and the seal text: the seal
// number and its validation code as one text, "AAA000000-A1A1".
#include <QString>

namespace SealProgram {

// "Selo Tipo 5".
QString SeloTipoTexto(int tipo);
// The type's caption; empty for a code outside 1 to 15.
QString SeloTipoCaption(int tipo);

struct SeloTexto {
  QString numero;     // the first nine characters
  QString validador;  // characters 11 to 14 (fewer when the text is shorter)

  // Splits any text by position, as the portal address reads it.
  static SeloTexto Split(const QString& text);
  // Whether the text is a seal text: three capital letters, six digits, a
  // hyphen and four capital letters or digits.
  static bool IsValid(const QString& text);
};

}  // namespace SealProgram
