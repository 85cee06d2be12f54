#include "SourceTree.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/db/SchemaLoader.h"
#include "core/kernel/IniFile.h"

namespace TestDatabase {

namespace {
std::atomic<int> handedOut{0};

DbParams withServer(DbParams p, const DbServer& node) {
  p.server = node.host;
  p.port = node.port;
  return p;
}

std::vector<DbServer> nodeList() {
  DbParams all;
  all.server = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_DB_SERVERS"));
  all.port = QString::fromLatin1(qgetenv("LEDRANO_TEST_DB_PORT"));
  if (all.server.trimmed().isEmpty()) return {};
  return serverList(all);
}
}  // namespace

DbParams serverParams() {
  const QByteArray port = qgetenv("LEDRANO_TEST_DB_PORT");
  if (port.isEmpty()) {
    std::fprintf(stderr, "LEDRANO_TEST_DB_PORT is not set: run the tests through scripts/test\n");
    std::exit(2);
  }
  DbParams p;
  p.server = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_DB_HOST"));
  if (p.server.isEmpty()) p.server = QStringLiteral("127.0.0.1");
  p.port = QString::fromLatin1(port);
  p.userName = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_DB_USER"));
  if (p.userName.isEmpty()) p.userName = QStringLiteral("root");
  p.password = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_DB_PASSWORD"));
  const std::vector<DbServer> cluster = nodeList();
  if (!cluster.empty()) {
    const int first = int(qHash(schemaName()) % cluster.size());
    p = withServer(p, cluster[size_t(first + handedOut++) % cluster.size()]);
  }
  return p;
}

QStringList nodes() {
  QStringList out;
  for (const DbServer& s : nodeList()) out << s.text();
  if (out.isEmpty()) {
    const DbParams p = serverParams();
    out << DbServer{p.server, p.port}.text();
  }
  return out;
}

DbParams onNode(const DbParams& params, int i) {
  const std::vector<DbServer> cluster = nodeList();
  if (cluster.empty()) return params;
  return withServer(params, cluster[size_t(i) % cluster.size()]);
}

DbParams allNodes(const DbParams& params, int i) {
  const QStringList all = nodes();
  QStringList rotated;
  for (int k = 0; k < all.size(); ++k) rotated << all[(i + k) % all.size()];
  DbParams p = params;
  p.server = rotated.join(QLatin1Char(','));
  return p;
}

QString schemaName() {
  QString name = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_NAME"));
  if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
  return (QStringLiteral("t_") + name).left(64);
}

namespace {
// Under load the server now and then refuses to remove the schema folder
// (1010, "Directory not empty") while it still finishes removing a table's
// files; the same drop a moment later goes through. Now and then a file the
// server left behind (a trigger file's backup) keeps the folder for good:
// false then.
bool dropNamedSchema(DbConnection& db, const QString& name) {
  for (int attempt = 1;; ++attempt) {
    try {
      db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
      return true;
    } catch (const EDatabaseError& e) {
      if (e.code() != 1010) throw;
      if (attempt == 20) return false;
      std::fprintf(stderr, "drop of %s refused (%s), again\n", qPrintable(name), qPrintable(e.message()));
      QThread::msleep(250);
    }
  }
}
}  // namespace

namespace {
// Making a schema from its steps takes seconds of the server's time; copying
// a finished one takes a fraction of that. The run's server keeps one model
// schema per version of the steps (and of the loader, which adds keys and
// routines of its own); the first test to need it makes it.
QString modelName() {
  QCryptographicHash h(QCryptographicHash::Sha1);
  QStringList files = SchemaLoader::schemaFiles(SourceTree::root());
  files << SourceTree::path("/core/db/SchemaLoader.cpp");
  for (const QString& f : files) {
    QFile file(f);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + f.toStdString());
    h.addData(QFileInfo(f).fileName().toUtf8());
    h.addData(file.readAll());
  }
  return QStringLiteral("t__modelo_") + QString::fromLatin1(h.result().toHex().left(16));
}

const char* kModelReady = "ledrano_modelo_pronto";

bool modelReady(DbConnection& db, const QString& model) {
  return db.query(QStringLiteral("select count(*) from information_schema.tables where table_schema = %1 and "
                                 "table_name = '%2'")
                      .arg(db.quote(model), QString::fromLatin1(kModelReady)))
             .text(0, 0) == QLatin1String("1");
}

void ensureModel(DbConnection& db, const QString& model) {
  if (modelReady(db, model)) return;
  if (db.query(QStringLiteral("select get_lock(%1, 900)").arg(db.quote(model))).text(0, 0) != QLatin1String("1"))
    throw EDatabaseError(QStringLiteral("model schema busy: ") + model, 0, QStringLiteral("HY000"));
  struct Unlock {
    DbConnection& db;
    QString model;
    ~Unlock() {
      try {
        db.query(QStringLiteral("select release_lock(%1)").arg(db.quote(model)));
      } catch (...) {
      }
    }
  } unlock{db, model};
  if (modelReady(db, model)) return;
  // Models of other versions of the steps are of no further use.
  const DbResult old = db.query(QStringLiteral("select schema_name from information_schema.schemata where "
                                               "schema_name like 't\\_\\_modelo\\_%'"));
  for (int i = 0; i < old.rowCount(); ++i) dropNamedSchema(db, old.text(i, 0));
  SchemaLoader::createSchema(db, model, SourceTree::root());
  db.exec(QStringLiteral("CREATE TABLE `%1`.`%2` (id int)").arg(model, QString::fromLatin1(kModelReady)));
}

QString rename(QString text, const QString& from, const QString& to) {
  return text.replace(u'`' + from + QStringLiteral("`."), u'`' + to + QStringLiteral("`."));
}

// Tables with their keys, rows and next auto-increment values, views,
// routines and triggers (in their order), each made as its own statement
// showed it.
void copySchema(DbConnection& db, const QString& from, const QString& to) {
  const QString created = db.query(QStringLiteral("SHOW CREATE DATABASE `%1`").arg(from)).text(0, 1);
  db.exec(QString(created).replace(u'`' + from + u'`', u'`' + to + u'`'));
  db.exec(QStringLiteral("USE `%1`").arg(to));
  const QString sqlMode = db.query(QStringLiteral("select @@session.sql_mode")).text(0, 0);
  db.exec(QStringLiteral("SET SESSION foreign_key_checks = 0"));
  const DbResult tables = db.query(QStringLiteral("select table_name, table_type from information_schema.tables where "
                                                  "table_schema = %1 order by table_name")
                                       .arg(db.quote(from)));
  const DbResult columns =
      db.query(QStringLiteral("select table_name, group_concat(concat('`', column_name, '`') order by ordinal_position) "
                              "from information_schema.columns where table_schema = %1 and extra not like "
                              "'%%GENERATED%%' group by table_name")
                   .arg(db.quote(from)));
  QHash<QString, QString> columnList;
  for (int i = 0; i < columns.rowCount(); ++i) columnList.insert(columns.text(i, 0), columns.text(i, 1));
  QStringList views;
  QStringList script;
  for (int i = 0; i < tables.rowCount(); ++i) {
    const QString t = tables.text(i, 0);
    if (t == QLatin1String(kModelReady)) continue;
    if (tables.text(i, 1) == QLatin1String("VIEW")) {
      views << t;
      continue;
    }
    script << db.query(QStringLiteral("SHOW CREATE TABLE `%1`.`%2`").arg(from, t)).text(0, 1);
    script << QStringLiteral("INSERT INTO `%1`.`%2` (%3) SELECT %3 FROM `%4`.`%2`").arg(to, t, columnList.value(t), from);
  }
  if (!script.isEmpty()) db.exec(script.join(QStringLiteral(";\n")));
  // A view may read another: those whose tables are not there yet wait a round.
  for (int round = 0; !views.isEmpty(); ++round) {
    QStringList later;
    for (const QString& v : views) {
      try {
        db.exec(rename(db.query(QStringLiteral("SHOW CREATE VIEW `%1`.`%2`").arg(from, v)).text(0, 1), from, to));
      } catch (const EDatabaseError&) {
        if (round > views.size()) throw;
        later << v;
      }
    }
    views = later;
  }
  const DbResult routines = db.query(QStringLiteral("select routine_name, routine_type from information_schema.routines "
                                                    "where routine_schema = %1 order by routine_type, routine_name")
                                         .arg(db.quote(from)));
  for (int i = 0; i < routines.rowCount(); ++i) {
    const DbResult r =
        db.query(QStringLiteral("SHOW CREATE %1 `%2`.`%3`").arg(routines.text(i, 1), from, routines.text(i, 0)));
    db.exec(QStringLiteral("SET SESSION sql_mode = %1").arg(db.quote(r.text(0, 1))));
    db.exec(r.text(0, 2));
  }
  const DbResult triggers = db.query(QStringLiteral("select trigger_name from information_schema.triggers where "
                                                    "event_object_schema = %1 order by event_object_table, action_timing, "
                                                    "event_manipulation, action_order")
                                         .arg(db.quote(from)));
  for (int i = 0; i < triggers.rowCount(); ++i) {
    const DbResult r = db.query(QStringLiteral("SHOW CREATE TRIGGER `%1`.`%2`").arg(from, triggers.text(i, 0)));
    db.exec(QStringLiteral("SET SESSION sql_mode = %1").arg(db.quote(r.text(0, 1))));
    db.exec(r.text(0, 2));
  }
  db.exec(QStringLiteral("SET SESSION sql_mode = %1, SESSION foreign_key_checks = 1").arg(db.quote(sqlMode)));
}
}  // namespace

DbParams freshSchema() {
  DbParams p = serverParams();
  DbConnection db(QStringLiteral("test-setup"));
  db.setParams(p);
  db.open();
  if (!dropNamedSchema(db, schemaName())) {
    // The folder of an earlier run stays: this run takes a name of its own,
    // which the test's worker processes inherit.
    const QString base = schemaName().mid(2).left(48) + QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
    std::fprintf(stderr, "schema %s cannot be removed; this run uses t_%s\n", qPrintable(schemaName()), qPrintable(base));
    qputenv("LEDRANO_TEST_NAME", base.toLocal8Bit());
    if (!dropNamedSchema(db, schemaName())) throw EDatabaseError(QStringLiteral("cannot remove ") + schemaName(), 1010, QStringLiteral("HY000"));
  }
  // A cluster makes each schema from its steps, as an office's does.
  if (nodeList().empty() && qgetenv("LEDRANO_TEST_FROM_STEPS").isEmpty()) {
    const QString model = modelName();
    ensureModel(db, model);
    copySchema(db, model, schemaName());
  } else {
    SchemaLoader::createSchema(db, schemaName(), SourceTree::root());
  }
  p.database = schemaName();
  return p;
}

void dropSchema() {
  // A run kept for inspection (scripts/test with LEDRANO_KEEP_CLUSTER) leaves
  // every schema as its test left it; the next run of the test drops it.
  if (!qEnvironmentVariableIsEmpty("LEDRANO_TEST_KEEP_SCHEMA")) {
    std::fprintf(stderr, "schema %s kept (LEDRANO_TEST_KEEP_SCHEMA)\n", qPrintable(schemaName()));
    return;
  }
  DbConnection db(QStringLiteral("test-teardown"));
  db.setParams(serverParams());
  db.open();
  // What the tests checked does not depend on the folder going away.
  if (!dropNamedSchema(db, schemaName()))
    std::fprintf(stderr, "schema %s left behind: the server keeps its folder\n", qPrintable(schemaName()));
}

void keepIfFailed(const QStringList& tables) {
  if (!QTest::currentTestFailed()) return;
  static int failures = 0;
  const QString kept = (schemaName().left(50) + QStringLiteral("_falha_%1")).arg(++failures);
  try {
    DbConnection db(QStringLiteral("test-evidence"));
    db.setParams(serverParams());
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`").arg(kept));
    for (const QString& t : tables)
      // Not CREATE … AS SELECT: a cluster's other nodes rebuild that table from
      // a text of their own and may refuse it (a default with an accent),
      // which throws them out of the cluster as inconsistent.
      db.exec(QStringLiteral("CREATE TABLE `%1`.`%2` LIKE `%3`.`%2`; INSERT INTO `%1`.`%2` SELECT * FROM `%3`.`%2`")
                  .arg(kept, t, schemaName()));
    std::fprintf(stderr, "%s failed: its tables are kept in schema %s\n", QTest::currentTestFunction(),
                 qPrintable(kept));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed; its tables could not be kept: %s\n", QTest::currentTestFunction(), e.what());
  }
}

DbParams programParams(const DbParams& schemaParams) {
  DbConnection admin(QStringLiteral("test-account"));
  admin.setParams(serverParams());
  const QString user = QStringLiteral("p_") + QString::fromLatin1(QCryptographicHash::hash(
                                                   schemaParams.database.toUtf8(), QCryptographicHash::Sha1)
                                                   .toHex()
                                                   .left(20));
  DbParams p = schemaParams;
  p.userName = user;
  // One password per schema and run, derived from the run's administrator
  // password: the processes of one test (desks started as workers) all set
  // the same one, so none of them locks the others out.
  p.password = QString::fromLatin1(QCryptographicHash::hash((serverParams().password + QLatin1Char('/') +
                                                             schemaParams.database).toUtf8(),
                                                            QCryptographicHash::Sha256)
                                       .toHex()
                                       .left(32));
  SchemaLoader::ensureApplicationAccount(admin, schemaParams.database, user, QStringLiteral("127.0.0.1"), p.password);
  return p;
}

QString writeConfigIni(const QString& dir, const DbParams& given, bool asProgram) {
  // The program works under its own account, never the administrator's.
  const DbParams p =
      asProgram && !given.database.isEmpty() && given.userName == serverParams().userName ? programParams(given) : given;
  const QString path = dir + QStringLiteral("/config.ini");
  QFile::remove(path);
  IniFile ini(path);
  const QString s = QStringLiteral("SISTEMA");
  const bool ok = ini.writeString(s, QStringLiteral("SRV_IP"), p.server) &&
                  ini.writeString(s, QStringLiteral("SRV_PORT"), p.port) &&
                  ini.writeString(s, QStringLiteral("SRV_BD"), p.database) &&
                  ini.writeString(s, QStringLiteral("SRV_USER"), p.userName) &&
                  ini.writeString(s, QStringLiteral("SRV_PASS"), p.password);
  if (!ok) qFatal("cannot write %s", qPrintable(path));
  return path;
}

}  // namespace TestDatabase
