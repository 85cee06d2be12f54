/*
 * Holds the decisions of the search form as functions without state. filter() yields the condition
 * that countStatement() and pageStatement() place after WHERE 1 AND, and pager() turns a row total
 * and the current offset into five buttons. The caption of a button goes back through pageStart()
 * to give the offset for the next LIMIT.
 */
#include "core/editor/SearchSql.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/kernel/CpfCnpj.h"
#include "core/db/DbConnection.h"

namespace SearchSql {

std::optional<QString> filter(const QString& typed, bool fromButton, const TDataField* column, DbConnection& db) {
  if (fromButton && typed.trimmed().isEmpty()) return QStringLiteral("1=1");
  QString text = typed;
  // The star is the user's wildcard. In a plain text column "silva" becomes "silva%", while
  // "*silva" becomes "%silva" and gets no second wildcard, so it matches endings only.
  text.replace(u'*', u'%');
  if (text.isEmpty() || !column) return std::nullopt;
  const QString name = column->fieldName();
  if (name.toUpper().contains(QStringLiteral("CPF_CNPJ"))) {
    // No wildcard is added for these columns: the number must match whole unless the user types a
    // star.
    const QString formatted = FormatCpfCnpj(text);
    if (!formatted.isEmpty()) text = formatted;
  } else if (column->isDateKind()) {
    // The date is cut by position, day first: "05/03/2024" becomes "2024-03-05".
    text = text.mid(6, 4) + u'-' + text.mid(3, 2) + u'-' + text.mid(0, 2);
    // A date typed for a date-and-time column matches the whole day.
    if (column->dataType() == FieldType::DateTime) text += u'%';
  } else if (!text.contains(u'%')) {
    text += u'%';
  }
  if (column->isInteger()) return name + QStringLiteral(" = ") + db.quote(text);
  return name + QStringLiteral(" LIKE ") + db.quote(text);
}

QString order(const QString& columnName) {
  const QString u = columnName.toUpper();
  if (u == QStringLiteral("NUMERO") || u == QStringLiteral("NÚMERO") || u == QStringLiteral("PROTOCOLO"))
    return columnName + QStringLiteral(" DESC");
  return columnName;
}

QString countStatement(const QString& table, const QString& f) {
  return QStringLiteral("SELECT COUNT(ID) \rFROM ") + table + QStringLiteral("\rWHERE 1 AND ") + f;
}

QString pageStatement(const QString& table, const QString& f, const QString& ord, bool hasNumero, int limitMin,
                      int limit) {
  // LIMIT stands on a line of its own because withLimit() replaces whole lines.
  return QStringLiteral("SELECT * \rFROM ") + table + QStringLiteral("\rWHERE 1 AND ") + f +
         QStringLiteral("\rORDER BY ") + ord + (hasNumero ? QStringLiteral(", NUMERO DESC") : QString()) +
         QStringLiteral("\rLIMIT %1,%2").arg(limitMin).arg(limit);
}

std::optional<QString> withLimit(const QString& sql, int limitMin, int limit) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = sql.split(breaks);
  // Searching from the end finds the outermost LIMIT before one in a subquery further up. The
  // whole line is replaced, so anything else on it is lost.
  for (qsizetype i = lines.size() - 1; i >= 1; --i) {
    if (lines[i].toLower().contains(QStringLiteral("limit "))) {
      lines[i] = QStringLiteral("LIMIT %1,%2").arg(limitMin).arg(limit);
      return lines.join(u'\r');
    }
  }
  return std::nullopt;
}

namespace {
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

Pager pager(int total, int limitMin, int limit) {
  Pager p;
  for (int i = 0; i < 5; ++i) p.captions[size_t(i)] = two(i + 1);
  // With a single page or none, the captions stay 01 to 05 and all buttons stay disabled.
  if (total < 1 || limit < 1 || total <= limit) return p;
  // Rounds up: 95 rows at 20 a page make 5 pages.
  const int pages = (total + limit - 1) / limit;
  // Offset 40 at 20 a page is page 3. An offset inside a page counts as the next one, so 45 gives
  // page 4.
  const int current = limitMin / limit + 1 + (limitMin % limit != 0 ? 1 : 0);
  p.captions[4] = two(pages);
  // The outer buttons stay on the first and last page while the middle three slide. With 10 pages,
  // page 2 shows 01 02 03 04 10, page 5 shows 01 04 05 06 10, and page 9 shows 01 07 08 09 10.
  if (pages >= 5) {
    if (current <= 3) {
      for (int i = 0; i < 4; ++i) p.captions[size_t(i)] = two(i + 1);
    } else if (current >= pages - 1) {
      p.captions[1] = two(pages - 3);
      p.captions[2] = two(pages - 2);
      p.captions[3] = two(pages - 1);
    } else {
      p.captions[1] = two(current - 1);
      p.captions[2] = two(current);
      p.captions[3] = two(current + 1);
    }
  }
  p.buttonWidth = pages < 1000 ? 30 : (pages < 10000 ? 35 : 40);
  p.panelWidth = 5 * p.buttonWidth + 2;
  // The number of pages each button needs. With 2 pages the last button also reads 02, but it
  // needs 4 and stays off, leaving 02 at index 1 as the one to click from page 1.
  const int minPages[5] = {0, 0, 3, 4, 4};
  for (int i = 0; i < 5; ++i)
    p.enabled[size_t(i)] = pages >= minPages[i] && p.captions[size_t(i)].toInt() != current;
  return p;
}

int pageStart(int buttonIndex, const QString& caption, int limit) {
  if (buttonIndex == 0) return 0;
  // Caption "04" at 20 a page gives 60. A caption that is not a number reads as 0, and the result
  // is held at 0.
  return std::max(0, (caption.toInt() - 1) * limit);
}

bool typedIntoSearch(QChar ch) {
  const char16_t c = ch.unicode();
  // Both ends of a pair are included, so {170, 170} admits a single character.
  static const std::pair<char16_t, char16_t> ranges[] = {
      {32, 33},   {35, 38},   {40, 126},  {162, 163}, {167, 168}, {170, 170}, {180, 180}, {186, 186},
      {192, 196}, {200, 207}, {210, 214}, {217, 220}, {224, 228}, {232, 239}, {242, 246}, {249, 252}};
  for (const auto& [lo, hi] : ranges)
    if (c >= lo && c <= hi) return true;
  return false;
}

QList<SortKey> titleClick(const QList<SortKey>& current, const QString& fieldName, bool ctrl) {
  QList<SortKey> keys = current;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (keys[i].fieldName.compare(fieldName, Qt::CaseInsensitive) != 0) continue;
    // An ascending column flips in place, with or without Ctrl, so it keeps its rank and the other
    // columns stay.
    if (!keys[i].descending) {
      keys[i].descending = true;
    } else if (ctrl) {
      keys.removeAt(i);
    } else {
      // The third plain click on a column ends the whole sort, whereas with Ctrl only that column
      // drops out.
      keys.clear();
    }
    return keys;
  }
  if (!ctrl) keys.clear();
  keys.append({fieldName, false});
  return keys;
}

}  // namespace SearchSql
