// What a Galera cluster needs of the schema and the SQL: every table InnoDB
// (other engines are not replicated) with a primary key (rows without one
// cannot be matched on the other nodes), and no lock that only one server
// knows of: named locks and LOCK TABLES do not reach the other nodes.
#include "SourceTree.h"
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"

class TestClusterSchema : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("schema"));
    db_->setParams(params_);
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }

  void everyTableIsInnoDbWithAPrimaryKey() {
    const DbResult r = db_->query(
        QStringLiteral("select t.table_name, t.engine from information_schema.tables t\n"
                       "where t.table_schema = %1 and t.table_type = 'BASE TABLE'\n"
                       "  and (t.engine <> 'InnoDB' or not exists (select 1 from information_schema.table_constraints c\n"
                       "       where c.table_schema = t.table_schema and c.table_name = t.table_name\n"
                       "         and c.constraint_type = 'PRIMARY KEY'))\n"
                       "order by t.table_name")
            .arg(db_->quote(params_.database)));
    QStringList bad;
    for (int i = 0; i < r.rowCount(); ++i) bad << r.text(i, 0) + QLatin1Char('/') + r.text(i, 1);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
    QVERIFY(db_->query(QStringLiteral("select count(*) from information_schema.tables where table_schema = %1")
                           .arg(db_->quote(params_.database)))
                .text(0, 0)
                .toInt() > 40);
  }

  void noRoutineOrTriggerTakesAServerWideLock() {
    const QString schema = db_->quote(params_.database);
    const DbResult r = db_->query(
        QStringLiteral("select routine_name from information_schema.routines where routine_schema = %1\n"
                       "  and (upper(routine_definition) like '%GET_LOCK%' or upper(routine_definition) like '%LOCK TABLE%')\n"
                       "union all\n"
                       "select trigger_name from information_schema.triggers where event_object_schema = %1\n"
                       "  and (upper(action_statement) like '%GET_LOCK%' or upper(action_statement) like '%LOCK TABLE%')")
            .arg(schema));
    QCOMPARE(r.rowCount(), 0);
  }

  // The schema tool sends each file as one batch; the other nodes receive its
  // triggers and routines statement by statement. Every node, right after
  // the tool returned, holds each of them whole, as the node it ran on.
  void everyNodeHoldsTheTriggersAndRoutinesWhole() {
    const QString schema = db_->quote(params_.database);
    const QString sql = QStringLiteral(
        "select concat('trigger ', trigger_name, ': ', md5(action_statement)) from information_schema.triggers\n"
        " where event_object_schema = %1\n"
        "union all\n"
        "select concat(routine_type, ' ', routine_name, ': ', md5(routine_definition)) from information_schema.routines\n"
        " where routine_schema = %1\n"
        "order by 1").arg(schema);
    const auto definitions = [&](DbConnection& c) {
      const DbResult r = c.query(sql);
      QStringList out;
      for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
      return out;
    };
    const QStringList here = definitions(*db_);
    QVERIFY(here.size() > 5);
    const QStringList nodes = TestDatabase::nodes();
    for (int i = 0; i < nodes.size(); ++i) {
      DbConnection node(QStringLiteral("node %1").arg(i));
      node.setParams(TestDatabase::onNode(params_, i));
      // No causal wait here: the tool itself waited for every node.
      if (ClusterDesks::onCluster()) node.exec(QStringLiteral("set session wsrep_sync_wait = 0"));
      QCOMPARE(definitions(node), here);
    }
  }

  // The program's own SQL: no named lock, no LOCK TABLES, no other engine.
  void theProgramTakesNoServerWideLock() {
    static const QRegularExpression bad(
        QStringLiteral("\\b(GET_LOCK|RELEASE_LOCK|IS_FREE_LOCK)\\s*\\(|\\bLOCK\\s+TABLES?\\s+\\w|ENGINE\\s*=\\s*(?!InnoDB)\\w"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    int files = 0;
    for (const char* folder : {"core", "clients", "cashier", "protest", "protest_exchange", "reports", "registries",
                               "real_estate", "notes"}) {
      QDirIterator it(SourceTree::path("/") + QLatin1String(folder),
                      {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.sql")}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString& line : text.split(QLatin1Char('\n'))) {
          // The program's account may lock tables; the grant is not a lock.
          if (line.contains(QStringLiteral("GRANT "), Qt::CaseInsensitive)) continue;
          if (bad.match(line).hasMatch()) found << f.fileName() + QStringLiteral(": ") + line.trimmed();
        }
      }
    }
    QVERIFY(files > 100);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }
};

QTEST_GUILESS_MAIN(TestClusterSchema)
#include "tst_ClusterSchema.moc"
