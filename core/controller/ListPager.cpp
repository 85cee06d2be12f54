#include "core/controller/ListPager.h"

#include "core/controller/ControlesSQL.h"

#include <QRegularExpression>

namespace ListPager {

namespace {
const QChar kCR = u'\r';

bool sameColumn(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The filter narrowed by one more condition; the filter is kept whole in
// parentheses so that an OR inside it cannot swallow the condition.
QString narrowed(const QString& filter, const QString& condition) {
  const QString f = filter.trimmed();
  if (f.isEmpty()) return QStringLiteral("WHERE ") + condition;
  QString rest = f;
  if (rest.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive)) rest = rest.mid(6);
  return QStringLiteral("WHERE (") + rest + QStringLiteral(") AND (") + condition + u')';
}
}  // namespace

bool KeysetAllowed(const QString& sqlSelect, const QString& column) {
  // The template's own level: parenthesised parts and quoted texts blanked.
  QString top;
  top.reserve(sqlSelect.size());
  int depth = 0;
  QChar quote;
  for (const QChar c : sqlSelect) {
    if (!quote.isNull()) {
      const bool closes = c == quote;
      if (closes) quote = QChar();
      if (depth == 0) top += closes ? c : u' ';
      continue;
    }
    if (c == u'\'' || c == u'"' || c == u'`') {
      quote = c;
      if (depth == 0) top += c;
    } else if (c == u'(') {
      if (depth++ == 0) top += u'(';
    } else if (c == u')') {
      if (depth > 0 && --depth == 0) top += u')';
    } else if (depth == 0) {
      top += c.toLower();
    }
  }
  if (depth != 0 || !quote.isNull()) return false;
  static const QRegularExpression one(QStringLiteral(R"(\bselect\b)"));
  static const QRegularExpression many(QStringLiteral(R"(\bjoin\b|\bunion\b|\bgroup\s+by\b|\bfrom\s*\(|\bfrom\s+[\w.]+\s*,)"));
  if (top.count(one) != 1 || top.contains(many)) return false;
  // Quoted names were blanked above: look for the alias in the template itself.
  const QRegularExpression alias(QStringLiteral(R"(\bas\s+["`]?%1["`]?(?![\w]))").arg(QRegularExpression::escape(column)),
                                 QRegularExpression::CaseInsensitiveOption);
  return !sqlSelect.contains(alias);
}

QList<Key> OrderKeys(const QString& column, bool hasNumero) {
  return {{column, !ControlesSQL::DirectionFor(column).isEmpty()},
          {hasNumero ? QStringLiteral("NUMERO") : QStringLiteral("ID"), true}};
}

QList<Key> TotalOrder(const QString& column, bool hasNumero) {
  QList<Key> keys;
  QList<Key> all = OrderKeys(column, hasNumero);
  // The way an index on (column, numero DESC) hands out equal rows: by id
  // ascending when scanned forwards, descending when a descending column
  // makes the server scan it backwards.
  all.append({QStringLiteral("ID"), all.first().descending});
  for (const Key& k : all) {
    bool seen = false;
    for (const Key& s : keys) seen = seen || sameColumn(s.column, k.column);
    if (!seen) keys.append(k);
  }
  return keys;
}

QList<Key> Reversed(const QList<Key>& keys) {
  QList<Key> out = keys;
  for (Key& k : out) k.descending = !k.descending;
  return out;
}

QString OrderText(const QList<Key>& keys) {
  QString s = QStringLiteral("ORDER BY ");
  for (int i = 0; i < keys.size(); ++i) {
    if (i) s += QStringLiteral(", ");
    s += keys[i].column + (keys[i].descending ? QStringLiteral(" DESC") : QString());
  }
  return s;
}

QString After(const QList<Key>& keys, const Boundary& row) {
  QStringList alternatives;
  QString equalSoFar;
  for (int i = 0; i < keys.size() && i < row.size(); ++i) {
    const Key& k = keys[i];
    const std::optional<QString>& v = row[i];
    QString beyond;
    if (!v) {
      // NULL is the smallest value: in ascending order every value follows it.
      if (!k.descending) beyond = k.column + QStringLiteral(" IS NOT NULL");
    } else if (k.descending) {
      beyond = u'(' + k.column + QStringLiteral(" < ") + *v + QStringLiteral(" OR ") + k.column +
               QStringLiteral(" IS NULL)");
    } else {
      beyond = k.column + QStringLiteral(" > ") + *v;
    }
    if (!beyond.isEmpty())
      alternatives << (equalSoFar.isEmpty() ? beyond : u'(' + equalSoFar + QStringLiteral(" AND ") + beyond + u')');
    const QString eq = v ? k.column + QStringLiteral(" = ") + *v : k.column + QStringLiteral(" IS NULL");
    equalSoFar = equalSoFar.isEmpty() ? eq : equalSoFar + QStringLiteral(" AND ") + eq;
  }
  if (alternatives.isEmpty()) return QStringLiteral("0");
  return alternatives.join(QStringLiteral(" OR "));
}

Keyset KeysetAfter(const QList<Key>& keys, const Boundary& row, const QString& floor) {
  Keyset k{After(keys, row), OrderText(keys)};
  if (keys.size() > 1 && !row.isEmpty() && !row.first() && keys.first().descending) {
    // Past a null where nulls come last only nulls remain: every alternative
    // pins the column to NULL, and the server reads them as one key equality,
    // walking the run of nulls from its far end up to the boundary (and sorts
    // them all while the column is in the order). An empty range below the
    // column's least value makes it seek the boundary instead; where the type
    // has no such value the constant column at least leaves the order.
    if (!floor.isEmpty()) k.condition += QStringLiteral(" OR ") + keys.first().column + QStringLiteral(" < ") + floor;
    else k.order = OrderText(keys.mid(1));
  }
  return k;
}

Plan PlainPlan(const Request& r) {
  Plan p;
  p.where = r.filter + kCR + ControlesSQL::OrderBy(r.column, r.hasNumero);
  p.limit = ControlesSQL::LimitClause(r.limitMin, r.limite);
  return p;
}

Plan PlanFor(const Request& r) {
  if (r.limitMin <= 0 || r.limite <= 0) return PlainPlan(r);
  const QList<Key> total = TotalOrder(r.column, r.hasNumero);
  const int keyCount = int(total.size());
  // The page buttons move by a few pages around the one shown: those pages
  // continue from its edge rows, skipping at most a few pages.
  constexpr int kNearPages = 4;
  const int distance = r.limitMin - r.shownMin;
  if (r.keysetAllowed && r.shownMin >= 0 && distance % r.limite == 0) {
    const int pages = distance / r.limite;
    if (pages >= 1 && pages <= kNearPages && r.shownRows == r.limite && r.shownLast &&
        r.shownLast->size() == keyCount) {
      const Keyset k = KeysetAfter(total, *r.shownLast, r.floor);
      Plan p;
      p.method = Method::KeysetNext;
      p.where = narrowed(r.filter, k.condition) + kCR + k.order;
      p.limit = ControlesSQL::LimitClause((pages - 1) * r.limite, r.limite);
      return p;
    }
    if (pages <= -1 && pages >= -kNearPages && r.shownRows > 0 && r.shownFirst && r.shownFirst->size() == keyCount) {
      const Keyset k = KeysetAfter(Reversed(total), *r.shownFirst, r.floor);
      Plan p;
      p.method = Method::KeysetPrior;
      p.where = narrowed(r.filter, k.condition) + kCR + k.order;
      p.limit = ControlesSQL::LimitClause((-pages - 1) * r.limite, r.limite);
      p.reverseRows = true;
      return p;
    }
  }
  if (r.limitMin * 2 > r.total && r.limitMin < r.total) {
    // Rows limitMin … limitMin+L-1 counted from the start are these counted from the end.
    int from = r.total - r.limitMin - r.limite;
    int rows = r.limite;
    if (from < 0) {
      rows += from;
      from = 0;
    }
    Plan p;
    p.method = Method::Reverse;
    p.where = r.filter + kCR + OrderText(Reversed(total));
    p.limit = ControlesSQL::LimitClause(from, rows);
    p.reverseRows = true;
    return p;
  }
  return PlainPlan(r);
}

}  // namespace ListPager
