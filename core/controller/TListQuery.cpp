/*
 * Runs a list's SQL on its connection and copies the result into the dataset, reusing fields that
 * already exist so that their settings outlive each open.
 */
#include "core/controller/TListQuery.h"

#include <QRegularExpression>

#include "core/db/sist_KernelDB_Unit.h"

TListQuery::TListQuery(const QString& tableName, QObject* owner) : TClientDataSet(tableName, owner) {}

DbConnection& TListQuery::connection() const { return db_ ? *db_ : DefaultConnection(); }

QStringList TListQuery::paramNames() const {
  // The lookbehind rejects a colon after a word character or another colon, so a:b and ::b give no
  // name.
  static const QRegularExpression re(QStringLiteral(R"((?<![:\w]):([A-Za-z_][A-Za-z0-9_]*))"));
  QStringList names;
  auto it = re.globalMatch(sql_);
  while (it.hasNext()) {
    const QString n = it.next().captured(1);
    if (!names.contains(n, Qt::CaseInsensitive)) names << n;
  }
  return names;
}

void TListQuery::open() {
  TQryCONSULTA q(&connection());
  q.setSQL(sql_);
  for (auto it = params_.cbegin(); it != params_.cend(); ++it) q.setParam(it.key(), it.value());
  if (active()) close();
  q.open();
  // Columns the window did not design become fields of their own; designed
  // fields keep their tags and labels.
  for (int c = 0; c < q.fieldCount(); ++c) {
    const DbColumn& col = q.result().column(c);
    TDataField* f = findField(col.name);
    if (!f) f = addField(col.name, fieldTypeOf(col));
    // An origin already set wins, be it from the window or an earlier open; only an empty one is
    // filled from the result.
    if (f->OriginColumn.isEmpty()) f->OriginColumn = col.orgName;
    if (f->OriginTable.isEmpty()) f->OriginTable = col.orgTable;
    f->DoublePrecision = col.mysqlType == 5;  // MYSQL_TYPE_DOUBLE
  }
  loadFromQuery(q, false);
}
