#pragma once
// Per-user grid layouts in sistema_usuarios_config: the key of a window's
// grid, the statements that replace a user's layout and its lookup.
#include <QByteArray>
#include <QString>

class DbConnection;
class QObject;

namespace GridLayoutStore {

// "dbgrid_" plus the name of the window.
QString key(const QString& windowName);
// The key of a grid's layout: "dbgrid_" plus the name of the form that holds
// the grid's dataset (the register window, also for a list under a panel).
// Every reader and writer of layouts builds it here.
QString keyFor(const QObject* dataSet);

// The search form and the column chooser write the same rows with slightly
// different statement texts.
enum class Writer { SearchForm, ColumnChooser };
// The delete of the user's row and the insert of the new one, as one script.
QString saveScript(DbConnection& db, Writer writer, int userId, const QString& key, const QByteArray& columns);
// Replaces the user's row in one transaction; throws on failure.
void save(DbConnection& db, Writer writer, int userId, const QString& key, const QByteArray& columns);

struct Stored {
  bool found = false;   // a row exists
  bool isNull = false;  // its value is null
  QByteArray value;
};
Stored load(DbConnection& db, int userId, const QString& key);

}  // namespace GridLayoutStore
