#pragma once
// A data set of a report definition as the engine reads it: a read query,
// opened when the engine first needs its rows. A detail (a data set whose
// SQL holds :Master§field parameters) is queried again for each row of its
// masters, with that row's fields as bound parameters.
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "core/db/sist_KernelDB_Unit.h"
#include "reports/engine/ReportDataSource.h"

class QueryDataSource : public ReportDataSource {
 public:
  // queryName: the component name (Atos_Pagos); userName: the title templates use.
  QueryDataSource(const QString& queryName, const QString& userName, DbConnection& db);
  ~QueryDataSource() override;
  QueryDataSource(const QueryDataSource&) = delete;
  QueryDataSource& operator=(const QueryDataSource&) = delete;

  const QString& queryName() const { return queryName_; }
  QString linkName() const { return QStringLiteral("x") + queryName_; }
  TQryCONSULTA& query() { return *query_; }
  const TQryCONSULTA& query() const { return *query_; }
  // Only one plain read statement is taken (ReportSqlCheck); anything else
  // throws Exception before it reaches the server.
  void setSQL(const QString& sql);
  QString sql() const { return query_->sql(); }
  // Parameter names of the SQL, as written.
  QStringList parameterNames() const;

  // 1: the data set computes the boleto fields.
  int tag = 0;
  // Masters whose current row feeds this query's parameters.
  void addMaster(const QueryDataSource* master) {
    if (!masters_.contains(master)) masters_ << master;
  }
  const QList<const QueryDataSource*>& masters() const { return masters_; }
  bool isDetail() const { return !masters_.isEmpty(); }

  // Fills the parameters (empty text, then the masters' current fields) and opens.
  void QryBeforeOpen();
  void open();
  // How often the query was opened (a detail once per master row).
  int openCount() const { return opens_; }

  QString name() const override { return userName_; }
  void first() override;
  void next() override;
  bool eof() const override;
  bool prior() override;
  bool value(const QString& field, QVariant& out) const override;

  // Data sets alive now (tests check nothing is left behind).
  static int liveCount();

 private:
  bool boletoValue(const QString& field, QVariant& out) const;
  QString queryName_;
  QString userName_;
  std::unique_ptr<TQryCONSULTA> query_;
  QList<const QueryDataSource*> masters_;
  int opens_ = 0;
  mutable int boletoRow_ = -1;
  mutable QHash<QString, QString> boleto_;
};
