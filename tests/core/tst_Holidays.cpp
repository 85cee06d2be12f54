// The holidays dialog: one button adds a dated holiday or removes it.
#include <QDateEdit>
#include <QPushButton>
#include <QtTest>

#include "LoginFixture.h"
#include "core/settings/sist_Feriados_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

// The tests share one schema, so each uses a date of its own and leaves no row of it behind; that
// keeps them independent of their order.
class TestHolidays : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  int dated(const QString& d) {
    return LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_calendario_feriados where data = '%1'").arg(d)).toInt();
  }
  // Fixed holidays are stored by day and month, with no year, and are counted apart from the dated
  // ones.
  int fixed(int dia, int mes) {
    return LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_calendario_feriados where dia = %1 and mes = %2")
                                          .arg(dia)
                                          .arg(mes))
        .toInt();
  }
  // Gives the message caused by this press, or an empty string if there was none. Comparing the
  // number of texts before and after keeps an older message from being taken for a new one.
  QString press(Tsist_Feriados& f, const QDate& date) {
    f.DateTimePicker1->setDate(date);
    const qsizetype before = DialogScript::texts().size();
    f.btAdicionarExcluir->click();
    return DialogScript::texts().size() > before ? DialogScript::texts().last() : QString();
  }

 private slots:
  void initTestCase() { dm_ = LoginFixture::makeDModule(dir_); }
  void cleanupTestCase() {
    // The data module holds the connection, so it goes before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() { DialogScript::reset(); }

  void dialogLooks() {
    Tsist_Feriados f;
    QCOMPARE(f.size(), QSize(310, 259));
    QCOMPARE(TitleCaption(f.PnTitulo), QStringLiteral("    Cadastro de Feriados"));
    QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate());
    QCOMPARE(f.DateTimePicker1->displayFormat(), QStringLiteral("dd' de 'MMMM' de 'yyyy"));
    f.DateTimePicker1->setDate(QDate(2030, 3, 5));
    // The quoted parts of the format are literal text, and the month name must come out in
    // Portuguese.
    QCOMPARE(f.DateTimePicker1->text(), QStringLiteral("05 de março de 2030"));
    QCOMPARE(f.BtNAO->text(), QStringLiteral("Fechar"));
    QCOMPARE(f.btAdicionarExcluir->text(), QStringLiteral("Adicionar/Excluir"));
  }

  void pressingTwiceAddsThenRemoves() {
    Tsist_Feriados f;
    QCOMPARE(press(f, QDate(2030, 3, 5)), QStringLiteral("Feriado adicionado com sucesso!"));
    QCOMPARE(dated(QStringLiteral("2030-03-05")), 1);
    // After a success the picker returns to today, which is why press() sets the date again each
    // time.
    QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate());
    QCOMPARE(press(f, QDate(2030, 3, 5)), QStringLiteral("Feriado excluído com sucesso!"));
    QCOMPARE(dated(QStringLiteral("2030-03-05")), 0);
    QCOMPARE(f.DateTimePicker1->date(), QDate::currentDate());
  }

  // A date that falls on a fixed holiday can still be added as a dated one, and removing it must
  // not touch the row for 25/12.
  void fixedHolidaysStayAsTheyAre() {
    Tsist_Feriados f;
    QCOMPARE(fixed(25, 12), 1);
    QCOMPARE(press(f, QDate(2031, 12, 25)), QStringLiteral("Feriado adicionado com sucesso!"));
    QCOMPARE(dated(QStringLiteral("2031-12-25")), 1);
    QCOMPARE(press(f, QDate(2031, 12, 25)), QStringLiteral("Feriado excluído com sucesso!"));
    QCOMPARE(dated(QStringLiteral("2031-12-25")), 0);
    QCOMPARE(fixed(25, 12), 1);
  }

  void onePressRemovesEveryRowOfTheDate() {
    // The table accepts the same date twice; a removal that took a single row would leave a count
    // of 1.
    db().exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('2032-06-01'), ('2032-06-01')"));
    Tsist_Feriados f;
    QCOMPARE(press(f, QDate(2032, 6, 1)), QStringLiteral("Feriado excluído com sucesso!"));
    QCOMPARE(dated(QStringLiteral("2032-06-01")), 0);
  }

  void databaseErrorKeepsThePickedDate() {
    // Makes the dialog's statement fail. The name is restored before the checks, so a failed check
    // cannot leave later tests without the table.
    db().exec(QStringLiteral("rename table sistema_calendario_feriados to feriados_fora"));
    Tsist_Feriados f;
    press(f, QDate(2033, 1, 2));
    db().exec(QStringLiteral("rename table feriados_fora to sistema_calendario_feriados"));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QCOMPARE(f.DateTimePicker1->date(), QDate(2033, 1, 2));
  }

  void openedFromTheMenuAndClosedByEscapeOrFechar_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Fechar") << false;
  }
  void openedFromTheMenuAndClosedByEscapeOrFechar() {
    QFETCH(bool, escape);
    bool closed = false;
    // Queued beforehand, because OpenHolidays() does not return until the dialog is closed.
    DialogScript::push([&](QDialog& d) {
      if (escape) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &k);
      } else {
        DialogScript::click(d.findChild<QWidget*>(QStringLiteral("BtNAO")));
      }
      // Read inside the script, to show that the key or the button itself closed the dialog.
      closed = !d.isVisible();
    });
    OpenHolidays();
    QCOMPARE(DialogScript::shown().first().kind, QStringLiteral("Tsist_Feriados"));
    QVERIFY(closed);
  }
};

QTEST_MAIN(TestHolidays)
#include "tst_Holidays.moc"
