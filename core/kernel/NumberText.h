#pragma once
// Numbers as the office types them (decimal comma, thousands point, "R$") and
// amounts as it shows them.
#include <QString>

#include "core/kernel/Money.h"

// The text of an SQL decimal literal for a number typed the Brazilian way:
// "2.500,75" gives "2500.75", "R$ -5,5" gives "-5.5", ",5" gives "0.5". Only
// digits, the first comma and any '-' count; leading zeros stay ("007.0").
QString ToSQLDecimal(const QString& Text);
// The text of an SQL decimal literal for a number held as a double: fixed
// notation with '.', the fewest digits that read back as the same double
// ("0.00005", "2500.75", "-3"), never an exponent. Throws Exception for NaN
// and infinities.
QString SQLDecimalOf(double value);
// A typed amount with two decimals. Without a comma a point is the decimal
// separator ("7.891" is 7.89); with one, points are thousands ("7.891,56").
// Decimals beyond two are cut, and the sign is dropped: never negative.
double ParseCurrency(const QString& Text);
// The digits of Text after a label as long as Prefix (the label itself is not
// compared), read as one number; 0 when there is none or it exceeds 32 bits.
int ExtractInteger(const QString& Prefix, const QString& Text);
// Whether Text is a signed 32-bit decimal integer, blanks before it allowed.
bool IsValidInteger(const QString& Text);

// "R$ 1.234,56": the amount with two decimals (halves away from zero) and
// thousands points; a negative amount gets its sign before the symbol
// ("-R$ 5,00"), as the "R$ 0.00," display pattern always wrote it.
QString FormatMoney(Money value);
