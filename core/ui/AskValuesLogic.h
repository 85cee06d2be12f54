#pragma once
// The plain rules of the ask-values dialog: question kinds, list options,
// money typed from the right, date normalisation and the CPF/CNPJ check.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/kernel/Tipos.h"

namespace AskValues {

// The word written for each kind ("Texto", "Lista", "Opcoes", ...).
QString KindWord(TTipos kind);

// The options of a list question: blanks kept inside options, split at
// commas (a double-quoted part stays whole), "_" read as a blank, trimmed.
QStringList ParseOptions(const QString& opcoes);

// Money typed from the right: the field's text after a digit or Backspace
// ('\b'); nullopt when the text must stay as it was.
std::optional<QString> MoneyAfterKey(const QString& text, QChar key);
// Cents as 'R$ 1.234,56'.
QString FormatMoneyText(qint64 cents);

// A typed date (blanks removed) as "dd/MM/yyyy"; empty or invalid gives today.
QString NormalizeDate(const QString& typed, const QDate& today = QDate::currentDate());

}  // namespace AskValues
