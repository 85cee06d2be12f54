#include "core/db/DbConnection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "core/kernel/Cp1252.h"

struct DbConnection::Handle {
  MYSQL* mysql = nullptr;
};

struct DbResult::Res {
  MYSQL_RES* res = nullptr;
  ~Res() {
    if (res) mysql_free_result(res);
  }
};

namespace {

bool isLossCode(unsigned int code) {
  switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT
      return true;
    default:
      return false;
  }
}

DbType typeOf(const MYSQL_FIELD& f, bool binary) {
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
      return DbType::Integer;
    case MYSQL_TYPE_LONG:
      return (f.flags & UNSIGNED_FLAG) ? DbType::LargeInt : DbType::Integer;
    case MYSQL_TYPE_LONGLONG:
      return DbType::LargeInt;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return DbType::Float;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return DbType::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return DbType::Date;
    case MYSQL_TYPE_TIME:
      return DbType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return DbType::DateTime;
    case MYSQL_TYPE_BIT:
      return DbType::Bit;
    case MYSQL_TYPE_NULL:
      return DbType::Null;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return binary ? DbType::Blob : DbType::Memo;
    case MYSQL_TYPE_GEOMETRY:
      return DbType::Blob;
    default:
      return binary ? DbType::Blob : DbType::String;
  }
}

QString fromServer(const char* s) { return s ? Cp1252::decode(s, qsizetype(strlen(s))) : QString(); }

}  // namespace

bool EDatabaseError::isConnectionLoss() const { return isLossCode(code_); }

// ---------------------------------------------------------------- DbResult

DbResult::DbResult() = default;
DbResult::~DbResult() = default;
DbResult::DbResult(DbResult&&) noexcept = default;
DbResult& DbResult::operator=(DbResult&&) noexcept = default;

int DbResult::columnIndex(QStringView name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  }
  return -1;
}

bool DbResult::isNull(int row, int col) const { return rows_[size_t(row)][col] == nullptr; }

const char* DbResult::data(int row, int col) const { return rows_[size_t(row)][col]; }

unsigned long DbResult::size(int row, int col) const {
  return lengths_[size_t(row) * columns_.size() + size_t(col)];
}

QByteArray DbResult::bytes(int row, int col) const {
  const char* d = data(row, col);
  return d ? QByteArray(d, qsizetype(size(row, col))) : QByteArray();
}

QString DbResult::text(int row, int col) const {
  const char* d = data(row, col);
  if (!d) return QString();
  const unsigned long n = size(row, col);
  return Cp1252::decode(d, qsizetype(n));
}

QVariant DbResult::value(int row, int col) const {
  if (isNull(row, col)) return QVariant();
  const DbColumn& c = column(col);
  switch (c.type) {
    case DbType::Integer:
    case DbType::LargeInt: {
      if (c.isUnsigned) return QVariant::fromValue(text(row, col).toULongLong());
      return QVariant::fromValue(text(row, col).toLongLong());
    }
    case DbType::Float:
      return text(row, col).toDouble();
    case DbType::Decimal:
      return text(row, col);
    case DbType::Date:
      return DbText::toDate(text(row, col));
    case DbType::DateTime:
      return DbText::toDateTime(text(row, col));
    case DbType::Time:
      return DbText::toTime(text(row, col));
    case DbType::Blob:
    case DbType::Bit:
      return bytes(row, col);
    default:
      return text(row, col);
  }
}

namespace DbText {
QDate toDate(QStringView t) {
  if (t.size() < 10 || t.startsWith(u"0000")) return QDate();
  return QDate(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
}
QTime toTime(QStringView t) {
  if (t.size() < 8) return QTime();
  int ms = 0;
  if (t.size() > 9 && t[8] == u'.') ms = t.mid(9, 3).toString().leftJustified(3, u'0').toInt();
  return QTime(t.mid(0, 2).toInt(), t.mid(3, 2).toInt(), t.mid(6, 2).toInt(), ms);
}
QDateTime toDateTime(QStringView t) {
  const QDate d = toDate(t);
  if (!d.isValid()) return QDateTime();
  return QDateTime(d, t.size() >= 19 ? toTime(t.mid(11)) : QTime(0, 0));
}
}  // namespace DbText

// ------------------------------------------------------------ DbConnection

DbConnection::DbConnection(QString name) : name_(std::move(name)), h_(new Handle) {}

DbConnection::~DbConnection() {
  close();
  delete h_;
}

void DbConnection::setParams(const DbParams& params) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  close();
  params_ = params;
}

bool DbConnection::isConnected() const { return h_->mysql != nullptr; }

void DbConnection::raise() {
  const unsigned int code = mysql_errno(h_->mysql);
  QString msg = fromServer(mysql_error(h_->mysql));
  QString state = QString::fromLatin1(mysql_sqlstate(h_->mysql));
  if (isLossCode(code)) {
    mysql_close(h_->mysql);
    h_->mysql = nullptr;
    transactionOpen_ = false;
  }
  throw EDatabaseError(msg, code, state);
}

void DbConnection::open() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  close();
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw EDatabaseError(QStringLiteral("Out of memory"), CR_OUT_OF_MEMORY, QStringLiteral("HY000"));
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  unsigned int timeout = params_.connectTimeoutSeconds;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  my_bool off = 0;
  mysql_options(m, MYSQL_OPT_RECONNECT, &off);
  const QByteArray host = Cp1252::encode(params_.server);
  const QByteArray user = Cp1252::encode(params_.userName);
  const QByteArray pass = Cp1252::encode(params_.password);
  const QByteArray db = Cp1252::encode(params_.database);
  bool okPort = false;
  const unsigned int port = params_.port.trimmed().toUInt(&okPort);
  if (!mysql_real_connect(m, host.constData(), user.constData(),
                          params_.password.isEmpty() ? nullptr : pass.constData(),
                          params_.database.isEmpty() ? nullptr : db.constData(), okPort ? port : 0,
                          nullptr, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
    const unsigned int code = mysql_errno(m);
    QString msg = fromServer(mysql_error(m));
    QString state = QString::fromLatin1(mysql_sqlstate(m));
    mysql_close(m);
    throw EDatabaseError(msg, code, state);
  }
  h_->mysql = m;
  transactionOpen_ = false;
  if (afterConnect) {
    ++recovering_;
    try {
      afterConnect(*this);
    } catch (...) {
      --recovering_;
      throw;
    }
    --recovering_;
  }
}

void DbConnection::close() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (h_->mysql) {
    mysql_close(h_->mysql);
    h_->mysql = nullptr;
  }
  transactionOpen_ = false;
}

bool DbConnection::ping() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return h_->mysql && mysql_ping(h_->mysql) == 0;
}

void DbConnection::recover(const EDatabaseError& first, bool explicitTransaction,
                           std::unique_lock<std::recursive_mutex>& guard) {
  EDatabaseError err = first;
  for (;;) {
    // Nobody else in this thread holds the connection: let other threads use
    // it (and see it closed) while the user is asked.
    const bool release = holds_ == 0;
    if (release) guard.unlock();
    const bool retry = onConnectionLost && onConnectionLost(err);
    if (release) guard.lock();
    if (!retry) throw err;
    try {
      ++recovering_;
      open();
      --recovering_;
      break;
    } catch (const EDatabaseError& e) {
      --recovering_;
      err = e;
    }
  }
  if (explicitTransaction) {
    // The server rolled the open transaction back with the old session.
    throw EDatabaseError(QStringLiteral("A conexão foi restabelecida, mas a transação em andamento foi desfeita: ") +
                             first.message(),
                         first.code(), first.sqlState());
  }
}

std::vector<DbResult> DbConnection::executeOnce(const QString& sql) {
  if (!h_->mysql) open();
  MYSQL* m = h_->mysql;
  const QByteArray bytes = Cp1252::encode(sql);
  std::vector<DbResult> out;
  if (mysql_real_query(m, bytes.constData(), (unsigned long)bytes.size()) != 0) raise();
  for (;;) {
    DbResult r;
    MYSQL_RES* res = mysql_store_result(m);
    if (res) {
      r.res_ = std::make_unique<DbResult::Res>();
      r.res_->res = res;
      const unsigned int nf = mysql_num_fields(res);
      MYSQL_FIELD* fs = mysql_fetch_fields(res);
      r.columns_.reserve(nf);
      for (unsigned int i = 0; i < nf; ++i) {
        DbColumn c;
        const MYSQL_FIELD& f = fs[i];
        c.name = fromServer(f.name);
        c.orgName = fromServer(f.org_name);
        c.table = fromServer(f.table);
        c.orgTable = fromServer(f.org_table);
        c.mysqlType = int(f.type);
        c.length = f.length;
        c.decimals = f.decimals;
        c.binary = f.charsetnr == 63 && (f.flags & BINARY_FLAG);
        c.type = typeOf(f, c.binary);
        c.notNull = f.flags & NOT_NULL_FLAG;
        c.primaryKey = f.flags & PRI_KEY_FLAG;
        c.autoIncrement = f.flags & AUTO_INCREMENT_FLAG;
        c.isUnsigned = f.flags & UNSIGNED_FLAG;
        r.columns_.push_back(std::move(c));
      }
      const my_ulonglong n = mysql_num_rows(res);
      r.rows_.reserve(size_t(n));
      r.lengths_.reserve(size_t(n) * nf);
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        r.rows_.push_back(row);
        const unsigned long* len = mysql_fetch_lengths(res);
        r.lengths_.insert(r.lengths_.end(), len, len + nf);
      }
      r.affectedRows_ = n;
    } else if (mysql_field_count(m) != 0) {
      raise();
    } else {
      r.affectedRows_ = mysql_affected_rows(m);
      r.insertId_ = mysql_insert_id(m);
      lastInsertId_ = r.insertId_ ? r.insertId_ : lastInsertId_;
    }
    lastAffectedRows_ = r.affectedRows_;
    out.push_back(std::move(r));
    const int next = mysql_next_result(m);
    if (next > 0) raise();
    if (next < 0) break;
  }
  unsigned int status = 0;
  if (mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0) {
    transactionOpen_ = (status & SERVER_STATUS_IN_TRANS) != 0;
  }
  return out;
}

std::vector<DbResult> DbConnection::execute(const QString& sql) {
  return withRecovery([&] { return executeOnce(sql); });
}

DbResult DbConnection::query(const QString& sql) {
  std::vector<DbResult> all = execute(sql);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->hasColumns()) return std::move(*it);
  }
  return all.empty() ? DbResult() : std::move(all.back());
}

void DbConnection::exec(const QString& sql) { (void)execute(sql); }

QString DbConnection::escape(const QString& text) {
  const QByteArray in = Cp1252::encode(text);
  QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  unsigned long n;
  if (h_->mysql) {
    n = mysql_real_escape_string(h_->mysql, out.data(), in.constData(), (unsigned long)in.size());
  } else {
    // No live connection: the latin1 escaping the server expects, done by hand.
    n = 0;
    for (char c : in) {
      char e = 0;
      switch (c) {
        case '\0': e = '0'; break;
        case '\n': e = 'n'; break;
        case '\r': e = 'r'; break;
        case '\\': e = '\\'; break;
        case '\'': e = '\''; break;
        case '"': e = '"'; break;
        case '\x1a': e = 'Z'; break;
        default: break;
      }
      if (e) {
        out[n++] = '\\';
        out[n++] = e;
      } else {
        out[n++] = c;
      }
    }
  }
  out.truncate(qsizetype(n));
  return Cp1252::decode(out);
}

QString DbConnection::quote(const QString& text) {
  return QLatin1Char('\'') + escape(text) + QLatin1Char('\'');
}

QString DbConnection::literal(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
      return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
      return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
             QLatin1Char('\'');
    case QMetaType::QTime:
      return QLatin1Char('\'') + v.toTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      if (b.isEmpty()) return QStringLiteral("null");
      return QStringLiteral("_binary 0x") + QString::fromLatin1(b.toHex().toUpper());
    }
    default:
      break;
  }
  if (v.canConvert<Money>()) return v.value<Money>().toDecimalText(4);
  return quote(v.toString());
}

bool DbConnection::inTransaction() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return h_->mysql && transactionOpen_;
}

unsigned long DbConnection::threadId() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return h_->mysql ? mysql_thread_id(h_->mysql) : 0;
}
