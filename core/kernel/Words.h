#pragma once
// Amounts, counts and dates in full Portuguese words, in capitals, for deeds,
// certificates and receipts. Cardinals are written without accents ("TRES",
// "MILHOES"), ordinals and month names with them.
#include <QDate>
#include <QString>

#include "core/kernel/Money.h"

// The cardinal words of a group of exactly three digits ("101" is
// "CENTO E UM", "100" is "CEM"); empty for "000". Throws Exception for any
// other text.
QString ThreeDigitsInWords(const QString& Group);

// The amount in words, rounded to cents first: with AsCurrency in reais and
// centavos ("UM MIL, DUZENTOS E TRINTA E CINCO REAIS E CINQUENTA CENTAVOS"),
// otherwise the whole part and then the cents as a second number
// ("UM E CINQUENTA"). The sign is not spelled. Amounts of a million millions or
// more throw Exception rather than lose their leading digits.
QString AmountInWords(bool AsCurrency, Money Value);
// As above for a floating-point amount, rounded to cents once from its exact
// value; NaN and infinities throw Exception.
QString AmountInWords(bool AsCurrency, double Value);

// "QUINZE DIAS DO MES DE MARÇO DO ANO DE DOIS MIL E VINTE"; "DIAS" also on the
// first of the month. Empty for an invalid date.
QString DateInWords(const QDate& Date);

// The ordinal words of N from 0 to 999 ("DÉCIMO PRIMEIRO"); empty for 0.
// Throws Exception outside that range.
QString OrdinalInWords(int N);
