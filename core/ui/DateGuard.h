#pragma once
// A date edit that drops a typed digit because the date would not exist
// (31 de fevereiro), or that is left or confirmed with Enter while its text
// is no date, says so and keeps the focus instead of going on without a word.
class QDateTimeEdit;

// The message shown.
const char* InvalidDateText();
void GuardTypedDate(QDateTimeEdit* edit);
