#pragma once
// The script of a workflow step: one block per title (its update and its
// audit row), sent as one tagged write unit. Titles leave the working list
// only after the unit was stored.
#include <QString>
#include <QStringList>

class DbConnection;

class TProtestoScript {
 public:
  explicit TProtestoScript(QString tag) : tag_(std::move(tag)) {}
  void bloco(const QString& update, const QString& auditoria) { blocos_ << update << auditoria; }
  void comando(const QString& sql) { blocos_ << sql; }
  bool vazio() const { return blocos_.isEmpty(); }
  // The tag comment, a line break, then the statements.
  QString texto() const;
  // Sends the script as one transaction; throws on failure (nothing stored).
  void executar(DbConnection& db) const;

 private:
  QString tag_;
  QStringList blocos_;
};
