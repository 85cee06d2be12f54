// The title record against the real database: business days through the
// holiday calendar, the derived display state and state date, the audit
// text, the protocol numbering under its lock (eight desks at once, no
// number twice, no gap) and the all-or-nothing write of a title with its
// audit row.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/RecordKey.h"
#include "protest/record/Auditoria.h"
#include "protest/record/ProtestoEstados.h"
#include "protest/register/ProtestoRegistro.h"
#include "protest/register/Protesto_Unit.h"

using namespace ProtestoEstados;

// Checks the rules of a title both in C++ and in the SQL functions, defaults and numbering of a
// schema created for this run. One connection, opened in initTestCase and closed in
// cleanupTestCase, serves the cases in the order they are declared; the threads of the desk case
// open their own. Rows outlive the case that wrote them, so a case that counts titles or expects a
// given number first empties tb_protesto and, where numbers must start at 1, sets the counter back
// to 0. The last case needs the thousands of titles left by the desk case, so keep it behind that
// one.
class TestProtestoTitulo : public QObject {
  Q_OBJECT
  DbConnection db_;

  // First column of the first row as text. No row and a NULL both come back as an empty string, so
  // a case that must tell them apart asks the result's isNull itself.
  QString scalar(const QString& sql) {
    const DbResult r = db_.query(sql);
    return r.rowCount() && !r.isNull(0, 0) ? r.text(0, 0) : QString();
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    // Holds for this session only. Without strict mode an insert that leaves out a required column
    // gets the type's implicit default instead of an error, which lets the cases name just the
    // columns they need.
    db_.exec(QStringLiteral("set sql_mode=''"));
  }
  void cleanupTestCase() {
    // Closed first, so this session no longer uses the schema when it is dropped.
    db_.close();
    TestDatabase::dropSchema();
  }
  // A failed test's rows stay for inspection.
  void cleanup() {
    TestDatabase::keepIfFailed({QStringLiteral("tb_protesto"), QStringLiteral("tb_protesto_numeracao"),
                                QStringLiteral("sistema_usuarios_auditoria")});
  }

  // The starting day is not counted, and weekends and holidays are stepped over. From Friday 17
  // April 2026, three days are Monday 20, Wednesday 22 and Thursday 23, as Tuesday 21 is a
  // holiday.
  void businessDays_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");
    // 2026-03-06 is a Friday.
    QTest::newRow("friday plus three is wednesday") << "2026-03-06" << 3 << "2026-03-11";
    QTest::newRow("saturday plus one is monday") << "2026-03-07" << 1 << "2026-03-09";
    // With nothing to add the date comes back as it is: a Saturday is not moved on to Monday.
    QTest::newRow("zero days") << "2026-03-07" << 0 << "2026-03-07";
    QTest::newRow("four days for the protest date") << "2026-03-06" << 4 << "2026-03-12";
    // Tiradentes (21 April, recurring) on a Tuesday of 2026.
    QTest::newRow("recurring holiday skipped") << "2026-04-17" << 3 << "2026-04-23";
    // The dated row of 20 November 2026 (a Friday).
    QTest::newRow("dated holiday skipped") << "2026-11-19" << 1 << "2026-11-23";
    // The recurring 20 November row is gone: 2023-11-20 was a working Monday.
    QTest::newRow("no holiday before its year") << "2023-11-17" << 1 << "2023-11-20";
  }
  void businessDays() {
    QFETCH(QString, from);
    QFETCH(int, days);
    QTEST(scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil('%1', %2)").arg(from).arg(days)), "expected");
  }

  void businessDaysOfAnEmptyDateAreEmpty() {
    // Asked of the result directly, since scalar would give the same empty string for a missing
    // row.
    QVERIFY(db_.query(QStringLiteral("select sistema_funcoes_IncDiaUtil(NULL, 3)")).isNull(0, 0));
  }

  // The same start and count as the first businessDays row, which ends on Wednesday 11 March. With
  // Tuesday 10 March a holiday the three days are the 9th, 11th and 12th.
  void aNewDatedHolidayMovesTheDeadline() {
    db_.exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('2026-03-10')"));
    QCOMPARE(scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil('2026-03-06', 3)")), QStringLiteral("2026-03-12"));
    // The calendar is shared by the whole run, so the added holiday is taken out again.
    db_.exec(QStringLiteral("delete from sistema_calendario_feriados where data = '2026-03-10'"));
  }

  // One day on each side of the limit, so that a shift by one in either direction fails a row.
  void prescribedFromThe1827thDay_data() {
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("state");
    QTest::newRow("1826 days") << 1826 << "PROTESTADO";
    QTest::newRow("1827 days") << 1827 << "PRESCRITO";
    QTest::newRow("1828 days") << 1828 << "PRESCRITO";
  }
  void prescribedFromThe1827thDay() {
    QFETCH(int, daysAgo);
    QFETCH(QString, state);
    // The server's date, not this machine's, so the age in days is counted from the day the
    // database is in.
    const QDate today = QDate::fromString(scalar(QStringLiteral("select curdate()")), Qt::ISODate);
    const QDate pt = today.addDays(-daysAgo);
    QCOMPARE(situacaoReal(kProtestado, pt, today), state);
    // The register's list computes the same in its SQL.
    db_.exec(QStringLiteral("delete from tb_protesto"));
    // The only row in the table, so row 0 of the list below is this title.
    db_.exec(QStringLiteral("insert into tb_protesto (chave, situacao, pt_data) values ('p1', 'PROTESTADO', '%1')")
                 .arg(pt.toString(Qt::ISODate)));
    // The list's text carries a marker for its filter; replaced by nothing, it leaves the list
    // unfiltered.
    const QString list = TProtesto::ListSQL().replace(QStringLiteral("<%WHERE%>"), QString());
    const DbResult r = db_.query(list);
    QCOMPARE(r.text(0, r.columnIndex(u"situacao_real")), state);
    // The date is the day the limit was reached, not today: for a title 1828 days old it is
    // yesterday. A title still PROTESTADO has none.
    if (state == kPrescrito)
      QCOMPARE(r.text(0, r.columnIndex(u"exclusao_data")), pt.addDays(1827).toString(Qt::ISODate));
    else
      QVERIFY(r.isNull(0, r.columnIndex(u"exclusao_data")));
  }

  // The five dates all differ, so a state that reads the wrong field cannot pass by chance.
  void stateDates() {
    Datas d;
    d.pg = QDate(2026, 1, 2);
    d.dv = QDate(2026, 1, 3);
    d.st = QDate(2026, 1, 4);
    d.ca = QDate(2026, 1, 5);
    d.pt = QDate(2020, 1, 1);
    QCOMPARE(exclusaoData(kPago, d), d.pg);
    QCOMPARE(exclusaoData(kDevolvido, d), d.dv);
    QCOMPARE(exclusaoData(kSustado, d), d.st);
    QCOMPARE(exclusaoData(kCancelado, d), d.ca);
    // Counted from the protest date, with no field of its own: 1 January 2020 gives 1 January
    // 2025.
    QCOMPARE(exclusaoData(kPrescrito, d), QDate(2020, 1, 1).addDays(1827));
    // An entered title shares the dv field with a returned one; historico words such a date as a
    // scheduled return.
    QCOMPARE(exclusaoData(kApontado, d), d.dv);
    // These two states give an invalid date even though every field above is filled.
    QVERIFY(!exclusaoData(kProtestado, d).isValid());
    QVERIFY(!exclusaoData(kIrregular, d).isValid());
    const Historico agendado = historico(kApontado, QDate(2026, 3, 11));
    QCOMPARE(agendado.rotulo, QStringLiteral("Dev. Agenda:"));
    QCOMPARE(agendado.texto, QString::fromUtf8("DEVOLUÇÃO AGENDADA PARA 11/03/2026"));
    QCOMPARE(historico(kApontado, QDate()).texto, QStringLiteral("AGUARDANDO PROSSEGUIMENTO DO PROCESSO"));
  }

  void lifecycle() {
    QVERIFY(transicaoPermitida(kApontado, kPago));
    QVERIFY(transicaoPermitida(kProtestado, kCancelado));
    // A cancellation can be undone, but only back to PROTESTADO, not to APONTADO as the check
    // below shows.
    QVERIFY(transicaoPermitida(kCancelado, kProtestado));
    QVERIFY(!transicaoPermitida(kPago, kProtestado));
    QVERIFY(!transicaoPermitida(kCancelado, kApontado));
    QVERIFY(!transicaoPermitida(kDevolvido, kPago));
    QCOMPARE(estados().size(), 7);
  }

  void auditText() {
    TAuditoriaTexto t;
    t.linha(QString::fromUtf8("Situação"), QStringLiteral("APONTADO"), QStringLiteral("PAGO"));
    t.linha(QStringLiteral("Pagamento [Data]"), QString(), QStringLiteral("10/03/2026"));
    // Equal values add no line, so the text compared below has two entries. They are parted by a
    // bare carriage return with none at the end, and an empty old value is written as NULL.
    t.alteracao(QStringLiteral("Igual"), QStringLiteral("X"), QStringLiteral("X"));
    QCOMPARE(t.texto(), QString::fromUtf8("Situação: APONTADO > PAGO\rPagamento [Data]: NULL > 10/03/2026"));
    const auto q = [this](const QString& s) { return db_.quote(s); };
    // The reference goes in as an SQL expression, hence its own quotes here;
    // aFailedEntryWritesNothingAndKeepsItsNumber passes a subselect in the same place.
    db_.exec(Auditoria::insertSql(q, QStringLiteral("ANA"), QStringLiteral("PROCESSO - Receber Pagamento"),
                                  QStringLiteral("'7'"), t.texto()));
    const DbResult r = db_.query(QStringLiteral(
        "select usuario, modulo, descricao, referencia, descricao_detalhada from sistema_usuarios_auditoria "
        "order by id desc limit 1"));
    // The caller does not pass the module; insertSql supplies it.
    QCOMPARE(r.text(0, 1), QString::fromUtf8("Protesto de Títulos"));
    QCOMPARE(r.text(0, 3), QStringLiteral("7"));
    QCOMPARE(r.text(0, 4), t.texto());
  }

  void moneyKeepsFourDecimalsAndImportedTitlesGetNumberAndWaitFlag() {
    db_.exec(QStringLiteral("delete from tb_protesto"));
    // Neither numero nor custas_aguardar is named, so the values read back come from the
    // database's side.
    db_.exec(QStringLiteral("insert into tb_protesto (chave, tit_valorprotestado, proc_eletronico) "
                            "values ('m1', 1234.5678, 'SIM')"));
    const DbResult r =
        db_.query(QStringLiteral("select tit_valorprotestado, numero, custas_aguardar from tb_protesto where chave='m1'"));
    QCOMPARE(r.text(0, 0), QStringLiteral("1234.5678"));
    // Only checked to be above zero, as the counter is not reset in this case.
    QVERIFY(r.text(0, 1).toInt() > 0);
    QCOMPARE(r.text(0, 2), QString::fromUtf8("NÃO"));
  }

  void aNumberIsNeverGivenTwice() {
    db_.exec(QStringLiteral("delete from tb_protesto"));
    // A number given by hand also moves the sequence on: the next title takes 501, not the number
    // after the last automatic one.
    db_.exec(QStringLiteral("insert into tb_protesto (chave, numero) values ('n1', 500)"));
    // A title entered after one with its own number goes on from it.
    db_.exec(QStringLiteral("insert into tb_protesto (chave) values ('n2')"));
    QCOMPARE(scalar(QStringLiteral("select numero from tb_protesto where chave='n2'")), QStringLiteral("501"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             db_.exec(QStringLiteral("insert into tb_protesto (chave, numero) values ('n3', 501)")));
  }

  void aFailedEntryWritesNothingAndKeepsItsNumber() {
    db_.exec(QStringLiteral("delete from tb_protesto"));
    db_.exec(QStringLiteral("update tb_protesto_numeracao set ultimo = 0"));
    ExecInTransaction(QStringLiteral("insert into tb_protesto (chave, situacao) values ('f1', 'APONTADO');"), &db_);
    // The title and its audit row are sound and the third statement fails, so there is work to
    // roll back. The audit row's subselect must see the number just given to f2 inside the same
    // unit.
    const QString failing =
        QStringLiteral("insert into tb_protesto (chave, situacao) values ('f2', 'APONTADO');\r\n") +
        Auditoria::insertSql([this](const QString& s) { return db_.quote(s); }, QStringLiteral("ANA"),
                             QStringLiteral("x"), QStringLiteral("(select numero from tb_protesto where chave='f2')"),
                             QStringLiteral("d")) +
        QStringLiteral("\r\ninsert into tabela_que_nao_existe values (1);");
    QVERIFY_THROWS_EXCEPTION(std::exception, ExecInTransaction(failing, &db_));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where chave='f2'")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria where descricao='x'")),
             QStringLiteral("0"));
    ExecInTransaction(QStringLiteral("insert into tb_protesto (chave, situacao) values ('f3', 'APONTADO');"), &db_);
    // f1 took 1 and f2 took 2. The rollback also puts the counter back, so f3 gets 2 again and no
    // gap is left.
    QCOMPARE(scalar(QStringLiteral("select numero from tb_protesto where chave='f3'")), QStringLiteral("2"));
  }

  void eightDesksEnteringAtOnceGetDistinctGaplessNumbers() {
    db_.exec(QStringLiteral("delete from tb_protesto"));
    db_.exec(QStringLiteral("update tb_protesto_numeracao set ultimo = 0"));
    DbParams p = TestDatabase::serverParams();
    p.database = TestDatabase::schemaName();
    // The count can differ on a cluster, so the totals below are computed from kDesks.
    const int kDesks = ClusterDesks::desks(8);
    constexpr int kTitles = 500;
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < kDesks; ++d) {
      // The desk number is captured by value because the loop goes on changing it; failures is a
      // reference, so the threads have to end before this function returns. An exception leaving a
      // thread would end the program, so it is caught inside and counted.
      desks.emplace_back(QThread::create([p, d, &failures] {
        try {
          DbConnection c(QStringLiteral("desk%1").arg(d));
          // Over the nodes of a cluster when the tests run on one.
          c.setParams(ClusterDesks::forDesk(p, d));
          c.open();
          for (int i = 0; i < kTitles; ++i) {
            // The title and its audit row in one unit, as the register saves it.
            const QString k = QStringLiteral("d%1-%2").arg(d).arg(i);
            // The key is unique to desk and title, as d3-17, so the subselect finds the number of
            // this very title while other desks are inserting.
            c.executeUnit(QStringLiteral("INSERT INTO tb_protesto SET chave='%1', situacao='APONTADO';\r\n"
                                         "INSERT INTO sistema_usuarios_auditoria (usuario, modulo, descricao, "
                                         "referencia) VALUES ('D%2', 'Protesto de Títulos', 'teste', "
                                         "(SELECT numero FROM tb_protesto WHERE chave='%1'));")
                              .arg(k)
                              .arg(d));
          }
        } catch (const std::exception& e) {
          qWarning("desk %d: %s", d, e.what());
          ++failures;
        }
      }));
      desks.back()->start();
    }
    // The limit of five minutes applies to each wait, not to the whole loop.
    for (auto& t : desks) QVERIFY(t->wait(QDeadlineTimer(300000)));
    QCOMPARE(failures.load(), 0);
    // As many distinct numbers as titles, with the lowest 1 and the highest equal to the count,
    // leave no room for a gap: eight desks give exactly 1 to 4000.
    const DbResult r = db_.query(QStringLiteral("select count(*), count(distinct numero), min(numero), max(numero) "
                                                "from tb_protesto"));
    QCOMPARE(r.text(0, 0).toInt(), kDesks * kTitles);
    QCOMPARE(r.text(0, 1).toInt(), kDesks * kTitles);
    QCOMPARE(r.text(0, 2).toInt(), 1);
    QCOMPARE(r.text(0, 3).toInt(), kDesks * kTitles);
    // Each audit row names the number its own title got.
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria a join tb_protesto t "
                                   "on t.numero = a.referencia where a.descricao = 'teste'")),
             QString::number(kDesks * kTitles));
  }

  // Runs after the desks filled the table.
  void theRegistersLookupsReadThroughIndexes() {
    // Refreshes the index statistics the optimizer chooses by. With few rows or stale figures it
    // may prefer a full scan even where an index fits.
    db_.exec(QStringLiteral("analyze table tb_protesto"));
    QStringList sqls;
    for (const char* c : {"dev_cpf_cnpj", "ced_cpf_cnpj", "cred_cpf_cnpj"})
      sqls << ProtestoRegistro::ultimoPorDocumentoSql(QString::fromLatin1(c), QStringLiteral("'529.982.247-25'"));
    sqls << ProtestoRegistro::apresentanteSql(QStringLiteral("'00.000.000/0001-91'"))
         << ProtestoRegistro::ultimoLivroProtestoSql() << ProtestoRegistro::ultimoTituloSql()
         << QStringLiteral("SELECT MAX(DV_PROCESSO) FROM TB_PROTESTO");
    // A plan has a row for each table it reads, so all rows are checked; ALL is the access type of
    // a full table scan.
    for (const QString& sql : sqls) {
      const DbResult plan = db_.query(QStringLiteral("explain ") + sql);
      for (int r = 0; r < plan.rowCount(); ++r)
        QVERIFY2(plan.text(r, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(sql));
    }
  }
};

// Runs on a core application without a GUI, so no display is needed; widgets cannot be used in
// these cases.
QTEST_GUILESS_MAIN(TestProtestoTitulo)
#include "tst_ProtestoTitulo.moc"
