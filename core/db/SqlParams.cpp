/*
 * Finds ":name" parameters in SQL text with one scanner that two routines share: one lists the
 * names, the other builds a new text with a literal in place of each. The scanner steps over
 * quoted parts and comments and reports a start and a length that include the colon, so both
 * callers skip one character to get the name.
 */
#include "core/db/SqlParams.h"

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Walks the text and calls onParam(start, length) for every parameter.
template <class F>
void scan(const QString& sql, F&& onParam) {
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"' || c == u'`') {
      const QChar q = c;
      ++i;
      while (i < n) {
        // A backslash escapes the next character except in a backticked name, so in 'a\':b' the
        // text runs on to the last quote and :b is not reported.
        if (sql[i] == u'\\' && q != u'`') {
          i += 2;
          continue;
        }
        if (sql[i] == q) {
          if (i + 1 < n && sql[i + 1] == q) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    if ((c == u'-' && i + 2 < n && sql[i + 1] == u'-' && sql[i + 2].isSpace()) || c == u'#') {
      const qsizetype end = sql.indexOf(u'\n', i);
      i = end < 0 ? n : end + 1;
      continue;
    }
    if (c == u':') {
      const bool prevColon = i > 0 && sql[i - 1] == u':';
      const bool prevName = i > 0 && isNameChar(sql[i - 1]);
      // No parameter starts in "12:30" or "t:x" (a name character before the colon), nor at either
      // colon of "::x".
      if (!prevColon && !prevName && i + 1 < n && sql[i + 1] != u':' && sql[i + 1] != u'=' &&
          (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
        qsizetype j = i + 1;
        while (j < n && isNameChar(sql[j])) ++j;
        onParam(i, j - i);
        i = j;
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

namespace SqlParams {

QStringList names(const QString& sql) {
  QStringList out;
  scan(sql, [&](qsizetype start, qsizetype len) {
    const QString name = sql.mid(start + 1, len - 1);
    for (const QString& n : out) {
      if (n.compare(name, Qt::CaseInsensitive) == 0) return;
    }
    out << name;
  });
  return out;
}

QString bind(const QString& sql, const QHash<QString, QVariant>& values, DbConnection& db) {
  QString out;
  out.reserve(sql.size() + 64);
  qsizetype last = 0;
  scan(sql, [&](qsizetype start, qsizetype len) {
    const QString name = sql.mid(start + 1, len - 1);
    // The lookup lowers the name, so the keys of values must be lower case: ":Id" finds "id".
    auto it = values.constFind(name.toLower());
    if (it == values.constEnd()) throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
    out += QStringView(sql).mid(last, start - last);
    out += db.literal(*it);
    // Scanning goes on in the original text, so a value that itself holds ":x" is not replaced
    // again.
    last = start + len;
  });
  out += QStringView(sql).mid(last);
  return out;
}

}  // namespace SqlParams
