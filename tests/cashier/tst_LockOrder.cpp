// Units of different kinds on the same attendance at once: one desk saves
// and numbers it while another takes and reverses payments on it. Each unit
// takes the attendance row before its lines and payments, so on one server
// no unit waits in a cycle: none is repeated for a deadlock, none fails, and
// the attendance ends as consistent as if they had run one after the other.
#include <QtTest>

#include "common/ClusterDesks.h"
#include "common/TestDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/attendance/Payment.h"
#include "cashier/finance/Receipts.h"
#include "core/db/DbConnection.h"

using namespace Attendance;

namespace {
Money m(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }

Line act(const char* codigo, const char* emol) {
  Line l;
  l.codigo = QString::fromLatin1(codigo);
  l.descricao = QStringLiteral("ATO ") + l.codigo;
  l.valor = {m(emol), m("1.1"), m("2.5"), m("0.5"), m("0.3"), m("0.5")};
  return l;
}

SaveRequest request(int id, const QString& cliente) {
  SaveRequest r;
  r.id = id;
  r.usuarioId = 7;
  r.hoje = QDate::currentDate();
  r.header = Header{QDate::currentDate(), cliente, QStringLiteral("52998224725"), QString()};
  r.numerar = true;
  return r;
}
}  // namespace

class TestLockOrder : public QObject {
  Q_OBJECT
  DbConnection db_{QStringLiteral("lockorder")};
  DbParams params_;

  QString scalar(const QString& sql) { return db_.query(sql).text(0, 0); }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_.setParams(params_);
    db_.open();
    db_.exec(QStringLiteral("set sql_mode = ''"));
  }
  void cleanupTestCase() {
    db_.close();
    TestDatabase::dropSchema();
  }

  // Per round: desk 0 re-saves the attendance with one line dropped and one
  // added (the delete, insert and update of its lines) and numbers a new one
  // beside it; desks 1 and 2 each take a payment on it and reverse it.
  void savesAndPaymentsOfOneAttendanceCrosswise() {
    constexpr int kRounds = 100;
    constexpr int kPayers = 2;
    std::vector<Line> first{act("1001", "10"), act("2001", "20"), act("3001", "30")};
    const int atd = save(db_, request(kNewAttendance, QStringLiteral("CRUZADO")), first).id;
    const int caixa = CashRegister::open(db_, 7, Money());
    const long retriedBefore = DbConnection::conflictsRetried();
    std::vector<QString> numbers;
    const QString error = ClusterDesks::runAtOnce(1 + kPayers, [&](int d) {
      DbConnection c(QStringLiteral("desk%1").arg(d));
      c.setParams(ClusterDesks::forDesk(params_, d));
      c.open();
      c.exec(QStringLiteral("set sql_mode = ''"));
      std::vector<Line> lines = first;
      for (int i = 0; i < kRounds; ++i) {
        if (d == 0) {
          lines.erase(lines.begin());
          lines.push_back(act("4001", "40"));
          save(c, request(atd, QStringLiteral("CRUZADO")), lines);
          std::vector<Line> other{act("1001", "10")};
          numbers.push_back(save(c, request(kNewAttendance, QStringLiteral("AO LADO %1").arg(i)), other).atendimento);
        } else {
          Payment::Line p;
          p.forma = QStringLiteral("DINHEIRO");
          p.destino = QStringLiteral("CAIXA");
          p.data = QDate::currentDate();
          p.valor = m("1.00");
          Payment::record(c, atd, caixa, {p});
          Receipts::reverse(c, atd, caixa);
        }
      }
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Over a cluster's nodes two desks meet only at commit, where the later
    // is repeated; on one server nothing may wait in a cycle.
    if (!ClusterDesks::onCluster()) QCOMPARE(DbConnection::conflictsRetried() - retriedBefore, 0L);
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where indice = %1").arg(atd)),
             QStringLiteral("3"));
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(extorno_caixa_id)) from caixa_mov_pgto "
                                   "where indice = %1").arg(atd)),
             QStringLiteral("%1|%1").arg(kPayers * kRounds));
    // The stored state is the one its rules give now.
    const QString stored = scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(atd));
    QCOMPARE(scalar(QStringLiteral("select caixa_mov_itens_pgto_update(%1)").arg(atd)), stored);
    // The attendances numbered meanwhile: each number once, none skipped.
    QCOMPARE(int(numbers.size()), kRounds);
    QCOMPARE(int(QSet<QString>(numbers.begin(), numbers.end()).size()), kRounds);
    QCOMPARE(scalar(QStringLiteral("select max(right(atendimento, 4)) - min(right(atendimento, 4)) + 1 "
                                   "from caixa_mov_atendimento where atendimento is not null")).toInt(),
             kRounds + 1);
  }
};

QTEST_GUILESS_MAIN(TestLockOrder)
#include "tst_LockOrder.moc"
