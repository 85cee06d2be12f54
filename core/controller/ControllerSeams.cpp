/*
 * Holds two replaceable function hooks and turns a user's stored layout row into grid columns.
 */
#include "core/controller/ControllerSeams.h"

#include "core/grid/GridLayoutStore.h"
#include "core/grid/sist_Controles_DBGrid_Config_Unit.h"

#include "core/db/sist_KernelDB_Unit.h"

namespace ControllerSeams {
std::function<void(QWidget*, const QString&)> AbrirModuloImpressao;
std::function<void(TDBGrid*, const QString&)> ConfigurarDBGrid = [](TDBGrid* grid, const QString&) {
  ::ConfigurarDBGrid(grid);
};
}  // namespace ControllerSeams

UserGridLayout ReadUserGridLayout(DbConnection& db, const QObject* dataSet, int userId) {
  const GridLayoutStore::Stored stored = GridLayoutStore::load(db, userId, GridLayoutStore::keyFor(dataSet));
  UserGridLayout out;
  if (!stored.found) return out;
  out.found = true;
  if (!stored.isNull) out.columns = GridColumns::fromBytes(stored.value);
  // A layout that decodes to no columns counts as unusable, so a caller only has to test the
  // optional before falling back to the query's fields.
  if (out.columns && out.columns->isEmpty()) out.columns.reset();
  return out;
}
