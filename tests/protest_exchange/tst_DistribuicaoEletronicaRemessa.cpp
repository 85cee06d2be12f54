// The remittance's distribution through its questions and window, driven
// through the real modal loops.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/ui/DialogScript.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Remessa_Unit.h"

namespace {
// Passed in as the current day, so the result does not depend on the clock. The dates written as
// text in remessa are chosen around it.
const QDate kToday(2026, 12, 10);
void put(QByteArray& line, int col, const QByteArray& value) { line.replace(col - 1, value.size(), value); }

// A remittance of n titles, the second due tomorrow.
QString remessa(const QString& dir, int n) {
  QByteArray bytes;
  QByteArray h(600, ' ');
  // One string covers three fields: the record type 0, the presenter 237 and the start of the name
  // at column 5.
  put(h, 1, "0237BANCO DO EXEMPLO S.A.");
  put(h, 45, "10122026BFOSDTTPR000042");
  auto num = [](qint64 v, int w) { return QByteArray::number(v).rightJustified(w, '0'); };
  put(h, 68, num(n, 4));
  put(h, 597, "0001");
  bytes += h + "\r\n";
  for (int i = 0; i < n; ++i) {
    QByteArray d(600, ' ');
    put(d, 1, "1237");
    put(d, 214, "DMI");
    put(d, 217, "T" + QByteArray::number(i));
    put(d, 228, "01102026");
    // The second title falls due on 11 December, one day after kToday, and is the one the test
    // expects refused with code 01.
    put(d, 236, i == 1 ? "11122026" : "01122026");
    put(d, 244, "001");
    // Two amounts of 14 digits side by side, each 10000 cents. The trailer's total of 10000 * n
    // has to agree with them.
    put(d, 247, "0000000001000000000000010000");
    put(d, 298, "DEVEDOR " + QByteArray::number(i));
    // Records are numbered through the file: the header is 1, the details run from 2 to n + 1 and
    // the trailer is n + 2.
    put(d, 597, num(i + 2, 4));
    bytes += d + "\r\n";
  }
  QByteArray t(600, ' ');
  put(t, 1, "9237");
  put(t, 53, num(n, 5));
  put(t, 58, num(10000 * n, 18));
  put(t, 597, num(n + 2, 4));
  bytes += t + "\r\n";
  const QString path = QDir(dir).filePath("B2371012.261");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
// The key events go to QApplication::focusWidget(), which exists only inside the active window, so
// the window is activated before the field gets the focus.
void focusOn(QWidget* w) {
  QApplication::setActiveWindow(w->window());
  w->setFocus(Qt::TabFocusReason);
}
// Answers the two numbering questions with Enter, after typing into them
// when values are given.
DialogScript::Answer numbering(const QString& number = QString(), const QString& office = QString()) {
  // Captures copies, because the answer runs later, inside the dialog's modal loop, when the
  // arguments are gone. An empty value leaves the proposed one and just presses Enter.
  return [=](QDialog& d) {
    for (const auto& [name, value] : {std::pair{"PRM001", number}, std::pair{"PRM002", office}}) {
      QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY(w);
      focusOn(w);
      if (!value.isEmpty()) {
        // Selects the proposed value first, so that the typed text replaces it and is not added to
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), value);
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
  };
}
}  // namespace

// Each test queues its answers in the order the dialogs will appear and then calls
// DistributeRemessa, which returns after the last dialog has closed.
class TestDistribuicaoEletronicaRemessa : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    db_->exec("insert into sistema_cadastro (CODIGO, VALOR) values ('DSPCRTNUM', '1,2,3') "
              "on duplicate key update VALOR = '1,2,3'");
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    DialogScript::reset();
    db_->exec("delete from tb_pt_distribuicao");
    // One existing row, number 10 at office 1. The proposal that follows is number 11 at office
    // 02, and number 10 counts as taken.
    db_->exec("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (10, 1)");
    dir_ = std::make_unique<QTemporaryDir>();
  }

  void confirmingRecordsTheTitlesAndWritesTheFiles() {
    const QString path = remessa(dir_->path(), 4);
    QStringList ids, refusals;
    DialogScript::push(numbering());
    // Reads the grid before confirming: column 0 is the number, 1 the office and 7 the refusal.
    DialogScript::push([&](QDialog& d) {
      auto* grid = d.findChild<QTableWidget*>("DBGrid1");
      QVERIFY(grid);
      for (int r = 0; r < grid->rowCount(); ++r) {
        ids << grid->item(r, 0)->text() + "/" + grid->item(r, 1)->text();
        refusals << grid->item(r, 7)->text();
      }
      DialogScript::click(d.findChild<QPushButton*>("btConfirmar"));
    });
    DialogScript::pushKey(Qt::Key_Return);
    const bool ok = DistributeRemessa(path, *db_, kToday);
    QVERIFY2(ok, qPrintable(DialogScript::texts().join('|')));
    // From 11 at office 02 the accepted titles go to 02, 03 and then back to 01. The refused
    // second title uses neither a number nor a turn.
    QCOMPARE(ids, (QStringList{"000011/02", "/", "000012/03", "000013/01"}));
    QCOMPARE(refusals, (QStringList{"", "01", "", ""}));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Arquivo processado com sucesso."));
    QCOMPARE(scalar(*db_, "select group_concat(id order by id) from tb_pt_distribuicao"), QStringLiteral("10,11,12,13"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"01-C2371012.261", "02-C2371012.261", "03-C2371012.261", "B2371012.261", "C2371012.261"}));
  }

  // Cancels once in the questions and once in the window, on the same file. The one row left is
  // the one from init, and the folder still holds nothing but the remittance.
  void cancellingTheQuestionsOrTheWindowWritesNothing() {
    const QString path = remessa(dir_->path(), 2);
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>("btCancelar")); });
    DialogScript::pushKey(Qt::Key_Return);
    QVERIFY(!DistributeRemessa(path, *db_, kToday));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação cancelada pelo usuário."));
    DialogScript::push(numbering());
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QPushButton*>("btCancelar")); });
    QVERIFY(!DistributeRemessa(path, *db_, kToday));
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("1"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"B2371012.261"});
  }

  void anOfficeOutsideTheListIsAClearMessage() {
    const QString path = remessa(dir_->path(), 2);
    // Office 07 is not among the three configured, so the run ends with a message that lists the
    // valid ones, before any window is confirmed.
    DialogScript::push(numbering("000020", "07"));
    DialogScript::pushKey(Qt::Key_Return);
    QVERIFY(!DistributeRemessa(path, *db_, kToday));
    QVERIFY2(DialogScript::texts().last().contains(QStringLiteral("01, 02, 03")), qPrintable(DialogScript::texts().join('|')));
  }

  // Number 000010 already exists from init. The questions accept it and the failure comes on
  // confirming, after which no output file may remain.
  void aTakenNumberIsReportedAndNothingIsWritten() {
    const QString path = remessa(dir_->path(), 2);
    DialogScript::push(numbering("000010", "01"));
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QPushButton*>("btConfirmar")); });
    DialogScript::pushKey(Qt::Key_Return);
    QVERIFY(!DistributeRemessa(path, *db_, kToday));
    // Just the fixed start is compared, since the rest is the text of the underlying error.
    QVERIFY(DialogScript::texts().last().startsWith(
        QStringLiteral("    Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMensagem: ")));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"B2371012.261"});
  }
};

QTEST_MAIN(TestDistribuicaoEletronicaRemessa)
#include "tst_DistribuicaoEletronicaRemessa.moc"
