#pragma once
// Office settings of sistema_cadastro, read once per run and kept in memory.
// Only the user-interface thread reads through the cache.
#include <QString>
#include <vector>

class DbConnection;

class CadastroCache {
 public:
  struct Row {
    QString codigo;
    QString valor;
  };
  // The value of the code, querying the database the first time; a code the
  // table lacks shows its message every time and gives an empty text. A
  // protected credential gives an empty text (see GetCadastroSecret).
  QString value(const QString& codigo, DbConnection& db);
  // Writers of sistema_cadastro call this so the next read goes to the database.
  void clear();
  const std::vector<Row>& rows() const { return rows_; }

 private:
  static QString visible(const QString& stored);
  std::vector<Row> rows_;
  size_t current_ = 0;
};

// The data module's cache over its connection.
QString GetCadastroValue(const QString& codigo);
void ClearCadastroCache();
