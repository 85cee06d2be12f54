#pragma once
// The seal program's settings: config.ini beside the program file, read once
// and never written. The database keys of section "SISTEMA" are those of the
// main program's copy of the file (a protected SRV_PASS included); section
// "SD" holds the seal program's own: the host of the court's seal-validation
// portal ("PORTAL") and the SQL log ("MONITOR" = "SIM").
#include <QString>
#include <QStringList>

#include "core/db/DbConnection.h"
#include "core/kernel/IniFile.h"

namespace SealProgram {

class TModelConfig {
 public:
  static TModelConfig& GetInstance();
  static void FreeInstance();
  // Tests and tools: the file the next GetInstance reads (empty: beside the program).
  static void SetFileName(const QString& path);
  static QString DefaultFileName();

  explicit TModelConfig(const QString& path);
  const QString& FileName() const { return ini_.fileName(); }

  // Why the program must not start with this file (it is missing, it does
  // not name the server, schema and account, or its protected password does
  // not open); empty when it may.
  QString StartProblem() const;
  // The "SISTEMA" keys without a value.
  QStringList MissingKeys() const;

  QString Hostname() const;
  // 3306 when missing or not a number.
  int Port() const;
  QString DataBase() const;
  QString UserName() const;
  // The plain password: a protected value is opened with the office key
  // (throws EProtectedSetting when it cannot be); a plain one is given as it is.
  QString Password() const;
  // The portal's host name alone, without scheme or path; empty when unset.
  QString PortalHost() const;
  bool MonitorSql() const;

  // Everything the connection needs, TLS to other machines included.
  DbParams ConnectionParams() const;

 private:
  IniFile ini_;
};

}  // namespace SealProgram
