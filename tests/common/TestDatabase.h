#pragma once
// The database every database test runs against: the private server that
// scripts/test starts, told through LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD.
// Each test executable works in a fresh schema of its own.
// In the cluster run (LEDRANO_CLUSTER=1) LEDRANO_TEST_DB_SERVERS lists the
// nodes: each call of serverParams/freshSchema hands out the next node, the
// first one chosen by the test's name, so a test's connections spread over
// the cluster.
#include <QString>
#include <QStringList>

#include "core/db/DbConnection.h"

namespace TestDatabase {
// Server parameters without a schema; fails the test run when the variables are missing.
DbParams serverParams();
// The nodes of the cluster run ("host:port"); one entry, this run's server, otherwise.
QStringList nodes();
// The same parameters on node i (mod the number of nodes); unchanged outside the cluster run.
DbParams onNode(const DbParams& params, int i);
// The same parameters naming every node, node i first: the desk reaches the
// others when it loses that one.
DbParams allNodes(const DbParams& params, int i = 0);
// The name of this executable's schema.
QString schemaName();
// Drops and recreates this executable's schema with every subsystem's tables
// (copied from the run's model schema, made once from the steps; made from
// the steps themselves on a cluster or with LEDRANO_TEST_FROM_STEPS set);
// returns parameters that connect to it.
DbParams freshSchema();
// Drops this executable's schema; leaves it when LEDRANO_TEST_KEEP_SCHEMA is set.
void dropSchema();
// For a test's cleanup(): when the test just failed, copies the tables (rows
// included) into a schema of their own, "<schema>_falha_<n>", which no run
// drops, and names it on stderr, so that the next test's init and the
// teardown leave the evidence in place.
void keepIfFailed(const QStringList& tables);
// The program's own account on the schema of these parameters (created
// when missing): daily work only, no DDL.
DbParams programParams(const DbParams& schemaParams);
// Writes config.ini in dir with the SISTEMA keys of these parameters; returns
// its path. As the program: an administrator's parameters are replaced by the
// program's account on the same schema (tests that inject faults with DDL
// through the program's connection keep the administrator).
QString writeConfigIni(const QString& dir, const DbParams& params, bool asProgram = false);
}  // namespace TestDatabase
