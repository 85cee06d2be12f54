#include "core/db/SchemaLoader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace SchemaLoader {

const QStringList& subsystemOrder() {
  static const QStringList order = {
      QStringLiteral("core"),    QStringLiteral("reports"),          QStringLiteral("clients"),
      QStringLiteral("cashier"), QStringLiteral("protest"),          QStringLiteral("protest_exchange"),
      QStringLiteral("imaging"), QStringLiteral("real_estate"),      QStringLiteral("notes"),
      QStringLiteral("registries"), QStringLiteral("seal_program")};
  return order;
}

QStringList schemaFiles(const QString& sourceRoot) {
  QStringList out;
  for (const QString& sub : subsystemOrder()) {
    QDir dir(sourceRoot + QLatin1Char('/') + sub + QStringLiteral("/schema"));
    if (!dir.exists()) continue;
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& n : names) out << dir.filePath(n);
  }
  return out;
}

bool isValidSchemaName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return re.match(name).hasMatch();
}

void createSchema(DbConnection& db, const QString& schema, const QString& sourceRoot, bool dropFirst) {
  if (!isValidSchemaName(schema)) throw Exception(QStringLiteral("Nome de banco inválido: ") + schema);
  if (dropFirst) db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema));
  db.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1 COLLATE latin1_swedish_ci; USE `%1`;")
              .arg(schema));
  for (const QString& path : schemaFiles(sourceRoot)) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler ") + path);
    // Schema files are UTF-8 in the repository; the layer sends them as latin1.
    const QString text = QString::fromUtf8(f.readAll());
    if (text.trimmed().isEmpty()) continue;
    try {
      db.exec(text);
    } catch (const EDatabaseError& e) {
      throw EDatabaseError(QDir(sourceRoot).relativeFilePath(path) + QStringLiteral(": ") + e.message(),
                           e.code(), e.sqlState());
    }
  }
}

}  // namespace SchemaLoader
