#include "core/controller/ControllerSeams.h"

#include "core/db/sist_KernelDB_Unit.h"

namespace ControllerSeams {
std::function<void(QWidget*, const QString&)> AbrirModuloImpressao;
std::function<void(TDBGrid*, const QString&)> ConfigurarDBGrid;
}  // namespace ControllerSeams

UserGridLayout ReadUserGridLayout(DbConnection& db, const QString& formName, int userId) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select valor from sistema_usuarios_config\rwhere dado= ") +
           db.quote(QStringLiteral("dbgrid_") + formName) + QStringLiteral("\r  and indice=") +
           db.quote(QString::number(userId)));
  q.open();
  UserGridLayout out;
  if (q.isEmpty()) return out;
  out.found = true;
  q.first();
  const TField v = q.fieldByName(QStringLiteral("valor"));
  if (!v.isNull()) out.columns = GridColumns::fromBytes(v.asBytes());
  return out;
}
