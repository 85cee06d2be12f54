/*
 * Runs the program's reads and writes on a shared default connection or on one the caller passes.
 * A read query binds its parameters, keeps the result and hands out fields that point into it and
 * convert the stored text on request. A write goes to the connection as one unit, or runs under a
 * savepoint when a transaction is already open. The default connection has to be set before a
 * query object is made without one, since the constructor throws otherwise.
 */
#include "core/db/sist_KernelDB_Unit.h"

#include "core/db/WriteRetry.h"

#include <atomic>

#include "core/db/SqlParams.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"

namespace {
// Not owned: the connection has to outlive its use here. Query objects take the pointer when they
// are made, so a later change of the default does not reach them.
std::atomic<DbConnection*> g_default{nullptr};
// Shared by all connections, so nested units get different names (ledrano_sp_1, ledrano_sp_2).
// Setting a savepoint under a name already in use would drop the older one.
std::atomic<int> g_savepoint{0};
}  // namespace

DbConnection& DefaultConnection() {
  DbConnection* c = g_default.load();
  if (!c) throw Exception(QStringLiteral("Não há conexão com o banco de dados."));
  return *c;
}

void SetDefaultConnection(DbConnection* connection) { g_default.store(connection); }

// ------------------------------------------------------------------ TField

QString TField::asString() const {
  if (isNull()) return QString();
  return r_->text(row_, col_);
}

int TField::asInteger() const { return int(asLargeInt()); }

qint64 TField::asLargeInt() const {
  if (isNull()) return 0;
  const QString t = r_->text(row_, col_);
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  if (ok) return v;
  // Text that is not a whole number goes through a double and loses its fraction: "12.7" gives 12.
  // Text that is no number gives 0.
  return qint64(t.toDouble());
}

double TField::asFloat() const {
  if (isNull()) return 0.0;
  return r_->text(row_, col_).toDouble();
}

Money TField::asMoney() const {
  if (isNull()) return Money();
  // Text that does not parse gives the same default amount as a null.
  return Money::parseDecimal(r_->text(row_, col_)).value_or(Money());
}

bool TField::asBoolean() const {
  if (isNull()) return false;
  const QString t = r_->text(row_, col_).trimmed();
  if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return true;
  // Apart from "true", only a nonzero number counts as true: "2" is true, "0.00" and "yes" are
  // false.
  return t.toDouble() != 0.0;
}

QDate TField::asDate() const {
  if (isNull()) return QDate();
  return DbText::toDate(r_->text(row_, col_));
}

QDateTime TField::asDateTime() const {
  if (isNull()) return QDateTime();
  return DbText::toDateTime(r_->text(row_, col_));
}

QByteArray TField::asBytes() const {
  if (isNull()) return QByteArray();
  return r_->bytes(row_, col_);
}

QVariant TField::value() const {
  if (isNull()) return QVariant();
  return r_->value(row_, col_);
}

qint64 TField::dataSize() const { return isNull() ? 0 : qint64(r_->size(row_, col_)); }

// ------------------------------------------------------------ TQryCONSULTA

TQryCONSULTA::TQryCONSULTA(DbConnection* connection)
    : db_(connection ? connection : &DefaultConnection()) {}

void TQryCONSULTA::addSQL(const QString& line) {
  if (!sql_.isEmpty()) sql_ += QLatin1Char('\n');
  sql_ += line;
}

void TQryCONSULTA::open() {
  // Closing first leaves the query inactive and without rows when the binding or the server fails
  // below.
  close();
  if (sql_.trimmed().isEmpty()) throw Exception(QStringLiteral("Command text must not be empty"));
  // Without parameters the text is sent unscanned. Once one is set, every ":name" in the text
  // needs a value or bind throws.
  const QString text = params_.isEmpty() ? sql_ : SqlParams::bind(sql_, params_, *db_);
  result_ = db_->query(text);
  active_ = true;
  row_ = 0;
}

void TQryCONSULTA::close() {
  active_ = false;
  result_ = DbResult();
  row_ = 0;
}

void TQryCONSULTA::setRecNo(int recNo) {
  // Record numbers start at 1. Zero or less lands on the first row, and a number past the end
  // lands on eof: with 3 rows, 9 sets row_ to 3.
  row_ = recNo - 1;
  if (row_ < 0) row_ = 0;
  if (row_ > rowCount()) row_ = rowCount();
}

TField TQryCONSULTA::field(int i) const {
  if (!active_ || i < 0 || i >= result_.columnCount())
    throw Exception(QStringLiteral("Field index out of range"));
  // The field keeps a pointer to result_ and the row of this moment, so fetch it again after
  // moving or reopening, and do not let it outlive the query. With no current row the row is -1,
  // which reads as null.
  return TField(&result_, currentRow(), i);
}

TField TQryCONSULTA::fieldByName(const QString& name) const {
  const int i = active_ ? result_.columnIndex(name) : -1;
  if (i < 0) throw Exception(QStringLiteral("Field '%1' not found").arg(name));
  return TField(&result_, currentRow(), i);
}

// -------------------------------------------------------------- TQrySCRIPT

TQrySCRIPT::TQrySCRIPT(DbConnection* connection)
    : db_(connection ? connection : &DefaultConnection()) {}

void TQrySCRIPT::addSQL(const QString& line) {
  if (!sql_.isEmpty()) sql_ += QLatin1Char('\n');
  sql_ += line;
}

void TQrySCRIPT::execute() {
  const QString text = params_.isEmpty() ? sql_ : SqlParams::bind(sql_, params_, *db_);
  const std::vector<DbResult> results = db_->executeUnit(text);
  // Keeps the count of the last result only, not a sum over the script's statements.
  rowsAffected_ = results.empty() ? 0 : results.back().affectedRows();
}

// ---------------------------------------------------------------- routines

std::unique_ptr<TQrySCRIPT> NewQrySCRIPT() { return std::make_unique<TQrySCRIPT>(); }
std::unique_ptr<TQryCONSULTA> NewQryCONSULTA() { return std::make_unique<TQryCONSULTA>(); }

void OpenSQL(TQryCONSULTA* dataSet, const QString& sql, QString& value) {
  std::unique_ptr<TQryCONSULTA> temp;
  if (!dataSet) {
    temp = NewQryCONSULTA();
    dataSet = temp.get();
  }
  dataSet->close();
  // Blank SQL keeps the text the query already holds, which ReopenQuery relies on. A temporary
  // query has none, so open throws.
  if (!sql.trimmed().isEmpty()) dataSet->setSQL(sql);
  dataSet->open();
  // With several columns the caller's value stays as it was. One column without rows sets it to an
  // empty string, because the field reads as null.
  if (dataSet->active() && dataSet->fieldCount() == 1) value = dataSet->field(0).asString();
}

QString OpenSQL(const QString& sql) {
  QString v;
  OpenSQL(nullptr, sql, v);
  return v;
}

QString ReopenQuery(TQryCONSULTA* dataSet) {
  QString v;
  OpenSQL(dataSet, QString(), v);
  return v;
}

namespace {
bool execInTransaction(DbConnection& db, const std::function<QString()>& build) {
  if (db.inTransaction()) {
    // Nested: a savepoint, so the outer transaction is neither committed nor lost.
    const QString sp = QStringLiteral("ledrano_sp_%1").arg(++g_savepoint);
    db.exec(QStringLiteral("SAVEPOINT ") + sp);
    try {
      db.exec(build());
      // Releasing removes only the savepoint. The changes stay in the outer transaction and are
      // committed or undone with it.
      db.exec(QStringLiteral("RELEASE SAVEPOINT ") + sp);
    } catch (const EDatabaseError& e) {
      if (e.isConnectionLoss()) throw;
      // A deadlock (on a cluster, a conflict with another node) undid the
      // whole transaction: the outer unit must see it to repeat itself.
      if (WriteRetry::isConflict(e, false)) throw;
      // The savepoint is gone with the transaction: the server undid it all
      // (a cluster node may do so without a deadlock error of its own).
      if (e.code() == 1305)
        throw EDatabaseError(e.message(), WriteRetry::kDeadlock, QStringLiteral("40001"));
      // A failure of this rollback is swallowed so that the caller gets the message of the
      // statement that failed first.
      try {
        db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
      } catch (const EDatabaseError&) {
      }
      // From here on the error is no longer an EDatabaseError, so WriteRetry::run does not repeat
      // the outer unit for it but rolls back and passes it on.
      throw Exception(e.message());
    }
    return true;
  }
  try {
    db.executeUnit(build);
  } catch (const EDatabaseError& e) {
    // A lost connection keeps its type, so the caller can tell it from a statement the server
    // refused.
    if (e.isConnectionLoss()) throw;
    throw Exception(e.message());
  }
  return true;
}
}  // namespace

bool ExecInTransaction(const QString& sql, DbConnection* connection) {
  DbConnection& db = connection ? *connection : DefaultConnection();
  // A plain text is the same every time: a duplicate key is not retried.
  if (db.inTransaction()) return execInTransaction(db, [&] { return sql; });
  try {
    db.executeUnit(sql);
  } catch (const EDatabaseError& e) {
    if (e.isConnectionLoss()) throw;
    throw Exception(e.message());
  }
  return true;
}

bool ExecInTransaction(const std::function<QString()>& buildScript, DbConnection* connection) {
  DbConnection& db = connection ? *connection : DefaultConnection();
  return execInTransaction(db, buildScript);
}

bool StartTransaction(DbConnection* connection) {
  // The default connection is looked up inside the try, so having none also returns false instead
  // of throwing.
  try {
    (connection ? *connection : DefaultConnection()).beginTransaction();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CommitTransaction(DbConnection* connection) {
  try {
    (connection ? *connection : DefaultConnection()).commitTransaction();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RollbackTransaction(DbConnection* connection) {
  try {
    (connection ? *connection : DefaultConnection()).rollbackTransaction();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QString StreamToSQLBinary(const QByteArray& bytes) {
  // An empty array is stored as null, so a zero-length value cannot be told from a missing one
  // afterwards.
  if (bytes.isEmpty()) return QStringLiteral("null");
  // The bytes 0A FF become _binary 0x0AFF. Hex digits need no quoting or escaping, whatever the
  // bytes are.
  return QStringLiteral("_binary 0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

QString StreamToSQLBinary(QIODevice& stream) {
  // Rewinds first, so a stream that was already partly read is still taken whole. It is left at
  // its end.
  stream.seek(0);
  const QByteArray all = stream.readAll();
  return StreamToSQLBinary(all);
}
