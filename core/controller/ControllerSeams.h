#pragma once
// What the register-form controller asks of the report subsystem: the report
// catalogue of a module and the column chooser of a grid. The report windows
// fill these when they are linked in; unset, the buttons do nothing.
#include <QString>
#include <functional>
#include <optional>

#include "core/dataset/GridColumns.h"

class QObject;
class QWidget;
class TDBGrid;
class DbConnection;

namespace ControllerSeams {
// The report catalogue of the module named by the host window's name.
extern std::function<void(QWidget* host, const QString& moduleName)> AbrirModuloImpressao;
// The column chooser of a list grid ("Selecionar Colunas" unless replaced);
// formName names the layout row.
extern std::function<void(TDBGrid* grid, const QString& formName)> ConfigurarDBGrid;
}  // namespace ControllerSeams

// The user's stored layout of the grid over this dataset (its key in
// sistema_usuarios_config from GridLayoutStore::keyFor): nothing when the
// user has no row; a row with a null or unreadable value, or without a
// column, gives an empty optional inside.
struct UserGridLayout {
  bool found = false;
  std::optional<QList<TColumn>> columns;  // empty: no usable layout
};
UserGridLayout ReadUserGridLayout(DbConnection& db, const QObject* dataSet, int userId);
