#pragma once
// The database layer: one connection to the office's MariaDB/MySQL server.
//
// Threads: every operation takes the connection's own recursive lock, so the
// user-interface thread and the workers that share the data module's
// connection never overlap on it; a worker that needs several statements in a
// row holds a `DbConnection::Hold` for the whole sequence. A lost connection during an
// operation asks `onConnectionLost` (the data module shows the question on the
// user-interface thread; the lock is let go while it waits for the answer, so
// the user-interface thread is never stuck behind the asking worker) and, on
// yes, reconnects, runs the after-connect work
// again and repeats the operation; inside an explicit transaction the work of
// the transaction died with the connection, so it is reported instead of
// being repeated half.
#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>
#include <vector>

#include "core/db/DbResult.h"
#include "core/kernel/Exceptions.h"

struct DbParams {
  QString server = QStringLiteral("127.0.0.1");
  QString port = QStringLiteral("3308");
  QString database;
  QString userName;
  QString password;  // empty: connect without a password
  unsigned int connectTimeoutSeconds = 10;
};

class DbConnection {
 public:
  explicit DbConnection(QString name = QString());
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  const QString& name() const { return name_; }
  void setParams(const DbParams& params);
  const DbParams& params() const { return params_; }

  // Connects with the parameters; throws EDatabaseError. Runs afterConnect.
  void open();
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
  // Runs the batch and drops its results.
  void exec(const QString& sql);

  // An SQL string literal of the text, escaped on the live connection.
  QString quote(const QString& text);
  QString escape(const QString& text);
  // Literal of any value: NULL, numbers, dates as 'yyyy-MM-dd', bytes as _binary 0x…
  QString literal(const QVariant& value);

  // Whether the server reports an open transaction on this session.
  bool inTransaction();
  uint64_t lastInsertId() const { return lastInsertId_; }
  uint64_t lastAffectedRows() const { return lastAffectedRows_; }
  // Server-side id of this session (for tests that kill it).
  unsigned long threadId();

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

  // Called after every successful connect, also after a reconnect.
  std::function<void(DbConnection&)> afterConnect;
  // Asked when the connection is lost; true reconnects and repeats.
  std::function<bool(const EDatabaseError&)> onConnectionLost;

  // Runs op under the lock with lost-connection recovery.
  // Only the outermost call recovers, so a unit of work is repeated whole.
  template <class F>
  auto withRecovery(F&& op) -> decltype(op()) {
    std::unique_lock<std::recursive_mutex> guard(mutex_);
    if (depth_ > 0 || recovering_ > 0) {
      Depth d(depth_);
      if (!isConnected()) open();
      return op();
    }
    const bool explicitTransaction = transactionOpen_;
    // A connection that is not up is simply opened; only a loss is asked about.
    if (!isConnected()) open();
    for (;;) {
      try {
        Depth d(depth_);
        return op();
      } catch (const EDatabaseError& e) {
        if (!e.isConnectionLoss()) throw;
        recover(e, explicitTransaction, guard);
      }
    }
  }

 private:
  std::vector<DbResult> executeOnce(const QString& sql);
  void recover(const EDatabaseError& first, bool explicitTransaction,
               std::unique_lock<std::recursive_mutex>& guard);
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
  std::recursive_mutex mutex_;
  int recovering_ = 0;
  int depth_ = 0;
  int holds_ = 0;
  bool transactionOpen_ = false;
  uint64_t lastInsertId_ = 0;
  uint64_t lastAffectedRows_ = 0;
};
