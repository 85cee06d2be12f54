// Distribution numbers and the office rotation: proposals, collisions, and
// desks saving at once under the numbering lock.
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "ClusterDesks.h"
#include "FailureOf.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest_exchange/distribution/DistributionNumbering.h"

namespace {
// The order and length of this list matter to the expected values below: after office 2 comes
// "03", after office 3 comes "01", and the rotation check computes i % 3 + 1.
const QStringList kOffices{"01", "02", "03"};

// Gives the first cell of the first row. A query without rows gives an empty string, so a
// comparison with a real value fails instead of reading a cell that is not there.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
// Writes the row directly, past DistributionNumbering, so a test can fix the number, the office
// and the electronic flag that the next proposal has to follow. No protocol is stored.
void row(DbConnection& db, int id, int office, bool electronic = false, const QString& apres = QString()) {
  db.exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu, proc_ds_eletronico, apres_cpf_cnpj, "
                         "apres_nome) values (%1, %2, %3, %4, 'BANCO')")
              .arg(id)
              .arg(office)
              .arg(electronic ? 1 : 0)
              .arg(db.quote(apres)));
}
// Leaves id and office unset, which lets insertManual pick both. A test that wants a chosen number
// sets them on the returned entry.
DistributionNumbering::ManualEntry entry(const QString& numero) {
  DistributionNumbering::ManualEntry e;
  e.date = QDate(2020, 1, 1);
  e.values = {{"tit_numero", numero}, {"dev_nome", QStringLiteral("JOSÉ DA SILVA")}};
  return e;
}

// A desk in a process of its own saving N entries one after another.
int runDesk(const QStringList& args) {
  // The desk joins the test schema by name and does not call freshSchema: all desks must compete
  // for one table, which the parent then counts.
  DbParams p = TestDatabase::serverParams();
  p.database = TestDatabase::schemaName();
  DbConnection db(QStringLiteral("desk"));
  // The desk's node of a cluster, when the tests run on one.
  db.setParams(ClusterDesks::forDesk(p, args.value(1).toInt()));
  db.open();
  // args starts after the "--desk" switch: item 0 is the number of entries, item 1 the desk's
  // index. A missing item reads as 0.
  const int n = args.value(0).toInt();
  for (int i = 0; i < n; ++i)
    DistributionNumbering::insertManual(db, kOffices,
                                        entry(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(i)));
  // The parent compares the whole trimmed output with this line, so a desk may print nothing else
  // to stdout. Errors go to stderr.
  std::printf("SAVED %d\n", n);
  return 0;
}
}  // namespace

// All slots share one connection and one schema. They stay independent because init empties the
// register and the seal stock before each of them.
class TestDistributionNumbering : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  // Several expected values rest on this: number 1 for an empty register, no seal on offer, and
  // 1-4000 as the range after the eight desks.
  void init() { db_->exec(QStringLiteral("delete from tb_pt_distribuicao; delete from caixa_selos_estoque")); }

  void emptyRegisterProposesNumberOneAndTheFirstOffice() {
    const DistributionProposal p = DistributionNumbering::proposeManual(*db_, kOffices);
    QCOMPARE(p.id, qint64(1));
    QCOMPARE(p.office, QStringLiteral("01"));
    QVERIFY(p.apresCpfCnpj.isEmpty());
    QVERIFY(p.selo.isEmpty());
    const DistributionProposal r = DistributionNumbering::proposeRemessa(*db_, kOffices);
    QCOMPARE(r.id, qint64(1));
    QCOMPARE(r.office, QStringLiteral("01"));
  }

  // The manual proposal follows the last manual row and offers only a free seal.
  void manualProposalFollowsTheLastManualEntry() {
    // Row 10 is the last manual one, with office 2, and row 11 is electronic, with office 3. The
    // manual proposal is therefore 11 with office 03, while the remittance gets 12 and wraps round
    // to 01.
    row(*db_, 10, 2, false, QStringLiteral("11.222.333/0001-81"));
    row(*db_, 11, 3, true);
    // Just one seal qualifies. AA000001 has been used, AA000002 has an empty EMPENHO instead of
    // null, and AA000000 would sort first but is of tipo 5. That leaves AA000003.
    db_->exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, UTILIZADO, EMPENHO) values "
                             "(1, 'AA000001', now(), null), (1, 'AA000002', null, ''), (1, 'AA000003', null, null), "
                             "(5, 'AA000000', null, null)"));
    const DistributionProposal p = DistributionNumbering::proposeManual(*db_, kOffices);
    QCOMPARE(p.id, qint64(11));
    QCOMPARE(p.office, QStringLiteral("03"));
    QCOMPARE(p.apresCpfCnpj, QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(p.apresNome, QStringLiteral("BANCO"));
    QCOMPARE(p.selo, QStringLiteral("AA000003"));
    // That number is an electronic row's: the window must ask.
    QVERIFY(DistributionNumbering::exists(*db_, p.id));
    // The remittance follows every row, electronic ones too.
    const DistributionProposal r = DistributionNumbering::proposeRemessa(*db_, kOffices);
    QCOMPARE(r.id, qint64(12));
    QCOMPARE(r.office, QStringLiteral("01"));
  }

  void aSavedEntryGetsItsNumberOfficeAndProtocol() {
    row(*db_, 122, 1);
    const auto res = DistributionNumbering::insertManual(*db_, kOffices, entry(QStringLiteral("A1")));
    // The manual row 122 of office 1 leads to 122 + 1 and to office 2, the next in the list.
    QCOMPARE(res.id, qint64(123));
    QCOMPARE(res.office, 2);
    QCOMPARE(res.protocolo, QStringLiteral("07305.02.0000000123.91"));
    // Reads the row back, since the returned result alone would not prove what was stored. The
    // office is kept as the number 2, though the protocol shows it as 02.
    QCOMPARE(scalar(*db_, "select concat_ws('|', proc_protocolo, proc_ds_zadodovu, proc_ds_data, tit_numero, "
                          "dev_nome, proc_ds_eletronico) from tb_pt_distribuicao where id = 123"),
             QStringLiteral("07305.02.0000000123.91|2|2020-01-01|A1|JOSÉ DA SILVA|0"));
  }

  void aTakenNumberWritesNothing() {
    row(*db_, 5, 1);
    row(*db_, 6, 1, true);
    // The proposal collides with the electronic row.
    auto e = entry(QStringLiteral("X"));
    // The last manual number is 5, so the proposal is 6, which the electronic row holds. The save
    // must fail and name that number, not move on to 7.
    QVERIFY(failureOf([&] { DistributionNumbering::insertManual(*db_, kOffices, e); }).contains(QStringLiteral("6")));
    // A chosen number that exists.
    e.id = 5;
    e.office = 2;
    // Caught by its type, unlike the case above, because the exception must also carry the number
    // that was taken.
    try {
      DistributionNumbering::insertManual(*db_, kOffices, e);
      QFAIL("no collision");
    } catch (const EDistributionNumberTaken& t) {
      QCOMPARE(t.id(), qint64(5));
    }
    // Just the two prepared rows remain, so neither refused save left anything behind.
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("2"));
    // A free chosen number and office are kept as chosen.
    e.id = 40;
    e.office = 7;
    // Office 7 is not in kOffices: a chosen office is stored without being matched against the
    // rotation.
    const auto res = DistributionNumbering::insertManual(*db_, kOffices, e);
    QCOMPARE(res.id, qint64(40));
    QCOMPARE(scalar(*db_, "select proc_ds_zadodovu from tb_pt_distribuicao where id = 40"), QStringLiteral("7"));
  }

  void onlyEntryColumnsAreWritten() {
    auto e = entry(QStringLiteral("X"));
    // The column name carries an SQL fragment that would set the id as well. The whole entry must
    // be refused, including its two valid columns, which the row count of 0 confirms.
    e.values.push_back({QStringLiteral("id=1, dev_nome"), QStringLiteral("x")});
    QVERIFY(!failureOf([&] { DistributionNumbering::insertManual(*db_, kOffices, e); }).isEmpty());
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("0"));
  }

  void theLastManualEntryIsFoundThroughAnIndex() {
    // Odd numbers become manual rows and even ones electronic, so the query has both kinds to tell
    // apart.
    for (int i = 1; i <= 20; ++i) row(*db_, i, 1, i % 2 == 0);
    const DbResult r = db_->query(QStringLiteral(
        "EXPLAIN SELECT MAX(id) FROM tb_pt_distribuicao WHERE proc_ds_eletronico = 0"));
    QVERIFY(r.rowCount() > 0);
    const QString extra = r.text(0, r.columnIndex(u"Extra"));
    // MySQL reports this text when it answers MAX from an index while planning, without reading
    // rows. An index that leads with proc_ds_eletronico and continues with id allows that; a scan
    // would show another text.
    QVERIFY2(extra.contains(QStringLiteral("Select tables optimized away")), qPrintable(extra));
  }

  // Eight desks, each in its own process, save 500 entries each at once.
  void eightDesksGetDistinctNumbersAndAnUnbrokenRotation() {
    std::vector<std::unique_ptr<QProcess>> desks;
    // All desks are started before the first wait, so that they run at the same time. Waiting
    // inside this loop would run them one by one and test no contention.
    for (int i = 0; i < 8; ++i) {
      auto p = std::make_unique<QProcess>();
      p->setProgram(QCoreApplication::applicationFilePath());
      p->setArguments({QStringLiteral("--desk"), QStringLiteral("500"), QString::number(i)});
      // Passes on a desk's stderr, so its error message shows up in the test output, while stdout
      // stays apart for the SAVED line.
      p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p->start();
      desks.push_back(std::move(p));
    }
    for (auto& p : desks) {
      // The limit is five minutes for each wait, in milliseconds.
      QVERIFY(p->waitForFinished(300000));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
      QCOMPARE(QString::fromLatin1(p->readAllStandardOutput()).trimmed(), QStringLiteral("SAVED 500"));
    }
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("4000"));
    // With 4000 rows and no number used twice, a range of 1 to 4000 leaves no gap.
    QCOMPARE(scalar(*db_, "select concat(min(id), '-', max(id)) from tb_pt_distribuicao"), QStringLiteral("1-4000"));
    QCOMPARE(scalar(*db_, "select count(distinct tit_numero) from tb_pt_distribuicao"), QStringLiteral("4000"));
    // In number order the offices go 01, 02, 03, 01, … with none skipped.
    const DbResult r = db_->query(QStringLiteral("select id, proc_ds_zadodovu from tb_pt_distribuicao order by id"));
    // Row i holds number i + 1, so numbers 1, 2, 3 and 4 must have offices 1, 2, 3 and 1.
    for (int i = 0; i < r.rowCount(); ++i)
      if (r.text(i, 1).toInt() != i % 3 + 1)
        QFAIL(qPrintable(QStringLiteral("number %1 went to office %2").arg(r.text(i, 0), r.text(i, 1))));
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The test starts its own executable again as a desk. The switch has to be handled before qExec,
  // which would otherwise parse it as a test option.
  if (args.size() > 1 && args.at(1) == QLatin1String("--desk")) {
    try {
      return runDesk(args.mid(2));
    } catch (const std::exception& e) {
      // Ends the desk with code 2, which the parent's check of the exit code turns into a test
      // failure.
      std::fprintf(stderr, "desk: %s\n", e.what());
      return 2;
    }
  }
  TestDistributionNumbering t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_DistributionNumbering.moc"
