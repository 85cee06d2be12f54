// The database layer against the real server: batches, transactions,
// quoting and parameters, and recovery from a lost connection.
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlParams.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
// A server that greets like MariaDB and asks for the password itself, either
// in its greeting or by switching the login method after the client's first
// answer, and keeps every byte the client sends.
class ClearTextAsker {
 public:
  // The socket listens before the thread starts, so a client may connect as soon as the
  // constructor returns. The port is left at zero for the system to choose and read back with
  // getsockname, which avoids clashes with a port in use.
  explicit ClearTextAsker(QByteArray plugin, bool inGreeting) : plugin_(std::move(plugin)), inGreeting_(inGreeting) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ClearTextAsker() {
    // The thread still uses the listening socket and the members, so it has to end before they go.
    // After received() it is no longer joinable and this step is skipped.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  QString port() const { return QString::number(port_); }
  // Everything the client sent, once it went away.
  QByteArray received() {
    // Joining waits for the conversation to finish and makes the thread's writes to got_ visible
    // here, which is why the buffer needs no lock. A second call finds nothing to join and returns
    // the same bytes.
    if (thread_.joinable()) thread_.join();
    return got_;
  }

 private:
  // Frames a body as the protocol wants it: three length bytes, lowest first, then the sequence
  // number. A body of 300 bytes starts with 0x2C 0x01 0x00, as 300 is 1 * 256 + 44.
  static QByteArray packet(const QByteArray& body, int seq) {
    QByteArray p;
    p += char(body.size() & 0xff);
    p += char((body.size() >> 8) & 0xff);
    p += char((body.size() >> 16) & 0xff);
    p += char(seq);
    return p + body;
  }
  // Reads what comes until the client closes or stays silent for a while.
  void readFor(int fd, int quietMs) {
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // Zero means the client was silent for quietMs, a negative result means an error; both end
      // the reading. The wait starts anew after each piece received.
      if (::poll(&p, 1, quietMs) <= 0) return;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      got_.append(buf, qsizetype(n));
      // When the method is to be switched, the client's first answer must be followed by a request
      // from this side, so reading stops after one piece. Once switched_ is set, or with the
      // plugin named in the greeting, it reads until close or silence.
      if (!inGreeting_ && !switched_) return;
    }
  }
  void serve() {
    pollfd l{listener_, POLLIN, 0};
    // Gives up after ten seconds without a client, so that the join in received() or the
    // destructor cannot wait for ever.
    if (::poll(&l, 1, 10000) <= 0) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    // The flags go out in two halves: the low 16 bits here in the greeting and the high 16 after
    // the next two fields, lowest byte first in both.
    const quint32 caps = 1 | 4 | 8 | 512 | 8192 | 32768 | (1u << 16) | (1u << 17) | (1u << 19);
    QByteArray g;
    g += char(10);
    g += QByteArray("5.5.5-10.11.0-MariaDB-falso") + '\0';
    g += QByteArray("\x07\x00\x00\x00", 4);
    // The first eight letters of the login challenge; the other twelve follow near the end of the
    // greeting, which makes 20, the same letters that the switch request sends in one piece.
    g += QByteArray("abcdefgh") + '\0';
    g += char(caps & 0xff);
    g += char((caps >> 8) & 0xff);
    g += char(8);
    g += QByteArray("\x02\x00", 2);
    g += char((caps >> 16) & 0xff);
    g += char((caps >> 24) & 0xff);
    g += char(21);
    g += QByteArray(10, '\0');
    g += QByteArray("ijklmnopqrst") + '\0';
    // This name decides the case under test: either the clear-text plugin at once, or the ordinary
    // challenge login that is replaced after the client's answer.
    g += (inGreeting_ ? plugin_ : QByteArray("mysql_native_password")) + '\0';
    const QByteArray greeting = packet(g, 0);
    ::send(fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL);
    readFor(fd, 5000);
    // A client that left or stayed silent after the greeting has given nothing to answer, so no
    // switch is requested.
    if (!inGreeting_ && !got_.isEmpty()) {
      // Set before the second read, which would otherwise stop again after one piece and could
      // miss bytes sent later.
      switched_ = true;
      // Sequence number 2 continues the exchange: the greeting was 0 and the client's answer 1.
      // The body is the switch marker, the plugin's name and a fresh copy of the challenge, each
      // of the last two ended by a zero byte.
      const QByteArray ask = packet(QByteArray("\xfe", 1) + plugin_ + '\0' + QByteArray("abcdefghijklmnopqrst") + '\0', 2);
      ::send(fd, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
    }
    readFor(fd, 5000);
    ::close(fd);
  }

  QByteArray plugin_;
  bool inGreeting_;
  bool switched_ = false;
  int listener_ = -1;
  unsigned short port_ = 0;
  // Written by the serving thread and read by the test after the join, never at the same time.
  QByteArray got_;
  std::thread thread_;
};
}  // namespace

class TestDbConnection : public QObject {
  Q_OBJECT
  DbParams params_;
  // One connection serves most tests; those that need other settings or hooks build their own, so
  // that this one keeps its state.
  std::unique_ptr<DbConnection> db_;
  // Gains one thread id whenever db_ connects, so a test can count reconnections by comparing
  // sizes.
  QStringList afterConnectRuns_;

  // A fresh table restarts the ids and drops what an earlier test left. The engine is named
  // because the rollback tests need one with transactions.
  void resetTable() {
    db_->exec(QStringLiteral("DROP TABLE IF EXISTS tx_items;"
                             "CREATE TABLE tx_items (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(200),"
                             " valor DECIMAL(15,4), dia DATE, foto LONGBLOB) ENGINE=InnoDB"));
  }
  // Counts through db_ itself, so rows of a transaction still open on it are included; a count of
  // zero then means they are really gone.
  int count() {
    TQryCONSULTA q(db_.get());
    q.setSQL(QStringLiteral("select count(*) from tx_items"));
    q.open();
    return q.field(0).asInteger();
  }
  // Ends this session from another one, as a server restart would.
  void killSession() {
    // A second session is used so that db_ is not told: it learns of the loss at its next
    // statement, which is the moment the recovery tests want to observe. The exec opens this
    // connection on first use.
    DbConnection killer(QStringLiteral("killer"));
    killer.setParams(params_);
    killer.exec(QStringLiteral("KILL CONNECTION %1").arg(db_->threadId()));
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("DATABASE"));
    db_->setParams(params_);
    // Assigned before open() so that the first connection runs it too. The character set and
    // collation belong to the session, and a reconnection starts with a new one, so they have to
    // be set again each time.
    db_->afterConnect = [this](DbConnection& c) {
      afterConnectRuns_ << QString::number(c.threadId());
      ExecInTransaction(QStringLiteral("SET CHARACTER_SET_CLIENT=latin1;\rSET COLLATION_CONNECTION=latin1_swedish_ci;"),
                        &c);
    };
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // The hooks of earlier tests capture local variables by reference. Those are gone when the
    // slot returns, so a hook left in place would write to dead memory at the next loss.
    db_->onConnectionLost = nullptr;
    // A test that declines to reconnect leaves the connection closed; the next one must still
    // start with an open session.
    if (!db_->isConnected()) db_->open();
    resetTable();
  }

  void batchReturnsEveryResultInOrder() {
    auto results = db_->execute(QStringLiteral("insert into tx_items (nome) values ('a'),('b');"
                                               "select nome from tx_items order by nome;"
                                               "select count(*) as n, 'x' as k"));
    QCOMPARE(int(results.size()), 3);
    // The type is spelled out because QCOMPARE wants both sides of the same type. The insert
    // yields a result of its own, without columns, which is why the first select is found at index
    // 1.
    QCOMPARE(results[0].affectedRows(), uint64_t(2));
    QVERIFY(!results[0].hasColumns());
    QCOMPARE(results[1].rowCount(), 2);
    QCOMPARE(results[1].text(1, 0), QStringLiteral("b"));
    QCOMPARE(results[2].column(0).name, QStringLiteral("n"));
    QCOMPARE(results[2].text(0, 1), QStringLiteral("x"));
  }

  void columnsCarryOriginalTableAndName() {
    db_->exec(QStringLiteral("insert into tx_items (nome, valor, dia, foto) values ('Zé', 12.5, '2026-12-14', null)"));
    TQryCONSULTA q(db_.get());
    q.setSQL(QStringLiteral("select i.nome as Cliente, valor, dia, foto from tx_items i"));
    q.open();
    // The alias is asked for in another letter case than the query wrote it, and the field still
    // knows the table and column behind the alias.
    const TField f = q.fieldByName(QStringLiteral("CLIENTE"));
    QCOMPARE(f.originTable(), QStringLiteral("tx_items"));
    QCOMPARE(f.originColumn(), QStringLiteral("nome"));
    QCOMPARE(f.asString(), QStringLiteral("Zé"));
    // Money counts ten-thousandths, so 12.5 in the DECIMAL(15,4) column is 125000 units.
    QCOMPARE(q.fieldByName(QStringLiteral("valor")).asMoney(), Money::fromUnits(125000));
    QCOMPARE(q.fieldByName(QStringLiteral("valor")).dataType(), DbType::Decimal);
    QCOMPARE(q.fieldByName(QStringLiteral("dia")).asDate(), QDate(2026, 12, 14));
    QVERIFY(q.fieldByName(QStringLiteral("foto")).isNull());
    QCOMPARE(q.fieldByName(QStringLiteral("foto")).dataType(), DbType::Blob);
    QVERIFY_THROWS_EXCEPTION(Exception, q.fieldByName(QStringLiteral("nao_existe")));
  }

  void failingSecondStatementLeavesNothingBehind() {
    bool threw = false;
    try {
      ExecInTransaction(QStringLiteral("insert into tx_items (nome) values ('primeiro');\n"
                                       "insert into tabela_que_nao_existe (x) values (1);"),
                        db_.get());
    } catch (const EDatabaseError&) {
      // The more specific type has to be caught first: EDatabaseError is also an Exception, so in
      // the other order this branch would never be reached and the wrong kind of error would pass.
      QFAIL("the failure must reach the caller as a plain error");
    } catch (const Exception& e) {
      threw = true;
      QVERIFY2(e.message().contains(QStringLiteral("tabela_que_nao_existe")), qPrintable(e.message()));
    }
    QVERIFY(threw);
    // The first insert succeeded before the second statement failed, so zero rows means the
    // script's transaction was rolled back, and the next check that it was also closed.
    QCOMPARE(count(), 0);
    QVERIFY(!db_->inTransaction());
  }

  void nestedScriptKeepsTheOuterTransactionOpen() {
    QVERIFY(StartTransaction(db_.get()));
    db_->exec(QStringLiteral("insert into tx_items (nome) values ('fora')"));
    // Run inside an open transaction, the script must neither commit when it succeeds nor end the
    // outer transaction when it fails, as with the next script. The final count tells: had either
    // committed, 'fora' or 'dentro' would survive the rollback.
    QVERIFY(ExecInTransaction(QStringLiteral("insert into tx_items (nome) values ('dentro')"), db_.get()));
    QVERIFY(db_->inTransaction());
    QVERIFY_THROWS_EXCEPTION(Exception, ExecInTransaction(QStringLiteral("insert into tx_items (nome) values ('x');"
                                                                          "insert into nada values (1)"),
                                                          db_.get()));
    QVERIFY(db_->inTransaction());
    QVERIFY(RollbackTransaction(db_.get()));
    QCOMPARE(count(), 0);
  }

  void explicitTransactionRoutinesNeverThrow() {
    DbConnection closed(QStringLiteral("closed"));
    DbParams bad = params_;
    bad.port = QStringLiteral("1");
    closed.setParams(bad);
    // With no server to reach, the three routines report failure by their return value; an
    // exception escaping from one of them would fail this test.
    QVERIFY(!StartTransaction(&closed));
    QVERIFY(!CommitTransaction(&closed));
    QVERIFY(!RollbackTransaction(&closed));
  }

  void userTextRoundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"aspas\" `crase`");
    QTest::newRow("backslashes") << QStringLiteral("C:\\pasta\\arquivo\\");
    // The zero character is joined on as a QChar, with text on both sides, so that anything
    // treating the value as a C string would cut it after "antes".
    QTest::newRow("nul") << QString(QStringLiteral("antes")) + QChar(0) + QStringLiteral("depois");
    QTest::newRow("injection") << QStringLiteral("x'); drop table tx_items; -- ");
    QTest::newRow("accents") << QStringLiteral("Açúcar, maçã, ÇÃO — €");
    QTest::newRow("Latin-1 letters") << QStringLiteral("JOSÉ CONCEIÇÃO ARAÚJO, SÃO GONÇALO ÿ ª");
    QTest::newRow("Latin-1 letters and a quote") << QStringLiteral("JOÃO D'ÁVILA \\ ÇÃO");
    // Looks like placeholders inside a value: the text put in for :nome must not be searched for
    // parameters again.
    QTest::newRow("param lookalike") << QStringLiteral(":nome e :valor");
    QTest::newRow("ctrl-z and newlines") << QStringLiteral("a\x1a b\r\n c");
  }
  void userTextRoundTrips() {
    QFETCH(QString, text);
    // The text goes in twice, once quoted into the statement and once as a parameter, and is then
    // searched for by value. Finding two rows shows that both ways wrote the same text and that
    // the search quotes it alike.
    db_->exec(QStringLiteral("insert into tx_items (nome) values (%1)").arg(db_->quote(text)));
    TQrySCRIPT s(db_.get());
    // The name in the comment is given no value. Since a parameter without one raises an error,
    // the statement runs only if comments are skipped.
    s.setSQL(QStringLiteral("insert into tx_items (nome) values (:nome) /* :ignored */"));
    // Given in capitals although the statement writes :nome, so names must match without regard to
    // case.
    s.setParam(QStringLiteral("NOME"), text);
    s.execute();
    TQryCONSULTA q(db_.get());
    q.setSQL(QStringLiteral("select nome from tx_items where nome = :n order by id"));
    q.setParam(QStringLiteral("n"), text);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    for (q.first(); !q.eof(); q.next()) QCOMPARE(q.field(0).asString(), text);
    // Counted again without a condition: the table still exists after the text that tries to drop
    // it, and no extra row came in.
    QCOMPARE(count(), 2);
  }

  void parametersSkipQuotesCommentsAndAssignments() {
    // Of the colons here just two start a parameter, :f and :g_2. The others stand in one of three
    // kinds of quotes or three kinds of comment, or belong to := and ::. The line break ends the
    // -- comment, so the text after it is read again.
    QCOMPARE(SqlParams::names(QStringLiteral("select ':a', \":b\", `:c` /* :d */ -- :e\n, @v:=1, x::int, :f, :g_2 #:h")),
             QStringList({QStringLiteral("f"), QStringLiteral("g_2")}));
    QVERIFY_THROWS_EXCEPTION(Exception, SqlParams::bind(QStringLiteral("select :faltando"), {}, *db_));
  }

  void binaryLiteralRoundTrips() {
    QByteArray bytes;
    // Covers the 256 byte values once, among them zero, quote and backslash, which a text literal
    // would have to escape.
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    db_->exec(QStringLiteral("insert into tx_items (nome, foto) values ('b', %1)").arg(StreamToSQLBinary(bytes)));
    TQryCONSULTA q(db_.get());
    q.setSQL(QStringLiteral("select foto from tx_items"));
    q.open();
    QCOMPARE(q.field(0).asBytes(), bytes);
    // Two capital hex digits per byte, leading zeros kept: 00, 1F, AB. The explicit length keeps
    // the first zero byte from ending the array.
    QCOMPARE(StreamToSQLBinary(QByteArray("\x00\x1f\xab", 3)), QStringLiteral("_binary 0x001FAB"));
    QCOMPARE(StreamToSQLBinary(QByteArray()), QStringLiteral("null"));
    QBuffer buf;
    buf.setData(QByteArray("\x00\x1f\xab", 3));
    buf.open(QIODevice::ReadOnly);
    // The buffer stands at its last byte, yet the literal must hold the whole content: the device
    // is read from its start, not from where the caller left it, and ends up at its end.
    buf.seek(2);
    QCOMPARE(StreamToSQLBinary(buf), QStringLiteral("_binary 0x001FAB"));
    QVERIFY(buf.atEnd());
  }

  void lostConnectionIsRecoveredAfterYes() {
    db_->exec(QStringLiteral("insert into tx_items (nome) values ('a')"));
    QStringList asked;
    db_->onConnectionLost = [&](const EDatabaseError&) {
      asked << QStringLiteral("Conexão perdida. Tentar reconectar?");
      return true;
    };
    // Taken before the kill, since both change with the reconnection: another thread id proves a
    // new session, and one more hook run proves that it was prepared like the first.
    const unsigned long before = db_->threadId();
    const int runs = int(afterConnectRuns_.size());
    killSession();
    TQryCONSULTA q(db_.get());
    q.setSQL(QStringLiteral("select count(*) from tx_items"));
    // The caller sees no error: the statement fails, the hook is asked once, the connection is
    // made again and the statement repeated.
    q.open();
    QCOMPARE(q.field(0).asInteger(), 1);
    QCOMPARE(asked.size(), 1);
    QVERIFY(db_->threadId() != before);
    QCOMPARE(int(afterConnectRuns_.size()), runs + 1);
    TQryCONSULTA cs(db_.get());
    // Reads the settings back from the server, because the hook having run does not by itself
    // prove that they reached the new session.
    cs.setSQL(QStringLiteral("select @@character_set_client, @@collation_connection"));
    cs.open();
    QCOMPARE(cs.field(0).asString(), QStringLiteral("latin1"));
    QCOMPARE(cs.field(1).asString(), QStringLiteral("latin1_swedish_ci"));
  }

  void lostConnectionIsReportedAfterNo() {
    int asked = 0;
    db_->onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return false;
    };
    killSession();
    bool lost = false;
    try {
      db_->exec(QStringLiteral("select 1"));
    } catch (const EDatabaseError& e) {
      // The caller must be able to tell a loss from a faulty statement, so the error is kept as a
      // flag and checked outside the handler.
      lost = e.isConnectionLoss();
    }
    QVERIFY(lost);
    QCOMPARE(asked, 1);
    QVERIFY(!db_->isConnected());
  }

  void scriptLostMidwayIsRepeatedWhole() {
    db_->onConnectionLost = [](const EDatabaseError&) { return true; };
    // The first attempt loses the session between its two statements.
    bool killed = false;
    db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tx_flag (n INT)"));
    // The unit opens its own transaction, and that makes it repeatable. The server discards 'um'
    // when the session dies after the first insert; the second attempt writes both rows, so the
    // count is 2 and not 3.
    auto op = [&] {
      db_->exec(QStringLiteral("start transaction"));
      db_->exec(QStringLiteral("insert into tx_items (nome) values ('um')"));
      // Lets the kill happen on the first attempt alone; otherwise each repetition would lose its
      // session again.
      if (!killed) {
        killed = true;
        killSession();
      }
      db_->exec(QStringLiteral("insert into tx_items (nome) values ('dois')"));
      db_->exec(QStringLiteral("commit"));
      return true;
    };
    QVERIFY(db_->withRecovery(op));
    QCOMPARE(count(), 2);
  }

  void lossInsideAnExplicitTransactionIsNotRepeatedHalf() {
    db_->onConnectionLost = [](const EDatabaseError&) { return true; };
    QVERIFY(StartTransaction(db_.get()));
    db_->exec(QStringLiteral("insert into tx_items (nome) values ('parte 1')"));
    killSession();
    // The hook agrees to reconnect, and the connection does come back, but the statement is not
    // repeated: 'parte 1' vanished with the old session, and 'parte 2' alone would be half a
    // transaction.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->exec(QStringLiteral("insert into tx_items (nome) values ('parte 2')")));
    QVERIFY(db_->isConnected());
    QCOMPARE(count(), 0);
    // The caller still has to close the transaction it began, although the server has already
    // dropped its work.
    QVERIFY(RollbackTransaction(db_.get()));
  }

  void workersAndTheMainThreadNeverOverlap() {
    // Qt Test's checks are meant for the test's own thread, so the workers just count mismatches
    // in an atomic and the result is judged after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) {
          try {
            // Every request has its own number, thread 3 at step 7 asking for 3007, and a text of
            // i characters. An answer delivered to the wrong thread or mixed with another differs
            // in the number or the length.
            const DbResult r = db_->query(QStringLiteral("select %1, repeat('x', %2)").arg(t * 1000 + i).arg(i));
            if (r.text(0, 0).toInt() != t * 1000 + i || r.size(0, 1) != unsigned(i)) ++wrong;
          } catch (...) {
            ++wrong;
          }
        }
      });
    }
    for (auto& w : workers) w.join();
    QCOMPARE(wrong.load(), 0);
  }

  void otherThreadsGoOnWhileAWorkerAsksAboutALostConnection() {
    std::mutex m;
    std::condition_variable cv;
    bool asked = false, mainDone = false;
    // Runs on the worker's thread and holds its answer back until the main thread has finished a
    // query of its own. The ten-second limit turns a deadlock into a "no", so the test fails
    // instead of hanging.
    db_->onConnectionLost = [&](const EDatabaseError&) {
      std::unique_lock<std::mutex> l(m);
      asked = true;
      cv.notify_all();
      // Without the lock let go, this thread would wait here in vain.
      return cv.wait_for(l, std::chrono::seconds(10), [&] { return mainDone; });
    };
    killSession();
    // Tells the outcomes apart: -1 if the worker never stored a result, -2 if its query threw, 42
    // if it recovered.
    int workerResult = -1;
    std::thread worker([&] {
      try {
        workerResult = db_->query(QStringLiteral("select 42")).text(0, 0).toInt();
      } catch (...) {
        workerResult = -2;
      }
    });
    {
      std::unique_lock<std::mutex> l(m);
      // Waits until the worker is inside the hook, so the query below is sure to come while the
      // question is open and not before the loss was noticed.
      QVERIFY(cv.wait_for(l, std::chrono::seconds(20), [&] { return asked; }));
    }
    // The worker waits for its answer; this thread still gets the connection.
    const int here = db_->query(QStringLiteral("select 7")).text(0, 0).toInt();
    {
      std::lock_guard<std::mutex> l(m);
      // Changed under the mutex that the waiting hook checks it with, so the change cannot fall
      // between its check and its sleep and be missed.
      mainDone = true;
    }
    cv.notify_all();
    worker.join();
    QCOMPARE(here, 7);
    QCOMPARE(workerResult, 42);
  }

  void unreachableServerRaisesTheDriverError() {
    DbConnection c(QStringLiteral("nowhere"));
    DbParams p = params_;
    p.port = QStringLiteral("1");
    c.setParams(p);
    try {
      // The connection error must carry a text and count as a loss, so callers can handle a server
      // that never answered like one that went away.
      c.open();
      QFAIL("connected to a closed port");
    } catch (const EDatabaseError& e) {
      QVERIFY(!e.message().isEmpty());
      QVERIFY(e.isConnectionLoss());
    }
  }

  // config.ini's SRV_IP names one server or the nodes of a cluster.
  void serverListReadsEveryForm_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one host takes SRV_PORT") << QStringLiteral("10.0.0.5") << QStringList{QStringLiteral("10.0.0.5:3308")};
    QTest::newRow("a host with its own port") << QStringLiteral("10.0.0.5:3307")
                                              << QStringList{QStringLiteral("10.0.0.5:3307")};
    QTest::newRow("commas and blanks, some ports of their own")
        << QStringLiteral(" 10.0.0.5:3307 , srv-b,10.0.0.7:3310 ")
        << QStringList{QStringLiteral("10.0.0.5:3307"), QStringLiteral("srv-b:3308"), QStringLiteral("10.0.0.7:3310")};
    QTest::newRow("semicolons, empty entries skipped")
        << QStringLiteral("a;;b;") << QStringList{QStringLiteral("a:3308"), QStringLiteral("b:3308")};
    QTest::newRow("a bare IPv6 address takes SRV_PORT")
        << QStringLiteral("::ffff:127.0.0.1") << QStringList{QStringLiteral("[::ffff:127.0.0.1]:3308")};
    QTest::newRow("bracketed IPv6, with and without a port")
        << QStringLiteral("[::1]:3310,[fe80::1]") << QStringList{QStringLiteral("[::1]:3310"), QStringLiteral("[fe80::1]:3308")};
  }
  void serverListReadsEveryForm() {
    QFETCH(QString, server);
    QFETCH(QStringList, expected);
    DbParams p;
    p.server = server;
    p.port = QStringLiteral("3308");
    QStringList got;
    for (const DbServer& s : serverList(p)) got << s.text();
    QCOMPARE(got, expected);
  }

  // Desks refused again and again on a cluster move to the same node, however
  // their own lists are ordered, and a unit refused there too tries the others.
  void movesAfterConflictsMeetOnOneNode_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("moves");
    const QString a = QStringLiteral("10.0.0.11:3308"), b = QStringLiteral("10.0.0.12:3308"),
                  c = QStringLiteral("10.0.0.13:3308");
    // Whatever a desk's list, its first move goes where every other's does.
    QTest::newRow("list in order, on the second") << QStringLiteral("10.0.0.11,10.0.0.12,10.0.0.13") << b
                                                  << QStringList{a, b, c};
    QTest::newRow("list in another order, on its last") << QStringLiteral("10.0.0.13,10.0.0.11,10.0.0.12") << b
                                                        << QStringList{a, b, c};
    QTest::newRow("list in a third order, on its second") << QStringLiteral("10.0.0.12,10.0.0.13,10.0.0.11") << c
                                                          << QStringList{a, b, c};
    // A desk already on the first address in order has to go elsewhere, so it takes the others in
    // turn, .12 and .13, before it comes back to .11.
    QTest::newRow("already where the others come") << QStringLiteral("10.0.0.13,10.0.0.11,10.0.0.12") << a
                                                   << QStringList{b, c, a};
    // With two nodes there is just one other to go to, so the moves alternate.
    QTest::newRow("two nodes") << QStringLiteral("10.0.0.12,10.0.0.11") << b << QStringList{a, b, a};
  }
  void movesAfterConflictsMeetOnOneNode() {
    QFETCH(QString, server);
    QFETCH(QString, current);
    QFETCH(QStringList, moves);
    DbParams p;
    p.server = server;
    p.port = QStringLiteral("3308");
    const std::vector<DbServer> servers = serverList(p);
    // Positions depend on how the desk's list is ordered, so the table names nodes by text and
    // this finds the position of one.
    auto index = [&](const QString& text) {
      for (size_t i = 0; i < servers.size(); ++i)
        if (servers[i].text() == text) return int(i);
      return -1;
    };
    int at = index(current);
    int made = 0;
    QStringList got;
    for (int k = 0; k < moves.size(); ++k) {
      // Each move starts from where the last one ended. The results are compared as text, since
      // the same node has another index in another list.
      at = DbConnection::moveTarget(servers, at, made);
      got << servers[size_t(at)].text();
    }
    QCOMPARE(got, moves);
  }

  void firstServerThatAnswersIsTaken() {
    const QString live = DbServer{params_.server, params_.port}.text();
    DbParams p = params_;
    // The dead entry comes first, so connecting at all proves that the list is tried further. The
    // schema is the same, and init() emptied the table, which gives the "0" below.
    p.server = QStringLiteral("127.0.0.1:1, ") + live;
    DbConnection c(QStringLiteral("desk"));
    c.setParams(p);
    int asked = 0;
    c.onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return true;
    };
    c.open();
    QCOMPARE(c.currentServer(), live);
    QCOMPARE(c.query(QStringLiteral("select count(*) from tx_items")).text(0, 0), QStringLiteral("0"));
    // One refused entry is not a lost connection while another answers, so the user must not be
    // asked.
    QCOMPARE(asked, 0);
  }

  void noServerAnsweringIsOneErrorNamingThemAll() {
    DbParams p = params_;
    p.server = QStringLiteral("127.0.0.1:1;127.0.0.1:2");
    DbConnection c(QStringLiteral("desk"));
    c.setParams(p);
    try {
      c.open();
      QFAIL("connected to closed ports");
    } catch (const EDatabaseError& e) {
      QVERIFY(e.isConnectionLoss());
      // The list was given with a semicolon, while the message names the servers with their ports
      // joined by a comma: it is built from the parsed list.
      QVERIFY2(e.message().contains(QStringLiteral("127.0.0.1:1, 127.0.0.1:2")), qPrintable(e.message()));
    }
    QVERIFY(!c.isConnected());
  }

  void badPortInAnyEntryIsRefusedBeforeConnecting() {
    DbParams p = params_;
    // The first entry is the live server, so code that looked at ports one by one while connecting
    // would succeed. An error here means the whole list was checked beforehand.
    p.server = DbServer{params_.server, params_.port}.text() + QStringLiteral(",127.0.0.1:70000");
    DbConnection c(QStringLiteral("desk"));
    c.setParams(p);
    try {
      c.open();
      QFAIL("a port out of range was taken");
    } catch (const EDatabaseError& e) {
      QVERIFY2(e.message().contains(QStringLiteral("\"70000\"")), qPrintable(e.message()));
    }
    QVERIFY(!c.isConnected());
  }

  // The rest of a lost transaction never runs in autocommit, whatever way
  // it is sent, until the caller rolls back; reads still answer.
  void aLostTransactionRefusesEveryBatchUntilRolledBack() {
    db_->onConnectionLost = [](const EDatabaseError&) { return true; };
    QVERIFY(StartTransaction(db_.get()));
    db_->exec(QStringLiteral("insert into tx_items (nome) values ('parte 1')"));
    killSession();
    // The first failure reports the loss; those after it meet a working connection and must still
    // be refused, by exec, execute and executeUnit alike. Otherwise they would be committed one by
    // one without 'parte 1'. Even a commit is refused, as it would report success for lost work.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->exec(QStringLiteral("insert into tx_items (nome) values ('parte 2')")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->exec(QStringLiteral("insert into tx_items (nome) values ('parte 3')")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->execute(QStringLiteral("insert into tx_items (nome) values ('parte 4')")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->exec(QStringLiteral("commit")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db_->executeUnit(QStringLiteral("insert into tx_items (nome) values ('parte 5')")));
    QCOMPARE(count(), 0);
    // Acknowledges the loss and lifts the refusal, so the next insert is stored and is the one row
    // counted.
    db_->exec(QStringLiteral("rollback"));
    db_->exec(QStringLiteral("insert into tx_items (nome) values ('depois')"));
    QCOMPARE(count(), 1);
  }

  void readingOutsideAResultRaisesAnError_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("empty result") << "select nome from tx_items" << 0 << 0;
    QTest::newRow("past the last row") << "select 1, 2" << 1 << 0;
    QTest::newRow("past the last column") << "select 1, 2" << 0 << 2;
    QTest::newRow("negative row") << "select 1, 2" << -1 << 0;
    // A statement that succeeds without a result set: even row 0, column 0 is outside it.
    QTest::newRow("no columns at all") << "do 1" << 0 << 0;
  }
  void readingOutsideAResultRaisesAnError() {
    QFETCH(QString, sql);
    QFETCH(int, row);
    QFETCH(int, col);
    const DbResult r = db_->query(sql);
    // The five ways to read a cell must each check the position themselves; asking for NULL or the
    // size outside the result must not pass as an answer either.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.isNull(row, col));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.text(row, col));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.value(row, col));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.bytes(row, col));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.size(row, col));
  }

  // A hook that says yes at once while the server stays out of reach is
  // asked again only after a pause, not hundreds of thousands of times.
  void reconnectAsksAgainOnlyAfterAPause() {
    DbConnection desk(QStringLiteral("desk"));
    desk.setParams(params_);
    std::atomic<bool> down{false};
    // Throwing here makes a connection attempt fail although the server is up, so the outage can
    // be switched on and off from the test.
    desk.afterConnect = [&](DbConnection&) {
      if (down) throw EDatabaseError(QStringLiteral("fora do ar"), 2003, QStringLiteral("HY000"));
    };
    desk.open();
    QElapsedTimer outage;
    int asked = 0;
    desk.onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      // The outage ends when the hook is asked after more than 1.5 seconds, so how often it was
      // asked until then measures the pause between attempts.
      if (outage.elapsed() > 1500) down = false;
      return true;
    };
    {
      // killSession() would end db_'s session, so the kill is written out here for this
      // connection.
      DbConnection killer(QStringLiteral("killer"));
      killer.setParams(params_);
      killer.exec(QStringLiteral("KILL CONNECTION %1").arg(desk.threadId()));
    }
    // Switched on after the session was opened and killed, since the first open() also runs the
    // hook and would have failed.
    down = true;
    outage.start();
    QCOMPARE(desk.query(QStringLiteral("select 41 + 1")).text(0, 0), QStringLiteral("42"));
    // At least two questions show that a failed attempt leads to another; six at most over about
    // 1.5 seconds show that the attempts are spaced out.
    QVERIFY2(asked >= 2 && asked <= 6, qPrintable(QString::number(asked)));
  }

  // A server that asks for the password itself gets nothing but the first
  // answer of a challenge login; with the office's consent it must prove
  // itself by TLS first, which this one cannot.
  void passwordIsNeverSentToAServerAskingForItInClear_data() {
    QTest::addColumn<QByteArray>("plugin");
    QTest::addColumn<bool>("inGreeting");
    QTest::addColumn<bool>("officeAllows");
    QTest::newRow("clear password in the greeting") << QByteArray("mysql_clear_password") << true << false;
    QTest::newRow("switch to the clear password") << QByteArray("mysql_clear_password") << false << false;
    QTest::newRow("office allows, server without TLS") << QByteArray("mysql_clear_password") << false << true;
  }
  void passwordIsNeverSentToAServerAskingForItInClear() {
    QFETCH(QByteArray, plugin);
    QFETCH(bool, inGreeting);
    QFETCH(bool, officeAllows);
    ClearTextAsker server(plugin, inGreeting);
    DbParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = server.port();
    p.userName = QStringLiteral("ana");
    p.password = QStringLiteral("senha-secreta-4711");
    p.connectTimeoutSeconds = 2;
    // Short limits, because the fake server falls silent after its request and the client would
    // otherwise wait long for the next packet.
    p.readTimeoutSeconds = p.writeTimeoutSeconds = 2;
    p.allowClearTextLogin = officeAllows;
    DbConnection c(QStringLiteral("desk"));
    c.setParams(p);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.open());
    // Ends the client's side before received() is called, which waits for the server thread; that
    // thread reads until the connection closes or five seconds pass in silence.
    c.close();
    const QByteArray got = server.received();
    // Searches the raw bytes, so the password is found wherever it stands in a packet; on failure
    // the traffic is shown in hex.
    QVERIFY2(!got.contains("senha-secreta-4711"), got.toHex().constData());
  }

  void emptyPasswordConnectsWithoutOne() {
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(params_);
    // Dropped first so that an account left by an earlier run does not stop the creation. It may
    // only read this test's schema, which is enough to open it as the default database.
    admin.exec(QStringLiteral("DROP USER IF EXISTS 'semsenha'@'127.0.0.1'; CREATE USER 'semsenha'@'127.0.0.1';"
                              "GRANT SELECT ON `%1`.* TO 'semsenha'@'127.0.0.1'")
                   .arg(params_.database));
    DbParams p = params_;
    p.userName = QStringLiteral("semsenha");
    p.password.clear();
    DbConnection c(QStringLiteral("semsenha"));
    c.setParams(p);
    c.open();
    const DbResult r = c.query(QStringLiteral("select current_user()"));
    // current_user() names the account the server matched, so this shows that the login used the
    // account without a password and not another one that fits the address.
    QCOMPARE(r.text(0, 0), QStringLiteral("semsenha@127.0.0.1"));
  }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_DbConnection.moc"
