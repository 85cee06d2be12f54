#pragma once
// The 11-character client-side key `chave`: date and time in a 60-symbol
// alphabet, the milliseconds in digits and two random symbols.
#include <QDateTime>
#include <QString>
#include <functional>

namespace RecordKey {
// Symbol i of the alphabet (0..59): 0-9, a-z, A-X.
QChar symbol(int i);
// The key for the moment given, with the two random symbols drawn from random(60).
QString make(const QDateTime& when, const std::function<int(int)>& random);
}  // namespace RecordKey

// A new key for now.
QString NewRecordKey();
