// The login learns the user's open cash register.
#include <QtTest>

#include "TestDatabase.h"
#include "cashier/uAtd_Caixa.h"
#include "core/db/DbConnection.h"

// Checks on a fresh schema that the lookup of a user's open register goes by the missing closing
// date and not by the day it was opened.
class TestCaixaUsuario : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }

  void openRegisterIsFoundWhateverDayItWasOpened() {
    // User 7 has a closed register 5 and the open 1234567 from yesterday; user 99 has none, which
    // reads as 0.
    db_->exec(QStringLiteral(
        "insert into caixa_mov (id, data_abertura, data_fechamento, usuario_id) values"
        " (5, now() - interval 3 day, now() - interval 2 day, 7),"
        " (1234567, now() - interval 1 day, null, 7),"
        " (9, now(), null, 8)"));
    QCOMPARE(ReadUserOpenCashRegister(*db_, 7), 1234567);
    QCOMPARE(ReadUserOpenCashRegister(*db_, 8), 9);
    QCOMPARE(ReadUserOpenCashRegister(*db_, 99), 0);
  }
};

QTEST_GUILESS_MAIN(TestCaixaUsuario)
#include "tst_CaixaUsuario.moc"
