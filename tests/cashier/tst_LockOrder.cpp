// Units of different kinds on the same rows at once: one desk saves and
// numbers an attendance while others take and reverse payments on it or post
// charged acts to it, and desks bind seals to act lines while the stale
// reservations are swept. Each unit takes its rows in the documented order,
// so on one server no unit waits in a cycle: none is repeated for a deadlock,
// none fails, and the rows end as consistent as if the units had run one
// after the other.
#include <QtTest>

#include <memory>
#include <mutex>

#include "ActLines.h"
#include "common/ClusterDesks.h"
#include "common/TestDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/attendance/Payment.h"
#include "cashier/charging/ChargePosting.h"
#include "cashier/finance/Receipts.h"
#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/RecordKey.h"
#include "seal_program/requests/SealBinding.h"

using namespace Attendance;

namespace {
using ActLines::act;
using ActLines::m;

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

  // The numbered attendances: each number once, none skipped.
  void numbersAreGapless(int expected) {
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct atendimento), '|', "
                                   "max(right(atendimento, 4)) - min(right(atendimento, 4)) + 1) "
                                   "from caixa_mov_atendimento where atendimento is not null")),
             QStringLiteral("%1|%1|%1").arg(expected));
  }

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

  // Per round: desk 0 re-saves the attendance as its window shows it (its
  // lines read again, the oldest dropped, one added) and numbers a new one
  // beside it; desks 1 and 2 each post a charged certificate to it and, every
  // other round, one to a new attendance the posting numbers.
  void chargePostingsAndSavesOfOneAttendanceCrosswise() {
    constexpr int kRounds = 60;
    constexpr int kPosters = 2;
    db_.exec(QStringLiteral("delete from caixa_mov_pgto"));
    db_.exec(QStringLiteral("delete from caixa_mov_itens"));
    db_.exec(QStringLiteral("delete from caixa_mov_atendimento"));
    QStringList certs;
    for (int i = 1; i <= kPosters * kRounds; ++i)
      certs << QStringLiteral("(%1, 'CLIENTE CERT', '111.444.777-35', 'CE%2', curdate(), '10', 'Negativa', 0)")
                   .arg(i)
                   .arg(i, 4, 10, QLatin1Char('0'));
    db_.exec(QStringLiteral("insert into tb_protesto_certidoes (numero, cliente, cliente_cpf_cnpj, selo, data, tempo, "
                            "tipo, qtde) values ") +
             certs.join(QLatin1Char(',')));
    // A cluster's nodes space their keys apart: the ids as stored.
    const DbResult certIds = db_.query(QStringLiteral("select id from tb_protesto_certidoes order by id"));
    QCOMPARE(certIds.rowCount(), kPosters * kRounds);
    std::vector<Line> first{act("1001", "10"), act("2001", "20"), act("3001", "30")};
    const SaveResult a = save(db_, request(kNewAttendance, QStringLiteral("CLIENTE CERT")), first);
    const long retriedBefore = DbConnection::conflictsRetried();
    std::mutex mu;
    int numbered = 1;
    QStringList newKeys;
    const QString error = ClusterDesks::runAtOnce(1 + kPosters, [&](int d) {
      DbConnection c(QStringLiteral("desk%1").arg(d));
      c.setParams(ClusterDesks::forDesk(params_, d));
      c.open();
      c.exec(QStringLiteral("set sql_mode = ''"));
      for (int i = 0; i < kRounds; ++i) {
        if (d == 0) {
          std::vector<Line> lines = loadLines(c, a.id);
          if (lines.size() > 2) lines.erase(lines.begin());
          lines.push_back(act("4001", "40"));
          save(c, request(a.id, QStringLiteral("CLIENTE CERT")), lines);
          std::vector<Line> other{act("1001", "10")};
          save(c, request(kNewAttendance, QStringLiteral("AO LADO %1").arg(i)), other);
          std::lock_guard<std::mutex> g(mu);
          ++numbered;
        } else {
          Charging::PendingAct cert;
          cert.servico = QStringLiteral("PROTESTO[CERTIDÃO NEGATIVA]");
          cert.referencia = QStringLiteral("PRTNEG");
          cert.cliente = QStringLiteral("CLIENTE CERT");
          cert.cpf_cnpj = QStringLiteral("111.444.777-35");
          cert.data = QDate::currentDate();
          cert.seloSerie = QStringLiteral("05-CE%1").arg(i, 4, 10, QLatin1Char('0'));
          cert.nOrdem = QString::number(i);
          cert.id = certIds.text((d - 1) * kRounds + i, 0).toLongLong();
          cert.amounts = FeeAmounts{m("12.34"), m("0.62"), m("1.50"), m("0.40"), m("0.25"), m("0.60")};
          Charging::PostingHeader h;
          h.sector = Charging::Sector::Protesto;
          h.limit = QDate::currentDate();
          h.today = QDate::currentDate();
          h.usuarioId = 7;
          const bool toNew = i % 2 == 1;
          if (!toNew) h.attendanceId = a.id;
          ExecInTransaction(
              [&] {
                h.key = NewRecordKey();
                return Charging::BuildPostingScript(c, h, {&cert});
              },
              &c);
          if (toNew) {
            std::lock_guard<std::mutex> g(mu);
            ++numbered;
            newKeys << h.key;
          }
        }
      }
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (!ClusterDesks::onCluster()) QCOMPARE(DbConnection::conflictsRetried() - retriedBefore, 0L);
    // Every certificate charged once, each by a line of its own.
    QCOMPARE(scalar(QStringLiteral("select concat(count(cx), '|', count(distinct cx)) from tb_protesto_certidoes")),
             QStringLiteral("%1|%1").arg(kPosters * kRounds));
    // Those posted to a new attendance point at its line, the only one it has.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_atendimento a join caixa_mov_itens i on i.indice = a.id "
                                   "join tb_protesto_certidoes c on c.cx = i.id where a.chave in ('%1')")
                        .arg(newKeys.join(QStringLiteral("','")))),
             QString::number(newKeys.size()));
    // The attendance kept its number and its state is the one its rules give now.
    QCOMPARE(scalar(QStringLiteral("select atendimento from caixa_mov_atendimento where id = %1").arg(a.id)), a.atendimento);
    const QString stored = scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(a.id));
    QCOMPARE(scalar(QStringLiteral("select caixa_mov_itens_pgto_update(%1)").arg(a.id)), stored);
    numbersAreGapless(numbered);
  }

  // Per round: desks 0 to 3 each bind one of the first free seals of their
  // block to their own act line (giving the line's old seal back to the
  // stock, where the next binding may take it again), and desk 4 sweeps; every few rounds a
  // desk dies holding seals (its reservations carry a session that is gone).
  // The bindings sweep too, inside their own unit.
  void sealBindingsAndTheStaleSweepCrosswise() {
    constexpr int kRounds = 100;
    constexpr int kBinders = 4;
    constexpr int kTipo = 5;
    // Each binder takes the seals of a block of its own (the dead desks take
    // the first block); seals of one block are taken, given back and taken
    // again.
    constexpr int kBlock = 100;
    constexpr int kStock = kBlock * (kBinders + 1) - 1;
    db_.exec(QStringLiteral("delete from caixa_selos_utilizados"));
    db_.exec(QStringLiteral("delete from caixa_selos_estoque"));
    QStringList rows;
    for (int i = 1; i <= kStock; ++i)
      rows << QStringLiteral("(%1, 'LK%2', curdate())").arg(kTipo).arg(i, 6, 10, QLatin1Char('0'));
    db_.exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values ") + rows.join(QLatin1Char(',')));
    std::vector<Line> lines;
    for (int d = 0; d < kBinders; ++d) lines.push_back(act("5001", "10"));
    save(db_, request(kNewAttendance, QStringLiteral("SELADO")), lines);
    constexpr int kRoundsPerDeath = 2;
    std::vector<std::unique_ptr<DbConnection>> deadDesks;
    for (int k = 0; k < kRounds / kRoundsPerDeath; ++k) {
      deadDesks.push_back(std::make_unique<DbConnection>(QStringLiteral("dead%1").arg(k)));
      deadDesks.back()->setParams(ClusterDesks::forDesk(params_, kBinders));
      deadDesks.back()->open();
    }
    const long retriedBefore = DbConnection::conflictsRetried();
    std::atomic<int> taken{0};
    const QString error = ClusterDesks::runAtOnce(kBinders + 1, [&](int d) {
      DbConnection c(QStringLiteral("desk%1").arg(d));
      c.setParams(ClusterDesks::forDesk(params_, d));
      c.open();
      c.exec(QStringLiteral("set sql_mode = ''"));
      const SealHolder holder = SealProgram::SealProgramHolder(QStringLiteral("MESA%1").arg(d));
      for (int i = 0; i < kRounds; ++i) {
        if (d == kBinders) {
          // A dead desk every few rounds: it reserves the next free seals
          // and is gone. Its session was opened before the run, as a desk's
          // is at login.
          if (i % kRoundsPerDeath == 0) {
            DbConnection& dead = *deadDesks[size_t(i / kRoundsPerDeath)];
            Seals::reserveNext(dead, kTipo, 3, SealProgram::SealProgramHolder(QStringLiteral("MORTA")));
            dead.close();
          }
          Seals::releaseStale(c);
          continue;
        }
        // Another desk may take the chosen seal first: the binding refuses it
        // whole and the desk chooses again, as the clerk would.
        for (int attempt = 0;; ++attempt) {
          QStringList free;
          for (const QString& s : SealProgram::FreeSeals(c, kTipo, QString()))
            if (s.mid(2).toInt() / kBlock == d + 1) free << s;
          if (free.isEmpty()) throw Exception(QStringLiteral("sem selos livres"));
          const QString seal = free.at(std::min<qsizetype>(free.size() - 1, attempt % 2));
          try {
            SealProgram::BindSeal(c, {lines[size_t(d)].id, kTipo, seal, QDate::currentDate()}, holder);
            ++taken;
            break;
          } catch (const EDatabaseError&) {
            throw;
          } catch (const Exception& e) {
            if (!e.message().contains(QStringLiteral("não está mais disponível")) || attempt > 50) throw;
          }
        }
      }
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (!ClusterDesks::onCluster()) QCOMPARE(DbConnection::conflictsRetried() - retriedBefore, 0L);
    QCOMPARE(taken.load(), kBinders * kRounds);
    // The last dead desk's session may still be leaving its server's list;
    // the sweep runs on that server, which alone knows its sessions.
    DbConnection sweeper(QStringLiteral("sweeper"));
    sweeper.setParams(ClusterDesks::forDesk(params_, kBinders));
    QTRY_COMPARE_WITH_TIMEOUT((Seals::releaseStale(sweeper), scalar(QStringLiteral("select count(*) from caixa_selos_estoque "
                                                                               "where EMPENHO is not null and UTILIZADO is null"))),
                              QStringLiteral("0"), 30000);
    // Each line holds the one seal tied to it, used and recorded once.
    for (const Line& l : lines)
      QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', sum(e.selo = i.sd_selo_serie), '|', "
                                     "sum(e.UTILIZADO is not null)) from caixa_selos_estoque e join caixa_mov_itens i "
                                     "on i.id = e.caixa_mov_itens_id where i.id = %1")
                          .arg(l.id)),
               QStringLiteral("1|1|1"));
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct selo)) from caixa_selos_utilizados "
                                   "where tipo = %1")
                        .arg(kTipo)),
             QStringLiteral("%1|%1").arg(kBinders));
    // Every other seal is back in the stock free: none lost, none held.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where tipo = %1 and UTILIZADO is null "
                                   "and EMPENHO is null and empenho_sessao is null and caixa_mov_itens_id is null")
                        .arg(kTipo)),
             QString::number(kStock - kBinders));
  }
};

QTEST_GUILESS_MAIN(TestLockOrder)
#include "tst_LockOrder.moc"
