#pragma once
// Office settings of sistema_cadastro, read once per run and kept in memory.
// Only the user-interface thread reads through the cache.
#include <QSet>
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
  // table lacks is announced once per session (naming the setting) and gives
  // its default value, and is asked of the database on every read. A
  // protected credential gives an empty text (see GetCadastroSecret).
  QString value(const QString& codigo, DbConnection& db);
  // Writers of sistema_cadastro call this so the next read goes to the database.
  void clear();
  const std::vector<Row>& rows() const { return rows_; }
  // The message of a code the table lacks.
  static QString missingMessage(const QString& codigo);

 private:
  static QString visible(const QString& stored);
  std::vector<Row> rows_;
  QSet<QString> announced_;  // outlives clear(): once per session
  size_t current_ = 0;
};

// The data module's cache over its connection.
QString GetCadastroValue(const QString& codigo);
void ClearCadastroCache();
