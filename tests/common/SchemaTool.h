#pragma once
// ledrano_schema run on a test's config.ini as an office runs it: the
// administrator and the first users' password through the environment.
// Returns its output, or it marked "<falhou>" / "<não terminou>".
#include <QProcess>
#include <QString>

#include "SourceTree.h"
#include "TestDatabase.h"

namespace SchemaTool {

inline QString run(const QString& ini, const QString& firstPassword) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const DbParams admin = TestDatabase::serverParams();
  env.insert(QStringLiteral("LEDRANO_DB_ADMIN_USER"), admin.userName);
  env.insert(QStringLiteral("LEDRANO_DB_ADMIN_PASSWORD"), admin.password);
  env.insert(QStringLiteral("LEDRANO_ADMIN_PASSWORD"), firstPassword);
  tool.setProcessEnvironment(env);
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(SourceTree::detail::buildRoot() + QStringLiteral("/core/app/ledrano_schema"), {ini});
  if (!tool.waitForFinished(300000)) return QStringLiteral("<não terminou>");
  const QString out = QString::fromLocal8Bit(tool.readAll());
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return QStringLiteral("<falhou> ") + out;
  return out;
}

}  // namespace SchemaTool
