#pragma once
// The office database of the tests that run reports: a fresh schema, the
// read-only report account and the definitions seeded from a source tree;
// closing drops the account with the schema, so no run leaves a user behind.
#include <QString>
#include <memory>

#include "TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"

namespace ReportDatabase {

inline std::unique_ptr<Tsist_DModule> open(const QString& configDir, const QString& seedRoot,
                                           ReportSeeds::Loaded* loaded = nullptr) {
  const DbParams p = TestDatabase::freshSchema();
  auto dm = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(configDir, p));
  if (!dm->DATABASE.isConnected()) return dm;
  ReportAccount::ensure(dm->DATABASE, p.database, *dm->ConfigIni);
  const ReportSeeds::Loaded n = ReportSeeds::load(dm->DATABASE, seedRoot);
  if (loaded) *loaded = n;
  return dm;
}

inline void close(std::unique_ptr<Tsist_DModule>& dm) {
  ReportAccount::reset();
  ReportAccount::drop(dm->DATABASE, TestDatabase::schemaName());
  dm.reset();
  TestDatabase::dropSchema();
}

}  // namespace ReportDatabase
