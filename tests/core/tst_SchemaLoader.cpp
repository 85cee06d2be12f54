// Every subsystem's schema files load in subsystem order, then file order.
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/SchemaLoader.h"

class TestSchemaLoader : public QObject {
  Q_OBJECT
 private slots:
  void filesComeInSubsystemThenFileOrder() {
    QTemporaryDir root;
    for (const char* f : {"clients/schema/001_a.sql", "core/schema/002_b.sql", "core/schema/001_c.sql",
                          "seal_program/schema/001_z.sql", "reports/schema/005_r.sql", "core/schema/notes.txt"}) {
      const QString path = root.filePath(QString::fromLatin1(f));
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
    QTest::newRow("backtick") << "x`; drop database y; `" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "a.b" << false;
  }
  void schemaNamesAreIdentifiersOnly() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(SchemaLoader::isValidSchemaName(name), valid);
  }

  void theProjectSchemaLoadsIntoAFreshDatabase() {
    const DbParams p = TestDatabase::freshSchema();
    DbConnection db;
    db.setParams(p);
    const DbResult r = db.query(QStringLiteral("select count(*) from information_schema.tables where table_schema = database()"
                                               " and table_name in ('sistema_cadastro', 'sistema_msgedom', 'sistema_usuarios')"));
    QCOMPARE(r.text(0, 0), QStringLiteral("3"));
    const DbResult accents = db.query(QStringLiteral("select str3 from sistema_msgedom where codigo='QECIV' and str1='VIUVO'"));
    QCOMPARE(accents.text(0, 0), QStringLiteral("VIÚVA"));
    TestDatabase::dropSchema();
  }
};

QTEST_GUILESS_MAIN(TestSchemaLoader)
#include "tst_SchemaLoader.moc"
