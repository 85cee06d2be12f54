#pragma once
// A data module on this executable's fresh schema, for the windows of the
// login, users and settings that work on the shared connection.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/kernel/PasswordHash.h"

namespace LoginFixture {
// asProgram: config.ini holds the program's own account, not the administrator.
inline QString writeConfig(const QTemporaryDir& dir, const DbParams& p, bool asProgram = false) {
  return TestDatabase::writeConfigIni(dir.path(), p, asProgram);
}

inline std::unique_ptr<Tsist_DModule> makeDModule(const QTemporaryDir& dir, bool asProgram = false) {
  return std::make_unique<Tsist_DModule>(writeConfig(dir, TestDatabase::freshSchema(), asProgram));
}

// The administrator on the schema of this connection: the program's account
// may not give levels nor rights by hand.
inline std::unique_ptr<DbConnection> adminOn(DbConnection& db) {
  DbParams p = TestDatabase::serverParams();
  p.database = db.params().database;
  auto admin = std::make_unique<DbConnection>(QStringLiteral("fixture-admin"));
  admin->setParams(p);
  admin->open();
  return admin;
}

// Adds a user whose password is stored in the salted form; returns the id.
inline int addUser(DbConnection& db, const QString& nick, const QString& password, const QString& nivel = "NIVEL1") {
  const auto admin = adminOn(db);
  admin->exec(QStringLiteral("insert into sistema_usuarios (nome, nick, senha, nivel, q_identidade) values (%1, %2, %3, %4, 'RG 1')")
                  .arg(admin->quote(QStringLiteral("USUÁRIO ") + nick), admin->quote(nick),
                       admin->quote(PasswordHash::make(password)), admin->quote(nivel)));
  return int(admin->lastInsertId());
}

inline QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.value(0, 0).toString() : QString();
}
}  // namespace LoginFixture
