#pragma once
// The save script of the record editor: the statement of the edited row with
// a new key, then per child editor the delete of the child rows removed in
// the window and one statement per child row, each child finding its parent
// through the parent's new key.
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;
class TDataField;
class TTabela;

class RecordSaveScript {
 public:
  using KeyFn = std::function<QString()>;
  // Values are quoted on db; keys come from newKey (NewRecordKey by default).
  explicit RecordSaveScript(DbConnection& db, KeyFn newKey = {});

  // The lines of the save of the editor's current row; mainKey receives its new key.
  QStringList build(TTabela& editor, QString* mainKey = nullptr);
  // One row of one editor; parentTable and parentKey are empty for the main row.
  QString rowStatement(const TTabela& editor, const QString& key, const QString& parentTable,
                       const QString& parentKey);
  // The SQL value of a field of the current row.
  QString valueOf(const TDataField& field);

 private:
  DbConnection& db_;
  KeyFn newKey_;
};
