#pragma once
// The database every database test runs against: the private server that
// scripts/test starts, told through LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD.
// Each test executable works in a fresh schema of its own.
#include <QString>

#include "core/db/DbConnection.h"

namespace TestDatabase {
// Server parameters without a schema; fails the test run when the variables are missing.
DbParams serverParams();
// The name of this executable's schema.
QString schemaName();
// Drops and recreates this executable's schema with every subsystem's tables;
// returns parameters that connect to it.
DbParams freshSchema();
// Drops this executable's schema.
void dropSchema();
// The program's own account on the schema of these parameters (created
// when missing): daily work only, no DDL.
DbParams programParams(const DbParams& schemaParams);
// Writes config.ini in dir with the SISTEMA keys of these parameters; returns
// its path. As the program: an administrator's parameters are replaced by the
// program's account on the same schema (tests that inject faults with DDL
// through the program's connection keep the administrator).
QString writeConfigIni(const QString& dir, const DbParams& params, bool asProgram = false);
}  // namespace TestDatabase
