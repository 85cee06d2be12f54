#include "core/db/SqlStatements.h"

#include <QRegularExpression>

namespace SqlStatements {

namespace {
bool definesRoutine(const QString& sql) {
  static const QRegularExpression re(QStringLiteral("\\bcreate\\b[^;]*\\b(trigger|procedure|function|event)\\b"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

bool is(const QString& word, const char* kw) { return word.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0; }

// Skips a quoted text or name that starts at i; returns the index of its
// closing quote (or the end).
qsizetype skipQuoted(const QString& sql, qsizetype i) {
  const QChar q = sql.at(i);
  const qsizetype n = sql.size();
  for (++i; i < n; ++i) {
    const QChar d = sql.at(i);
    // In texts (not names) a backslash escapes the next character.
    if (d == QLatin1Char('\\') && q != QLatin1Char('`')) {
      ++i;
    } else if (d == q) {
      // A quote doubled stands for itself.
      if (i + 1 < n && sql.at(i + 1) == q)
        ++i;
      else
        return i;
    }
  }
  return n;
}

// A comment that starts at i: the index of its last character, or -1 when
// none starts there. Executable comments ("/*! … */") are the statement's
// text and are not skipped.
qsizetype commentEnd(const QString& sql, qsizetype i) {
  const qsizetype n = sql.size();
  const QChar c = sql.at(i);
  const bool dashes = c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-') &&
                      (i + 2 == n || sql.at(i + 2).isSpace());
  if (c == QLatin1Char('#') || dashes) {
    const qsizetype e = sql.indexOf(QLatin1Char('\n'), i);
    return e < 0 ? n - 1 : e;
  }
  if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*') &&
      !(i + 2 < n && sql.at(i + 2) == QLatin1Char('!'))) {
    const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
    return e < 0 ? n - 1 : e + 1;
  }
  return -1;
}
}  // namespace

// A compound statement ("IF … END IF", "BEGIN NOT ATOMIC … END", loops)
// holds semicolons of its own: it ends at the semicolon after the END that
// closes it. Blocks open at IF, LOOP, WHILE, REPEAT, FOR and BEGIN where a
// statement starts (elsewhere IF and REPEAT are functions), and at every
// CASE; every END closes one.
QStringList split(const QString& sql) {
  QStringList out;
  if (definesRoutine(sql)) {
    const QString whole = sql.trimmed();
    if (!whole.isEmpty()) out << whole;
    return out;
  }
  const qsizetype n = sql.size();
  qsizetype start = 0;
  bool content = false;      // anything but blanks and comments since start
  bool statementStart = true;  // the next word begins a statement
  bool afterEnd = false;     // the word before was END
  bool labelled = false;     // the word before began a statement
  int depth = 0;
  const auto finish = [&](qsizetype end) {
    if (content) out << sql.mid(start, end - start).trimmed();
    start = end + 1;
    content = false;
    statementStart = true;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      content = true;
      statementStart = afterEnd = labelled = false;
      i = skipQuoted(sql, i);
      continue;
    }
    if (const qsizetype e = commentEnd(sql, i); e >= 0) {
      i = e;
      continue;
    }
    if (c == QLatin1Char(';')) {
      if (depth == 0) {
        finish(i);
      } else {
        statementStart = true;
      }
      afterEnd = false;
      continue;
    }
    if (c.isSpace()) continue;
    content = true;
    if (!isWordChar(c)) {
      // A label ("name:" where a statement starts) is followed by a statement.
      statementStart = c == QLatin1Char(':') && labelled && !(i + 1 < n && sql.at(i + 1) == QLatin1Char('='));
      labelled = false;
      afterEnd = false;
      continue;
    }
    qsizetype j = i;
    while (j < n && isWordChar(sql.at(j))) ++j;
    const QString word = sql.mid(i, j - i);
    i = j - 1;
    if (afterEnd && (is(word, "if") || is(word, "case") || is(word, "loop") || is(word, "while") ||
                     is(word, "repeat") || is(word, "for"))) {
      // The kind of block END closed.
      afterEnd = false;
      continue;
    }
    afterEnd = false;
    if (is(word, "end")) {
      if (depth > 0) --depth;
      afterEnd = true;
    } else if (is(word, "case")) {
      ++depth;
    } else if (statementStart && (is(word, "if") || is(word, "loop") || is(word, "while") || is(word, "repeat") ||
                                  is(word, "for"))) {
      ++depth;
    } else if (statementStart && is(word, "begin")) {
      // "BEGIN" alone or "BEGIN WORK" starts a transaction; a block inside
      // another one or "BEGIN NOT ATOMIC" opens a block.
      qsizetype k = j;
      while (k < n && sql.at(k).isSpace()) ++k;
      if (depth > 0 || sql.mid(k, 3).compare(QLatin1String("not"), Qt::CaseInsensitive) == 0) ++depth;
    }
    labelled = statementStart;
    // Where a statement starts inside a block.
    statementStart = is(word, "then") || is(word, "else") || is(word, "do") || is(word, "begin") ||
                     is(word, "loop") || is(word, "repeat") || is(word, "atomic");
  }
  finish(n);
  return out;
}

}  // namespace SqlStatements
