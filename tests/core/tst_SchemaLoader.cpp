// Every subsystem's schema files load in subsystem order, then file order.
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/SchemaLoader.h"
#include "core/db/sist_KernelDB_Unit.h"

// Runs the schema loader against throwaway directories and a real database server, checking which
// files it finds, when it applies them and which rights the program's account ends up with. The
// file listing and the name check need no server; the other tests open their own connection and
// work in a schema that they or TestDatabase create and drop. The loader keeps a record of applied
// files inside the schema, so the update tests call it repeatedly and compare the list each call
// returns. The account tests connect twice, as administrator to set up and as the restricted user
// to try the writes.
class TestSchemaLoader : public QObject {
  Q_OBJECT
 private slots:
  // The expected order is core, reports, clients, seal_program, which is not alphabetical, so
  // sorting whole paths would fail here. The files are created out of order, and notes.txt checks
  // that only .sql files are listed.
  void filesComeInSubsystemThenFileOrder() {
    QTemporaryDir root;
    for (const char* f : {"clients/schema/001_a.sql", "core/schema/002_b.sql", "core/schema/001_c.sql",
                          "seal_program/schema/001_z.sql", "reports/schema/005_r.sql", "core/schema/notes.txt"}) {
      const QString path = root.filePath(QString::fromLatin1(f));
      // Opening a file for writing does not create its directory, so the path is made first. The
      // temporary QFile then closes at the end of its statement and leaves an empty file, which is
      // enough for a test of names.
      QDir().mkpath(QFileInfo(path).path());
      QFile(path).open(QIODevice::WriteOnly);
    }
    QStringList rel;
    for (const QString& p : SchemaLoader::schemaFiles(root.path())) rel << QDir(root.path()).relativeFilePath(p);
    QCOMPARE(rel, QStringList({"core/schema/001_c.sql", "core/schema/002_b.sql", "reports/schema/005_r.sql",
                               "clients/schema/001_a.sql", "seal_program/schema/001_z.sql"}));
  }

  void schemaNamesAreIdentifiersOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << "ledrano_v4" << true;
    // A backtick would end the quoted identifier in statements such as DROP DATABASE `%1`, and the
    // rest of the name would run as SQL.
    QTest::newRow("backtick") << "x`; drop database y; `" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "a.b" << false;
  }
  void schemaNamesAreIdentifiersOnly() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(SchemaLoader::isValidSchemaName(name), valid);
  }

  // Qt Test runs only slots without parameters, so this helper and scalar() can sit among the test
  // slots without being run as tests. Truncate matters when a file is written a second time: the
  // new text replaces the old one completely.
  static void writeFile(const QString& root, const QString& rel, const QByteArray& text) {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // Reads the first column of the first row as a number. Text that is not a number gives 0, so
  // checks that expect 0 should sit beside one that expects something else.
  static int scalar(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0).toInt(); }

  void filesAreAppliedOnceAndNewOnesLater() {
    QTemporaryDir root;
    // The chave column is what makes this table receive the unique index counted below; vb,
    // written later, has no such column.
    writeFile(root.path(), "core/schema/001_a.sql", "CREATE TABLE va (id INT, chave VARCHAR(11));");
    DbConnection db;
    db.setParams(TestDatabase::serverParams());
    const QString schema = TestDatabase::schemaName() + QStringLiteral("_v");
    // Clears what an earlier run left behind if it stopped before its final DROP. The schema is
    // not created here: updateSchema creates it and leaves it selected, which the database() call
    // in the next query relies on.
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema));
    QCOMPARE(SchemaLoader::updateSchema(db, schema, root.path()), QStringList({"core/schema/001_a.sql"}));
    // Every table with a record key gets its unique index.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from information_schema.statistics where table_schema = "
                                       "database() and table_name = 'va' and column_name = 'chave' and non_unique = 0")),
             1);
    // The returned list holds the files applied by this call alone, so a second run over unchanged
    // files returns an empty one.
    QCOMPARE(SchemaLoader::updateSchema(db, schema, root.path()), QStringList());
    writeFile(root.path(), "core/schema/002_b.sql", "CREATE TABLE vb (id INT);");
    QCOMPARE(SchemaLoader::updateSchema(db, schema, root.path()), QStringList({"core/schema/002_b.sql"}));
    QCOMPARE(SchemaLoader::updateSchema(db, schema, root.path()), QStringList());
    // A file changed after it ran is refused, with its name.
    writeFile(root.path(), "core/schema/001_a.sql", "CREATE TABLE va (id BIGINT);");
    // QFAIL returns from the test when no exception came, so the DROP at the end is skipped on
    // failure; the DROP IF EXISTS at the start of the next run makes up for that.
    try {
      SchemaLoader::updateSchema(db, schema, root.path());
      QFAIL("a changed file was accepted");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(QStringLiteral("core/schema/001_a.sql")), qPrintable(e.message()));
    }
    db.exec(QStringLiteral("DROP DATABASE `%1`").arg(schema));
  }

  // The record-key check reads its own schema's tables only: another
  // database's tables are neither given an index nor opened (on a cluster a
  // change to a table the check has open aborts the check).
  void recordKeyIndexesReadOnlyTheirOwnSchema() {
    // Doubles as the limit for the counter below: opening each of the other schema's tables would
    // raise it by at least 30, while a check confined to its own schema stays under that.
    constexpr int kOtherTables = 30;
    DbConnection db;
    db.setParams(TestDatabase::serverParams());
    const QString schema = TestDatabase::schemaName() + QStringLiteral("_k");
    const QString other = TestDatabase::schemaName() + QStringLiteral("_o");
    QStringList script{QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema),
                       QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(other),
                       QStringLiteral("CREATE DATABASE `%1`").arg(schema), QStringLiteral("CREATE DATABASE `%1`").arg(other),
                       QStringLiteral("CREATE TABLE `%1`.vk (id INT, chave VARCHAR(11))").arg(schema)};
    QStringList others;
    for (int i = 0; i < kOtherTables; ++i) {
      script << QStringLiteral("CREATE TABLE `%1`.o%2 (id INT, chave VARCHAR(11))").arg(other).arg(i);
      others << QStringLiteral("`%1`.o%2").arg(other).arg(i);
    }
    db.exec(script.join(QStringLiteral(";\n")));
    // Out of the server's cache, so that opening any of them counts.
    db.exec(QStringLiteral("FLUSH LOCAL TABLES ") + others.join(QStringLiteral(", ")));
    db.exec(QStringLiteral("USE `%1`").arg(schema));
    const QString opened = QStringLiteral("show session status like 'Opened_table_definitions'");
    // SHOW STATUS returns name and value, hence column 1. The baseline is read after the flush,
    // and the session counter leaves out the work of other connections.
    const int before = db.query(opened).text(0, 1).toInt();
    // The empty list does not mean that nothing was done: the count below shows that vk did get
    // its index.
    QCOMPARE(SchemaLoader::ensureRecordKeyIndexes(db, schema), QStringList());
    QVERIFY2(db.query(opened).text(0, 1).toInt() - before < kOtherTables,
             qPrintable(QStringLiteral("%1 table definitions opened").arg(db.query(opened).text(0, 1).toInt() - before)));
    const QString indexed = QStringLiteral("select count(*) from information_schema.statistics where table_schema = %1"
                                           " and column_name = 'chave' and non_unique = 0");
    QCOMPARE(scalar(db, indexed.arg(db.quote(schema))), 1);
    QCOMPARE(scalar(db, indexed.arg(db.quote(other))), 0);
    db.exec(QStringLiteral("DROP DATABASE `%1`; DROP DATABASE `%2`").arg(schema, other));
  }

  void interruptedCreationStartsOverOnTheNextRun() {
    QTemporaryDir root;
    writeFile(root.path(), "core/schema/001_a.sql", "CREATE TABLE va (id INT);");
    // The first statement succeeds and the second names an unknown type, so the script stops in
    // the middle. MySQL commits each CREATE TABLE by itself, so vb remains after the error.
    writeFile(root.path(), "core/schema/002_b.sql", "CREATE TABLE vb (id INT); CREATE TABLE nada (x nao_e_tipo);");
    DbConnection db;
    db.setParams(TestDatabase::serverParams());
    const QString schema = TestDatabase::schemaName() + QStringLiteral("_i");
    db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, SchemaLoader::updateSchema(db, schema, root.path()));
    // Cut short half-way (vb exists, the file is not recorded); mended, it recovers.
    writeFile(root.path(), "core/schema/002_b.sql", "CREATE TABLE vb (id INT);");
    // Both files are reported, including 001_a.sql, which had already succeeded. Neither script
    // says IF NOT EXISTS, so this run can pass only if the tables of the broken attempt are gone
    // before it starts.
    QCOMPARE(SchemaLoader::updateSchema(db, schema, root.path()).size(), 2);
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                       "database() and table_name in ('va', 'vb')")),
             2);
    db.exec(QStringLiteral("DROP DATABASE `%1`").arg(schema));
  }

  void programAccountCannotChangeTables() {
    const DbParams p = TestDatabase::freshSchema();
    DbConnection admin;
    admin.setParams(TestDatabase::serverParams());
    const QString pw = SchemaLoader::ensureApplicationAccount(admin, p.database, QStringLiteral("t_app_sl"),
                                                              QStringLiteral("127.0.0.1"), QString());
    QVERIFY(pw.size() >= 20);
    // Keeps the server and database of the fresh schema and changes only the login, so a refusal
    // below comes from the account's rights.
    DbParams app = p;
    app.userName = QStringLiteral("t_app_sl");
    app.password = pw;
    DbConnection db;
    db.setParams(app);
    TQrySCRIPT s(&db);
    s.setSQL(QStringLiteral("insert into sistema_msgedom (codigo, str1) values ('QTEST', 'x')"));
    s.execute();
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from sistema_msgedom where codigo = 'QTEST'")), 1);
    for (const char* ddl : {"create table proibida (id int)", "drop table sistema_msgedom",
                            "alter table sistema_msgedom add column z int", "create database outra"}) {
      // Stays false both when the statement succeeds and when it fails with another code. Only
      // MySQL's denials for a table command (1142) or a database (1044) count, so a misspelt
      // statement cannot pass as a refusal.
      bool refused = false;
      try {
        db.exec(QString::fromLatin1(ddl));
      } catch (const EDatabaseError& e) {
        refused = e.code() == 1142 || e.code() == 1044;
      }
      QVERIFY2(refused, ddl);
    }
    // Accounts belong to the server and not to a schema, so dropping the schema would leave this
    // one behind.
    admin.exec(QStringLiteral("DROP USER 't_app_sl'@'127.0.0.1'"));
    TestDatabase::dropSchema();
  }

  // An account of an older release wrote the whole schema: kept again, it
  // writes the daily tables but no longer levels nor rights.
  void anOlderProgramAccountLosesTheGuardedWrites() {
    const DbParams p = TestDatabase::freshSchema();
    DbConnection admin;
    admin.setParams(p);
    admin.exec(QStringLiteral("CREATE USER IF NOT EXISTS 't_app_old'@'127.0.0.1' IDENTIFIED BY 'antiga';"
                              " GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON `%1`.* TO 't_app_old'@'127.0.0.1';"
                              " insert into sistema_usuarios (nome, nick, nivel) values ('ZE', 'ZE', 'NIVEL2')")
                   .arg(p.database));
    // The returned password is ignored: the account exists already, and the login below with
    // 'antiga' shows that its password is kept.
    SchemaLoader::ensureApplicationAccount(admin, p.database, QStringLiteral("t_app_old"), QStringLiteral("127.0.0.1"),
                                           QString());
    DbParams app = p;
    app.userName = QStringLiteral("t_app_old");
    app.password = QStringLiteral("antiga");
    DbConnection db;
    db.setParams(app);
    // These writes must still work. The same table accepts a change of nome here and refuses one
    // of nivel below, so the rights are set by column.
    db.exec(QStringLiteral("insert into sistema_msgedom (codigo, str1) values ('QTEST', 'x');"
                           " update sistema_usuarios set nome = 'JOSE' where nick = 'ZE'"));
    for (const char* sql : {"update sistema_usuarios set nivel = 'MASTER' where nick = 'ZE'",
                            "insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) values (1, 'X', 'S')",
                            "delete from sistema_usuarios where nick = 'ZE'"}) {
      bool refused = false;
      try {
        db.exec(QString::fromLatin1(sql));
      } catch (const EDatabaseError& e) {
        // A guarded column is denied with 1143 and a guarded table with 1142.
        refused = e.code() == 1142 || e.code() == 1143;
      }
      QVERIFY2(refused, sql);
    }
    // One value proves three things: nome was changed by the permitted update, nivel was not, and
    // the row survived the DELETE.
    QCOMPARE(admin.query(QStringLiteral("select concat(nome, nivel) from sistema_usuarios where nick = 'ZE'")).text(0, 0),
             QStringLiteral("JOSENIVEL2"));
    admin.exec(QStringLiteral("DROP USER 't_app_old'@'127.0.0.1'"));
    TestDatabase::dropSchema();
  }

  void theProjectSchemaLoadsIntoAFreshDatabase() {
    const DbParams p = TestDatabase::freshSchema();
    DbConnection db;
    db.setParams(p);
    const DbResult r = db.query(QStringLiteral("select count(*) from information_schema.tables where table_schema = database()"
                                               " and table_name in ('sistema_cadastro', 'sistema_msgedom', 'sistema_usuarios')"));
    QCOMPARE(r.text(0, 0), QStringLiteral("3"));
    // Reads an accented value back, which fails if the schema file or the connection uses the
    // wrong character set.
    const DbResult accents = db.query(QStringLiteral("select str3 from sistema_msgedom where codigo='QECIV' and str1='VIUVO'"));
    QCOMPARE(accents.text(0, 0), QStringLiteral("VIÚVA"));
    TestDatabase::dropSchema();
  }
};

// Nothing here shows a window, so the tests run without a GUI application and need no display.
QTEST_GUILESS_MAIN(TestSchemaLoader)
#include "tst_SchemaLoader.moc"
