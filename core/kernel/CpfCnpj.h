#pragma once
// CPF (persons) and CNPJ (companies) numbers, checked by their modulus-11 digits.
#include <QString>

// The number of Text in its mask, "000.000.000-00" or "00.000.000/0000-00", or
// the empty string when it is not a valid CPF or CNPJ; an empty result is how
// every form learns that a number is invalid. A text starting with "i" or "I"
// ("isento", "ISENTO") comes back unchanged. Anything but digits is ignored. A
// CPF filled on the left with zeros (as in a 14-digit field) is read as the CPF.
QString FormatCpfCnpj(const QString& Text);
