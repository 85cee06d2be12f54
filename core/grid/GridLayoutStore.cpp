/*
 * Builds the keys under which a user's grid columns are kept, and writes and reads those columns
 * in sistema_usuarios_config. Saving is a delete followed by an insert: saveScript builds both as
 * text and save runs them through ExecInTransaction. load looks the row up by the same pair, user
 * id in indice and key in dado, so a layout is found again only under the exact key it was saved
 * with.
 */
#include "core/grid/GridLayoutStore.h"

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Panels.h"

namespace GridLayoutStore {

QString key(const QString& windowName) { return QStringLiteral("dbgrid_") + windowName; }

// Without a form the name comes from the dataset's parent, and without a parent the key is the
// bare prefix.
QString keyFor(const QObject* dataSet) {
  const QWidget* form = FormOf(dataSet);
  if (form) return key(form->objectName());
  return key(dataSet && dataSet->parent() ? dataSet->parent()->objectName() : QString());
}

QString saveScript(DbConnection& db, Writer writer, int userId, const QString& k, const QByteArray& columns) {
  // Both statements share this text of the user id: quoted for the search form, a plain number for
  // the column chooser.
  const QString u = writer == Writer::SearchForm ? db.quote(QString::number(userId)) : QString::number(userId);
  QString del, ins;
  if (writer == Writer::SearchForm) {
    del = QStringLiteral("delete from sistema_usuarios_config\rwhere indice=") + u + QStringLiteral("\rand   dado=") +
          db.quote(k) + QStringLiteral("\r/*ERRO_STM_000020*/");
    ins = QStringLiteral("insert into sistema_usuarios_config set \r indice = ") + u + QStringLiteral("\r,dado = ") +
          db.quote(k) + QStringLiteral("\r,valor = ") + StreamToSQLBinary(columns) + QStringLiteral("\r/*ERRO_STM_000021*/");
  } else {
    del = QStringLiteral("delete from sistema_usuarios_config\rwhere indice=") + u + QStringLiteral("\rand dado=") +
          db.quote(k) + QStringLiteral("\r/*ERRO_STM_000020*/");
    ins = QStringLiteral("insert into sistema_usuarios_config set\r indice = ") + u + QStringLiteral("\r,dado = ") +
          db.quote(k) + QStringLiteral("\r,valor = ") + StreamToSQLBinary(columns) + QStringLiteral("\r/*ERRO_STM_000021*/");
  }
  // One transaction, so a failed insert never leaves the user without a layout.
  return del + QStringLiteral(";\r") + ins + u';';
}

void save(DbConnection& db, Writer writer, int userId, const QString& k, const QByteArray& columns) {
  ExecInTransaction(saveScript(db, writer, userId, k, columns), &db);
}

Stored load(DbConnection& db, int userId, const QString& k) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select valor from sistema_usuarios_config\rwhere dado = :dado\r  and indice = :indice"));
  q.setParam(QStringLiteral("dado"), k);
  q.setParam(QStringLiteral("indice"), userId);
  q.open();
  Stored s;
  q.first();
  // No row leaves found false, which callers can tell from a row whose value is null.
  if (q.eof()) return s;
  s.found = true;
  s.isNull = q.field(0).isNull();
  s.value = q.field(0).asBytes();
  return s;
}

}  // namespace GridLayoutStore
