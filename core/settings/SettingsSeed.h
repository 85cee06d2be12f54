#pragma once
// A new office gets every setting the program reads, with its default value;
// an office's own values are never touched.
class DbConnection;

namespace SettingsSeed {
// Adds the codes of SettingsCatalog::Seeds() that sistema_cadastro lacks, in
// one transaction; returns how many were added.
int addMissing(DbConnection& db);
}  // namespace SettingsSeed
