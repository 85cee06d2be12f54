/*
 * Reads and replaces named lists stored as rows of five text values. Reading comes in two orders:
 * by a chosen value column for pick lists, and by id for editing. Saving builds one script from
 * the edited rows and runs it in a transaction, so the rows passed in must be the complete list.
 */
#include "core/settings/CadastroItens.h"

#include <QComboBox>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"

// Positions count from 1; outside 1 to 5 this gives an empty string and setValue does nothing.
QString TParams::value(int i) const {
  switch (i) {
    case 1: return v1;
    case 2: return v2;
    case 3: return v3;
    case 4: return v4;
    case 5: return v5;
    default: return QString();
  }
}

void TParams::setValue(int i, const QString& v) {
  switch (i) {
    case 1: v1 = v; break;
    case 2: v2 = v; break;
    case 3: v3 = v; break;
    case 4: v4 = v; break;
    case 5: v5 = v; break;
    default: break;
  }
}

namespace {
// The column name is put into the SQL text, where a parameter cannot stand, so it must match this
// fixed list. " V3 " becomes "v3"; "id" throws.
QString checkedKeyField(const QString& keyField) {
  const QString k = keyField.trimmed().toLower();
  static const QStringList allowed = {QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3"),
                                      QStringLiteral("v4"), QStringLiteral("v5")};
  if (!allowed.contains(k)) throw Exception(QStringLiteral("Campo de lista inválido: ") + keyField);
  return k;
}
}  // namespace

QList<CadastroItem> ReadCadastroItens(const QString& indice, const QString& keyField, DbConnection* db) {
  const QString key = checkedKeyField(keyField);
  TQryCONSULTA q(db);
  // The key column is selected once more in front, so field 0 is the item's text and fields 1 to 5
  // match the value numbers.
  q.setSQL(QStringLiteral("select %1, v1, v2, v3, v4, v5 from sistema_cadastro_itens\n"
                          "where indice = :indice\norder by %1")
               .arg(key));
  q.setParam(QStringLiteral("indice"), indice);
  q.open();
  QList<CadastroItem> out;
  for (q.first(); !q.eof(); q.next()) {
    CadastroItem it;
    it.text = q.field(0).asString();
    for (int i = 1; i <= 5; ++i) it.params.setValue(i, q.field(i).asString());
    out << it;
  }
  return out;
}

void LoadCadastroItens(const QString& indice, const QString& keyField, QComboBox* items, DbConnection* db) {
  items->clear();
  for (const CadastroItem& it : ReadCadastroItens(indice, keyField, db))
    items->addItem(it.text, QVariant::fromValue(it.params));
}

QList<TParams> ReadCadastroItensForEdit(const QString& indice, DbConnection* db) {
  TQryCONSULTA q(db);
  q.setSQL(QStringLiteral("select v1, v2, v3, v4, v5 from sistema_cadastro_itens where indice = :indice order by id"));
  q.setParam(QStringLiteral("indice"), indice);
  q.open();
  QList<TParams> out;
  for (q.first(); !q.eof(); q.next()) {
    TParams p;
    // No key column leads here, so value 1 is field 0.
    for (int i = 1; i <= 5; ++i) p.setValue(i, q.field(i - 1).asString());
    out << p;
  }
  return out;
}

QString BuildCadastroItensScript(const QString& indice, const QList<TParams>& rows, DbConnection& db) {
  // The delete comes first, or it would remove the new rows too; with no rows given, the list ends
  // up empty.
  QString s = QStringLiteral("delete from sistema_cadastro_itens where indice = %1;\n").arg(db.quote(indice));
  for (const TParams& p : rows) {
    // One arg call fills all six places in a single pass, so a "%2" inside a value stays plain
    // text.
    s += QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3, v4, v5) values (%1, %2, %3, %4, %5, %6);\n")
             .arg(db.quote(indice), db.quote(p.v1), db.quote(p.v2), db.quote(p.v3), db.quote(p.v4), db.quote(p.v5));
  }
  return s;
}

void SaveCadastroItens(const QString& indice, const QList<TParams>& rows, DbConnection* db) {
  // Quoting and execution use the same connection.
  DbConnection& c = db ? *db : DefaultConnection();
  ExecInTransaction(BuildCadastroItensScript(indice, rows, c), &c);
}
