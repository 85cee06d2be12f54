#pragma once
// The office's named lists in sistema_cadastro_itens ("ATESETORS",
// "ATDRECFOR", ...): one row per item with five text values.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>

class DbConnection;
class QComboBox;

// The five values of one list item.
struct TParams {
  QString v1, v2, v3, v4, v5;
  QString value(int i) const;  // 1..5
  void setValue(int i, const QString& v);
};
Q_DECLARE_METATYPE(TParams)

struct CadastroItem {
  QString text;  // the key column's value
  TParams params;
};

// Items of list `indice` ordered by `keyField` (one of v1..v5; anything else is refused).
QList<CadastroItem> ReadCadastroItens(const QString& indice, const QString& keyField, DbConnection* db = nullptr);
// Fills a combo box: one line per item, its TParams as the line's data; the
// box's earlier lines (and their values) go first.
void LoadCadastroItens(const QString& indice, const QString& keyField, QComboBox* items, DbConnection* db = nullptr);

// Rows of the list as the editor shows them: by id, the five values.
QList<TParams> ReadCadastroItensForEdit(const QString& indice, DbConnection* db = nullptr);
// The script that replaces the whole list: one delete, then one insert per row.
QString BuildCadastroItensScript(const QString& indice, const QList<TParams>& rows, DbConnection& db);
// Runs that script in one transaction; on failure the stored list stays whole.
void SaveCadastroItens(const QString& indice, const QList<TParams>& rows, DbConnection* db = nullptr);
