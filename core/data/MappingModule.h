#pragma once
// The mapping layer's data module: a second connection of the same layer,
// configured only from TModelConfig, sending nothing of its own on connect.
// A failure to connect at start is kept silent; the connection opens again
// on first use and an error then reaches that caller.
#include <QString>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

class TDModule {
 public:
  static TDModule& GetInstance();
  static void FreeInstance();
  static bool HasInstance();

  TDModule();
  void LoadConfig();
  bool Connect(QString& AErro);
  std::unique_ptr<TQryCONSULTA> NewQuery();
  DbConnection& DataBase() { return FDConnectionx; }

 private:
  DbConnection FDConnectionx{QStringLiteral("FDConnectionx")};
};
