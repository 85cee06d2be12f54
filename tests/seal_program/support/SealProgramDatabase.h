#pragma once
// The seal program on this test's fresh schema: its config.ini (the
// program's account, the portal's host and the given [SD] lines) read by the
// settings, and the administrator's parameters for the fixtures.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "TestDatabase.h"
#include "seal_program/model/ModelConfig.h"

namespace SealProgramDatabase {

inline DbParams start(const QString& dir, const QByteArray& moreSd = QByteArray()) {
  const DbParams admin = TestDatabase::freshSchema();
  const QString ini = TestDatabase::writeConfigIni(dir, admin, true);
  QFile f(ini);
  if (!f.open(QIODevice::Append)) qFatal("cannot write %s", qPrintable(ini));
  f.write("\r\n[SD]\r\nPORTAL=selos.tjce.jus.br\r\n" + moreSd);
  f.close();
  SealProgram::TModelConfig::SetFileName(ini);
  return admin;
}

}  // namespace SealProgramDatabase
