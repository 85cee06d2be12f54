// Transfers of paid amounts to presenters against the real database: one
// presenter's paid, untransferred titles listed with their fees, marked and
// stamped as a numbered batch under the batch lock; the batches of a day
// listed, printed and reversed; numbers taken as max + 1 and never twice by
// two desks; a batch that fails in its last statement stamps nothing.
#include <QComboBox>
#include <QLineEdit>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include "ProtestFixture.h"
#include "ClusterDesks.h"
#include "FocusKeys.h"
#include "core/LoginFixture.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/printing/ProtestoRelatorio.h"
#include "protest/transfers/Protesto_Repassar_Unit.h"
#include "protest/transfers/RepasseSql.h"
#include "protest/worklist/MarkedList.h"

using namespace ProtestFixture;

class TestProtestoRepasse : public QObject, Desk, OpenedReports {
  Q_OBJECT
  // The catalogue (ISS from the transfers' default of 5%) and the titles:
  //  101 BANCO A: fees paid at presentation 12.70 + 4.20, distribution 6.30 -> 123.20
  //  102 " BANCO A " (blanks), electronic, distribution 9.99 -> 59.99, paid first
  //  105 BANCO A, batch number 0, protest paid: 30 + 2.10, distribution 6.30 + 2.10 -> 50.50
  //  106 BANCO B, entered before the catalogue starts: no distribution -> 20.00
  //  103 still entered, 104 already in batch 3: never listed.
  void fixture() {
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from caixa_atos"));
    const char* atos[][6] = {{"DSTPRT", "6", "0", "0", "0", "0"}, {"XX1006", "2", "0", "0", "0", "0"},
                             {"PRTAPT", "10", "1", "0.5", "0.05", "0.02"}, {"XX6012", "4", "0", "0", "0", "0"},
                             {"PRTPRT", "30", "0", "0", "0", "0"}};
    for (const auto& a : atos)
      db().exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, "
                               "valor_fermoju, valor_ferc, aliquota_faadep, aliquota_frmmp, acrescimo_inicial, "
                               "acrescimo_final) values ('2020-01-01', '2030-12-31', 'CE', '%1', %2, %3, %4, %5, %6, "
                               "0, 99999)")
                    .arg(a[0], a[1], a[2], a[3], a[4], a[5]));
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, numero, data, situacao, apres_nome, dev_nome, cred_nome, tit_valorprotestado, "
        "pg_data, pg_repasse_numero, pg_repasse_data, proc_eletronico, proc_ds_vrsvalor, custas_pago_ap, custas_pago_pt) "
        "values "
        "('t1', 101, '2026-03-02', 'PAGO', 'BANCO A', 'JOSE', 'LOJA 1', 100, '2026-03-05', null, null, 'NÃO', 0, 'SIM', 'NÃO'),"
        "('t2', 102, '2026-03-02', 'PAGO', '  BANCO A ', 'MARIA', 'LOJA 2', 50, '2026-03-04', null, null, 'SIM', 9.99, 'NÃO', 'NÃO'),"
        "('t3', 103, '2026-03-02', 'APONTADO', 'BANCO A', 'ANA', 'LOJA 3', 70, null, null, null, 'NÃO', 0, 'NÃO', 'NÃO'),"
        "('t4', 104, '2026-01-02', 'PAGO', 'BANCO A', 'RITA', 'LOJA 4', 80, '2026-01-05', 3, '2026-01-10', 'NÃO', 0, 'NÃO', 'NÃO'),"
        "('t5', 105, '2026-03-02', 'PAGO', 'BANCO A', 'PEDRO', 'LOJA 5', 10, '2026-03-06', 0, null, 'NÃO', 0, 'NÃO', 'SIM'),"
        "('t6', 106, '2019-05-02', 'PAGO', 'BANCO B', 'LUCAS', 'LOJA 6', 20, '2019-05-06', null, null, 'NÃO', 0, 'NÃO', 'NÃO')"));
  }
  QString lote(const char* chave) {
    return scalar(QStringLiteral("select concat(ifnull(pg_repasse_numero, 'null'), ' ', ifnull(pg_repasse_data = "
                                 "curdate(), 'null')) from tb_protesto where chave = '%1'")
                      .arg(QString::fromLatin1(chave)));
  }
  QStringList numeros(TProtesto_Repassar& w) {
    QStringList l;
    for (int i = 0; i < w.ClientDS->rowCount(); ++i) l << w.ClientDS->index(i, 0).data().toString();
    return l;
  }

 private slots:
  void initTestCase() {
    loginAna({"PRTCT30033"});
    InstallDialogKit();
    noteReports();
  }
  void cleanupTestCase() {
    stopNotingReports();
    dropDesk();
  }
  void init() {
    scriptDialogs();
    relatorios_.clear();
  }
  // A failed test's rows stay for inspection (the next test empties the tables).
  void cleanup() {
    TestDatabase::keepIfFailed({QStringLiteral("tb_protesto"), QStringLiteral("tb_protesto_repasse_numeracao")});
  }

  void aPresentersPaidTitlesAreListedWithTheirFees() {
    fixture();
    TProtesto_Repassar w;
    w.show();
    // Names stored with blanks around them are offered once, trimmed.
    QStringList nomes;
    for (int i = 0; i < w.ComboBox1->count(); ++i) nomes << w.ComboBox1->itemText(i);
    QCOMPARE(nomes, (QStringList{"BANCO A", "BANCO B"}));
    QCOMPARE(w.ComboBox1->currentIndex(), -1);
    QVERIFY(!w.btPagar->isEnabled());
    w.ComboBox1->setCurrentIndex(0);
    w.ComboBox1->setFocus();
    QTest::keyClick(w.ComboBox1, Qt::Key_Return);
    QCOMPARE(numeros(w), (QStringList{"000102", "000101", "000105"}));
    QCOMPARE(w.ClientDS->index(0, 6).data().toString(), QStringLiteral("R$ 59,99"));
    QCOMPARE(w.ClientDS->index(1, 6).data().toString(), QStringLiteral("R$ 123,20"));
    QCOMPARE(w.ClientDS->index(2, 6).data().toString(), QStringLiteral("R$ 50,50"));
    QCOMPARE(w.lbTotalListado->text(), QStringLiteral("R$ 233,69"));
    QCOMPARE(w.lbTotalSelecionado->text(), QStringLiteral("R$ 233,69"));
    QCOMPARE(w.Soma_Eletronico().toDecimalText(2), QStringLiteral("59.99"));
    QCOMPARE(w.Soma_Distribuicao().toDecimalText(2), QStringLiteral("24.69"));
    QCOMPARE(w.Soma_CustasPagas().toDecimalText(2), QStringLiteral("49.00"));
    QVERIFY(w.btPagar->isEnabled());

    // The marker column's title unmarks all: nothing to confirm.
    w.DBGrid1TitleClick(0);
    QCOMPARE(w.lbTotalSelecionado->text(), QStringLiteral("R$ 0,00"));
    QCOMPARE(w.lbTotalListado->text(), QStringLiteral("R$ 233,69"));
    QVERIFY(!w.btPagar->isEnabled());
    w.DBGrid1TitleClick(0);
    // A click in another cell does nothing; in the protocol cell or a double click anywhere it toggles.
    w.DBGrid1CellClick(0, 3);
    QCOMPARE(w.lbTotalSelecionado->text(), QStringLiteral("R$ 233,69"));
    w.DBGrid1CellClick(0, 0);
    QCOMPARE(w.lbTotalSelecionado->text(), QStringLiteral("R$ 173,70"));
    w.DBGrid1DblClick(2);
    QCOMPARE(w.lbTotalSelecionado->text(), QStringLiteral("R$ 123,20"));

    // A presenter without catalogue rows for its date: distribution 0.
    w.ComboBox1->setCurrentIndex(1);
    QCOMPARE(w.ClientDS->rowCount(), 0);
    w.btListar->click();
    QCOMPARE(numeros(w), QStringList{"000106"});
    QCOMPARE(w.lbTotalListado->text(), QStringLiteral("R$ 20,00"));
  }

  void aBatchIsStampedPrintedReversedAndMadeAgain() {
    fixture();
    TProtesto_Repassar w;
    w.show();
    w.ComboBox1->setCurrentIndex(0);
    w.btListar->click();
    w.DBGrid1CellClick(0, 0);  // 102 stays out of this batch

    // Without the right nothing is stamped and the rows stay.
    recusa();
    w.btPagar->click();
    QCOMPARE(lote("t1"), QStringLiteral("null null"));
    QCOMPARE(w.ClientDS->rowCount(), 3);
    QVERIFY(relatorios_.isEmpty());

    concede();
    w.btPagar->click();
    // Batch 3 exists: the new one is 4, dated by the server, and it is printed.
    QCOMPARE(lote("t1"), QStringLiteral("4 1"));
    QCOMPARE(lote("t5"), QStringLiteral("4 1"));
    QCOMPARE(lote("t2"), QStringLiteral("null null"));
    QCOMPARE(lote("t4"), QStringLiteral("3 0"));
    QCOMPARE(relatorios_, (QList<QStringList>{{"1718", "direto", "4"}}));
    // The presenter still has 102: it stays chosen, the list is emptied.
    QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("BANCO A"));
    QCOMPARE(w.ClientDS->rowCount(), 0);
    w.btListar->click();
    QCOMPARE(numeros(w), QStringList{"000102"});

    // The batches of today.
    DialogScript::push([&](QDialog& d) {
      auto& c = static_cast<TProtesto_RepassarControle&>(d);
      QCOMPARE(c.ClientDS->rowCount(), 1);
      QStringList row;
      for (int i = 0; i < 7; ++i) row << c.ClientDS->item(0, i)->text();
      QCOMPARE(row, (QStringList{"000004", QDate::currentDate().toString("dd/MM/yyyy"), "BANCO A", "R$ 110,00",
                                 "R$ 14,70", "R$ 49,00", "R$ 173,70"}));
      QVERIFY(c.btEstornar->isEnabled() && c.btImprimir->isEnabled());
      c.btImprimir->click();
      // Reversing asks the transfer right, then the question.
      concede();
      DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
      c.btEstornar->click();
      QCOMPARE(c.ClientDS->rowCount(), 0);
      QVERIFY(!c.btEstornar->isEnabled() && !c.btImprimir->isEnabled());
      c.reject();
    });
    w.btControle->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Confirmar estorno do repasse nº. 000004"));
    QCOMPARE(relatorios_.last(), (QStringList{"1718", "direto", "4"}));
    QCOMPARE(lote("t1"), QStringLiteral("null null"));
    QCOMPARE(lote("t5"), QStringLiteral("null null"));
    QCOMPARE(lote("t4"), QStringLiteral("3 0"));

    // Made again: the reversed titles are listed and take max + 1.
    w.ComboBox1->setCurrentIndex(0);
    w.btListar->click();
    QCOMPARE(numeros(w), (QStringList{"000102", "000101", "000105"}));
    concede();
    w.btPagar->click();
    QCOMPARE(lote("t2"), QStringLiteral("4 1"));
    QCOMPARE(lote("t1"), QStringLiteral("4 1"));
    QCOMPARE(relatorios_.last(), (QStringList{"1718", "direto", "4"}));
    // BANCO A has nothing left to transfer.
    QCOMPARE(w.ComboBox1->findText(QStringLiteral("BANCO A")), -1);
    QCOMPARE(w.ComboBox1->currentIndex(), -1);
  }

  void batchNumbersAreTheHighestPlusOne_data() {
    QTest::addColumn<QList<int>>("existentes");
    QTest::addColumn<int>("estornado");
    QTest::addColumn<int>("esperado");
    QTest::newRow("first batch") << QList<int>{} << 0 << 1;
    QTest::newRow("after 7 and 9, 7 reversed") << QList<int>{7, 9} << 7 << 10;
    QTest::newRow("the highest reversed comes back") << QList<int>{7, 9} << 9 << 8;
  }
  void batchNumbersAreTheHighestPlusOne() {
    QFETCH(QList<int>, existentes);
    QFETCH(int, estornado);
    db().exec(QStringLiteral("delete from tb_protesto"));
    for (int n : existentes)
      db().exec(QStringLiteral("insert into tb_protesto (chave, situacao, apres_nome, pg_repasse_numero, pg_repasse_data) "
                               "values ('b%1', 'PAGO', 'X', %1, curdate())")
                    .arg(n));
    db().exec(QStringLiteral("insert into tb_protesto (chave, situacao, apres_nome) values ('novo', 'PAGO', 'X')"));
    if (estornado) Repasse::estornar(db(), estornado);
    const qint64 id = scalar(QStringLiteral("select id from tb_protesto where chave = 'novo'")).toLongLong();
    const int n = Repasse::confirmar(db(), {id});
    QTEST(n, "esperado");
    QCOMPARE(scalar(QStringLiteral("select pg_repasse_numero from tb_protesto where chave = 'novo'")).toInt(), n);
  }

  void aBatchFailingInItsLastStatementStampsNothing() {
    fixture();
    db().exec(QStringLiteral("create trigger tg_falha before update on tb_protesto_repasse_numeracao for each row "
                             "signal sqlstate '45000' set message_text = 'falha de teste'"));
    const qint64 id = scalar(QStringLiteral("select id from tb_protesto where chave = 't1'")).toLongLong();
    bool falhou = false;
    try {
      Repasse::confirmar(db(), {id});
    } catch (const std::exception&) {
      falhou = true;
    }
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QVERIFY(falhou);
    QCOMPARE(lote("t1"), QStringLiteral("null null"));
    // The window keeps the rows of a failed batch and shows the error.
    TProtesto_Repassar w;
    w.ComboBox1->setCurrentIndex(0);
    w.btListar->click();
    db().exec(QStringLiteral("create trigger tg_falha before update on tb_protesto_repasse_numeracao for each row "
                             "signal sqlstate '45000' set message_text = 'falha de teste'"));
    concede();
    w.btPagar->click();
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QCOMPARE(w.ClientDS->rowCount(), 3);
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("falha de teste")));
    QVERIFY(relatorios_.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where pg_repasse_numero >= 4")), QStringLiteral("0"));
  }

  void twoDesksConfirmingAtOnceNeverShareANumber() {
    db().exec(QStringLiteral("delete from tb_protesto"));
    // Four desks on one server, eight over the nodes of a cluster.
    const int kDesks = ClusterDesks::desks(4);
    constexpr int kBatches = 40, kPerBatch = 2;
    for (int d = 0; d < kDesks; ++d)
      for (int i = 0; i < kBatches * kPerBatch; ++i)
        db().exec(QStringLiteral("insert into tb_protesto (chave, situacao, apres_nome) values ('d%1-%2', 'PAGO', 'MESA %1')")
                      .arg(d)
                      .arg(i));
    DbParams p = TestDatabase::serverParams();
    p.database = TestDatabase::schemaName();
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < kDesks; ++d) {
      QList<qint64> ids;
      const DbResult r = db().query(QStringLiteral("select id from tb_protesto where apres_nome = 'MESA %1' order by id").arg(d));
      for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0).toLongLong();
      desks.emplace_back(QThread::create([p, d, ids, &failures] {
        try {
          DbConnection c(QStringLiteral("mesa%1").arg(d));
          c.setParams(ClusterDesks::forDesk(p, d));
          c.open();
          for (int b = 0; b < kBatches; ++b) Repasse::confirmar(c, ids.mid(b * kPerBatch, kPerBatch));
        } catch (const std::exception& e) {
          qWarning("desk %d: %s", d, e.what());
          ++failures;
        }
      }));
      desks.back()->start();
    }
    for (auto& t : desks) QVERIFY(t->wait(QDeadlineTimer(120000)));
    QCOMPARE(failures.load(), 0);
    // Every batch number is one desk's batch of two, numbered 1..160 (four desks) without a repeat.
    const DbResult r = db().query(QStringLiteral(
        "select count(*), count(distinct apres_nome), min(pg_repasse_numero) from tb_protesto group by pg_repasse_numero "
        "having count(*) <> 2 or count(distinct apres_nome) <> 1"));
    QCOMPARE(r.rowCount(), 0);
    QCOMPARE(scalar(QStringLiteral("select concat(count(distinct pg_repasse_numero), ' ', max(pg_repasse_numero)) from tb_protesto")),
             QStringLiteral("%1 %1").arg(kDesks * kBatches));
  }

  // A desk in the middle of its batch holds the lock; the other desk waits
  // for it and takes the next number instead of the same one.
  // A database error fails the test with its message, never aborts the program.
  void aDeskWaitsForTheBatchBeingMadeAtAnother() {
    try {
      deskWaitsForTheBatch();
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }

 private:
  void deskWaitsForTheBatch() {
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("insert into tb_protesto (chave, situacao, apres_nome) values ('m1', 'PAGO', 'X'), "
                             "('m2', 'PAGO', 'X')"));
    const qint64 m2 = scalar(QStringLiteral("select id from tb_protesto where chave = 'm2'")).toLongLong();
    // A row lock holds only on its own server: on a cluster both desks and
    // the watch on the process list use the node of the test's connection.
    DbParams p = db().params();
    DbConnection a(QStringLiteral("mesaA"));
    a.setParams(p);
    a.open();
    a.exec(QStringLiteral("start transaction"));
    a.exec(QStringLiteral("select ultimo from tb_protesto_repasse_numeracao where id = 1 for update"));
    a.exec(QStringLiteral("set @n = (select ifnull(max(pg_repasse_numero), 0) + 1 from tb_protesto)"));
    std::atomic<int> numero{0};
    QString falha;
    // A refusal of the other desk fails the test, never aborts it.
    std::unique_ptr<QThread> b(QThread::create([p, m2, &numero, &falha] {
      try {
        DbConnection c(QStringLiteral("mesaB"));
        c.setParams(p);
        c.open();
        numero = Repasse::confirmar(c, {m2});
      } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
        numero = -1;
      }
    }));
    b->start();
    // Whatever ends this test, the other desk is let go and has finished before it returns.
    struct LetGo {
      DbConnection& a;
      QThread& b;
      ~LetGo() {
        if (b.isFinished()) return;
        a.close();
        b.wait(QDeadlineTimer(120000));
      }
    } letGo{a, *b};
    // Until the other desk's batch has been held up for a while (by a lock), or has finished.
    QDeadlineTimer limite(20000);
    while (!limite.hasExpired() && numero == 0 &&
           scalar(QStringLiteral("select count(*) from information_schema.processlist where command = "
                                 "'Query' and time_ms > 300 and id <> connection_id()")) == "0")
      QTest::qWait(10);
    QVERIFY(!limite.hasExpired());
    a.exec(QStringLiteral("update tb_protesto set pg_repasse_numero = @n, pg_repasse_data = curdate() where chave = 'm1'"));
    a.exec(QStringLiteral("commit"));
    QVERIFY(b->wait(QDeadlineTimer(20000)));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QCOMPARE(scalar(QStringLiteral("select pg_repasse_numero from tb_protesto where chave = 'm1'")), QStringLiteral("1"));
    QCOMPARE(numero.load(), 2);
    QCOMPARE(scalar(QStringLiteral("select pg_repasse_numero from tb_protesto where chave = 'm2'")), QStringLiteral("2"));
  }

 private slots:
  void theListsReadThroughIndexes() {
    // An office's register: most titles in other states or long transferred.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, situacao, apres_nome, pg_repasse_numero, pg_repasse_data) "
        "with recursive n (i) as (select 1 union all select i + 1 from n where i < 4000) "
        "select concat('x', i), if(i % 2 = 0, 'APONTADO', 'PAGO'), 'BANCO X', if(i % 2 = 0, null, 100 + i div 10), "
        "'2020-01-01' + interval (i div 10) day from n"));
    db().exec(QStringLiteral("analyze table tb_protesto"));
    const QStringList sqls = {Repasse::titulosSql(db(), QStringLiteral("BANCO A")),
                              Repasse::lotesSql(QDate::currentDate(), QDate::currentDate()),
                              QStringLiteral("select * from tb_protesto where pg_repasse_numero = 4")};
    for (const QString& sql : sqls) {
      const DbResult plan = db().query(QStringLiteral("explain ") + sql);
      QVERIFY2(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(sql));
    }
  }
};

QTEST_MAIN(TestProtestoRepasse)
#include "tst_ProtestoRepasse.moc"
