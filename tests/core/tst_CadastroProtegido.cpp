// The office's credentials in their own table: an office database that kept
// them among the settings gets them moved by the schema step, once, with
// nothing lost; a run over rows written again in the old place (a desk of
// an older version) keeps the newer value and never empties a kept one.
#include <QFile>
#include <QTest>

#include "common/SourceTree.h"
#include "common/TestDatabase.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"

namespace {
const QString kStep = QStringLiteral("core/schema/071_cadastro_protegido.sql");
}

class TestCadastroProtegido : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;

  QString rows(const QString& table) {
    const DbResult r = db_->query(QStringLiteral("select CODIGO, coalesce(VALOR, '<nulo>') from %1"
                                                 " where CODIGO in ('DSPCRASNH', 'PRTCRASNH', 'RTDDUTPAS') order by CODIGO")
                                      .arg(table));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0) + QLatin1Char('=') + r.text(i, 1);
    return out.join(QLatin1Char(' '));
  }
  void runStepAgain() {
    QFile f(SourceTree::root() + QLatin1Char('/') + kStep);
    QVERIFY(f.open(QIODevice::ReadOnly));
    db_->exec(QString::fromUtf8(f.readAll()));
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    db_->setParams(params_);
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }

  void anOlderDatabaseHasItsCredentialsMovedOnce() {
    // The office as the version before the step left it.
    db_->exec(QStringLiteral("drop table sistema_cadastro_protegido;"
                             "delete from sistema_schema_aplicados where arquivo = %1;"
                             "replace into sistema_cadastro (CODIGO, VALOR) values"
                             " ('PRTCRASNH', 'ENC1:cifrado-prt'), ('dspcrasnh', 'em-claro'), ('RTDDUTPAS', ''),"
                             " ('CADGRLRZO', 'CARTÓRIO ÚNICO')")
                  .arg(db_->quote(kStep)));
    QCOMPARE(SchemaLoader::updateSchema(*db_, params_.database, SourceTree::root()), QStringList{kStep});
    QCOMPARE(rows(QStringLiteral("sistema_cadastro")), QString());
    QCOMPARE(rows(ProtectedSettings::table()),
             QStringLiteral("DSPCRASNH=em-claro PRTCRASNH=ENC1:cifrado-prt RTDDUTPAS="));
    QCOMPARE(db_->query(QStringLiteral("select VALOR from sistema_cadastro where CODIGO = 'CADGRLRZO'")).text(0, 0),
             QStringLiteral("CARTÓRIO ÚNICO"));
    // Once: the next run of the tool applies nothing.
    QCOMPARE(SchemaLoader::updateSchema(*db_, params_.database, SourceTree::root()), QStringList());
    QCOMPARE(GetCadastroSecret(QStringLiteral("DSPCRASNH"), *db_, QString()), QStringLiteral("em-claro"));
  }

  void runningTheStepAgainLosesNothing() {
    // An older desk wrote a new password, and an empty one, in the old place.
    db_->exec(QStringLiteral("replace into sistema_cadastro (CODIGO, VALOR) values ('DSPCRASNH', 'nova'), ('PRTCRASNH', '')"));
    runStepAgain();
    QCOMPARE(rows(QStringLiteral("sistema_cadastro")), QString());
    QCOMPARE(rows(ProtectedSettings::table()),
             QStringLiteral("DSPCRASNH=nova PRTCRASNH=ENC1:cifrado-prt RTDDUTPAS="));
    runStepAgain();
    QCOMPARE(rows(ProtectedSettings::table()),
             QStringLiteral("DSPCRASNH=nova PRTCRASNH=ENC1:cifrado-prt RTDDUTPAS="));
  }
};

QTEST_GUILESS_MAIN(TestCadastroProtegido)
#include "tst_CadastroProtegido.moc"
