// A table left in the server's cache with its triggers unreadable: a session
// killed while the server read them (a cluster's conflict abort, a KILL)
// makes every later write on that table on that server fail with "… has an
// error in its body", though the stored trigger is sound. The layer has the
// server reopen the table and repeats the unit (a few rounds at most); a
// trigger that is really broken is reported, never repeated without end.
#include <QFile>
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/UnreadTriggers.h"
#include "core/db/WriteRetry.h"

class TestUnreadTrigger : public QObject {
  Q_OBJECT
  DbParams params_;
  DbParams program_;
  std::unique_ptr<DbConnection> admin_;
  QString trgPath_;
  QByteArray sound_;

  QString scalar(const QString& sql) { return admin_->query(sql).text(0, 0); }

  // The state the server leaves behind: the desk's session opens the table
  // while its trigger file cannot be parsed (the kill's early end of the
  // parse, made here by a damaged file), then the file is sound again.
  void leaveUnreadInstance(DbConnection& desk, bool restore) {
    admin_->exec(QStringLiteral("FLUSH TABLES ut_titulos"));
    QFile f(trgPath_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray damaged = sound_;
    damaged.replace("DECLARE proximo INT;", "DECLARE proximo INT INT;");
    QVERIFY(damaged != sound_);
    f.write(damaged);
    f.close();
    QCOMPARE(desk.query(QStringLiteral("select count(*) from ut_titulos")).rowCount(), 1);
    if (restore) restoreFile();
  }
  void restoreFile() {
    QFile f(trgPath_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(sound_);
  }
  std::unique_ptr<DbConnection> desk() {
    auto c = std::make_unique<DbConnection>(QStringLiteral("mesa"));
    c->setParams(program_);
    c->open();
    return c;
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    admin_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    admin_->setParams(params_);
    admin_->exec(QStringLiteral(
        "CREATE TABLE ut_contador (id INT PRIMARY KEY, ultimo INT NOT NULL) ENGINE=InnoDB;"
        "INSERT INTO ut_contador VALUES (1, 0);"
        "CREATE TABLE ut_titulos (id INT AUTO_INCREMENT PRIMARY KEY, numero INT NULL, nome VARCHAR(20)) ENGINE=InnoDB;"
        "CREATE TRIGGER tg_ut_titulos_numero BEFORE INSERT ON ut_titulos FOR EACH ROW\n"
        "BEGIN\n"
        "  DECLARE proximo INT;\n"
        "  UPDATE ut_contador SET ultimo = ultimo + 1 WHERE id = 1;\n"
        "  SELECT ultimo INTO proximo FROM ut_contador WHERE id = 1;\n"
        "  SET NEW.numero = proximo;\n"
        "END"));
    // The desk works as the program does, under an account that may not flush tables.
    program_ = TestDatabase::programParams(params_);
    // The server is on this machine; its files are read back as they were.
    trgPath_ = scalar(QStringLiteral("select @@datadir")) + TestDatabase::schemaName().toLower() +
               QStringLiteral("/ut_titulos.TRG");
    QFile f(trgPath_);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(trgPath_));
    sound_ = f.readAll();
  }
  void cleanupTestCase() {
    restoreFile();
    admin_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    restoreFile();
    admin_->exec(QStringLiteral("FLUSH TABLES ut_titulos; DELETE FROM ut_titulos; UPDATE ut_contador SET ultimo = 0"));
  }

  void aWriteOnATableLeftUnreadGoesThroughOnce_data() {
    QTest::addColumn<QString>("via");
    QTest::newRow("write unit") << QStringLiteral("unit");
    QTest::newRow("unit in steps (WriteRetry)") << QStringLiteral("retry");
  }
  void aWriteOnATableLeftUnreadGoesThroughOnce() {
    QFETCH(QString, via);
    auto d = desk();
    leaveUnreadInstance(*d, true);
    // The program's account cannot reopen the table by itself.
    try {
      d->exec(QStringLiteral("FLUSH TABLES ut_titulos"));
      QFAIL("the program's account flushed a table");
    } catch (const EDatabaseError&) {
    }
    const QString insert = QStringLiteral("insert into ut_titulos (nome) values ('JOSE')");
    try {
      if (via == QLatin1String("unit"))
        d->executeUnit(insert);
      else
        WriteRetry::run(*d, [&] { d->exec(insert); });
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), ' ', max(numero)) from ut_titulos")), QStringLiteral("1 1"));
    QCOMPARE(scalar(QStringLiteral("select ultimo from ut_contador")), QStringLiteral("1"));
    // The next write of any desk on that server finds the table sound.
    try {
      d->executeUnit(insert);
      desk()->exec(insert);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    QCOMPARE(scalar(QStringLiteral("select group_concat(numero order by numero) from ut_titulos")),
             QStringLiteral("1,2,3"));
  }

  // A statement outside a unit is not repeated (a batch's earlier statements
  // have run), but it leaves the table sound for the next one.
  void aPlainStatementFailsOnceThenTheTableIsSound() {
    auto d = desk();
    leaveUnreadInstance(*d, true);
    try {
      d->exec(QStringLiteral("insert into ut_titulos (nome) values ('JOSE')"));
      QFAIL("the write went through a table whose triggers were not read");
    } catch (const EDatabaseError& e) {
      QVERIFY2(UnreadTriggers::is(e), qPrintable(e.message()));
    }
    try {
      d->exec(QStringLiteral("insert into ut_titulos (nome) values ('MARIA')"));
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(nome, ' ', numero)) from ut_titulos")),
             QStringLiteral("MARIA 1"));
  }

  // A trigger whose stored text is broken stays broken after a reopening:
  // the unit is reported with the server's message after the last round.
  void aTriggerReallyBrokenIsReported() {
    auto d = desk();
    leaveUnreadInstance(*d, false);
    try {
      d->executeUnit(QStringLiteral("insert into ut_titulos (nome) values ('JOSE')"));
      QFAIL("a unit went through a broken trigger");
    } catch (const EDatabaseError& e) {
      QVERIFY2(UnreadTriggers::is(e), qPrintable(e.message()));
      QVERIFY2(e.message().contains(QStringLiteral("tg_ut_titulos_numero")), qPrintable(e.message()));
    }
    restoreFile();
    QCOMPARE(scalar(QStringLiteral("select count(*) from ut_titulos")), QStringLiteral("0"));
  }
};

QTEST_MAIN(TestUnreadTrigger)
#include "tst_UnreadTrigger.moc"
