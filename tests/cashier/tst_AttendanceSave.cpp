// Storing an attendance: one unit with the new attendance row, its lines and
// the client, texts stored exactly, a second save updating and deleting, a
// failure in the unit's last statement leaving nothing behind, and two desks
// saving and numbering at once.
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "ActLines.h"
#include "CashierFixture.h"
#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "core/LoginFixture.h"
#include "core/db/DbConnection.h"

using namespace CashierFixture;
using namespace Attendance;

namespace {
using ActLines::act;
using ActLines::m;

// With id and numerar left at their defaults, save() inserts a new attendance and leaves it a
// budget; a test sets r.id to update, or r.numerar to get a number. The header date is fixed so
// the stored row can be compared as text, while hoje follows the clock.
SaveRequest request(const QString& cliente = QStringLiteral("MARIA DA SILVA")) {
  SaveRequest r;
  r.usuarioId = 7;
  r.hoje = QDate::currentDate();
  r.header = Header{QDate(2026, 12, 15), cliente, QStringLiteral("52998224725"), QStringLiteral("obs")};
  return r;
}

}  // namespace

// The tests share one database and rows pile up from test to test, so checks go by the id just
// saved, by a client name of their own or by counts taken before and after. A new test must not
// expect empty tables.
class TestAttendanceSave : public QObject, Desk {
  Q_OBJECT
  int count(const QString& table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

 private slots:
  // QtTest runs this once before the tests, and a failure here keeps them from running at all.
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    QVERIFY(db().isConnected());
  }
  void cleanupTestCase() { dropDesk(); }

  void aNewAttendanceIsStoredWithItsLinesInOneUnit() {
    // Two equal 1001 lines show that lines are told apart by id and not merged by act; 20.125
    // needs more than two decimals to survive.
    std::vector<Line> lines{act("1001", "10"), act("1001", "10"), act("2001", "20.125")};
    lines[2].desc = m("-5.5");  // a negative number must not turn into 0
    const SaveResult s = save(db(), request(), lines);
    QVERIFY(s.id > 0);
    QVERIFY(s.atendimento.isEmpty());  // a budget until it is numbered
    QCOMPARE(s.statusPgto, 1);         // a budget: no number, nothing paid
    for (const Line& l : lines) QVERIFY(l.id > 0);
    // concat_ws leaves out null arguments, so a column stored as null would shorten the text and
    // fail the comparison. The document goes in as bare digits and is expected back with its mask.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', usuario_id, date(data), cliente, cliente_cpf_cnpj, observacao, status_pgto) "
                                   "from caixa_mov_atendimento where id = %1").arg(s.id)),
             QStringLiteral("7|2026-12-15|MARIA DA SILVA|529.982.247-25|obs|1"));
    // The rows come back ordered by id but are compared with the ids in list order, so this also
    // checks that the lines got ascending ids in the order they were passed.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws(':', id, ato_codigo, valor_emolumento, ato_valor_desc) order by id) "
                                   "from caixa_mov_itens where indice = %1").arg(s.id)),
             QStringLiteral("%1:1001:10.0000:0.0000,%2:1001:10.0000:0.0000,%3:2001:20.1250:-5.5000")
                 .arg(lines[0].id).arg(lines[1].id).arg(lines[2].id));
    // The stored lines read back equal to what the desk held.
    const std::vector<Line> back = loadLines(db(), s.id);
    // A failed QCOMPARE returns from the test, which keeps the loop below from indexing past a
    // shorter result.
    QCOMPARE(int(back.size()), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(back[i].id, lines[i].id);
      QVERIFY(back[i].sameCharge(lines[i]));
    }
  }

  void aSecondSaveUpdatesKeptLinesDeletesRemovedOnesAndInsertsNewOnes() {
    std::vector<Line> lines{act("1001", "10"), act("1001", "10"), act("3001", "30")};
    SaveRequest r = request();
    const SaveResult first = save(db(), r, lines);
    // Both ids are read before the erase, which shifts the third line into index 1.
    const int removed = lines[1].id, kept = lines[0].id;
    lines.erase(lines.begin() + 1);
    lines[0].desc = m("2");
    lines.push_back(act("4001", "40"));
    r.id = first.id;
    // The script must be built before the second save: 4001 still has id 0 here and counts as an
    // insert, while after save() it would have an id and count as an update.
    const QString script = buildSaveScript(db(), r, lines);
    QVERIFY(!script.contains(QStringLiteral("insert into caixa_mov_atendimento")));
    QCOMPARE(script.count(QStringLiteral("insert caixa_mov_itens")), 1);
    QCOMPARE(script.count(QStringLiteral("update caixa_mov_itens")), 2);
    const SaveResult second = save(db(), r, lines);
    QCOMPARE(second.id, first.id);
    QCOMPARE(lines[0].id, kept);
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where id = %1").arg(removed)), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(ato_codigo, '-', ato_valor_desc) order by id) from caixa_mov_itens "
                                   "where indice = %1").arg(first.id)),
             QStringLiteral("1001-2.0000,3001-0.0000,4001-0.0000"));
  }

  void everyTextIsStoredExactly() {
    // It mixes what could end or alter a quoted SQL text: quotes, a backslash, a backslash before
    // a quote, a semicolon, a comment mark and the like wildcards, besides accented letters.
    const QString odd = QStringLiteral("D'ÁVILA \\ \"ç\" ; -- \\' %_");
    Line l = act("1001", "10");
    l.codigo = QStringLiteral("1001'\\");
    l.referencia = QStringLiteral("R'\\");
    l.descricao = odd;
    std::vector<Line> lines{l};
    SaveRequest r = request(odd);
    r.header.observacao = odd + QStringLiteral("\r\nlinha 2");
    // This is no CPF or CNPJ, so it must be stored as typed, unlike the digits in request(), which
    // gain a mask.
    r.header.documento = QStringLiteral("ISENTO'\\");
    const SaveResult s = save(db(), r, lines);
    const DbResult a = db().query(QStringLiteral("select cliente, cliente_cpf_cnpj, observacao from caixa_mov_atendimento where id = %1").arg(s.id));
    QCOMPARE(a.text(0, 0), odd);
    QCOMPARE(a.text(0, 1), QStringLiteral("ISENTO'\\"));
    QCOMPARE(a.text(0, 2), odd + QStringLiteral("\r\nlinha 2"));
    const DbResult i = db().query(QStringLiteral("select ato_codigo, ato_referencia, ato_descricao from caixa_mov_itens where indice = %1").arg(s.id));
    QCOMPARE(i.text(0, 0), QStringLiteral("1001'\\"));
    QCOMPARE(i.text(0, 1), QStringLiteral("R'\\"));
    QCOMPARE(i.text(0, 2), odd);
  }

  void aFailureInTheLastStatementLeavesNothingBehind() {
    const int atendimentos = count(QStringLiteral("caixa_mov_atendimento"));
    const int itens = count(QStringLiteral("caixa_mov_itens"));
    std::vector<Line> lines{act("1001", "10"), act("2001", "20")};
    {
      // The fault lasts for the inner block only, because the save at the end of the test needs
      // the real function again.
      FailingStateFunction fault(db());
      QVERIFY_THROWS_EXCEPTION(EDatabaseError, save(db(), request(), lines));
    }
    QCOMPARE(count(QStringLiteral("caixa_mov_atendimento")), atendimentos);
    QCOMPARE(count(QStringLiteral("caixa_mov_itens")), itens);
    for (const Line& l : lines) QCOMPARE(l.id, 0);  // still new: the next save inserts them
    // The same vector is saved again. Had the failed save left ids in it, these lines would be
    // taken as stored ones and updated, and the new attendance would have no lines.
    const SaveResult s = save(db(), request(), lines);
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where indice = %1").arg(s.id)), QStringLiteral("2"));
  }

  void theTenThousandthNumberOfADayIsRefusedAndNothingIsStored() {
    // With today as the counter's day and 9998 as the last number given, the next save takes 9999,
    // the highest that fits the four digits.
    db().exec(QStringLiteral("update caixa_mov_atendimento_numeracao set dia = curdate(), ultimo = 9998 where id = 1"));
    std::vector<Line> lines{act("1001", "10")};
    SaveRequest r = request();
    r.numerar = true;
    const SaveResult last = save(db(), r, lines);
    QCOMPARE(last.atendimento.right(4), QStringLiteral("9999"));
    const int atendimentos = count(QStringLiteral("caixa_mov_atendimento"));
    const int itens = count(QStringLiteral("caixa_mov_itens"));
    std::vector<Line> more{act("1001", "10")};
    try {
      // r still has no id, so this is a second new attendance and not an update of the one
      // numbered 9999.
      save(db(), r, more);
      QFAIL("a ten-thousandth attendance was numbered");
    } catch (const EDatabaseError& e) {
      // The text is checked because another database error would be caught here as well and pass
      // for the refusal.
      QVERIFY2(e.message().contains(QStringLiteral("9999 atendimentos")), qPrintable(e.message()));
    }
    QCOMPARE(count(QStringLiteral("caixa_mov_atendimento")), atendimentos);
    QCOMPARE(count(QStringLiteral("caixa_mov_itens")), itens);
    // The refused save must leave the counter at 9999 and not at 10000, as the counter belongs to
    // the same unit as the rows.
    QCOMPARE(scalar(QStringLiteral("select ultimo from caixa_mov_atendimento_numeracao where id = 1")), QStringLiteral("9999"));
    // The counter is put back because later tests also set numerar, and with 9999 already given
    // today their saves would be refused.
    db().exec(QStringLiteral("update caixa_mov_atendimento_numeracao set dia = null, ultimo = 0 where id = 1"));
  }

  void aFailedUpdateKeepsTheStoredAttendanceAsItWas() {
    std::vector<Line> lines{act("1001", "10")};
    SaveRequest r = request();
    const SaveResult s = save(db(), r, lines);
    r.id = s.id;
    r.header.cliente = QStringLiteral("OUTRO NOME");
    std::vector<Line> changed = lines;
    changed.clear();
    // The failed save would rename the client, delete the 1001 line and insert 5001, so the checks
    // below cover an update, a delete and an insert undone together. lines keeps the stored id to
    // compare with.
    changed.push_back(act("5001", "50"));
    {
      FailingStateFunction fault(db());
      QVERIFY_THROWS_EXCEPTION(EDatabaseError, save(db(), r, changed));
    }
    QCOMPARE(scalar(QStringLiteral("select cliente from caixa_mov_atendimento where id = %1").arg(s.id)), QStringLiteral("MARIA DA SILVA"));
    QCOMPARE(scalar(QStringLiteral("select group_concat(id) from caixa_mov_itens where indice = %1").arg(s.id)),
             QString::number(lines[0].id));
  }

  // Two desks on one server; eight over the nodes of a cluster.
  // Two desks saving new attendances step by step side by side never wait on
  // each other before the day's counter: no lock of one desk's lines is in
  // the way of the other's (a range delete of the new attendance's lines
  // would lock the gap both insert into, and deadlock them).
  void twoNewAttendancesInterleavedNeverWaitOnEachOther() {
    const DbParams p = dm_->DATABASE.params();
    // Both connections are driven from this one thread, so a desk that waits cannot be released by
    // the other: the wait ends in a lock timeout, which arrives as the EDatabaseError caught
    // below.
    DbConnection a(QStringLiteral("deskA")), b(QStringLiteral("deskB"));
    std::vector<QStringList> steps;
    for (DbConnection* c : {&a, &b}) {
      c->setParams(p);
      c->open();
      // One second instead of the server's much longer default makes a row lock wait fail quickly.
      c->exec(QStringLiteral("set sql_mode = ''; set session innodb_lock_wait_timeout = 1"));
      std::vector<Line> lines{act("1001", "10"), act("2001", "20"), act("3001", "30")};
      SaveRequest r = request(QStringLiteral("LADO A LADO"));
      r.numerar = true;
      // Splitting at line ends relies on the script having one statement per line, so the texts
      // used here must not contain a line break. The transaction is opened and committed by hand
      // around these steps.
      steps.push_back(buildSaveScript(*c, r, lines).split(QLatin1Char('\n')));
    }
    const qsizetype counter = steps[0].indexOf(QStringLiteral("select caixa_mov_atendimento_gerar(@atd) as atendimento;"));
    // indexOf gives -1 when the statement is not found, which this check also catches. The index
    // found in the first script serves for the second because both requests have the same shape.
    QVERIFY(counter > 0);
    try {
      a.exec(QStringLiteral("start transaction"));
      b.exec(QStringLiteral("start transaction"));
      for (qsizetype i = 0; i < counter; ++i) {
        a.exec(steps[0][i]);
        b.exec(steps[1][i]);
      }
      // From the counter on the desks take turns: a must commit before b draws its number, or b
      // would wait for a counter that a still holds. These steps go through query() since the
      // numbering is a select that returns a row.
      for (qsizetype i = counter; i < steps[0].size(); ++i) a.query(steps[0][i]);
      a.exec(QStringLiteral("commit"));
      for (qsizetype i = counter; i < steps[1].size(); ++i) b.query(steps[1][i]);
      b.exec(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
      QFAIL(qPrintable(QStringLiteral("a desk waited on the other: ") + e.message()));
    }
    // Two attendances with three lines each give 2 and 6; the join would show a lower count if a
    // line had been lost or hung on no attendance.
    QCOMPARE(scalar(QStringLiteral("select concat(count(distinct a.id), '|', count(*)) from caixa_mov_atendimento a"
                                   " join caixa_mov_itens i on i.indice = a.id"
                                   " where a.cliente = 'LADO A LADO' and a.atendimento is not null")),
             QStringLiteral("2|6"));
  }

  void twoDesksSavingAndNumberingAtOnceGetDistinctAttendances() {
    const int kDesks = ClusterDesks::desks(2);
    constexpr int kRounds = 25;
    const DbParams p = dm_->DATABASE.params();
    // Both lists get their full size before a thread starts, and each thread writes only its own
    // element d, so no mutex is needed.
    QList<QList<std::pair<int, QString>>> got(kDesks);
    QList<QString> errors(kDesks);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < kDesks; ++d) {
      // d is captured by value because the loop changes it while the threads run; the rest is
      // captured by reference and outlives them.
      threads.emplace_back(QThread::create([&, d] {
        try {
          DbConnection c(QStringLiteral("desk%1").arg(d));
          c.setParams(ClusterDesks::forDesk(p, d));
          c.open();
          c.exec(QStringLiteral("set sql_mode = ''"));
          for (int i = 0; i < kRounds; ++i) {
            std::vector<Line> lines{act("1001", "10"), act("2001", "20")};
            SaveRequest r = request(QStringLiteral("DESK %1 #%2").arg(d).arg(i));
            r.numerar = true;
            const SaveResult s = save(c, r, lines);
            got[d].append({s.id, s.atendimento});
          }
        } catch (const std::exception& e) {
          // An exception that left the thread function would end the process, so its text is kept
          // and the main thread reports it.
          errors[d] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    // The results may be read only after the threads have ended; wait() returns false if one takes
    // over a minute.
    for (auto& t : threads) QVERIFY(t->wait(60000));
    for (const QString& e : errors) QVERIFY2(e.isEmpty(), qPrintable(e));
    QSet<int> ids;
    QSet<QString> numbers;
    for (const auto& desk : got)
      for (const auto& [id, numero] : desk) {
        ids.insert(id);
        // Twelve characters are the eight of the date and the four of the day's counter.
        QCOMPARE(numero.size(), 12);
        numbers.insert(numero);
      }
    // Two desks with 25 rounds each must give 50 different ids and 50 different numbers; a
    // repeated one would shrink the set.
    QCOMPARE(ids.size(), kDesks * kRounds);
    QCOMPARE(numbers.size(), kDesks * kRounds);
    // Each attendance holds its own two lines and its own client.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_atendimento a where cliente like 'DESK %' and "
                                   "(select count(*) from caixa_mov_itens i where i.indice = a.id) <> 2")),
             QStringLiteral("0"));
  }
};

QTEST_GUILESS_MAIN(TestAttendanceSave)
#include "tst_AttendanceSave.moc"
