#pragma once
// The database layer: one connection to the office's MariaDB/MySQL server.
//
// Threads: every operation takes the connection's own recursive lock, so the
// user-interface thread and the workers that share the data module's
// connection never overlap on it; a worker that needs several statements in a
// row holds a `DbConnection::Hold` for the whole sequence. A lost connection during an
// operation asks `onConnectionLost` (the data module shows the question on the
// user-interface thread). The lock is let go entirely while it waits for the
// answer, a Hold's included, so the user-interface thread is never stuck
// behind the asking worker; the session the Hold kept is gone anyway. On yes
// it reconnects, runs the after-connect work again and repeats a read.
//
// Writes go through executeUnit: the batch runs as one transaction that also
// stores a unique token in sistema_unidades_gravadas. After a lost connection
// the layer waits for the old session to end and looks the token up: a unit
// that committed is reported done, one that certainly did not is repeated, so
// a unit is never applied twice nor reported done when it was lost.
// Deadlocks and lock-wait time-outs repeat the unit with back-off. Inside an
// explicit transaction the work of the transaction died with the connection:
// every write up to the rollback (the commit included) reports the
// transaction lost, so that nothing of it goes on in autocommit.
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/db/DbResult.h"
#include "core/kernel/Exceptions.h"

struct st_mysql;

// The connection's recursive lock, knowing how deep its owner holds it, so
// that a thread can let go of it entirely while the user is asked about a
// lost connection and take it back as deep as before.
class ConnectionMutex {
 public:
  void lock() {
    m_.lock();
    ++depth_;
  }
  bool try_lock() {
    if (!m_.try_lock()) return false;
    ++depth_;
    return true;
  }
  void unlock() {
    --depth_;
    m_.unlock();
  }
  // Only by the owner: lets go of every level; returns how many.
  int releaseAll() {
    const int n = depth_;
    for (int i = 0; i < n; ++i) unlock();
    return n;
  }
  void reacquire(int levels) {
    for (int i = 0; i < levels; ++i) lock();
  }

 private:
  std::recursive_mutex m_;
  int depth_ = 0;
};

struct DbParams {
  QString server = QStringLiteral("127.0.0.1");
  QString port = QStringLiteral("3308");
  QString database;
  QString userName;
  QString password;  // empty: connect without a password
  unsigned int connectTimeoutSeconds = 5;
  // A server that stops answering is given up after this long (a report may
  // legitimately take a while; a frozen server must not hold the desk forever).
  unsigned int readTimeoutSeconds = 60;
  unsigned int writeTimeoutSeconds = 60;
  // TLS: always to other hosts than the loopback, verifying the server's
  // certificate against sslCa (empty: the system's authorities).
  QString sslCa;
  // Plain connections to other hosts only when config.ini says so.
  bool allowPlainRemote = false;
  // Logins that send the password itself (PAM, the clear password plugin)
  // only when config.ini says so; they then require TLS with a verified
  // certificate on every host, allowPlainRemote notwithstanding. Otherwise
  // only challenge logins are answered.
  bool allowClearTextLogin = false;
  // The transport settings of config.ini kept over parameters typed in a window.
  void keepTransportOf(const DbParams& stored) {
    sslCa = stored.sslCa;
    allowPlainRemote = stored.allowPlainRemote;
    allowClearTextLogin = stored.allowClearTextLogin;
  }
};

// One server of DbParams::server. config.ini may name several, separated by
// commas or semicolons, each "host", "host:port" or "[IPv6]:port" (a bare
// IPv6 address takes DbParams::port): the nodes of a cluster. The layer
// connects to the first that answers and, after a lost connection, to the
// next one round the list.
struct DbServer {
  QString host;
  QString port;
  QString text() const;
};
std::vector<DbServer> serverList(const DbParams& params);

// Whether the host is this machine's loopback (plain connections allowed).
bool isLoopbackHost(const QString& host);
// The port of a config.ini text: a whole number from 1 to 65535, or nullopt.
std::optional<unsigned int> parsePort(const QString& text);

class DbConnection {
 public:
  explicit DbConnection(QString name = QString());
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  const QString& name() const { return name_; }
  void setParams(const DbParams& params);
  const DbParams& params() const { return params_; }

  // Connects with the parameters (to the first of their servers that answers,
  // beginning after the one whose connection was lost); throws
  // EDatabaseError. Runs afterConnect.
  void open();
  // "host:port" of the server this connection talks to (empty when closed).
  QString currentServer() const;
  void close();
  bool isConnected() const;
  // Round trip to the server; false when the connection is gone.
  bool ping();

  // Runs a text of one or more statements as one batch and returns every
  // result in order (statements without rows give results without columns).
  // Opens the connection when it is closed.
  std::vector<DbResult> execute(const QString& sql);
  // The last result of the batch that has columns (or an empty result).
  DbResult query(const QString& sql);
  // Runs the batch and drops its results. For session settings, schema work
  // and transaction control; writes of the program go through executeUnit.
  // After an explicit transaction was lost, execute and exec refuse every
  // batch but "rollback" until the transaction is rolled back (query still
  // reads).
  void exec(const QString& sql);

  // A write unit (see above). Returns the results of the statements of the
  // batch; a unit found committed after a lost connection returns none.
  std::vector<DbResult> executeUnit(const QString& sql);
  // The same, with a script that draws new record keys each time it is
  // built: a duplicate `chave` builds it again and repeats the unit.
  std::vector<DbResult> executeUnit(const std::function<QString()>& build);

  // Explicit transactions; a transaction lost with the connection makes every
  // write up to rollbackTransaction fail, commitTransaction included.
  void beginTransaction();
  void commitTransaction();
  void rollbackTransaction();

  // An SQL string literal of the text, escaped on the live connection.
  QString quote(const QString& text);
  QString escape(const QString& text);
  // The text as a LIKE pattern that matches it literally (backslash, % and _
  // escaped with the default escape character); quote the result.
  static QString likePattern(const QString& text);
  // Literal of any value: NULL, numbers, dates as 'yyyy-MM-dd', bytes as _binary 0x…
  QString literal(const QVariant& value);

  // Whether the server reports an open transaction on this session.
  bool inTransaction();
  uint64_t lastInsertId() const {
    std::lock_guard<ConnectionMutex> g(mutex_);
    return lastInsertId_;
  }
  uint64_t lastAffectedRows() const {
    std::lock_guard<ConnectionMutex> g(mutex_);
    return lastAffectedRows_;
  }
  // Server-side id of this session (for tests that kill it).
  unsigned long threadId();
  // Units repeated after a deadlock or a write conflict (on a cluster, one
  // found at commit), by every connection of the process since it began.
  static long conflictsRetried() { return conflictsRetried_.load(); }
  // Whether a server error means the unit was refused whole for a conflict
  // and may be repeated: a deadlock (on a cluster, a write set refused at
  // commit), an INSERT … SELECT a cluster aborted (1467, "Failed to read
  // auto-increment value") and, when lockWait, a lock wait that timed out.
  static bool isConflict(unsigned int code, bool lockWait = true);
  // On a cluster, a "Duplicate entry … for key 'PRIMARY'": after the
  // membership changed, the nodes space their auto-increment values anew
  // and one may hand out a value another just used. Repeated like a
  // conflict, a few times (a key the unit gives itself fails every time).
  static bool isSpacingClash(const EDatabaseError& e);
  static constexpr int kSpacingClashRetries = 3;
  // How often a unit's token (or mark) is looked up when the look-up itself
  // fails, before the save is reported unconfirmed.
  static constexpr int kTokenLookUps = 8;
  // Whether this connection is on a node of a Galera cluster.
  bool isCluster() const {
    std::lock_guard<ConnectionMutex> g(mutex_);
    return cluster_;
  }
  // On a cluster, saves through one node that follow each other without a
  // gap (its desks hand the row over locally) refuse every unit on another
  // node that takes the same row: a desk whose unit was refused that many
  // times in a row goes over to another node of the primary component, where
  // it waits for the row in the node's own queue. Called between two
  // attempts, outside a transaction, with the refusals counted so far (set
  // back to 0 when the move was tried) and the unit's moves so far (starting
  // at 0); true when the desk is on another node.
  static constexpr int kConflictsBeforeMove = 8;
  // A unit refused for conflicts at every attempt, in the office's words
  // (a cluster losing a node refuses many in a row), not the server's.
  static EDatabaseError refusedEveryTime();
  bool moveAfterConflicts(int& refusedInARow, int& moves);
  // The node a unit's next move goes to (an index into servers). Every desk
  // takes the nodes in one order, their names sorted, whatever the order of
  // its own list: the first move goes to the first of them (the second for a
  // desk already there), each further move of the unit to the next. Desks
  // refused on different nodes thus meet on one node and queue there, instead
  // of each going on to its own next node and refusing the others again; a
  // unit refused there too tries the other nodes in turn.
  static int moveTarget(const std::vector<DbServer>& servers, int current, int& moves);
  // The random pause before repeat number attempt of a conflicting unit,
  // growing to half a second, so that desks that collided do not collide
  // again in step; counted in conflictsRetried.
  static int conflictPauseMs(int attempt);

  // Holds the connection for a sequence of operations of one thread.
  class Hold {
   public:
    explicit Hold(DbConnection& c) : c_(c) {
      c_.mutex_.lock();
      ++c_.holds_;
    }
    ~Hold() {
      --c_.holds_;
      c_.mutex_.unlock();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    DbConnection& c_;
  };

  // Called, on the waiting thread, every few tens of milliseconds while an
  // answer of the server is awaited (milliseconds waited so far), and once
  // with -1 when such a wait is over. The window kit shows the wait message
  // and lets the window repaint; a call that reaches a connection while that
  // connection waits is refused.
  using WaitHook = std::function<void(int waitedMs)>;
  static void setWaitHook(WaitHook hook);

  // Called after every successful connect, also after a reconnect.
  std::function<void(DbConnection&)> afterConnect;
  // Asked when the connection is lost; true reconnects and repeats. While
  // the server stays out of reach it is asked again after growing pauses
  // (a quarter of a second up to two seconds).
  std::function<bool(const EDatabaseError&)> onConnectionLost;

  // Runs op under the lock with lost-connection recovery.
  // Only the outermost call recovers, so a unit of work is repeated whole.
  template <class F>
  auto withRecovery(F&& op) -> decltype(op()) {
    std::unique_lock<ConnectionMutex> guard(mutex_);
    if (depth_ > 0 || recovering_ > 0) {
      Depth d(depth_);
      if (!isConnected()) open();
      return op();
    }
    const bool explicitTransaction = transactionOpen_;
    ensureOpen(guard);
    for (;;) {
      try {
        Depth d(depth_);
        return op();
      } catch (const EDatabaseError& e) {
        if (!e.isConnectionLoss()) throw;
        if (explicitTransaction) transactionLost_ = true;
        reconnect(e, guard);
        if (explicitTransaction) checkTransactionLost();
      }
    }
  }

 private:
  std::vector<DbResult> executeOnce(const QString& sql);
  std::vector<DbResult> executeRead(const QString& sql);
  struct WaitClock {
    WaitClock();
    ~WaitClock();
    int elapsedMs() const;
    std::chrono::steady_clock::time_point start_;
    bool told_ = false;
  };
  // Waits for the socket as the non-blocking driver asks (status), running
  // the wait hook meanwhile; returns what became ready or the time-out.
  // A limit bounds the whole step (a connect: the greeting and the login
  // included, which the driver would wait for as long as for any read).
  int awaitSocket(st_mysql* m, int status, WaitClock& clock,
                  std::chrono::steady_clock::time_point limit = std::chrono::steady_clock::time_point::max());
  void refuseNestedUse() const;
  std::thread::id waitingThread_;
  // Asks about the loss until the connection is back (throws on "no").
  void reconnect(const EDatabaseError& first, std::unique_lock<ConnectionMutex>& guard);
  // Opens a closed connection; after a loss the user is asked again first.
  void ensureOpen(std::unique_lock<ConnectionMutex>& guard);
  void checkTransactionLost();
  // Whether the unit of this token committed, once the old session is gone.
  bool unitCommitted(const QString& token, unsigned long oldThread, qint64 oldServerStart, int oldServer);
  // The lost session on another server of the list has ended (or can no
  // longer commit): killed there, or its server left the cluster.
  void awaitSessionEndElsewhere(int server, unsigned long thread, qint64 serverStart);
  void connectTo(const DbServer& server);
  // On a cluster node: whether it is still a ready member of the primary
  // component (false also when it is gone while asked).
  bool nodeServes();
  bool checkingNode_ = false;
  // Whether the server of this connection lets a new session in within a
  // few seconds: a node that stopped (frozen, its machine hung) does not.
  bool serverAnswers() const;
  static constexpr unsigned kProbeTimeoutSeconds = 5;
  std::vector<DbResult> runUnit(const std::function<QString()>& build, bool rebuildOnDuplicateKey);
  // Removes tokens older than a week, never waiting on a unit in flight.
  void pruneTokens();
  void rollbackQuietly();
  void pauseUnlocked(int milliseconds, std::unique_lock<ConnectionMutex>& guard);
  struct Depth {
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int& d_;
  };
  [[noreturn]] void raise();

  QString name_;
  DbParams params_;
  struct Handle;
  Handle* h_ = nullptr;
  mutable ConnectionMutex mutex_;
  int recovering_ = 0;
  // The last loss was answered "no": the next operation asks again.
  std::optional<EDatabaseError> unansweredLoss_;
  bool transactionLost_ = false;
  // Learnt at connect: whether the schema has the token table, and when the
  // server started (a restart ends every old session by itself).
  bool hasTokenTable_ = false;
  qint64 serverStart_ = 0;
  // A node of a Galera cluster: the outcome of a unit is read causally.
  bool cluster_ = false;
  // Which of serverList(params_) this connection is on, and where the next
  // open begins (the one after a lost server).
  std::vector<DbServer> servers_;
  int serverIndex_ = 0;
  int startAt_ = 0;
  static std::atomic<long> conflictsRetried_;
  unsigned unitsSincePrune_ = 0;
  int depth_ = 0;
  int holds_ = 0;
  bool transactionOpen_ = false;
  uint64_t lastInsertId_ = 0;
  uint64_t lastAffectedRows_ = 0;
};
