#pragma once
// The seal program's data module: one connection configured from
// TModelConfig, whose SQL mode is emptied on every connect (reads and writes
// alike run in the mode the office's statements were written for), the
// write routine, read queries, and the mapping layer's logged reads.
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "seal_program/data/SqlMonitor.h"

namespace SealProgram {

using TParams = QHash<QString, QVariant>;

class TDModule {
 public:
  // Created at the first database use; lives until FreeInstance (program end).
  static TDModule& GetInstance();
  static void FreeInstance();
  static bool HasInstance();
  // Tests: the folder of monitor.txt (empty: TSqlMonitor::DefaultFolder).
  static void SetMonitorFolder(const QString& folder);

  TDModule();
  TDModule(const TDModule&) = delete;
  TDModule& operator=(const TDModule&) = delete;

  // Opens the connection when it is closed; whether it is open afterwards.
  // A failure to connect throws the driver's error.
  bool OnLineDB();
  // One write statement, committed by itself; ":name" values bound. Throws
  // "Conexão caiu." when the connection cannot be opened.
  void ExecuteSQL(const QString& ASQL, const TParams& params = {});
  // A read query on the connection; the caller frees it.
  std::unique_ptr<TQryCONSULTA> NewQuery();
  // Free SQL of the mapping layer: logged, bound, on the open connection.
  DbResult OpenCriteria(const QString& sql, const TParams& params = {});

  // The mapping layer's read of a container lookup (logged, bound).
  DbResult MappedRead(const QString& sql, const TParams& params);
  // Held around a container lookup: a closed connection is opened for the
  // lookup and closed again afterwards, an open one is left open.
  class LookupScope {
   public:
    explicit LookupScope(TDModule& dm);
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;

   private:
    TDModule& dm_;
    bool wasOpen_;
  };

  DbConnection& FDConnection1() { return connection_; }
  // The SQL log, or nothing when the settings do not ask for it.
  TSqlMonitor* Monitor() const { return monitor_.get(); }
  // The office's state name (settings code CADGRLEST).
  QString OfficeState();

 private:
  void ConfigureConnection();
  void Log(const QString& sql, const TParams& params);

  DbConnection connection_{QStringLiteral("FDConnection1")};
  std::unique_ptr<TSqlMonitor> monitor_;
};

}  // namespace SealProgram
