#pragma once
// Decisions of the RTD and RPJ windows that take values and return values:
// the batch navigator, the registration-date check, the digitising target,
// the nature and figure lists and the presenter checks.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>


class DbConnection;

namespace RtdLogic {

// The batch navigator of the registration set.
struct Batch {
  bool first = false, prior = false, next = false, last = false;
  bool visible = false;
  QString label;  // "002 de 005"
};
Batch batch(int recNo, int count, bool inserting);

// A registration date typed in the entry; an unreadable date counts as today.
QDate entryDate(const QString& text, const QDate& today);
// "Data inválida" when the date is later than today, else empty.
QString dateRefusal(const QString& text, const QDate& today);

// The presenter checks of a save: the message, or empty.
QString presenterRefusal(const QString& cpfCnpj, const QString& nome);

// The natures of a category, ordered by nature.
QStringList natures(DbConnection& db, const QString& tipo);
// The figures of a nature: the fixed pair of a notification, else the
// figures of the nature's lowest-id title row.
QStringList figures(DbConnection& db, const QString& tipo, const QString& natureza);
// The title row new figures go under: the same lowest-id row the list reads
// (0 when the nature has no title row).
int figureTitleId(DbConnection& db, const QString& natureza);
// Adds a figure (upper case) under that row in one transaction; false when
// the nature has no title row.
bool addFigure(DbConnection& db, const QString& natureza, const QString& figura);
// The twenty most frequent diligence descriptions, most frequent first.
QStringList topOccurrences(DbConnection& db);
// A diligence date-time typed "dd/MM/yyyy HH:mm" (seconds appended).
std::optional<QDateTime> occurrenceDateTime(const QString& text);

// The capture target of a registration's book pages.
struct Target {
  bool porLivro = false;  // LF: a book range; else PT: a registration's number
  QString LV;
  int PTN = 0, FI = 0, FF = 0;
  bool UV = false;
  QString Tabela = QStringLiteral("tb_rtd_b_registro_livro");
  QString Matriz = QStringLiteral("tb_rtd_b_registro");
  bool Gracycale = true;
  int Quality = 40;
};
struct DigitiseAnswer {
  bool ok = false;
  QString message;
  Target target;
};
// By book: the three answers (book, first and last page).
DigitiseAnswer byBook(const QStringList& answers, bool versos);
// By protocol: the answer must name an existing registration.
DigitiseAnswer byProtocol(DbConnection& db, const QStringList& answers);

}  // namespace RtdLogic
