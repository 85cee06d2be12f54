// The protocol books of the top menu against the real database: the position
// step, the day books of protest and distribution with their closing rows,
// the instrument-book renumbering, the title and entity registry books with
// their check page and closing texts; each run one transaction under its
// book's lock.
#include "SourceTree.h"
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "ClusterDesks.h"
#include "FocusKeys.h"
#include "HeldBook.h"
#include "LoginFixture.h"
#include "core/books/BookLock.h"
#include "core/books/DayBook.h"
#include "core/books/ProtocolBooks.h"
#include "core/books/RegistryBook.h"
#include "core/books/TLivro.h"
#include "core/data/CadastroCache.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/grid/GridPrint.h"
#include "core/ui/DialogScript.h"

using namespace Qt::StringLiterals;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
QString iso(const QDate& x) { return x.toString(u"yyyy-MM-dd"_s); }

QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Types into the control that has the focus of the ask-values dialog.
void answer(QDialog& dlg, const QStringList& values) {
  // The fields are named PRM001, PRM002 and so on, so value 0 goes to PRM001. Each value is typed
  // as keys and closed with Return, the last one included.
  for (int i = 0; i < values.size(); ++i) {
    QWidget* w = dlg.findChild<QWidget*>(u"PRM%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')));
    // The window is made active first, because a widget gets the keyboard focus only in the active
    // window.
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    FocusKeys::typeText(values[i]);
    FocusKeys::key(Qt::Key_Return);
  }
}
}  // namespace

// A test sets the starting position with closedDay or startBook, adds titles or registrations,
// runs a book and compares the table with short text lines from titlePositions, days or bookDump.
// init empties the tables before each test. Dates are fixed, except where a rule depends on the
// current day, because weekdays and holidays decide which days get an entry.
class tst_ProtocolBooks : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  QStringList opened_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }

  // Inserts or overwrites one setting. The cache is cleared afterwards, since the books would
  // otherwise still see the value read earlier.
  void setting(const QString& codigo, const QString& valor) {
    db().exec(u"insert into sistema_cadastro (CODIGO, VALOR) values (%1, %2) on duplicate key update VALOR = %2"_s
                  .arg(db().quote(codigo), db().quote(valor)));
    ClearCadastroCache();
  }
  int addTitle(int numero, const QDate& data) {
    db().exec(u"insert into tb_protesto (numero, data) values (%1, '%2')"_s.arg(numero).arg(iso(data)));
    return int(db().lastInsertId());
  }
  // Adds the day from which a run continues. qtde is left null, and by this days() tells the
  // starting row from the days closed by a run.
  void closedDay(const QString& table, const QDate& data, int livro, int folha, int folhan) {
    // The two-argument arg fills %1 and %2 first; each single arg then takes the lowest number
    // left, so livro, folha and folhan must follow in this order.
    db().exec(u"insert into %1 (data, livro, folha, folhan) values ('%2', %3, %4, %5)"_s.arg(table, iso(data))
                  .arg(livro)
                  .arg(folha)
                  .arg(folhan));
  }
  // "livro/folha/folhan/side" of every title, by id.
  QStringList titlePositions() {
    QStringList out;
    // Only the side is replaced by "-" when null. The other columns become empty text, so a title
    // without a position reads "///-".
    const DbResult r = db().query(u"select ap_livro, ap_folha, ap_folhan, ifnull(ap_flado,'-') from tb_protesto order by id"_s);
    for (int i = 0; i < r.rowCount(); ++i)
      out << u"%1/%2/%3/%4"_s.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3));
    return out;
  }
  // "data livro/folha/folhan/side qtde" of the closed days after the first.
  QStringList days(const QString& table) {
    QStringList out;
    const DbResult r = db().query(
        u"select data, livro, folha, folhan, ifnull(flado,'-'), qtde from %1 where qtde is not null order by data"_s.arg(table));
    for (int i = 0; i < r.rowCount(); ++i)
      out << u"%1 %2/%3/%4/%5 %6"_s.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5));
    return out;
  }
  // Writes each line of a registry book except the first row, which is the opening one, as ten
  // columns with bars between them. The final line break is part of the format, as the expected
  // texts end with one too.
  QString bookDump(const QString& table) {
    QStringList out;
    // Only the RTD book is asked for origem. The RPJ dump has a fixed "-" in that place, so both
    // have the same columns.
    const bool rtd = table == u"tb_rtd_a_protocolo"_s;
    const DbResult r = db().query(u"select numero, livro, folha, folhan, ifnull(flado,'-'), data, ifnull(apresentante,'-'),"
                                  " ifnull(especie,'-'), outros_livros, %2 from %1 where id > (select min(id) from %1) order by id"_s
                                      .arg(table, rtd ? u"ifnull(origem,'-')"_s : u"'-'"_s));
    for (int i = 0; i < r.rowCount(); ++i) {
      QStringList cols;
      for (int c = 0; c < r.columnCount(); ++c) cols << r.text(i, c);
      out << cols.join(u'|');
    }
    return out.join(u'\n') + u'\n';
  }
  // Adds a registration with the book reference 12, leaves 34V to 35. A null livro, as opposed to
  // an empty one, is written as SQL NULL and stands for an entry that was not registered in a
  // book.
  void addRtd(int protocolo, const QDate& data, const QString& natureza = u"CONTRATO"_s,
              const QString& apresentante = u"JOÃO DA SILVA"_s, const QString& livro = u"12"_s,
              const QString& tipo = u"DIVERSOS"_s) {
    db().exec(u"insert into tb_rtd_b_registro (protocolo, data, natureza, apres_nome, livro, folhai, folhai_lado, folhaf, tipo)"
              " values (%1, '%2', %3, %4, %5, '34', 'V', '35', %6)"_s.arg(protocolo)
                  .arg(iso(data), db().quote(natureza), db().quote(apresentante),
                       livro.isNull() ? u"NULL"_s : db().quote(livro), db().quote(tipo)));
  }
  // The president is always MARIA, so an empty entidade shows whether the book falls back on that
  // name.
  void addRpj(int protocolo, const QDate& data, const QString& entidade = u"ASSOCIAÇÃO DOS MORADORES"_s) {
    db().exec(u"insert into tb_rpj_b_registro (protocolo, data, natureza, entidade, presidente, livro, folhai, folhaf)"
              " values (%1, '%2', 'ESTATUTO', %3, 'MARIA', 3, 10, 12)"_s.arg(protocolo)
                  .arg(iso(data), db().quote(entidade)));
  }
  void startBook(const QString& table, const QDate& data, int livro, int folha, int folhan) {
    db().exec(u"insert into %1 (numero, livro, folha, folhan, data, outros_livros) values (0, %2, %3, %4, '%5', 'ABERTURA')"_s
                  .arg(table)
                  .arg(livro)
                  .arg(folha)
                  .arg(folhan)
                  .arg(iso(data)));
  }
  // Sessions waiting for a book's row.
  int waitingDesks() { return HeldBook::waitingDesks(db()); }
  // Desk k on its node of a cluster, when the tests run on one; without k
  // on the node of the program's own connection, since a row lock holds
  // only on its own node.
  std::unique_ptr<DbConnection> desk(int k = -1) {
    // Each desk is a connection of its own, because a session does not wait for row locks that it
    // holds itself.
    auto c = std::make_unique<DbConnection>(u"desk"_s);
    c->setParams(k < 0 ? db().params() : ClusterDesks::forDesk(db().params(), k));
    c->open();
    return c;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    // Pages that would be opened for the user are only noted here, so a test can count them and
    // read the file.
    GridPrint::setOpener([this](const QString& path) { opened_ << path; });
  }
  void cleanupTestCase() {
    // The opener holds a pointer to this object and must not outlive it.
    GridPrint::setOpener(nullptr);
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void cleanup() {
    // Every question a test met was answered by its script (a plain message needs no answer).
    for (const DialogScript::Shown& x : DialogScript::shown())
      if (x.kind != u"message"_s) QVERIFY2(x.answered, qPrintable(x.text));
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    opened_.clear();
    // Some tests shorten or lengthen the wait. Setting it here gives the next test the usual value
    // even when the one before stopped early.
    BookLock::setWaitSeconds(10);
    for (const char* t : {"tb_protesto", "tb_protesto_livro", "tb_pt_distribuicao", "tb_pt_distribuicao_livro",
                          "tb_rtd_a_protocolo", "tb_rpj_a_protocolo", "tb_rtd_b_registro", "tb_rpj_b_registro",
                          "sistema_cadastro"})
      db().exec(u"delete from "_s + QString::fromLatin1(t));
    // The failing triggers are dropped here and not in the tests that create them, so one that
    // stops half way cannot spoil the next.
    db().exec(u"drop trigger if exists falha_no_fim"_s);
    // Only dated holidays go. Those stored by day and month stay, and the April tests rely on one
    // of them.
    db().exec(u"delete from sistema_calendario_feriados where data is not null"_s);
    setting(u"CADGRLCID"_s, u"Fortaleza"_s);
    // With these three at NÃO, the registry and protest books use one side of the leaf, and RTD
    // and RPJ are numbered separately. Tests of the other cases switch them on.
    setting(u"RTDPRTUVR"_s, u"NÃO"_s);
    setting(u"PRTAPTUVR"_s, u"NÃO"_s);
    setting(u"RTDRPJUNI"_s, u"NÃO"_s);
  }

  // ---- the position step ----
  void positionStep_data() {
    // side is the number of lines on one side of a leaf and coef the number of sides used, so a
    // leaf holds side times coef lines.
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("coef");
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("folha");
    QTest::addColumn<int>("folhan");
    QTest::addColumn<QString>("expected");
    // The step does not count an entry itself. The caller has already raised folhan, and a line
    // that still fits, such as 12 of 12, stays where it is.
    QTest::newRow("front") << 12 << 2 << 1 << 5 << 12 << "1/5/12/";
    QTest::newRow("first of the back") << 12 << 2 << 1 << 5 << 13 << "1/5/13/V";
    QTest::newRow("last of the back") << 12 << 2 << 1 << 5 << 24 << "1/5/24/V";
    QTest::newRow("next leaf after the back") << 12 << 2 << 1 << 5 << 25 << "1/6/1/";
    QTest::newRow("one side: next leaf") << 12 << 1 << 1 << 5 << 13 << "1/6/1/";
    QTest::newRow("35 lines, one side") << 35 << 1 << 2 << 7 << 36 << "2/8/1/";
    QTest::newRow("35 lines, back") << 35 << 2 << 2 << 7 << 36 << "2/7/36/V";
    QTest::newRow("35 lines, last of the back") << 35 << 2 << 2 << 7 << 70 << "2/7/70/V";
    QTest::newRow("35 lines, both sides: next leaf") << 35 << 2 << 2 << 7 << 71 << "2/8/1/";
    QTest::newRow("leaf 300 rolls into the next book") << 12 << 2 << 4 << 300 << 25 << "5/1/1/";
    QTest::newRow("damaged count carried whole") << 12 << 1 << 1 << 1 << 12 * 600 + 1 << "3/1/1/";
  }
  void positionStep() {
    QFETCH(int, side);
    QFETCH(int, coef);
    QFETCH(int, livro);
    QFETCH(int, folha);
    QFETCH(int, folhan);
    QFETCH(QString, expected);
    TLivro l;
    l.MaximoNaFolha = side;
    l.CoeficienteVerso = coef;
    l.Livro = livro;
    l.Folha = folha;
    l.FolhaN = folhan;
    NextProtocolBookPosition(l);
    QCOMPARE(u"%1/%2/%3/%4"_s.arg(l.Livro).arg(l.Folha).arg(l.FolhaN).arg(l.FolhaLado), expected);
  }
  void positionStepRefusesEmptyLimits() {
    TLivro l;
    // With no lines to a leaf there is no valid position. The call must throw and leave the record
    // as it was.
    l.MaximoNaFolha = 0;
    l.FolhaN = 5;
    QVERIFY_THROWS_EXCEPTION(Exception, NextProtocolBookPosition(l));
    QCOMPARE(l.FolhaN, 5);
  }

  // ---- the protest protocol book ----
  void protestBookClosesEachDay_data() {
    QTest::addColumn<QString>("versos");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("closed");
    QTest::newRow("one side") << "NÃO" << QStringList{"1/6/1/-", "1/6/2/-", "1/6/4/-"}
                              << QStringList{"2020-03-06 1/6/3/- 2"};
    QTest::newRow("both sides") << "SIM" << QStringList{"1/5/13/V", "1/5/14/V", "1/5/16/V"}
                                << QStringList{"2020-03-06 1/5/15/V 2"};
  }
  void protestBookClosesEachDay() {
    QFETCH(QString, versos);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, closed);
    setting(u"PRTAPTUVR"_s, versos);
    db().exec(u"insert into tb_protesto_livro (data, livro, folha, folhan) values ('2020-03-05', 1, 5, 12)"_s);
    // Thursday closed; two titles on Friday (entered out of protocol order) and one on Monday.
    addTitle(11, d(2020, 3, 6));
    addTitle(12, d(2020, 3, 6));
    addTitle(13, d(2020, 3, 9));
    ProtocolBooks::ProtocoloPRTAPT(false);
    QCOMPARE(DialogScript::texts(), QStringList{u"Processo concluido!!!"_s});
    QCOMPARE(titlePositions(), titles);
    QCOMPARE(days(u"tb_protesto_livro"_s), closed);  // Monday stays open
  }

  void titlesOfADayFollowTheirProtocolNumbers() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    addTitle(21, d(2020, 3, 6));
    addTitle(20, d(2020, 3, 6));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(titlePositions(), (QStringList{"1/1/2/-", "1/1/1/-"}));
  }

  void businessDayWithoutItemsTakesAnEntryAHolidayNone() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 4, 16), 1, 1, 0);
    addTitle(1, d(2020, 4, 17));  // Friday
    addTitle(2, d(2020, 4, 22));  // Wednesday; Monday 20 empty, Tuesday 21 Tiradentes
    addTitle(3, d(2020, 4, 23));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(titlePositions(), (QStringList{"1/1/1/-", "1/1/4/-", "1/1/6/-"}));
    QCOMPARE(days(u"tb_protesto_livro"_s),
             (QStringList{"2020-04-17 1/1/2/- 1", "2020-04-20 1/1/3/- 0", "2020-04-22 1/1/5/- 1"}));
  }

  void aDatedHolidayTakesNoEntry() {
    db().exec(u"insert into sistema_calendario_feriados (data) values ('2020-03-10')"_s);
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 6), 1, 1, 0);
    addTitle(1, d(2020, 3, 11));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(days(u"tb_protesto_livro"_s), (QStringList{"2020-03-09 1/1/1/- 0"}));
    QCOMPARE(titlePositions(), (QStringList{"1/1/2/-"}));
  }

  void saturdayTitleClosesItsSaturdayOnceALaterOneComes() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 6), 1, 1, 0);
    addTitle(1, d(2020, 3, 7));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(titlePositions(), (QStringList{"1/1/1/-"}));
    // A day with titles is closed only when a title of a later day exists, since more may still
    // arrive for it. So the first run places the Saturday title and writes no closing row.
    QVERIFY(days(u"tb_protesto_livro"_s).isEmpty());
    addTitle(2, d(2020, 3, 9));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(titlePositions(), (QStringList{"1/1/1/-", "1/1/3/-"}));
    QCOMPARE(days(u"tb_protesto_livro"_s), (QStringList{"2020-03-07 1/1/2/- 1"}));
  }

  void runningTwiceWritesTheSamePositionsAndNoDay() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    addTitle(1, d(2020, 3, 6));
    addTitle(2, d(2020, 3, 9));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    const QStringList first = titlePositions();
    const QStringList firstDays = days(u"tb_protesto_livro"_s);
    // The position of the title on the open Monday is wiped, so the second run has to work it out
    // again and must reach the same line.
    db().exec(u"update tb_protesto set ap_livro = null, ap_folha = null, ap_folhan = null where numero = 2"_s);
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(titlePositions(), first);
    QCOMPARE(days(u"tb_protesto_livro"_s), firstDays);
  }

  // Without a starting row there is no position to continue from. The run must end quietly,
  // without placing titles or inventing a first day.
  void emptyDayTablePlacesNothing() {
    addTitle(1, d(2020, 3, 6));
    const DayBook::RunResult r = DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(r.items, 0);
    QCOMPARE(titlePositions(), QStringList{u"///-"_s});
    QCOMPARE(scalar(u"select count(*) from tb_protesto_livro"_s), u"0"_s);
  }

  void aTitleStampedWithATimeBelongsToItsDay() {
    // A table that keeps entry times: days are still compared whole.
    db().exec(u"alter table tb_protesto modify data datetime null"_s);
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    db().exec(u"insert into tb_protesto (numero, data) values (1, '2020-03-05 15:30:00'), (2, '2020-03-06 09:00:00'),"
              " (3, '2020-03-09 00:00:01')"_s);
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    // The column type is restored before the checks, because a failing QCOMPARE leaves the
    // function at once and later tests would meet the changed table.
    db().exec(u"alter table tb_protesto modify data date null"_s);
    QCOMPARE(titlePositions(), (QStringList{"///-", "1/1/1/-", "1/1/3/-"}));
    QCOMPARE(days(u"tb_protesto_livro"_s), (QStringList{"2020-03-06 1/1/2/- 1"}));
  }

  void resetWithCtrlClosesTheDaysAgain() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    addTitle(1, d(2020, 3, 6));
    addTitle(2, d(2020, 3, 9));
    addTitle(3, d(2020, 3, 10));
    DayBook::run(db(), DayBook::Kind::Protesto, false);
    QCOMPARE(days(u"tb_protesto_livro"_s), (QStringList{"2020-03-06 1/1/2/- 1", "2020-03-09 1/1/4/- 1"}));
    // Friday's count was wrong: cut back to Thursday and number again.
    db().exec(u"update tb_protesto_livro set qtde = 7, folhan = 9 where data = '2020-03-06'"_s);
    QString title;
    DialogScript::push([&](QDialog& dlg) {
      title = DialogScript::shown().last().title;
      // The date typed is the last day to keep. The closed days after it are deleted and rebuilt
      // from the positions of the 5th, which removes the wrong count of 7.
      answer(dlg, {u"05/03/2020"_s});
    });
    ProtocolBooks::ProtocoloPRTAPT(true);
    QCOMPARE(title, u"    Protocolo [PROTESTO]"_s);
    QCOMPARE(DialogScript::texts().last(), u"Processo concluido!!!"_s);
    QCOMPARE(days(u"tb_protesto_livro"_s), (QStringList{"2020-03-06 1/1/2/- 1", "2020-03-09 1/1/4/- 1"}));
    QCOMPARE(titlePositions(), (QStringList{"1/1/1/-", "1/1/3/-", "1/1/5/-"}));
  }

  void cancelledResetWritesNothing() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    // A second day is there so that a reset which went ahead in spite of Cancelar would show as a
    // missing row.
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 6), 1, 1, 1);
    addTitle(1, d(2020, 3, 9));
    DialogScript::push([](QDialog& dlg) { DialogScript::click(dlg.findChild<QWidget*>(u"btCancelar"_s)); });
    ProtocolBooks::ProtocoloPRTAPT(true);
    QCOMPARE(scalar(u"select count(*) from tb_protesto_livro"_s), u"2"_s);
    QCOMPARE(titlePositions(), QStringList{u"///-"_s});
    QVERIFY(!DialogScript::texts().contains(u"Processo concluido!!!"_s));
  }

  void failureInTheLastStatementLeavesNothing() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    addTitle(1, d(2020, 3, 6));
    addTitle(2, d(2020, 3, 9));
    addTitle(3, d(2020, 3, 10));
    // The script writes the titles first and the closed days last.
    const QString versao = scalar(u"select versao from sistema_livros_protocolo where livro = 'PRTAPT'"_s);
    // Only Monday's closing row is refused. By then the titles have their positions, and all of
    // that has to be taken back.
    db().exec(u"create trigger falha_no_fim before insert on tb_protesto_livro for each row "
              "begin if new.data = '2020-03-09' then signal sqlstate '45000' set message_text = 'dia recusado'; end if; end"_s);
    QVERIFY_THROWS_EXCEPTION(Exception, DayBook::run(db(), DayBook::Kind::Protesto, false));
    QCOMPARE(titlePositions(), (QStringList{"///-", "///-", "///-"}));
    QCOMPARE(scalar(u"select count(*) from tb_protesto_livro"_s), u"1"_s);
    // The version in the book's lock row belongs to the same transaction, so it must go back too.
    QCOMPARE(scalar(u"select versao from sistema_livros_protocolo where livro = 'PRTAPT'"_s), versao);
    // A transaction left open would keep the book's row locked for the other desks.
    QVERIFY(!db().inTransaction());
  }

  void twoDesksAtOnceCloseEachDayOnce() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 2), 1, 1, 0);
    // The whole-number division puts three titles on each of 20 days in a row, from 3 to 22 March.
    for (int i = 0; i < 60; ++i) addTitle(100 + i, d(2020, 3, 3).addDays(i / 3));
    QString errors[2];
    // Both runs get a connection from desk() and are started while the book is held, so they
    // compete for it. Each reports its failure in its own entry of errors.
    HeldBook::twoDesksBehindAHolder(db(), [this] { return desk(); }, u"PRTAPT"_s,
                                    [](DbConnection& c, int) { DayBook::run(c, DayBook::Kind::Protesto, false); }, errors);
    // A failed check inside the helper only returns from the helper, so this test has to stop by
    // itself.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(errors[0], QString());
    QCOMPARE(errors[1], QString());
    // One desk numbered, the other found the same book and placed the same.
    // 19 days of three titles closed (the 20th stays open): four entries a day.
    QCOMPARE(scalar(u"select count(*) from tb_protesto_livro"_s).toInt(), 1 + 19);
    QCOMPARE(days(u"tb_protesto_livro"_s).last(), u"2020-03-21 1/7/4/- 3"_s);
    QCOMPARE(titlePositions().last(), u"1/7/7/-"_s);
    QCOMPARE(scalar(u"select count(*) from tb_protesto where ap_livro is null"_s), u"0"_s);
  }

  void aHeldBookRefusesWithAClearMessage() {
    closedDay(u"tb_protesto_livro"_s, d(2020, 3, 5), 1, 1, 0);
    addTitle(1, d(2020, 3, 6));
    addTitle(2, d(2020, 3, 9));
    // The run is bound to time out here, so the wait is cut to one second.
    BookLock::setWaitSeconds(1);
    auto holder = desk();
    holder->beginTransaction();
    // Locks the book's row from another connection. The lock lasts until the holder's transaction
    // ends, so the run cannot get the book in the meantime.
    holder->query(u"select versao from sistema_livros_protocolo where livro = 'PRTAPT' for update"_s);
    try {
      ProtocolBooks::ProtocoloPRTAPT(false);
      QFAIL("the held book was numbered");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), BookLock::busyText());
    }
    // Releases the row, so that the checks below and the second part start with a free book.
    holder->rollbackTransaction();
    QCOMPARE(titlePositions(), (QStringList{"///-", "///-"}));
    QVERIFY(!DialogScript::texts().contains(u"Processo concluido!!!"_s));
    // Another book is not held by it.
    closedDay(u"tb_pt_distribuicao_livro"_s, d(2020, 3, 5), 1, 1, 0);
    holder->beginTransaction();
    holder->query(u"select versao from sistema_livros_protocolo where livro = 'PRTAPT' for update"_s);
    // Each book has its own lock row, so this run must go through while PRTAPT is still held and
    // the wait is only one second.
    DayBook::run(db(), DayBook::Kind::Distribuicao, true);
    holder->rollbackTransaction();
  }

  // ---- the distribution book ----
  void distributionBookUsesBothSidesAndTheDistributionNumber() {
    // The setting for the backs belongs to the protest book. It is off here to show that the
    // distribution book uses both sides all the same.
    setting(u"PRTAPTUVR"_s, u"NÃO"_s);
    closedDay(u"tb_pt_distribuicao_livro"_s, d(2020, 3, 5), 7, 300, 22);
    // 502 goes in before 501 to show that the entries of a day are ordered by id and not by
    // insertion.
    db().exec(u"insert into tb_pt_distribuicao (id, proc_ds_data) values (502, '2020-03-06'), (501, '2020-03-06'),"
              " (503, '2020-03-06'), (504, '2020-03-09')"_s);
    ProtocolBooks::ProtocoloPRTDST(false);
    QCOMPARE(DialogScript::texts(), QStringList{u"Processo concluido!!!"_s});
    QStringList got;
    const DbResult r =
        db().query(u"select id, livro, folha, folhaN, ifnull(flado,'-') from tb_pt_distribuicao order by id"_s);
    for (int i = 0; i < r.rowCount(); ++i)
      got << u"%1 %2/%3/%4/%5"_s.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4));
    // Entry 24 is on the back; 25 is the front of the next leaf, in the next book.
    QCOMPARE(got, (QStringList{"501 7/300/23/V", "502 7/300/24/V", "503 8/1/1/-", "504 8/1/3/-"}));
    QCOMPARE(days(u"tb_pt_distribuicao_livro"_s), (QStringList{"2020-03-06 8/1/2/- 3"}));
  }

  // Cancelar is pressed at once, as only the title of the question matters: it has to name the
  // distribution book and not the protest one.
  void distributionResetAsksItsOwnQuestion() {
    closedDay(u"tb_pt_distribuicao_livro"_s, d(2020, 3, 5), 1, 1, 0);
    QString title;
    DialogScript::push([&](QDialog& dlg) {
      title = DialogScript::shown().last().title;
      DialogScript::click(dlg.findChild<QWidget*>(u"btCancelar"_s));
    });
    ProtocolBooks::ProtocoloPRTDST(true);
    QCOMPARE(title, u"    Protocolo [DISTRIBUIÇÃO]"_s);
  }

  // ---- the instrument book ----
  void instrumentBookWithoutCtrlOnlyExplains() {
    // Leaf 301 lies beyond the end of a book, so a renumbering would change it. It must stay,
    // because without Ctrl only the explanation appears.
    db().exec(u"insert into tb_protesto (numero, pt_livro, pt_folha, pt_data) values (1, 3, 301, '2020-03-06')"_s);
    ProtocolBooks::ProtocoloPRTPRT(false);
    QCOMPARE(DialogScript::texts(),
             QStringList{u"Esta função só é nescessária quando há problema na numeração do livro de Instrumento de "
                         "Protesto.\r Se esse for o caso, contate o suporte."_s});
    QCOMPARE(scalar(u"select pt_folha from tb_protesto"_s), u"301"_s);
  }

  // The position typed is the last good one, so numbering goes on after book 3, leaf 300, at book
  // 4, leaf 1. What comes later is ordered by instrument date and then by number: 13 of 3 March
  // first, then 11 and 12 of the 4th. Title 13 counts as later although its leaf is only 9,
  // because its book is higher.
  void instrumentBookRenumbersFromTheGivenPosition() {
    db().exec(u"insert into tb_protesto (numero, pt_livro, pt_folha, pt_data) values"
              " (10, 3, 299, '2020-03-02'),"  // before the position: kept
              " (12, 3, 305, '2020-03-04'), (11, 3, 304, '2020-03-04'), (13, 4, 9, '2020-03-03'),"
              " (14, null, null, '2020-03-01')"_s);  // no instrument: untouched
    QString title;
    DialogScript::push([&](QDialog& dlg) {
      title = DialogScript::shown().last().title;
      answer(dlg, {u"3"_s, u"300"_s});
    });
    ProtocolBooks::ProtocoloPRTPRT(true);
    QCOMPARE(title, u"    Instrumento de Protesto"_s);
    QCOMPARE(DialogScript::texts().last(), u"Processo concluido!!!"_s);
    QStringList got;
    const DbResult r = db().query(u"select numero, ifnull(pt_livro,'-'), ifnull(pt_folha,'-') from tb_protesto order by numero"_s);
    for (int i = 0; i < r.rowCount(); ++i) got << u"%1 %2/%3"_s.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2));
    QCOMPARE(got, (QStringList{"10 3/299", "11 4/2", "12 4/3", "13 4/1", "14 -/-"}));
  }

  // ---- the title and entity registry books ----
  void checksFindTheFaults() {
    const QDate day = d(2020, 3, 5);
    QList<RegistryBook::Registro> g;
    const auto reg = [&](int p, const QString& nat, const QString& apr, const QString& ref, const QString& tipo) {
      // The registrations share one day and the RTD origin, so they differ only in what the checks
      // look at.
      g.append({p, day, nat, apr, ref, u"RTD"_s, tipo});
    };
    // A text of spaces counts as missing.
    reg(101, u"  "_s, u"JOÃO"_s, u"B-00012 FL.034V-035"_s, u"DIVERSOS"_s);
    reg(102, u"CONTRATO"_s, u""_s, u"B-00012 FL.036-036"_s, u"DIVERSOS"_s);
    // 103 is skipped, so 104 is reported with the number expected. The count then goes on from
    // 104, and 105 is not reported again for the same gap.
    reg(104, u"CONTRATO"_s, u"JOÃO"_s, u"B-00012 FL.037-037"_s, u"DIVERSOS"_s);
    // In the RTD book a notification may lack a reference, so 105 has no fault, while 106 lacks
    // one without being a notification.
    reg(105, u"NOTIFICAÇÃO"_s, u"JOÃO"_s, u"NÃO REGISTRADA"_s, u"NOTIFICAÇÃO"_s);
    reg(106, u"CONTRATO"_s, u"JOÃO"_s, u"NÃO REGISTRADA"_s, u"DIVERSOS"_s);
    // The second argument is true for the RTD book. It is what lets notifications pass without a
    // reference.
    const QList<RegistryBook::Falta> f = RegistryBook::check(g, true);
    QStringList got;
    for (const auto& x : f) got << u"%1 %2"_s.arg(x.protocolo).arg(x.cell.trimmed());
    QCOMPARE(got, (QStringList{
                      u"101 <td style=\"color:red;\">NATUREZA NÃO INFORMADA</td>"_s,
                      u"102 <td style=\"color:red;\">APRESENTANTE NÃO INFORMADO</td>"_s,
                      u"104 <td style=\"color:red;\">SEQUÊNCIA DE PROTOCOLO [000104->000103]</td>"_s,
                      u"106 <td style=\"color:red;\">REFERÊNCIA INVÁLIDA</td>"_s,
                  }));
    // In the RPJ book a notification's missing reference is a fault too.
    QCOMPARE(RegistryBook::check(g.mid(3, 1), false).size(), 1);
  }

  void referenceText_data() {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("expected");
    // The book number is filled up to five digits and the leaves to three, with the side letter
    // placed after its leaf.
    QTest::newRow("sides") << QStringList{"A-", "12", "34", "V", "35", ""} << "A-00012 FL.034V-035";
    QTest::newRow("empty book and first leaf") << QStringList{"B-", "", "", "", "7", "V"} << "B-00000 FL.000-007V";
    // The last leaf decides whether there is a reference. Without it the result is empty, whereas
    // a missing book or first leaf is merely written as zeros.
    QTest::newRow("no last leaf") << QStringList{"B-", "12", "1", "", "", ""} << "";
    // Filling up never shortens: six digits stay six digits.
    QTest::newRow("long book kept whole") << QStringList{"B-", "123456", "1", "", "2", ""} << "B-123456 FL.001-002";
  }
  void referenceText() {
    QFETCH(QStringList, parts);
    QFETCH(QString, expected);
    QCOMPARE(RegistryBook::referencia(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]), expected);
  }

  // Of the five registrations, 101 has no nature, 104 follows a gap and 106 has no reference. 105
  // lacks one too but is a notification. Any fault stops a run without Ctrl after the page is
  // shown, before a line is written.
  void faultsWithoutCtrlShowThePageAndWriteNothing() {
    startBook(u"tb_rtd_a_protocolo"_s, d(2020, 3, 4), 1, 1, 0);
    addRtd(101, d(2020, 3, 5), u""_s);
    addRtd(102, d(2020, 3, 5));
    addRtd(104, d(2020, 3, 5));
    addRtd(105, d(2020, 3, 6), u"NOTIFICAÇÃO"_s, u"JOÃO"_s, QString(), u"NOTIFICAÇÃO"_s);
    addRtd(106, d(2020, 3, 6), u"CONTRATO"_s, u"JOÃO"_s, QString());
    ProtocolBooks::ProtocoloRTD(false);
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(QFileInfo(opened_[0]).fileName(), u"PrintHTML.htm"_s);
    QCOMPARE(QFileInfo(opened_[0]).absolutePath() + u'/', GridPrint::outputFolder());
    // The page is compared byte for byte with the stored one, so a change to its layout or wording
    // needs a new test file.
    QCOMPARE(readFile(opened_[0]), readFile(SourceTree::testData("/protocol_books/check_page.htm")));
    QCOMPARE(scalar(u"select count(*) from tb_rtd_a_protocolo"_s), u"1"_s);
    QVERIFY(DialogScript::texts().isEmpty());
  }

  void faultsWithCtrlAskAndNoGoesOn() {
    startBook(u"tb_rtd_a_protocolo"_s, d(2020, 3, 4), 1, 1, 0);
    addRtd(101, d(2020, 3, 5), u""_s);
    addRtd(102, d(2020, 3, 6));
    // The answers must be pushed in the order in which the questions come: first the date of the
    // reset, then the yes or no about the faults.
    DialogScript::push([](QDialog& dlg) { answer(dlg, {u"04/03/2020"_s}); });
    DialogScript::pushKey(Qt::Key_N, u"n"_s);
    ProtocolBooks::ProtocoloRTD(true);
    // The first text belongs to the date dialog and is skipped.
    QCOMPARE(DialogScript::texts().mid(1), (QStringList{u"Corrigir pendências primeiro?"_s, u"Operação concluida com sucesso."_s}));
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(scalar(u"select count(*) from tb_rtd_a_protocolo where numero > 0"_s), u"2"_s);
  }

  void faultsWithCtrlAndYesStopAfterTheReset() {
    startBook(u"tb_rtd_a_protocolo"_s, d(2020, 3, 4), 1, 1, 0);
    // A closing row and an entry dated after the 4th, for the reset to delete.
    db().exec(u"insert into tb_rtd_a_protocolo (numero, data) values (0, '2020-03-05'), (99, '2020-03-06')"_s);
    addRtd(101, d(2020, 3, 5), u""_s);
    DialogScript::push([](QDialog& dlg) { answer(dlg, {u"04/03/2020"_s}); });
    DialogScript::pushKey(Qt::Key_S, u"s"_s);
    ProtocolBooks::ProtocoloRTD(true);
    QCOMPARE(DialogScript::shown().first().title, u"    Protocolo [RTD]"_s);
    // The reset stands by itself; nothing was numbered.
    QCOMPARE(scalar(u"select count(*) from tb_rtd_a_protocolo"_s), u"1"_s);
    QVERIFY(!DialogScript::texts().contains(u"Operação concluida com sucesso."_s));
  }

  void registryBookLinesAndClosingTexts() {
    // Book 2, leaf 7, line 33 on the front only: line 36 is the next leaf.
    startBook(u"tb_rtd_a_protocolo"_s, d(2020, 4, 16), 2, 7, 33);
    addRtd(201, d(2020, 4, 17));                                               // Friday
    addRtd(202, d(2020, 4, 17), u"CESSÃO"_s, u"O'HARA & FILHOS"_s, u"3"_s);     // quote in the text
    addRtd(203, d(2020, 4, 22), u"NOTIFICAÇÃO"_s, u"JOÃO"_s, QString(), u"NOTIFICAÇÃO"_s);
    addRtd(204, d(2020, 4, 23));
    ProtocolBooks::ProtocoloRTD(false);
    QCOMPARE(DialogScript::texts(), QStringList{u"Operação concluida com sucesso."_s});
    QVERIFY(opened_.isEmpty());
    QFile golden(SourceTree::testData("/protocol_books/rtd_book.txt"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(bookDump(u"tb_rtd_a_protocolo"_s), QString::fromUtf8(golden.readAll()));
    // The next run has nothing left before today.
    DialogScript::reset();
    ProtocolBooks::ProtocoloRTD(false);
    // One opening row, four registrations and four closing rows make nine. The closing rows are
    // for Friday, the empty Monday, Wednesday and Thursday; Tuesday is a holiday. The last day is
    // closed as well, unlike in the day books, and the second run must add nothing.
    QCOMPARE(scalar(u"select count(*) from tb_rtd_a_protocolo"_s), u"9"_s);
  }

  void bothSidesTake35LinesOnTheBack() {
    // The registry books share this setting, so it also governs the RPJ book.
    setting(u"RTDPRTUVR"_s, u"SIM"_s);
    startBook(u"tb_rpj_a_protocolo"_s, d(2020, 3, 4), 1, 1, 34);
    addRpj(1, d(2020, 3, 5));
    addRpj(2, d(2020, 3, 5), u""_s);  // presenter from the president
    ProtocolBooks::ProtocoloRPJ(false);
    // The closing row has number 0 and its text in the reference column. The number of titles is
    // written with three digits and the city from the settings in capitals.
    QCOMPARE(bookDump(u"tb_rpj_a_protocolo"_s),
             u"1|1|1|35|-|2020-03-05|ASSOCIAÇÃO DOS MORADORES|ESTATUTO|A-00003 FL.010-012|-\n"
             "2|1|1|36|V|2020-03-05|MARIA|ESTATUTO|A-00003 FL.010-012|-\n"
             "0|1|1|37|V|2020-03-05|-|-|CERTIFICO QUE FORAM APRESENTADOS 002 TÍTULOS PARA REGISTRO. FORTALEZA, 05 de "
             "março de 2020, ENCERRO O PRESENTE A HORA LEGAL. _________________. |-\n"_s);
  }

  void commonProtocolRefusesRpjAndTheRtdBookTakesBoth() {
    setting(u"RTDRPJUNI"_s, u"SIM"_s);
    // The day is taken from the database, because the limits are compared with its curdate() and
    // the clock of the test machine may show another date.
    const QDate today = QDate::fromString(scalar(u"select curdate()"_s), u"yyyy-MM-dd"_s);
    // With a common protocol the RPJ menu entry only points to the RTD book.
    ProtocolBooks::ProtocoloRPJ(false);
    QCOMPARE(DialogScript::texts(),
             QStringList{u"    Os protocolos do RTD e RCPJ estão unificados.\r    Encerre o RTD."_s});
    startBook(u"tb_rtd_a_protocolo"_s, today.addDays(-10), 1, 1, 0);
    addRtd(1, today.addDays(-3));
    addRpj(2, today.addDays(-2));
    addRtd(3, today.addDays(-1));
    addRpj(4, today.addDays(-1));  // yesterday's RPJ: not yet
    addRtd(5, today);              // today's: never
    const QList<RegistryBook::Registro> g = RegistryBook::registrations(db(), RegistryBook::Book::RTD);
    QStringList got;
    for (const auto& x : g) got << u"%1 %2"_s.arg(x.local).arg(x.protocolo);
    QCOMPARE(got, (QStringList{"RTD 1", "RPJ 2", "RTD 3"}));
    setting(u"RTDRPJUNI"_s, u"NÃO"_s);
    // With separate books the RPJ registration is left out, and RTD 1 and 3 remain.
    QCOMPARE(RegistryBook::registrations(db(), RegistryBook::Book::RTD).size(), 2);
    db().exec(u"delete from sistema_cadastro where codigo = 'RTDRPJUNI'"_s);
    QCOMPARE(RegistryBook::registrations(db(), RegistryBook::Book::RTD).size(), 2);
  }

  void registryRunFailingAtTheEndLeavesNothing() {
    startBook(u"tb_rpj_a_protocolo"_s, d(2020, 3, 4), 1, 1, 0);
    addRpj(1, d(2020, 3, 5));
    addRpj(2, d(2020, 3, 9));
    // Closing rows are those with number 0, so the trigger lets both registrations in and refuses
    // the closing row of the second day. Everything written before it must vanish, leaving the
    // opening row.
    db().exec(u"create trigger falha_no_fim before insert on tb_rpj_a_protocolo for each row "
              "begin if new.numero = 0 and new.data = '2020-03-09' then "
              "signal sqlstate '45000' set message_text = 'linha recusada'; end if; end"_s);
    QVERIFY_THROWS_EXCEPTION(Exception, ProtocolBooks::ProtocoloRPJ(false));
    QCOMPARE(scalar(u"select count(*) from tb_rpj_a_protocolo"_s), u"1"_s);
    QVERIFY(!DialogScript::texts().contains(u"Operação concluida com sucesso."_s));
  }

  void twoDesksAtOnceAppendTheRegistryBookOnce() {
    startBook(u"tb_rpj_a_protocolo"_s, d(2020, 3, 1), 1, 1, 0);
    // Four registrations a day on ten days in a row.
    for (int i = 0; i < 40; ++i) addRpj(1 + i, d(2020, 3, 2).addDays(i / 4));
    // The settings are filled in by hand, and the lambda takes a copy, so the two runs share no
    // settings object.
    RegistryBook::Settings s;
    s.city = u"Fortaleza"_s;
    QString errors[2];
    HeldBook::twoDesksBehindAHolder(db(), [this] { return desk(); }, u"RPJ"_s,
                                    [s](DbConnection& c, int) { RegistryBook::run(c, RegistryBook::Book::RPJ, s); }, errors);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(errors[0], QString());
    QCOMPARE(errors[1], QString());
    // Should both desks append, there would be 80 rows with 40 different numbers. So the count
    // shows doubled lines, and the distinct count below shows lost ones.
    QCOMPARE(scalar(u"select count(*) from tb_rpj_a_protocolo where numero > 0"_s), u"40"_s);
    QCOMPARE(scalar(u"select count(distinct numero) from tb_rpj_a_protocolo where numero > 0"_s), u"40"_s);
  }

  // Without a desk holding the book: eight desks (over the nodes of a
  // cluster, where the book's lock does not reach the other nodes and the
  // runs meet at commit) append it at once; each line gets one number.
  void eightDesksAtOnceAppendTheRegistryBookOnce() {
    startBook(u"tb_rpj_a_protocolo"_s, d(2020, 3, 1), 1, 1, 0);
    for (int i = 0; i < 40; ++i) addRpj(1 + i, d(2020, 3, 2).addDays(i / 4));
    const int desks = ClusterDesks::desks(8);
    // Sized before the threads start, so each one writes its own element and the vector never has
    // to move.
    std::vector<QString> errors(desks);
    std::vector<std::unique_ptr<QThread>> threads;
    RegistryBook::Settings s;
    s.city = u"Fortaleza"_s;
    // What is checked is each entry numbered once, not the office's 10 s: on a
    // loaded cluster the desks queued on the holder's node wait longer than that.
    BookLock::setWaitSeconds(60);
    for (int k = 0; k < desks; ++k) {
      // k is captured by value, since the loop changes it while the threads run.
      threads.emplace_back(QThread::create([this, k, &errors, s] {
        // An exception that left the thread would end the whole program, so it is kept as text and
        // checked after the threads have finished.
        try {
          // The connection is opened inside the thread that uses it, so no two threads share one.
          auto c = desk(k);
          RegistryBook::run(*c, RegistryBook::Book::RPJ, s);
        } catch (const std::exception& e) {
          errors[k] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    // The limit of 150 seconds is well above the 60 seconds a desk may wait for the book. errors
    // may be read only after every thread has ended.
    for (auto& t : threads) QVERIFY(t->wait(150000));
    for (const QString& e : errors) QCOMPARE(e, QString());
    QCOMPARE(scalar(u"select count(*) from tb_rpj_a_protocolo where numero > 0"_s), u"40"_s);
    QCOMPARE(scalar(u"select count(distinct numero) from tb_rpj_a_protocolo where numero > 0"_s), u"40"_s);
    // Highest minus lowest plus one is 40 only when the 40 different numbers have no gap.
    QCOMPARE(scalar(u"select max(numero) - min(numero) + 1 from tb_rpj_a_protocolo where numero > 0"_s), u"40"_s);
  }

  // Goes the way of a user: hover over the button, open the offices menu, click an entry. Entry 11
  // runs the distribution book and entry 8 the RPJ book.
  void menuEntriesRunTheBooks() {
    closedDay(u"tb_pt_distribuicao_livro"_s, d(2020, 3, 5), 1, 1, 0);
    db().exec(u"insert into tb_pt_distribuicao (id, proc_ds_data) values (1, '2020-03-06'), (2, '2020-03-09')"_s);
    setting(u"UPDVERSAO"_s, u"0"_s);
    Tsist_Principal w;
    w.Pan_BtTopoConfigMouseEnter(w.Pan_BtTopoConfig);
    w.Pan_BtTopoConfigMenu_OficiosClick(w.menuEntry(6));
    w.menuItemClick(w.menuEntry(11));
    QVERIFY(w.Pan_BtTopoConfigMenu->isHidden());
    QCOMPARE(DialogScript::texts(), QStringList{u"Processo concluido!!!"_s});
    QCOMPARE(days(u"tb_pt_distribuicao_livro"_s), QStringList{u"2020-03-06 1/1/2/- 1"_s});
    // A failing run is reported and leaves the book as it was.
    db().exec(u"create trigger falha_no_fim before update on tb_pt_distribuicao for each row "
              "begin signal sqlstate '45000' set message_text = 'posição recusada'; end"_s);
    // Friday's closing row is taken away again, so the failing run has a day to close. If only the
    // starting row is left afterwards, nothing was kept.
    db().exec(u"delete from tb_pt_distribuicao_livro where data > '2020-03-05'"_s);
    w.menuItemClick(w.menuEntry(11));
    // The message from the first run is still recorded, so a count of 1 means that the failed run
    // did not report success.
    QCOMPARE(DialogScript::texts().count(u"Processo concluido!!!"_s), 1);
    QCOMPARE(scalar(u"select count(*) from tb_pt_distribuicao_livro"_s), u"1"_s);
    setting(u"RTDRPJUNI"_s, u"SIM"_s);
    w.menuItemClick(w.menuEntry(8));
    QCOMPARE(DialogScript::texts().last(), u"    Os protocolos do RTD e RCPJ estão unificados.\r    Encerre o RTD."_s);
  }

  void bookQueriesUseIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("protest titles") << "select id, data from tb_protesto where data >= '2020-01-01' order by data, numero";
    QTest::newRow("distribution") << "select id, proc_ds_data from tb_pt_distribuicao where proc_ds_data >= '2020-01-01'"
                                     " order by proc_ds_data, id";
    QTest::newRow("rtd") << "select protocolo from tb_rtd_b_registro where data >= '2020-01-01' and data < curdate()"
                            " order by data, protocolo";
    QTest::newRow("instrument") << "select id from tb_protesto where (pt_livro = 3 and pt_folha > 1) or pt_livro > 3";
  }
  void bookQueriesUseIndexes() {
    QFETCH(QString, sql);
    // The 200 titles lie in 2019, before the range that the dated queries ask for. With so many
    // rows outside the range, reading the whole table is clearly worse than using an index.
    for (int i = 0; i < 200; ++i) addTitle(i, d(2019, 1, 1).addDays(i));
    // EXPLAIN gives one row for each table read, and the type ALL means that the table is read
    // from end to end.
    const DbResult r = db().query(u"explain "_s + sql);
    for (int i = 0; i < r.rowCount(); ++i)
      QVERIFY2(r.text(i, r.columnIndex(u"type")) != u"ALL"_s, qPrintable(sql));
  }
};

QTEST_MAIN(tst_ProtocolBooks)
#include "tst_ProtocolBooks.moc"
