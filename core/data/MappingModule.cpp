/*
 * Holds one shared database connection, created on the first GetInstance and dropped by
 * FreeInstance. Construction copies the TModelConfig values into the connection and then tries to
 * open it.
 */
#include "core/data/MappingModule.h"

#include "core/data/ModelConfig.h"

namespace {
std::unique_ptr<TDModule> g_module;
}

TDModule& TDModule::GetInstance() {
  if (!g_module) g_module = std::make_unique<TDModule>();
  return *g_module;
}

void TDModule::FreeInstance() { g_module.reset(); }
bool TDModule::HasInstance() { return g_module != nullptr; }

TDModule::TDModule() {
  LoadConfig();
  QString dropped;
  Connect(dropped);
}

void TDModule::LoadConfig() {
  const TModelConfig& c = TModelConfig::GetInstance();
  DbParams p;
  p.server = c.Hostname();
  p.port = QString::number(c.Port());
  p.database = c.DataBase();
  p.userName = c.UserName();
  p.password = c.Password();
  FDConnectionx.setParams(p);
}

bool TDModule::Connect(QString& AErro) {
  try {
    FDConnectionx.open();
    return true;
  } catch (const Exception& e) {
    AErro = e.message();
    return false;
  }
}

// The query works on this module's connection through a pointer, so it must not be used after
// FreeInstance.
std::unique_ptr<TQryCONSULTA> TDModule::NewQuery() { return std::make_unique<TQryCONSULTA>(&FDConnectionx); }
