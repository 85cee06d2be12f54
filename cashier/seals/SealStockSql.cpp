/*
 * Builds the SQL text for listing, registering, reversing and writing off seals; nothing here runs
 * a statement. A where clause is made first, its values quoted on the connection, and then handed
 * to a statement builder, so statements given the same clause select by the same rule. Stock rows
 * and used seals sit in two tables and are matched by tipo and selo.
 */
#include "cashier/seals/SealStockSql.h"

#include "core/db/DbConnection.h"

namespace {
const QString kCr = QStringLiteral("\r");
}

namespace SealStockSql {

// Built once on first use and returned by reference. The names follow the select order of
// searchSql and usedInRangeSql, so a column moved there must move here too.
const QStringList& listColumns() {
  static const QStringList c{"id",          "tipo",           "selo",          "observacao",  "entrada_data",
                             "saida_data",  "saida_caixa",    "saida_local",   "saida_numero", "remessa_numero",
                             "remessa_data", "remessa_ato",   "remessa_sequencia"};
  return c;
}

// The trimmed text decides the form. "AB000100 AB000199" has its blank at index 8, so characters 0
// to 7 and 9 to 16 become the two inclusive bounds; "AB0001" has no ninth character and gives like
// 'AB0001%'.
std::optional<QString> searchCondition(DbConnection& db, int tipo, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QString type = db.quote(QString::number(tipo));
  if (t.size() >= 9 && t.at(8) == QLatin1Char(' '))
    return QStringLiteral("  where Tipo = ") + type + kCr + QStringLiteral("    and (") + kCr +
           QStringLiteral("         Selo >= ") + db.quote(t.mid(0, 8)) + kCr + QStringLiteral("         and") + kCr +
           QStringLiteral("         Selo <= ") + db.quote(t.mid(9, 8)) + kCr + QStringLiteral("         )");
  return QStringLiteral("  where Tipo = ") + type + kCr + QStringLiteral("    and Selo like") + db.quote(t.left(8) + '%');
}

// The clause goes into both halves of the union, so it may name only columns that both tables
// have, and a further "and" must be able to follow it. Stock rows fill the eight columns they lack
// with nulls to keep thirteen on each side.
QString searchSql(const QString& condition) {
  return QStringLiteral(
             "select id, tipo, selo, observacao, entrada_data, saida_data, saida_caixa, saida_local, saida_numero,\r"
             "       remessa_numero, remessa_data, remessa_ato, remessa_sequencia\r"
             "from caixa_selos_utilizados\r%1\r"
             "union all\r"
             "select id, tipo, selo, observacao, data as entrada_data, null, null, null, null,\r"
             "       null, null, null, null\r"
             "from caixa_selos_estoque\r%1\r"
             "    and not exists (select 1 from caixa_selos_utilizados u\r"
             "                    where u.tipo = caixa_selos_estoque.tipo and u.selo = caixa_selos_estoque.selo)\r"
             "order by selo")
      .arg(condition);
}

QString rangeCondition(DbConnection& db, const QString& tipo, const QString& first, const QString& last) {
  return QStringLiteral("  where Tipo = ") + db.quote(tipo) + kCr + QStringLiteral("    and (") + kCr +
         QStringLiteral("         Selo >= ") + db.quote(first) + kCr + QStringLiteral("         and") + kCr +
         QStringLiteral("         Selo <= ") + db.quote(last) + kCr + QStringLiteral("         )");
}

QString usedInRangeSql(const QString& condition) {
  return QStringLiteral(
             "select id, tipo, selo, observacao, entrada_data, saida_data, saida_caixa, saida_local, saida_numero,\r"
             "       remessa_numero, remessa_data, remessa_ato, remessa_sequencia\r"
             "from caixa_selos_utilizados\r%1\r"
             "order by selo")
      .arg(condition);
}

QString stockInRangeSql(const QString& condition) {
  return QStringLiteral("select id, selo from caixa_selos_estoque\r%1\rorder by selo").arg(condition);
}

// The clause is the only limit on this delete: with an empty one the statement would cover the
// whole table.
QString reverseSql(const QString& condition) {
  return QStringLiteral("/*ERRO_STM_000027*/\rdelete from caixa_selos_estoque\r") + condition;
}

// firstNumber goes in exactly as given while the loop counts from first + 1, so the text and the
// integer must stand for the same number. With AB, "000100", 100 and 102 the rows are AB000100,
// AB000101 and AB000102.
QString seriesInsertSql(DbConnection& db, const QString& tipo, const QString& prefix, const QString& firstNumber,
                        int first, int last, bool tagged) {
  const QString t = db.quote(tipo);
  QStringList lines;
  // Room for the header, one row per number and the tag: 100 to 102 gives 102 - 100 + 3 = 5.
  lines.reserve(last > first ? last - first + 3 : 3);
  lines << QStringLiteral("insert into caixa_selos_estoque ( tipo, selo, data ) values ");
  lines << QStringLiteral(" ( ") + t + QStringLiteral(", ") + db.quote(prefix + firstNumber) +
               QStringLiteral(", date(now()) )");
  for (int n = first + 1; n <= last; ++n)
    lines << QStringLiteral(",( ") + t + QStringLiteral(", ") +
                 db.quote(prefix + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))) +
                 QStringLiteral(", date(now()) )");
  if (tagged) lines << QStringLiteral("/*ERRO_STM_000028*/");
  return lines.join(QStringLiteral("\r\n"));
}

// The count and the delete share this clause, so the number asked about and the rows removed
// follow one rule.
QString writeOffWhere(DbConnection& db, const QString& tipo, const QString& first, const QString& last) {
  return QStringLiteral("where 1\r and (tipo = ") + db.quote(tipo) + QStringLiteral(")") + kCr +
         QStringLiteral(" and (selo >= ") + db.quote(first) + QStringLiteral(")") + kCr +
         QStringLiteral(" and (selo <= ") + db.quote(last) + QStringLiteral(")");
}

QString writeOffCountSql(DbConnection& db, const QString& tipo, const QString& first, const QString& last) {
  return QStringLiteral("select count(selo)\rfrom caixa_selos_estoque\r") + writeOffWhere(db, tipo, first, last);
}

QString writeOffSql(DbConnection& db, const QString& tipo, const QString& first, const QString& last) {
  return QStringLiteral("/*ERRO_STM_000026*/\rdelete from caixa_selos_estoque\r") +
         writeOffWhere(db, tipo, first, last);
}

QString writeOffQuestion(const QString& count, const QString& first, const QString& last) {
  return QStringLiteral("    ATENÇÃO\r\r    Confirmar baixa de ") + count + QStringLiteral("(") + first +
         QStringLiteral("-") + last + QStringLiteral(") selos do estoque?");
}

// The parentheses around the "or" group make it narrow the range instead of widening it. The locks
// end with the transaction, so a delete that relies on this check must run in the same one.
QString blockedInRangeSql(const QString& stockWhere) {
  return QStringLiteral(
             "select selo from caixa_selos_estoque\r%1\r"
             "  and (EMPENHO is not null or UTILIZADO is not null\r"
             "       or exists (select 1 from caixa_selos_utilizados u\r"
             "                  where u.tipo = caixa_selos_estoque.tipo and u.selo = caixa_selos_estoque.selo))\r"
             "order by selo\r"
             "for update")
      .arg(stockWhere);
}

}  // namespace SealStockSql
