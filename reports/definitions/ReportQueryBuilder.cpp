/*
 * Builds the text of one SELECT from packets and, in the other direction, a field-list packet from
 * a table. generate writes the select list, the table and then the conditions, sending each filter
 * through operatorOf for its SQL operator and through valueText for its quoting. It sorts copies
 * of the packets, so the caller's row order is untouched. Nothing is kept between calls; the
 * connection passed in does the escaping and the column lookup.
 */
#include "reports/definitions/ReportQueryBuilder.h"

#include <QRegularExpression>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "reports/definitions/ReportDefinition.h"

namespace ReportQueryBuilder {
namespace {
// One row of the operator table. word is matched against the operador column of a filter; text
// carries its own spaces, because generate joins field, operator and value without adding any.
struct Operator {
  const char* word;
  const char* text;
  const char* before;  // inside the quotes, before the value
  const char* after;
  // The value is a comma-separated list, written in parentheses with its items quoted one by one.
  bool list;
};
// The words are compared exactly, accents and capitals included. Filters hold them as data, so
// respelling one here makes generate reject the filters that use the old spelling. "Começa Por"
// with the value Ana gives the pattern Ana%.
const Operator kOperators[] = {
    {"Igual á", " = ", "", "", false},           {"Menor Que", " < ", "", "", false},
    {"Maior Que", " > ", "", "", false},         {"Diferente de", " <> ", "", "", false},
    {"Menor ou Igual á", " <= ", "", "", false}, {"Maior ou Igual á", " >= ", "", "", false},
    {"Começa Por", " Like ", "", "%", false},    {"Termina Por", " Like ", "%", "", false},
    {"Contém", " Like ", "%", "%", false},       {"Contido Em", " in ", "", "", true},
};

// Gives a pointer into the static table, which stays valid, or null for an unknown or empty word;
// generate turns the null into an exception.
const Operator* operatorOf(const QString& word) {
  for (const Operator& o : kOperators)
    if (QString::fromUtf8(o.word) == word) return &o;
  return nullptr;
}

// The whole text must be PRM and at least three digits: PRM001 and PRM1234 match, while PRM01,
// prm001 and PRM001/2024 are treated as ordinary values.
bool isPlaceholder(const QString& v) {
  static const QRegularExpression re(QStringLiteral("^PRM\\d{3,}$"));
  return re.match(v).hasMatch();
}

// A value as the condition writes it: a placeholder inside double quotes
// (the runner fills it with the escaped answer), anything else escaped here.
QString valueText(const QString& v, const Operator& o, DbConnection& db) {
  const QString before = QString::fromUtf8(o.before), after = QString::fromUtf8(o.after);
  // With "Contém", PRM001 is written as "%PRM001%", so the wildcards already surround the answer
  // when it is filled in.
  if (isPlaceholder(v.trimmed())) return QLatin1Char('"') + before + v.trimmed() + after + QLatin1Char('"');
  // The wildcards are joined on before quoting so that they land inside the quotes. Here the value
  // keeps its outer spaces, unlike a placeholder.
  return db.quote(before + v + after);
}
}  // namespace

QString quoteIdentifier(const QString& name) {
  QStringList parts = name.trimmed().split(QLatin1Char('.'));
  // The parts are quoted separately, otherwise the dot would become part of one single name. A dot
  // is therefore read as a separator, even where it belongs to the name itself.
  for (QString& p : parts) {
    p.replace(QLatin1Char('`'), QStringLiteral("``"));
    p = QLatin1Char('`') + p + QLatin1Char('`');
  }
  return parts.join(QLatin1Char('.'));
}

// Accepts exactly the words that generate accepts, as both search the same table.
bool knownOperator(const QString& word) { return operatorOf(word) != nullptr; }

// Field nome titled Nome, table clientes and the filter idade, "Maior Que", 18 give SELECT nome as
// Nome FROM clientes WHERE 1 and idade > 18, with names and values quoted. Throws when a filter
// has no known operator, no field or an invalid grupo.
QString generate(const QString& tabela, const DataPacket& fields, const DataPacket& filtros, DbConnection& db) {
  const QString cr = QStringLiteral("\r");
  QStringList select;
  DataPacket f = fields;
  f.sortBy(QStringLiteral("ordem"));
  for (int r = 0; r < f.rowCount(); ++r) {
    const QString nome = f.text(r, QStringLiteral("nome"));
    // Rows without a name are left out; if none remains, the select list becomes an asterisk.
    if (nome.trimmed().isEmpty()) continue;
    QString titulo = f.text(r, QStringLiteral("titulo"));
    if (titulo.isEmpty()) titulo = nome;
    select << quoteIdentifier(nome) + QStringLiteral(" as ") + db.quote(titulo);
  }
  // WHERE 1 is true for all rows, so the first filter can start with " and " like the ones after
  // it.
  QString sql = QStringLiteral("SELECT ") + cr + (select.isEmpty() ? QStringLiteral("*") : select.join(QStringLiteral(", "))) + cr +
                QStringLiteral("FROM ") + quoteIdentifier(tabela) + cr + QStringLiteral("WHERE 1");
  DataPacket w = filtros;
  w.sortBy(QStringLiteral("ordem"));
  // Parentheses still open, counted over all filters, because a group may begin in one row and end
  // in a later one.
  int open = 0;
  for (int r = 0; r < w.rowCount(); ++r) {
    const Operator* o = operatorOf(w.text(r, QStringLiteral("operador")));
    QString field = w.text(r, QStringLiteral("field"));
    if (field.trimmed().isEmpty()) field = w.text(r, QStringLiteral("campo"));
    // The number shown is the position after sorting by ordem, counted from 1.
    if (!o || field.trimmed().isEmpty()) throw Exception(QStringLiteral("Filtro %1 incompleto.").arg(r + 1));
    // The connective may open or close parentheses, nothing else.
    QString grupo = w.text(r, QStringLiteral("grupo")).trimmed();
    static const QRegularExpression allowed(QStringLiteral("^[()]*\\s*(and|or|and not|or not)?\\s*[()]*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!allowed.match(grupo).hasMatch()) throw Exception(QStringLiteral("Op. Grupo inválido: %1").arg(grupo));
    open += int(grupo.count(QLatin1Char('('))) - int(grupo.count(QLatin1Char(')')));
    const bool hasConnective = grupo.contains(QRegularExpression(QStringLiteral("[a-zA-Z]")));
    // A grupo that is empty or holds only "(" gets " and " in front; one with its own word, such
    // as "or" or ") or", is used as it stands.
    sql += hasConnective ? QLatin1Char(' ') + grupo + QLatin1Char(' ') : QStringLiteral(" and ") + grupo;
    const QString value = w.text(r, QStringLiteral("valor"));
    QString written;
    if (o->list) {
      QStringList items;
      // Empty items are dropped and the others trimmed: "1, 2,,3" gives three values. An item may
      // itself be a placeholder.
      for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) items << valueText(item.trimmed(), *o, db);
      written = QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
      written = valueText(value, *o, db);
    }
    sql += quoteIdentifier(field) + QString::fromUtf8(o->text) + written;
  }
  // Closes what the filters left open: "and (" on one row and "or" on the next leave one, so one
  // ")" is added. A count of zero or less adds none, and at most thirteen are added.
  sql += QString(std::clamp(open, 0, 13), QLatin1Char(')'));
  return sql;
}

// Chooses the word that fieldsOfTable stores in tipo. Bit counts as a whole number, and types not
// listed here fall back to "Texto".
QString tipoOf(const DbColumn& c) {
  switch (c.type) {
    case DbType::Integer:
    case DbType::LargeInt:
    case DbType::Bit: return QStringLiteral("Inteiro");
    case DbType::Float:
    case DbType::Decimal: return QStringLiteral("Númerico");
    case DbType::DateTime: return QStringLiteral("Data/Hora");
    case DbType::Date: return QStringLiteral("Data");
    case DbType::Time: return QStringLiteral("Time");
    default: return QStringLiteral("Texto");
  }
}

DataPacket fieldsOfTable(const QString& tabela, DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("select * from ") + quoteIdentifier(tabela) + QStringLiteral(" where 1 = 0"));
  DataPacket p = ReportDefinition::newFields();
  for (const DbColumn& c : r.columns()) {
    // Names with a commercial at are the engine's own, not data.
    if (c.name.contains(QLatin1Char('@'))) continue;
    const int row = p.appendRow();
    p.setValue(row, QStringLiteral("nome"), c.name);
    p.setValue(row, QStringLiteral("titulo"), c.name);
    p.setValue(row, QStringLiteral("tipo"), tipoOf(c));
    // The limit is applied in 64 bits before the conversion to int, so a very large column length
    // cannot overflow: 65535 becomes 255.
    p.setValue(row, QStringLiteral("tamanho"), int(std::min<uint64_t>(c.length, 255)));
    // Only decimal and floating columns get a number mask; the others, whole numbers included,
    // start with an empty one.
    p.setValue(row, QStringLiteral("mascara"), c.type == DbType::Decimal || c.type == DbType::Float ? QStringLiteral("#,##0.00") : QString());
  }
  return p;
}
}  // namespace ReportQueryBuilder
