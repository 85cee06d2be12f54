// The attendance tables' stored functions on the real database: the payment
// state of every rule, attendance numbers from several desks at once, and
// the CPF/CNPJ checks.
#include <QtTest>
#include <atomic>
#include <set>
#include <thread>

#include "cashier/attendance/PaymentStates.h"
#include "common/ClusterDesks.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

// Runs the attendance functions on a fresh schema and reads their answers back through one
// connection. PaymentStates supplies the SQL text, scalar() runs it, and the tests compare both
// the returned value and what was stored in the row. Qt Test runs the slots in the order they are
// declared and rows stay until the schema is dropped, so a new test has to allow for numbers
// already given out. The concurrency test is the exception to the single connection: each of its
// threads opens its own from params_.
class TestAttendanceStates : public QObject {
  Q_OBJECT
  DbConnection db_{QStringLiteral("states")};
  DbParams params_;

  // Also used for statements that write: the stored functions are called through a select, so
  // their result arrives as an ordinary first cell.
  QString scalar(const QString& sql) { return db_.query(sql).text(0, 0); }
  int attendance(const QString& numero, int status = 0) {
    // A null QString stores SQL null, which is an attendance without a number, while an empty but
    // non-null one would be stored as ''. Status 0 likewise becomes null, so a literal 0 cannot be
    // stored through this helper.
    db_.exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, status) values (%1, now(), 'CLIENTE', %2)")
                 .arg(numero.isNull() ? QStringLiteral("null") : db_.quote(numero), status ? QString::number(status) : QStringLiteral("null")));
    // The last insert id belongs to the connection, so it has to be read on db_ before another
    // insert there replaces it.
    return scalar(QStringLiteral("select last_insert_id()")).toInt();
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_.setParams(params_);
    db_.open();
  }
  void cleanupTestCase() {
    // The connection is closed before the schema it works on is dropped.
    db_.close();
    TestDatabase::dropSchema();
  }

  void stateNames() {
    const QStringList names{"ORÇADO", "DEVEDOR", "PAGO", "PAGO PARCIALMENTE", "ESTORNADO PARCIALMENTE",
                            "ESTORNADO", "DEVOLVIDO", "", "FINALIZADO"};
    // Codes start at 1 and the list at 0, hence c - 1. Code 8 has an empty name, so by its text it
    // cannot be told from the codes outside 1 to 9 checked next.
    for (int c = 1; c <= 9; ++c) QCOMPARE(PaymentStates::name(c), names[c - 1]);
    QCOMPARE(PaymentStates::name(0), QString());
    QCOMPARE(PaymentStates::name(10), QString());
    QVERIFY(PaymentStates::countsAsPaid(3));
    QVERIFY(!PaymentStates::countsAsPaid(9));
    QCOMPARE(PaymentStates::formatNumber(QStringLiteral("202612160042")), QStringLiteral("20261216.0042"));
  }

  // lines: amounts per line as "emolument+fermoju-deduction-discount" sums;
  // payments: "+v" valid, "-v" reversed.
  void paymentState_data() {
    // The numbers differ from row to row because the column is unique and the attendances of
    // earlier rows are still stored.
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");  // "valor_emolumento,valor_iss,dlegal_emolumento,ato_valor_desc[,x]" (x: executed)
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<int>("state");
    QTest::newRow("budget") << QString() << 0 << QStringList{"10,1,0,0"} << QStringList{} << 1;
    QTest::newRow("empty budget") << QString() << 0 << QStringList{} << QStringList{} << 1;
    QTest::newRow("numbered, owes") << "202601010001" << 0 << QStringList{"10,1,0,0"} << QStringList{} << 2;
    // Status 2 alone makes an unnumbered attendance owe; the same row with status 0 would be a
    // budget, state 1.
    QTest::newRow("charged budget owes") << QString() << 2 << QStringList{"10,0,0,0"} << QStringList{} << 2;
    QTest::newRow("nothing to pay") << "202601010002" << 0 << QStringList{"10,0,10,0"} << QStringList{} << 8;
    // The lines come to 10 + 1 = 11 and 5 - 1 = 4, so the single payment of 15 covers them
    // exactly.
    QTest::newRow("paid") << "202601010003" << 0 << QStringList{"10,1,0,0", "5,0,0,1"} << QStringList{"+15"} << 3;
    QTest::newRow("paid in two") << "202601010004" << 0 << QStringList{"10,0,0,0"} << QStringList{"+4", "+6"} << 3;
    QTest::newRow("a budget paid") << QString() << 0 << QStringList{"10,0,0,0"} << QStringList{"+10"} << 3;
    QTest::newRow("paid again after a reversal") << "202601010005" << 0 << QStringList{"10,0,0,0"} << QStringList{"-10", "+10"} << 3;
    QTest::newRow("partly paid") << "202601010006" << 0 << QStringList{"10,0,0,0"} << QStringList{"+9.99"} << 4;
    // A valid 6 of 10 would be state 4 by itself; the reversed payment beside it turns it into 5.
    QTest::newRow("partly reversed") << "202601010007" << 0 << QStringList{"10,0,0,0"} << QStringList{"-4", "+6"} << 5;
    QTest::newRow("reversed") << "202601010008" << 0 << QStringList{"10,0,0,0"} << QStringList{"-10"} << 6;
    // With the lines gone there is nothing to owe, yet the reversed payment still decides the
    // state: 7, and not 8 as for an unpaid sum of zero.
    QTest::newRow("reversed, acts removed") << "202601010009" << 0 << QStringList{} << QStringList{"-10"} << 7;
    QTest::newRow("paid, every act executed") << "202601010010" << 0 << QStringList{"10,0,0,0,x", "1,0,0,0,x"} << QStringList{"+11"} << 9;
    QTest::newRow("paid, one act still open") << "202601010011" << 0 << QStringList{"10,0,0,0,x", "1,0,0,0"} << QStringList{"+11"} << 3;
    QTest::newRow("null amounts count as 0") << "202601010012" << 0 << QStringList{"null,null,null,null"} << QStringList{} << 8;
  }
  void paymentState() {
    QFETCH(QString, numero);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, payments);
    QFETCH(int, state);
    const int id = attendance(numero, status);
    for (const QString& l : lines) {
      const QStringList v = l.split(u',');
      // The amounts go into the SQL unquoted, which is what lets the text "null" in a row become a
      // real SQL null. The presence of a fifth field marks the act as executed, whatever the field
      // says.
      db_.exec(QStringLiteral("insert into caixa_mov_itens (indice, valor_emolumento, valor_iss, dlegal_emolumento, "
                              "ato_valor_desc, execucao_data) values (%1, %2, %3, %4, %5, %6)")
                   .arg(id)
                   .arg(v[0], v[1], v[2], v[3], v.size() > 4 ? QStringLiteral("now()") : QStringLiteral("null")));
    }
    for (const QString& p : payments) {
      const bool reversed = p.startsWith(u'-');
      // The sign only chooses the reversal columns and the amount is stored positive: "-4" becomes
      // 4 taken on register 1 and reversed by register 2 today.
      db_.exec(QStringLiteral("insert into caixa_mov_pgto (indice, caixa_id, pg_valor, extorno_caixa_id, extorno_data) "
                              "values (%1, 1, %2, %3, %4)")
                   .arg(id)
                   .arg(p.mid(1), reversed ? QStringLiteral("2") : QStringLiteral("null"),
                        reversed ? QStringLiteral("curdate()") : QStringLiteral("null")));
    }
    QCOMPARE(scalar(PaymentStates::updateSql(id)).toInt(), state);
    // The function must store the state as well as return it.
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(id)).toInt(), state);
  }

  void unknownAttendanceGivesNull() {
    QVERIFY(db_.query(PaymentStates::updateSql(987654)).isNull(0, 0));
    QVERIFY(db_.query(PaymentStates::numberSql(987654)).isNull(0, 0));
  }

  void aNumberIsKeptAndHasTheDaysFormat() {
    const int id = attendance(QString());
    const QString n = scalar(PaymentStates::numberSql(id));
    // Eight digits of date followed by four of the day's counter.
    QCOMPARE(n.size(), 12);
    QCOMPARE(n.left(8), scalar(QStringLiteral("select date_format(curdate(), '%Y%m%d')")));
    // Asking again for a numbered attendance returns its number and does not take another from the
    // counter.
    QCOMPARE(scalar(PaymentStates::numberSql(id)), n);
    QCOMPARE(scalar(QStringLiteral("select atendimento from caixa_mov_atendimento where id = %1").arg(id)), n);
    const int next = attendance(QString());
    QCOMPARE(scalar(PaymentStates::numberSql(next)).right(4).toInt(), n.right(4).toInt() + 1);
    // The unique key backs the counter: a number given twice by hand is refused.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_.exec(QStringLiteral("update caixa_mov_atendimento set atendimento = %1 where id = %2")
                                                          .arg(db_.quote(n)).arg(next)));
  }

  // Over the nodes of a cluster when the tests run on one: there two desks'
  // numberings meet only at commit, and the later one is repeated.
  void eightDesksNeverGetTheSameNumber() {
    // The loops below use whatever count comes back, so the expected totals are built from desks
    // and not from 8.
    const int desks = ClusterDesks::desks(8);
    constexpr int each = 1000;
    // seq_1_to_N is a virtual table of MariaDB's sequence engine. With 8 desks it yields 8000
    // unnumbered attendances, which still fit the four counter digits.
    db_.exec(QStringLiteral("insert into caixa_mov_atendimento (cliente) select 'CONCORRENTE' from seq_1_to_%1").arg(desks * each));
    const DbResult ids = db_.query(QStringLiteral("select id from caixa_mov_atendimento where cliente = 'CONCORRENTE' order by id"));
    QCOMPARE(ids.rowCount(), desks * each);
    // Sized before the threads start: each desk appends only to its own inner vector and the outer
    // one never moves, so no lock is needed.
    std::vector<std::vector<QString>> got(desks);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d) {
      // The desk index is captured by value because the loop variable goes on changing while the
      // thread runs.
      threads.emplace_back([&, d] {
        try {
          DbConnection c(QStringLiteral("desk%1").arg(d));
          c.setParams(ClusterDesks::forDesk(params_, d));
          c.open();
          // Interleaved: every desk numbers every eighth attendance, each a
          // write unit of its own as the desk's save does it.
          for (int i = d; i < desks * each; i += desks)
            got[d].push_back(c.executeUnit(PaymentStates::numberSql(ids.text(i, 0).toInt())).back().text(0, 0));
        } catch (...) {
          // An exception leaving a thread would end the whole program, so it is counted here and
          // checked after the join.
          ++failures;
        }
      });
    }
    // Joining comes before the checks, since a failed QCOMPARE returns at once and destroying a
    // thread that is still joinable terminates the process.
    for (auto& t : threads) t.join();
    QCOMPARE(failures.load(), 0);
    std::set<QString> all;
    for (const auto& g : got) {
      QCOMPARE(int(g.size()), each);
      for (const QString& n : g) {
        QCOMPARE(n.size(), 12);
        all.insert(n);
      }
    }
    // The set drops duplicates, so a number given to two desks would make it smaller than the
    // total.
    QCOMPARE(int(all.size()), desks * each);
    QCOMPARE(scalar(QStringLiteral("select count(distinct atendimento) from caixa_mov_atendimento where cliente = 'CONCORRENTE'")).toInt(),
             desks * each);
    // The day's sequence has no holes: the numbers run on from the first.
    QCOMPARE(scalar(QStringLiteral("select max(right(atendimento, 4)) - min(right(atendimento, 4)) + 1 "
                                   "from caixa_mov_atendimento where cliente = 'CONCORRENTE'")).toInt(),
             desks * each);
  }

  // The counter is the day's: a new day starts again at 0001, and numbering
  // leaves the caller's last insert id as it was.
  void aNewDayStartsTheCounterAgain() {
    // Today's numbers are cleared first; otherwise 0001 could already be taken and the unique key
    // would refuse it.
    db_.exec(QStringLiteral("update caixa_mov_atendimento set atendimento = null "
                            "where atendimento like concat(date_format(curdate(), '%Y%m%d'), '%')"));
    // Yesterday's counter stands at 57, so a function that ignored the day would answer 0058.
    db_.exec(QStringLiteral("update caixa_mov_atendimento_numeracao set dia = curdate() - interval 1 day, ultimo = 57 "
                            "where id = 1"));
    const int id = attendance(QString());
    QCOMPARE(scalar(PaymentStates::numberSql(id)).right(4), QStringLiteral("0001"));
    // The numbering ran between the insert and this read, on the same connection.
    QCOMPARE(scalar(QStringLiteral("select last_insert_id()")).toInt(), id);
    // The first 1 is the comparison being true, the second is the last number given.
    QCOMPARE(scalar(QStringLiteral("select concat(dia = curdate(), '|', ultimo) from caixa_mov_atendimento_numeracao")),
             QStringLiteral("1|1"));
    QCOMPARE(scalar(PaymentStates::numberSql(attendance(QString()))).right(4), QStringLiteral("0002"));
  }

  void cpfAndCnpj_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cpf");
    QTest::addColumn<int>("cnpj");
    // Check digits by the usual modulo 11: the weighted sum of the first nine digits is 162,
    // remainder 8, giving 11 - 8 = 3; with that 3 included the sum is 204, remainder 6, giving 5.
    QTest::newRow("masked CPF") << "111.444.777-35" << 1 << 0;
    QTest::newRow("CPF digits") << "52998224725" << 1 << 0;
    QTest::newRow("CPF, wrong first digit") << "111.444.777-45" << 0 << 0;
    QTest::newRow("CPF, wrong second digit") << "111.444.777-36" << 0 << 0;
    // The leading zeros are part of the number and must be kept.
    QTest::newRow("CPF 000.000.001-91") << "000.000.001-91" << 1 << 0;
    QTest::newRow("masked CNPJ") << "11.222.333/0001-81" << 0 << 1;
    QTest::newRow("CNPJ digits") << "11444777000161" << 0 << 1;
    QTest::newRow("CNPJ, wrong digit") << "11.222.333/0001-82" << 0 << 0;
    QTest::newRow("short") << "123" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
  }
  void cpfAndCnpj() {
    QFETCH(QString, text);
    QFETCH(int, cpf);
    QFETCH(int, cnpj);
    QCOMPARE(scalar(QStringLiteral("select sistema_funcoes_valida_cpf(%1)").arg(db_.quote(text))).toInt(), cpf);
    QCOMPARE(scalar(QStringLiteral("select sistema_funcoes_valida_cnpj(%1)").arg(db_.quote(text))).toInt(), cnpj);
    QCOMPARE(scalar(QStringLiteral("select sistema_funcoes_valida_cpf(null)")).toInt(), 0);
  }
};

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestAttendanceStates)
#include "tst_AttendanceStates.moc"
