#pragma once
// Connection settings of the mapping layer's own connection, read once from
// config.ini with defaults of their own (port 3306, no schema).
#include <QString>

#include "core/kernel/IniFile.h"

class TModelConfig {
 public:
  static TModelConfig& GetInstance();
  static void FreeInstance();
  // For tests and tools: the file to read on the next GetInstance.
  static void SetFileName(const QString& path);

  explicit TModelConfig(const QString& path);
  QString Hostname() const;
  int Port() const;
  QString UserName() const;
  QString Password() const;
  QString DataBase() const;

 private:
  IniFile ini_;
};
