#pragma once
// What the register-form controller asks of the report subsystem: the report
// catalogue of a module and the column chooser of a grid. The report windows
// fill these when they are linked in; unset, the buttons do nothing.
#include <QString>
#include <functional>
#include <optional>

#include "core/dataset/GridColumns.h"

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

// The user's stored layout of the grid of a window ("dbgrid_" + formName in
// sistema_usuarios_config): nothing when the user has no row; a row with a
// null or unreadable value gives an empty optional inside.
struct UserGridLayout {
  bool found = false;
  std::optional<QList<TColumn>> columns;  // empty: keep the columns as designed
};
UserGridLayout ReadUserGridLayout(DbConnection& db, const QString& formName, int userId);
