// Seals taken by acts: reserved by one desk only, used in the act's own
// transaction, released on cancel, and freed when the desk that held them died.
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <thread>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
int count(DbConnection& db, const QString& where) {
  return scalar(db, QStringLiteral("select count(*) from caixa_selos_estoque where ") + where).toInt();
}
// The series AB000001 … of the type, as the stock window registers it.
void stock(DbConnection& db, int tipo, int n, const QString& prefix = QStringLiteral("AB")) {
  QStringList rows;
  for (int i = 1; i <= n; ++i)
    rows << QStringLiteral("(%1, '%2%3', curdate())").arg(tipo).arg(prefix).arg(i, 6, 10, QLatin1Char('0'));
  db.exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values ") + rows.join(','));
}
SealHolder holder(const QString& key, const QString& user = QStringLiteral("ANA")) {
  SealHolder h;
  h.key = key;
  h.usuario = user;
  return h;
}
DbParams workerParams() {
  DbParams p = TestDatabase::serverParams();
  p.database = TestDatabase::schemaName();
  return p;
}

// A desk in a process of its own: "use N TIPO [DESK]" reserves and uses N
// seals in acts of a few seals each; "hold N TIPO" reserves N seals and waits
// to be killed. A desk number puts it on its node of a cluster.
int runWorker(const QStringList& args) {
  DbConnection db(QStringLiteral("worker"));
  if (args.value(0) == QLatin1String("sweep")) {
    // The stale-reservation sweep without pause, until killed.
    db.setParams(workerParams());
    db.open();
    for (;;) Seals::releaseStale(db);
  }
  db.setParams(args.size() > 3 ? ClusterDesks::forDesk(workerParams(), args.value(3).toInt()) : workerParams());
  db.open();
  const int n = args.value(1).toInt(), tipo = args.value(2).toInt();
  const SealHolder h = SealHolder::current();
  if (args.value(0) == QLatin1String("hold")) {
    const QStringList got = Seals::reserveNext(db, tipo, n, h);
    std::printf("RESERVED %lld\n", static_cast<long long>(got.size()));
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
  }
  // "strict": the stock holds every desk's share, so a short answer is wrong.
  const bool strict = args.value(4) == QLatin1String("strict");
  int used = 0, misses = 0;
  while (used < n) {
    const int k = std::min(n - used, 1 + int(QRandomGenerator::global()->bounded(9)));
    const QStringList got = Seals::reserveNext(db, tipo, k, h);
    if (got.isEmpty() && strict) {
      std::fprintf(stderr, "worker: refused %d seals after %d used\n", k, used);
      return 4;
    }
    if (got.isEmpty()) {
      // Free seals are being taken by the other desks right now.
      if (++misses > 2000) return 3;
      QThread::msleep(2);
      continue;
    }
    SealUse use;
    use.caixa = 1;
    use.local = QStringLiteral("tst_atos");
    use.numero = QString::number(QCoreApplication::applicationPid());
    QString script = QStringLiteral("insert into tst_atos (processo, selos) values (%1, %2);\r")
                         .arg(QCoreApplication::applicationPid())
                         .arg(db.quote(got.join(',')));
    script += Seals::consumeSql(db, tipo, got, use, h);
    ExecInTransaction(script, &db);
    used += got.size();
  }
  std::printf("USED %d\n", used);
  return 0;
}
}  // namespace

class TestSealReservations : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  void clear() {
    db_->exec(QStringLiteral("delete from caixa_selos_estoque; delete from caixa_selos_utilizados; delete from tst_atos"));
  }
  std::unique_ptr<QProcess> worker(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments(QStringList{QStringLiteral("--seal-worker")} + args);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    db_->exec(QStringLiteral("create table tst_atos (id int auto_increment primary key, processo int, selos varchar(200))"));
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() { clear(); }
  void cleanup() {
    TestDatabase::keepIfFailed({QStringLiteral("caixa_selos_estoque"), QStringLiteral("caixa_selos_utilizados"),
                                QStringLiteral("tst_atos")});
  }

  void nextFreeSealsAreReservedInSealOrder() {
    stock(*db_, 5, 6);
    stock(*db_, 1, 3);
    db_->exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = now() where tipo = 5 and selo = 'AB000001'"));
    db_->exec(QStringLiteral("update caixa_selos_estoque set EMPENHO = '' where tipo = 5 and selo = 'AB000002'"));
    const SealHolder ana = holder(QStringLiteral("k-ana"));
    QCOMPARE(Seals::reserveNext(*db_, 5, 2, ana), (QStringList{"AB000003", "AB000004"}));
    QCOMPARE(count(*db_, "EMPENHO = 'k-ana' and empenho_usuario = 'ANA' and empenho_sessao = CONNECTION_ID()"
                         " and empenho_data is not null"),
             2);
    // Another desk gets the next ones; too few left gives nothing and reserves nothing.
    QCOMPARE(Seals::reserveNext(*db_, 5, 1, holder("k-beto")), QStringList{"AB000005"});
    QVERIFY(Seals::reserveNext(*db_, 5, 2, holder("k-beto")).isEmpty());
    QCOMPARE(count(*db_, "tipo = 5 and EMPENHO is null and UTILIZADO is null"), 1);
    QCOMPARE(Seals::reserveNext(*db_, 1, 3, ana).size(), 3);
  }

  void chosenSealsAreReservedAllOrNone() {
    stock(*db_, 5, 4);
    QVERIFY(Seals::reserveNext(*db_, 5, 1, holder("k-beto")) == QStringList{"AB000001"});
    const SealHolder ana = holder(QStringLiteral("k-ana"));
    QCOMPARE(Seals::reserveChosen(*db_, 5, {" AB000003", "AB000001", "ZZ000009"}, ana),
             (QStringList{"AB000001", "ZZ000009"}));
    QCOMPARE(count(*db_, "EMPENHO = 'k-ana'"), 0);
    QVERIFY(Seals::reserveChosen(*db_, 5, {"AB000004 ", "AB000003"}, ana).isEmpty());
    QCOMPARE(count(*db_, "EMPENHO = 'k-ana'"), 2);
  }

  void actSaveUsesItsSealsInTheSameTransaction() {
    stock(*db_, 5, 3);
    const SealHolder ana = holder(QStringLiteral("k-ana"));
    const QStringList got = Seals::reserveNext(*db_, 5, 2, ana);
    SealUse use;
    use.caixa = 12;
    use.local = QStringLiteral("Protesto de Títulos");
    use.numero = QStringLiteral("000123");
    const QString consume = Seals::consumeSql(*db_, 5, got, use, ana);
    // The act's last statement fails: neither the act nor the seals are written.
    QVERIFY_THROWS_EXCEPTION(Exception, ExecInTransaction(
        QStringLiteral("insert into tst_atos (processo) values (1);\r") + consume +
            QStringLiteral("insert into tabela_que_nao_existe values (1);"), db_.get()));
    QCOMPARE(scalar(*db_, "select count(*) from tst_atos"), QString("0"));
    QCOMPARE(count(*db_, "UTILIZADO is not null"), 0);
    QCOMPARE(scalar(*db_, "select count(*) from caixa_selos_utilizados"), QString("0"));
    QCOMPARE(count(*db_, "EMPENHO = 'k-ana'"), 2);

    ExecInTransaction(QStringLiteral("insert into tst_atos (processo) values (1);\r") + consume, db_.get());
    QCOMPARE(count(*db_, "UTILIZADO is not null"), 2);
    const DbResult r = db_->query(QStringLiteral(
        "select tipo, selo, entrada_data = curdate(), saida_data = curdate(), saida_caixa, saida_local, saida_numero"
        " from caixa_selos_utilizados order by selo"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.text(0, 1), QStringLiteral("AB000001"));
    QCOMPARE(r.text(1, 1), QStringLiteral("AB000002"));
    QCOMPARE(r.text(0, 2), QStringLiteral("1"));
    QCOMPARE(r.text(0, 3), QStringLiteral("1"));
    QCOMPARE(r.text(0, 4), QStringLiteral("12"));
    QCOMPARE(r.text(0, 5), QStringLiteral("Protesto de Títulos"));
    QCOMPARE(r.text(0, 6), QStringLiteral("000123"));
    // Used seals are never offered again, reserved or not.
    QCOMPARE(Seals::reserveNext(*db_, 5, 1, ana), QStringList{"AB000003"});
    QVERIFY(Seals::reserveNext(*db_, 5, 1, ana).isEmpty());
  }

  void anActCannotUseSealsItDoesNotHold_data() {
    QTest::addColumn<QStringList>("seals");
    QTest::addColumn<QString>("owner");  // who reserved AB000001 and AB000002
    QTest::newRow("reserved by another desk") << QStringList{"AB000001"} << "k-beto";
    QTest::newRow("one of two not reserved") << QStringList{"AB000002", "AB000003"} << "k-ana";
    QTest::newRow("already used") << QStringList{"AB000004"} << "k-ana";
    QTest::newRow("not in stock") << QStringList{"XY000001"} << "k-ana";
  }
  void anActCannotUseSealsItDoesNotHold() {
    QFETCH(QStringList, seals);
    QFETCH(QString, owner);
    stock(*db_, 5, 4);
    Seals::reserveChosen(*db_, 5, {"AB000001", "AB000002"}, holder(owner));
    Seals::reserveChosen(*db_, 5, {"AB000004"}, holder("k-ana"));
    Seals::consume(*db_, 5, {"AB000004"}, SealUse{}, holder("k-ana"));
    try {
      ExecInTransaction(QStringLiteral("insert into tst_atos (processo) values (2);\r") +
                            Seals::consumeSql(*db_, 5, seals, SealUse{}, holder("k-ana")),
                        db_.get());
      QFAIL("the act was saved");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(QStringLiteral("não reservado")), qPrintable(e.message()));
    }
    QCOMPARE(scalar(*db_, "select count(*) from tst_atos"), QString("0"));
    QCOMPARE(count(*db_, "UTILIZADO is not null"), 1);
    QCOMPARE(scalar(*db_, "select count(*) from caixa_selos_utilizados"), QString("1"));
  }

  // A series used in one go is read as ranges of the stock's key: exactly
  // the listed seals are used, never a look-alike the desk also holds inside
  // a range (other digits, a letter, another width or prefix), and one seal
  // of a series that is not the desk's refuses the whole act.
  void aSeriesIsUsedSealForSeal_data() {
    QTest::addColumn<QStringList>("seals");
    QTest::addColumn<bool>("ranges");  // a run long enough to be read as a range
    QTest::addColumn<bool>("saved");
    QStringList series;
    for (int i = 3; i <= 14; ++i) series << QStringLiteral("AB%1").arg(i, 6, 10, QLatin1Char('0'));
    QStringList twoRuns = series.mid(0, 9) + QStringList{"AB000020", "AB000021", "AB000022", "AB000023", "AB000024",
                                                         "AB000025", "AB000026", "AB000027", "9", "X-1"};
    QTest::newRow("one run") << series << true << true;
    QTest::newRow("two runs, digits alone and a single") << twoRuns << true << true;
    QTest::newRow("a gap: short runs, listed") << (series.mid(0, 5) + series.mid(6)) << false << true;
    QTest::newRow("a run through a seal of another desk")
        << (series + QStringList{"AB000015", "AB000016"}) << true << false;
    QTest::newRow("a run reaching a used seal") << (QStringList{"AB000002"} + series) << true << false;
    // More than an act's few: the used seals are read from the stock rows.
    QStringList remittance;
    for (int i = 20; i < 620; ++i) remittance << QStringLiteral("AB%1").arg(i, 6, 10, QLatin1Char('0'));
    QTest::newRow("a remittance's series") << remittance << true << true;
  }
  void aSeriesIsUsedSealForSeal() {
    QFETCH(QStringList, seals);
    QFETCH(bool, ranges);
    QFETCH(bool, saved);
    stock(*db_, 5, 640);
    // Look-alikes inside the ranges, all held by the desk; a seal of the
    // same numbers in another type.
    db_->exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values (5, 'AB00000A', curdate()),"
                             " (5, 'AB00001', curdate()), (5, 'AB0000055', curdate()), (5, 'AB 00006', curdate()),"
                             " (5, 'ABC00007', curdate()), (5, '9', curdate()), (5, 'X-1', curdate()),"
                             " (1, 'AB000005', curdate())"));
    db_->exec(QStringLiteral("update caixa_selos_estoque set EMPENHO = 'k-ana' where tipo = 1 or selo not in"
                             " ('AB000015', 'AB000016')"));
    db_->exec(QStringLiteral("update caixa_selos_estoque set EMPENHO = 'k-beto' where selo in ('AB000015', 'AB000016')"));
    Seals::consume(*db_, 5, {"AB000002"}, SealUse{}, holder("k-ana"));
    const QString sql = Seals::consumeSql(*db_, 5, seals, SealUse{}, holder("k-ana"));
    QCOMPARE(sql.contains(QStringLiteral("BETWEEN")), ranges);
    try {
      ExecInTransaction(QStringLiteral("insert into tst_atos (processo) values (3);\r") + sql, db_.get());
      QVERIFY(saved);
    } catch (const Exception& e) {
      QVERIFY2(!saved && e.message().contains(QStringLiteral("não reservado")), qPrintable(e.message()));
    }
    const QStringList expected = saved ? Seals::normalized(seals + QStringList{"AB000002"}) : QStringList{"AB000002"};
    const auto used = [&](const QString& table, const QString& where) {
      const DbResult r = db_->query(QStringLiteral("select selo from %1 where %2 order by selo").arg(table, where));
      QStringList out;
      for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
      return Seals::normalized(out);
    };
    QCOMPARE(used(QStringLiteral("caixa_selos_estoque"), QStringLiteral("UTILIZADO is not null")), expected);
    QCOMPARE(used(QStringLiteral("caixa_selos_utilizados"), QStringLiteral("tipo = 5")), expected);
    QCOMPARE(scalar(*db_, "select count(*) from caixa_selos_utilizados where tipo = 1"), QString("0"));
  }

  // While an act holds the seals it is using (a remittance's entry holds
  // thousands for a while), another desk takes free seals of the same type
  // and of another without waiting: the act locks only its own seals' rows.
  void sealsUsedByAnOpenActLeaveTheOtherSealsFree() {
    stock(*db_, 5, 300);
    stock(*db_, 1, 10);
    QStringList taken;
    for (int i = 1; i <= 200; ++i) taken << QStringLiteral("AB%1").arg(i, 6, 10, QLatin1Char('0'));
    db_->exec(QStringLiteral("update caixa_selos_estoque set EMPENHO = 'k-ana' where tipo = 5 and selo <= 'AB000200'"));
    db_->exec(QStringLiteral("analyze table caixa_selos_estoque"));
    db_->beginTransaction();
    struct Rollback {
      DbConnection& db;
      ~Rollback() {
        if (db.inTransaction()) db.rollbackTransaction();
      }
    } rollback{*db_};
    db_->exec(Seals::consumeSql(*db_, 5, taken, SealUse{}, holder("k-ana")));
    DbConnection other(QStringLiteral("other"));
    other.setParams(db_->params());
    other.open();
    // A wait would be a lock held on a seal the act does not use.
    other.exec(QStringLiteral("set session innodb_lock_wait_timeout = 5"));
    const QStringList free5 = Seals::reserveNext(other, 5, 2, holder("k-beto"));
    QCOMPARE(free5.size(), 2);
    QVERIFY2(free5.first() > QStringLiteral("AB000200"), qPrintable(free5.join(u',')));
    QCOMPARE(Seals::reserveNext(other, 1, 1, holder("k-beto")), QStringList{"AB000001"});
    db_->commitTransaction();
    QCOMPARE(count(*db_, "UTILIZADO is not null"), 200);
    QCOMPARE(count(*db_, "EMPENHO = 'k-beto' and UTILIZADO is null"), 3);
  }

  void anActWithoutSealNumbersIsRefused_data() {
    QTest::addColumn<QStringList>("seals");
    QTest::newRow("no seals") << QStringList{};
    QTest::newRow("empty texts") << QStringList{"", ""};
    QTest::newRow("one blank of two") << QStringList{"AB000001", " "};
  }
  void anActWithoutSealNumbersIsRefused() {
    QFETCH(QStringList, seals);
    QVERIFY_THROWS_EXCEPTION(Exception, Seals::consumeSql(*db_, 5, seals, SealUse{}, holder("k-ana")));
  }

  void releaseFreesOnlyTheHoldersUnusedSeals() {
    stock(*db_, 5, 5);
    Seals::reserveChosen(*db_, 5, {"AB000001", "AB000002", "AB000003"}, holder("k-ana"));
    Seals::reserveChosen(*db_, 5, {"AB000004"}, holder("k-beto"));
    Seals::consume(*db_, 5, {"AB000003"}, SealUse{}, holder("k-ana"));
    QCOMPARE(Seals::release(*db_, 5, {"AB000001", "AB000003", "AB000004"}, holder("k-ana")), 1);
    QCOMPARE(count(*db_, "EMPENHO is null and empenho_sessao is null and empenho_usuario is null"), 2);
    QCOMPARE(count(*db_, "selo = 'AB000003' and UTILIZADO is not null"), 1);
    QCOMPARE(count(*db_, "selo = 'AB000004' and EMPENHO = 'k-beto'"), 1);
    QCOMPARE(Seals::releaseAll(*db_, holder("k-ana")), 1);
    QCOMPARE(count(*db_, "EMPENHO is null"), 3);
  }

  void staleReservationRule_data() {
    QTest::addColumn<QString>("set");  // how the reservation of AB000001 is changed
    QTest::addColumn<bool>("freed");
    QTest::newRow("live session") << "" << false;
    QTest::newRow("session gone") << "empenho_sessao = 4000000000" << true;
    QTest::newRow("before the server started") << "empenho_data = now() - interval 400 day" << true;
    QTest::newRow("other server, an hour ago")
        << "empenho_servidor = @@server_id + 1, empenho_sessao = 4000000000, empenho_data = now() - interval 1 hour"
        << false;
    QTest::newRow("other server, two days ago")
        << "empenho_servidor = @@server_id + 1, empenho_data = now() - interval 2 day" << true;
    QTest::newRow("plain mark without a session")
        << "empenho_sessao = null, empenho_servidor = null, empenho_data = null" << false;
  }
  void staleReservationRule() {
    QFETCH(QString, set);
    QFETCH(bool, freed);
    stock(*db_, 1, 2);
    Seals::reserveChosen(*db_, 1, {"AB000001", "AB000002"}, holder("k-ana"));
    if (!set.isEmpty())
      db_->exec(QStringLiteral("update caixa_selos_estoque set %1 where selo = 'AB000001'").arg(set));
    QCOMPARE(Seals::releaseStale(*db_), freed ? 1 : 0);
    QCOMPARE(count(*db_, "selo = 'AB000001' and EMPENHO is null"), freed ? 1 : 0);
    QCOMPARE(count(*db_, "selo = 'AB000002' and EMPENHO = 'k-ana'"), 1);
  }

  void reservingReadsTheFreeSealsThroughTheirIndex() {
    stock(*db_, 5, 300);
    stock(*db_, 4, 300);
    db_->exec(QStringLiteral("analyze table caixa_selos_estoque"));
    // The reservation and the picker's list.
    for (const char* sql : {"explain SELECT id, selo FROM caixa_selos_estoque WHERE tipo = 5 AND UTILIZADO IS NULL"
                            " AND EMPENHO IS NULL ORDER BY selo LIMIT 3 FOR UPDATE SKIP LOCKED",
                            "explain SELECT SELO\rFROM CAIXA_SELOS_ESTOQUE\rWHERE TIPO = 5 AND UTILIZADO IS NULL AND"
                            " EMPENHO IS NULL\rORDER BY SELO"}) {
      const DbResult r = db_->query(QString::fromLatin1(sql));
      QCOMPARE(r.text(0, r.columnIndex(u"key")), QStringLiteral("ix_caixa_selos_estoque_livres"));
      QVERIFY2(!r.text(0, r.columnIndex(u"Extra")).contains(QStringLiteral("filesort")),
               qPrintable(r.text(0, r.columnIndex(u"Extra"))));
    }
    // The stale sweep's look for unused reservations that carry a session.
    const DbResult r = db_->query(QStringLiteral("explain SELECT id FROM caixa_selos_estoque"
                                                 " WHERE empenho_sessao IS NOT NULL AND UTILIZADO IS NULL"));
    QCOMPARE(r.text(0, r.columnIndex(u"key")), QStringLiteral("ix_caixa_selos_estoque_empenhados"));
  }

  // Eight desks, each in its own process (over the nodes of a cluster when
  // there is one), take 500 seals each from 4,000.
  void eightDesksAtOnceNeverShareASeal() {
    stock(*db_, 5, 4000);
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 8; ++i) desks.push_back(worker({"use", "500", "5", QString::number(i)}));
    for (auto& p : desks) {
      QVERIFY(p->waitForFinished(300000));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
      QCOMPARE(QString::fromLatin1(p->readAllStandardOutput()).trimmed(), QStringLiteral("USED 500"));
    }
    QCOMPARE(scalar(*db_, "select count(*) from caixa_selos_utilizados"), QString("4000"));
    QCOMPARE(scalar(*db_, "select count(distinct selo) from caixa_selos_utilizados"), QString("4000"));
    QCOMPARE(count(*db_, "UTILIZADO is not null"), 4000);
    QCOMPARE(count(*db_, "EMPENHO is not null and UTILIZADO is null"), 0);
    // Every act got its own seals: the seals listed by the acts are the 4,000, once each.
    QCOMPARE(scalar(*db_, "select sum(length(selos) - length(replace(selos, ',', '')) + 1) from tst_atos"),
             QString("4000"));
    QCOMPARE(scalar(*db_, "select count(distinct saida_numero) from caixa_selos_utilizados"), QString("8"));
  }

  // Eight desks take exactly the stock between them while a ninth sweeps
  // stale reservations without pause and a dead desk's seals wait to be
  // freed: no desk is told the stock is short, no seal is used twice.
  void eightDesksWithTheSweepRunningAreNeverRefusedWhileTheStockLasts() {
    constexpr int kShare = 150, kDead = 30;
    // Years of used seals of another type, each with the session that took it.
    db_->exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data, UTILIZADO, EMPENHO, empenho_sessao,"
                             " empenho_servidor, empenho_data) select 7, concat('HX', lpad(seq, 6, '0')), curdate(),"
                             " now(), 'antiga', 1, 1, now() - interval 2 year from seq_1_to_20000"));
    db_->exec(QStringLiteral("analyze table caixa_selos_estoque"));
    stock(*db_, 6, 8 * kShare + kDead);
    auto dead = worker({"hold", QString::number(kDead), "6"});
    QVERIFY(dead->waitForStarted(30000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += dead->readAllStandardOutput()).contains("\n"), 30000);
    QCOMPARE(out.trimmed(), QByteArray("RESERVED 30"));
    dead->kill();
    QVERIFY(dead->waitForFinished(30000));
    auto sweeper = worker({"sweep"});
    QVERIFY(sweeper->waitForStarted(30000));
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 8; ++i)
      desks.push_back(worker({"use", QString::number(kShare), "6", QString::number(i), "strict"}));
    for (auto& p : desks) {
      QVERIFY(p->waitForFinished(300000));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
      QCOMPARE(QString::fromLatin1(p->readAllStandardOutput()).trimmed(), QStringLiteral("USED %1").arg(kShare));
    }
    sweeper->kill();
    QVERIFY(sweeper->waitForFinished(30000));
    QCOMPARE(scalar(*db_, "select count(*) from caixa_selos_utilizados"), QString::number(8 * kShare));
    QCOMPARE(scalar(*db_, "select count(distinct selo) from caixa_selos_utilizados"), QString::number(8 * kShare));
    QCOMPARE(count(*db_, "tipo = 6 and UTILIZADO is not null"), 8 * kShare);
  }

  // A free seal another transaction holds for a moment (a sweep looking at
  // it, a desk about to take others) is waited for, not taken for missing;
  // a stock that is really short still says so.
  void aSealHeldForAMomentIsWaitedForNotCalledMissing() {
    stock(*db_, 3, 4);
    // Both on one node: a row lock holds only there.
    const DbParams node = workerParams();
    DbConnection other(QStringLiteral("other"));
    other.setParams(node);
    other.open();
    other.exec(QStringLiteral("start transaction"));
    other.query(QStringLiteral("select id from caixa_selos_estoque where tipo = 3 and selo = 'AB000004' for update"));
    std::thread letGo([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      try {
        other.exec(QStringLiteral("rollback"));
      } catch (const EDatabaseError&) {
        // Ended already (a cluster aborts the holder once the desk's reservation commits).
      }
    });
    DbConnection desk(QStringLiteral("desk"));
    desk.setParams(node);
    desk.open();
    const QStringList got = Seals::reserveNext(desk, 3, 4, holder("k-ana"));
    letGo.join();
    QCOMPARE(got, (QStringList{"AB000001", "AB000002", "AB000003", "AB000004"}));
    QVERIFY(Seals::reserveNext(desk, 3, 1, holder("k-ana")).isEmpty());
  }

  void sealsOfADeskKilledBeforeUsingThemAreFreedByTheRule() {
    stock(*db_, 1, 30);
    // A live desk's reservation stays, also one held on another node of a
    // cluster (whose nodes may share a server id).
    DbConnection other(QStringLiteral("other"));
    other.setParams(ClusterDesks::forDesk(workerParams(), 1));
    QCOMPARE(Seals::reserveNext(other, 1, 5, holder("k-live")).size(), 5);

    auto desk = worker({"hold", "20", "1"});
    QVERIFY(desk->waitForStarted(30000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += desk->readAllStandardOutput()).contains("\n"), 30000);
    QCOMPARE(out.trimmed(), QByteArray("RESERVED 20"));
    desk->kill();
    QVERIFY(desk->waitForFinished(30000));
    // Killed between reserve and use: the seals stay reserved until the rule runs.
    QCOMPARE(count(*db_, "EMPENHO is not null and UTILIZADO is null"), 25);
    int freed = 0;
    QTRY_COMPARE_WITH_TIMEOUT((freed += Seals::releaseStale(*db_)), 20, 20000);
    QCOMPARE(count(*db_, "EMPENHO is not null"), 5);
    QCOMPARE(count(*db_, "EMPENHO = 'k-live'"), 5);
    // The freed seals are offered again, in order, after the live desk's.
    QCOMPARE(Seals::reserveNext(*db_, 1, 1, holder("k-ana")), QStringList{"AB000006"});
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() > 1 && args.at(1) == QLatin1String("--seal-worker")) {
    try {
      return runWorker(args.mid(2));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "worker: %s\n", e.what());
      return 2;
    }
  }
  TestSealReservations t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_SealReservations.moc"
