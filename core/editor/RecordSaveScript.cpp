/*
 * Turns the current row of an editor and the rows of its child editors into the SQL lines of one
 * save. build() draws the keys and walks the child datasets, rowStatement() writes an UPDATE or an
 * INSERT for one row, and valueOf() supplies the quoted values. A child statement finds its parent
 * through the key that the main statement writes, so the lines must run in the order they are
 * returned.
 */
#include "core/editor/RecordSaveScript.h"

#include "core/kernel/Compression.h"
#include "core/kernel/NumberText.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/TTabela.h"
#include "core/kernel/RecordKey.h"

RecordSaveScript::RecordSaveScript(DbConnection& db, KeyFn newKey)
    : db_(db), newKey_(newKey ? std::move(newKey) : KeyFn([] { return NewRecordKey(); })) {}

namespace {
// Zero stands for a row not stored yet, whether the id is null or the dataset has no such field;
// rowStatement() then inserts.
int idOf(const TClientDataSet& ds) {
  const TDataField* f = ds.findField(QStringLiteral("id"));
  return f && !f->isNull() ? f->asInteger() : 0;
}
}  // namespace

QString RecordSaveScript::valueOf(const TDataField& f) {
  switch (f.dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
      // From the number itself: its text may be in exponent form ("5E-05").
      if (f.isNull()) return QStringLiteral("null");
      return db_.quote(SQLDecimalOf(f.asFloat()));
    case FieldType::Date:
      return f.isNull() ? QStringLiteral("null") : db_.quote(f.asDate().toString(QStringLiteral("yyyy-MM-dd")));
    case FieldType::Time:
      return f.isNull() ? QStringLiteral("null") : db_.quote(f.asTime().toString(QStringLiteral("hh:mm:ss")));
    case FieldType::DateTime:
      return f.isNull() ? QStringLiteral("null")
                        : db_.quote(f.asDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    case FieldType::Blob: {
      const QByteArray bytes = f.asBytes();
      if (bytes.isEmpty()) return QStringLiteral("null");
      // The bytes are compressed here and decompressed by TTabela::copyRow() on load, so both
      // sides must change together.
      return StreamToSQLBinary(CompressData(bytes));
    }
    case FieldType::Boolean:
      if (f.isNull()) return QStringLiteral("null");
      return db_.quote(f.value().toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    default: {
      const QString text = f.asString();
      // A text of nothing but spaces is saved as null; other texts keep their outer spaces.
      if (text.trimmed().isEmpty()) return QStringLiteral("null");
      return db_.quote(text);
    }
  }
}

QString RecordSaveScript::rowStatement(const TTabela& editor, const QString& key, const QString& parentTable,
                                       const QString& parentKey) {
  const bool child = !parentTable.isEmpty();
  // CHAVE opens the list, so each later assignment can simply start with a comma.
  QString list = QStringLiteral("CHAVE = ") + db_.quote(key);
  for (const DB_Field& entry : editor.Fields) {
    if (!entry.Cadastro || !entry.Campo) continue;
    const QString name = entry.Campo->fieldName();
    const QString lower = name.toLower();
    if (lower.startsWith(QStringLiteral("temp_"))) continue;
    // The key and the parent link are written by the builder itself; a second
    // assignment would undo the new key or make the insert fail.
    if (lower == QStringLiteral("chave") || (child && lower == QStringLiteral("indice"))) continue;
    list += u',' + name + QStringLiteral(" = ") + valueOf(*entry.Campo);
  }
  // A new parent has no id yet, so the database looks it up by the key the parent's statement has
  // just written.
  if (child)
    list += QStringLiteral(", INDICE = ( ") + QStringLiteral(" SELECT ID FROM ") + parentTable +
            QStringLiteral(" WHERE CHAVE = ") + db_.quote(parentKey) + u')';
  const QString table = editor.Tabela->objectName();
  const int id = idOf(*editor.Tabela);
  // An id of 5 gives an UPDATE with WHERE ID = 5; an id of 0 gives an INSERT.
  if (id > 0)
    return QStringLiteral(" UPDATE ") + table + QStringLiteral(" SET ") + list + QStringLiteral(" WHERE ID = ") +
           QString::number(id) + u';';
  return QStringLiteral(" INSERT INTO ") + table + QStringLiteral(" SET ") + list + u';';
}

QStringList RecordSaveScript::build(TTabela& editor, QString* mainKey, KeptRows* kept) {
  TClientDataSet& main = *editor.Tabela;
  main.checkBrowseMode();
  const QString key = newKey_();
  if (mainKey) *mainKey = key;
  QStringList lines;
  lines << rowStatement(editor, key, QString(), QString());
  const int mainId = idOf(main);
  for (TTabela* child : editor.Chields) {
    TClientDataSet& ds = *child->Tabela;
    ds.checkBrowseMode();
    // Which loaded rows are gone is known only after the walk, yet their DELETE must precede the
    // row statements. A line is held for it and stays empty if nothing was removed.
    const qsizetype reserved = lines.size();
    lines << QString();
    // Rows loaded for this record; after a page of the search filled the
    // main dataset the child datasets may hold another record's rows, or none.
    const bool loadedHere = mainId > 0 && child->LoadedParentId() == mainId;
    const QList<int> loaded = loadedHere ? child->LoadedIds() : QList<int>();
    QList<int> present;
    if (ds.active()) {
      ds.disableControls();
      const TDataField* indice = ds.findField(QStringLiteral("indice"));
      for (ds.first(); !ds.eof(); ds.next()) {
        const int id = idOf(ds);
        if (id > 0) {
          // Say record 7 was loaded with rows 10 and 11, and the dataset now holds 10, a new row
          // without an id, and row 30 pointing to record 9. Row 10 is updated, the new row is
          // inserted, 30 is skipped, and 11 ends up in the DELETE.
          const bool own = loaded.contains(id) || (mainId > 0 && indice && !indice->isNull() &&
                                                   indice->asInteger() == mainId);
          if (!own) continue;
          present << id;
        }
        // The row gets a key of its own, while the main row's key serves only to find the parent.
        lines << rowStatement(*child, newKey_(), main.objectName(), key);
      }
      ds.first();
      ds.enableControls();
    }
    QStringList removed;
    for (int id : loaded)
      if (!present.contains(id)) removed << QString::number(id);
    // The INDICE condition limits the DELETE to rows that still point to this record when it runs.
    // The subselect can use the new key because the main row's statement comes earlier.
    if (!removed.isEmpty())
      lines[reserved] = QStringLiteral(" DELETE FROM ") + ds.objectName() + QStringLiteral(" WHERE ID IN (") +
                        removed.join(u',') + u')' + QStringLiteral("   AND INDICE = (") +
                        QStringLiteral(" SELECT ID FROM ") + main.objectName() + QStringLiteral(" WHERE CHAVE = ") +
                        db_.quote(key) + QStringLiteral(");");
    // Only rows that already had an id are reported; the ids of inserted rows are not known here.
    if (kept) (*kept)[child] = Kept{mainId, present};
  }
  return lines;
}
