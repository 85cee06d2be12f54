#pragma once
// The save script of the record editor: the statement of the edited row with
// a new key, then per child editor the delete of the child rows removed in
// the window and one statement per child row, each child finding its parent
// through the parent's new key.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class DbConnection;
class TDataField;
class TTabela;

class RecordSaveScript {
 public:
  using KeyFn = std::function<QString()>;
  // Values are quoted on db; keys come from newKey (NewRecordKey by default).
  explicit RecordSaveScript(DbConnection& db, KeyFn newKey = {});

  // Per child editor, the rows of the saved record it still holds.
  struct Kept {
    int parentId = 0;
    QList<int> ids;
  };
  using KeptRows = std::map<TTabela*, Kept>;

  // The lines of the save of the editor's current row; mainKey receives its
  // new key. A child row with an id is written only when it is the record's
  // own (loaded for it, or pointing to it); a row loaded for it and no longer
  // there is deleted. Child rows of other records are left alone.
  QStringList build(TTabela& editor, QString* mainKey = nullptr, KeptRows* kept = nullptr);
  // One row of one editor; parentTable and parentKey are empty for the main row.
  QString rowStatement(const TTabela& editor, const QString& key, const QString& parentTable,
                       const QString& parentKey);
  // The SQL value of a field of the current row.
  QString valueOf(const TDataField& field);

 private:
  DbConnection& db_;
  KeyFn newKey_;
};
