#include "core/db/DbConnection.h"
#include "core/db/SqlStatements.h"
#include "core/db/UnreadTriggers.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <poll.h>
#include <sys/socket.h>

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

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
    // A cluster node out of the primary component (or still joining) refuses
    // every statement: its sessions are as good as lost.
    case ER_UNKNOWN_COM_ERROR:
    // A commit refused because the node left the primary component while it
    // committed (elsewhere, an engine failure at commit): the outcome is
    // unknown, so the unit's token is looked up as after a lost connection.
    case ER_ERROR_DURING_COMMIT:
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

// A read of the node's own state on a cluster, without the causal wait (a
// loaded node's may time out with 1205, a cut-off node's never ends).
QString withoutCausalWait(bool cluster, const QString& sql) {
  return cluster ? QStringLiteral("set statement wsrep_sync_wait = 0 for ") + sql : sql;
}
// Whether the session is still in the node's process list.
QString sessionAlive(bool cluster, unsigned long thread) {
  return withoutCausalWait(
      cluster, QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(thread));
}

// On a cluster several desks' units conflict at commit under load; each is
// repeated with growing pauses (at most half a second) before it is reported.
constexpr int kConflictRetries = 40;
// A lock wait already waited the server's time-out: fewer repeats.
constexpr int kLockWaitRetries = 8;
constexpr int kDuplicateKeyRetries = 5;
// How long a lost session may take to end on the server before the outcome
// of its unit is looked up.
constexpr int kOldSessionWaitMs = 30000;
// The pauses between two reconnect attempts after the first failed.
constexpr int kReconnectPausesMs[] = {250, 500, 1000, 2000};
constexpr int kReconnectPauses = int(std::size(kReconnectPausesMs));
// Old tokens are read without locks and deleted by key, a batch at a time.
constexpr int kPruneBatch = 1000;

// Connect failures and losses in the office's words; the driver's text stays
// in parentheses for whoever looks into it.
QString userMessage(unsigned int code, const QString& driver, const DbParams& p, bool connecting) {
  switch (code) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
      return QStringLiteral("Não foi possível conectar ao servidor de banco de dados em %1, porta %2. "
                            "Verifique se o servidor está ligado e se a rede está funcionando. (%3)")
          .arg(p.server, p.port, driver);
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031:
      if (connecting)
        return QStringLiteral("Não foi possível conectar ao servidor de banco de dados em %1, porta %2: "
                              "o servidor não respondeu a tempo. (%3)")
            .arg(p.server, p.port, driver);
      return QStringLiteral("A conexão com o servidor de banco de dados foi perdida ou o servidor deixou de "
                            "responder. (%1)")
          .arg(driver);
    case ER_ACCESS_DENIED_ERROR:
      return QStringLiteral("O servidor de banco de dados em %1, porta %2, recusou a conta \"%3\": o usuário ou a "
                            "senha do banco de dados não conferem. Verifique SRV_USER e SRV_PASS na seção [SISTEMA] "
                            "do config.ini. (%4)")
          .arg(p.server, p.port, p.userName, driver);
    case ER_UNKNOWN_COM_ERROR:
    case ER_ERROR_DURING_COMMIT:
      return QStringLiteral("O servidor de banco de dados em %1, porta %2, não está pronto para uso: "
                            "está fora do cluster ou ainda se juntando a ele. (%3)")
          .arg(p.server, p.port, driver);
    default:
      return driver;
  }
}

QString newToken() {
  quint32 w[4];
  QRandomGenerator::system()->fillRange(w);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(w), sizeof w).toHex());
}

// "Duplicate entry 'x' for key 'ux_tabela_chave'": a record key drawn twice.
bool isDuplicateRecordKey(const EDatabaseError& e) {
  if (e.code() != ER_DUP_ENTRY) return false;
  static const QRegularExpression re(QStringLiteral("for key '([^']*)'"));
  const auto m = re.match(e.message());
  return m.hasMatch() && m.captured(1).endsWith(QStringLiteral("chave"), Qt::CaseInsensitive);
}

struct Counter {
  explicit Counter(int& c) : c_(c) { ++c_; }
  ~Counter() { --c_; }
  int& c_;
};

}  // namespace

QString DbServer::text() const {
  return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + port;
}

std::vector<DbServer> serverList(const DbParams& p) {
  std::vector<DbServer> out;
  static const QRegularExpression separator(QStringLiteral("[,;]"));
  for (const QString& part : p.server.split(separator)) {
    const QString t = part.trimmed();
    if (t.isEmpty()) continue;
    DbServer s{t, p.port};
    if (t.startsWith(QLatin1Char('['))) {
      const qsizetype end = t.indexOf(QLatin1Char(']'));
      if (end > 0) {
        s.host = t.mid(1, end - 1);
        const QString rest = t.mid(end + 1);
        if (rest.startsWith(QLatin1Char(':'))) s.port = rest.mid(1);
      }
    } else if (t.count(QLatin1Char(':')) == 1) {
      const qsizetype colon = t.indexOf(QLatin1Char(':'));
      s.host = t.left(colon);
      s.port = t.mid(colon + 1);
    }
    out.push_back(s);
  }
  // No host at all: the driver's default (the local server).
  if (out.empty()) out.push_back({p.server, p.port});
  return out;
}

bool isLoopbackHost(const QString& host) {
  const QString h = host.trimmed();
  if (h.isEmpty() || h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  if (h == QStringLiteral("::1") || h == QStringLiteral("[::1]")) return true;
  static const QRegularExpression v4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  return v4.match(h).hasMatch();
}

std::optional<unsigned int> parsePort(const QString& text) {
  bool ok = false;
  const unsigned int v = text.trimmed().toUInt(&ok);
  if (!ok || v == 0 || v > 65535) return std::nullopt;
  return v;
}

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

void DbResult::checkCell(int row, int col) const {
  // A value the result does not have (most often the first row of an empty
  // one) is an error the caller can report, not a read past the rows.
  if (row < 0 || size_t(row) >= rows_.size() || col < 0 || size_t(col) >= columns_.size())
    throw EDatabaseError(QStringLiteral("Valor inexistente no resultado da consulta: linha %1, coluna %2 "
                                        "(o resultado tem %3 linha(s) e %4 coluna(s)).")
                             .arg(row + 1)
                             .arg(col + 1)
                             .arg(rows_.size())
                             .arg(columns_.size()),
                         0, QStringLiteral("HY000"));
}

bool DbResult::isNull(int row, int col) const {
  checkCell(row, col);
  return rows_[size_t(row)][col] == nullptr;
}

const char* DbResult::data(int row, int col) const {
  checkCell(row, col);
  return rows_[size_t(row)][col];
}

namespace {
// In a stored result every value is followed by a terminating zero and the
// row's pointer array has one more entry, the end of the last value; null
// values take no room. A value's length is where the next value begins, less one.
unsigned long storedLength(char** row, size_t col, size_t count) {
  if (!row[col]) return 0;
  for (size_t next = col + 1; next <= count; ++next)
    if (row[next]) return (unsigned long)(row[next] - row[col] - 1);
  return 0;
}
}  // namespace

unsigned long DbResult::size(int row, int col) const {
  checkCell(row, col);
  if (lengths_.empty()) return storedLength(rows_[size_t(row)], size_t(col), columns_.size());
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

namespace {
// The server's plain forms read from the bytes, without a text copy; anything
// else goes the text way.
template <typename T>
bool parsePlain(const char* d, unsigned long n, T& out) {
  const auto r = std::from_chars(d, d + n, out);
  return r.ec == std::errc() && r.ptr == d + n;
}
bool digitsAt(const char* d, std::initializer_list<int> at) {
  for (int i : at)
    if (d[i] < '0' || d[i] > '9') return false;
  return true;
}
int number(const char* d, int from, int count) {
  int v = 0;
  for (int i = from; i < from + count; ++i) v = v * 10 + (d[i] - '0');
  return v;
}
// "YYYY-MM-DD", not the zero date.
std::optional<QDate> plainDate(const char* d, unsigned long n) {
  if (n < 10 || d[4] != '-' || d[7] != '-' || !digitsAt(d, {0, 1, 2, 3, 5, 6, 8, 9})) return std::nullopt;
  if (d[0] == '0' && d[1] == '0' && d[2] == '0' && d[3] == '0') return QDate();
  return QDate(number(d, 0, 4), number(d, 5, 2), number(d, 8, 2));
}
}  // namespace

QVariant DbResult::value(int row, int col) const {
  if (isNull(row, col)) return QVariant();
  const DbColumn& c = column(col);
  const char* d = data(row, col);
  switch (c.type) {
    case DbType::Integer:
    case DbType::LargeInt: {
      const unsigned long n = size(row, col);
      if (c.isUnsigned) {
        qulonglong v = 0;
        if (parsePlain(d, n, v)) return QVariant::fromValue(v);
        return QVariant::fromValue(text(row, col).toULongLong());
      }
      qlonglong v = 0;
      if (parsePlain(d, n, v)) return QVariant::fromValue(v);
      return QVariant::fromValue(text(row, col).toLongLong());
    }
    case DbType::Float: {
      double v = 0;
      if (parsePlain(d, size(row, col), v)) return v;
      return text(row, col).toDouble();
    }
    case DbType::Decimal:
      return text(row, col);
    case DbType::Date: {
      const unsigned long n = size(row, col);
      if (n == 10)
        if (const std::optional<QDate> date = plainDate(d, n)) return *date;
      return DbText::toDate(text(row, col));
    }
    case DbType::DateTime: {
      const unsigned long n = size(row, col);
      if (n == 19 && d[10] == ' ' && d[13] == ':' && d[16] == ':' && digitsAt(d, {11, 12, 14, 15, 17, 18}))
        if (const std::optional<QDate> date = plainDate(d, n)) {
          if (!date->isValid()) return QDateTime();
          return QDateTime(*date, QTime(number(d, 11, 2), number(d, 14, 2), number(d, 17, 2)));
        }
      return DbText::toDateTime(text(row, col));
    }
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

std::atomic<long> DbConnection::conflictsRetried_{0};

bool DbConnection::isConflict(unsigned int code, bool lockWait) {
  constexpr unsigned int kAutoIncrementRead = 1467;
  return code == ER_LOCK_DEADLOCK || code == kAutoIncrementRead || (lockWait && code == ER_LOCK_WAIT_TIMEOUT);
}

namespace UnreadTriggers {

bool is(const EDatabaseError& e) {
  // The server reads the triggers of each new instance of a table it opens;
  // a kill that lands meanwhile stops the parser early ("Query was empty", or
  // a syntax error in the middle of a sound body), and the instance is kept.
  // It is reported as a parse error carrying the trigger's message.
  return (e.code() == ER_PARSE_ERROR || e.code() == ER_ERROR_IN_TRIGGER_BODY ||
          e.code() == ER_ERROR_IN_UNKNOWN_TRIGGER_BODY) &&
         e.message().contains(QStringLiteral("has an error in its body"), Qt::CaseInsensitive);
}

bool reopen(DbConnection& db) {
  if (!db.isConnected()) return false;
  try {
    db.exec(QStringLiteral("call ledrano_reabre_gatilhos()"));
    return true;
  } catch (const EDatabaseError& e) {
    if (e.isConnectionLoss()) throw;
    return false;
  }
}

}  // namespace UnreadTriggers

bool DbConnection::isSpacingClash(const EDatabaseError& e) {
  return e.code() == ER_DUP_ENTRY && e.message().contains(QStringLiteral("for key 'PRIMARY'"), Qt::CaseInsensitive);
}

int DbConnection::conflictPauseMs(int attempt) {
  ++conflictsRetried_;
  const int base = std::min(500, 10 << std::clamp(attempt, 0, 6));
  return base / 2 + int(QRandomGenerator::global()->bounded(base));
}

EDatabaseError DbConnection::refusedEveryTime() {
  return EDatabaseError(QStringLiteral("A gravação foi desfeita pelo servidor de banco de dados. Tente de novo."),
                        ER_LOCK_DEADLOCK, QStringLiteral("40001"));
}

int DbConnection::moveTarget(const std::vector<DbServer>& servers, int current, int& moves) {
  const int n = int(servers.size());
  if (n < 2) return current;
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return servers[size_t(a)].text() < servers[size_t(b)].text(); });
  int target = order[size_t(moves++ % n)];
  if (target == current) target = order[size_t(moves++ % n)];
  return target;
}

bool DbConnection::moveAfterConflicts(int& refusedInARow, int& moves) {
  std::unique_lock<ConnectionMutex> guard(mutex_);
  if (refusedInARow < kConflictsBeforeMove || !cluster_ || servers_.size() < 2 || depth_ > 0 || recovering_ > 0 ||
      transactionOpen_ || transactionLost_ || !isConnected())
    return false;
  refusedInARow = 0;
  const int from = serverIndex_;
  startAt_ = moveTarget(servers_, from, moves);
  try {
    // Passes over nodes out of the primary component; back on this one when
    // no other answers.
    open();
  } catch (const EDatabaseError& e) {
    if (!e.isConnectionLoss() && e.code() != CR_UNKNOWN_HOST) throw;
    // None answers: the next operation asks, as after a lost connection.
    unansweredLoss_ = e;
    return false;
  }
  return serverIndex_ != from;
}

DbConnection::DbConnection(QString name) : name_(std::move(name)), h_(new Handle) {}

DbConnection::~DbConnection() {
  close();
  delete h_;
}

void DbConnection::setParams(const DbParams& params) {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  close();
  params_ = params;
  servers_.clear();
  serverIndex_ = 0;
  startAt_ = 0;
}

bool DbConnection::isConnected() const { return h_->mysql != nullptr; }

void DbConnection::raise() {
  unsigned int code = mysql_errno(h_->mysql);
  DbParams where = params_;
  if (size_t(serverIndex_) < servers_.size()) {
    where.server = servers_[size_t(serverIndex_)].host;
    where.port = servers_[size_t(serverIndex_)].port;
  }
  QString driver = fromServer(mysql_error(h_->mysql));
  QString state = QString::fromLatin1(mysql_sqlstate(h_->mysql));
  // A cluster node cut off from the others answers a causal read, or a row
  // another node's session held, with a lock wait that timed out: the node
  // is lost to the desk, which goes on through one of the others.
  if (cluster_ && code == ER_LOCK_WAIT_TIMEOUT && !checkingNode_ && !nodeServes()) {
    code = ER_UNKNOWN_COM_ERROR;
    driver = QStringLiteral("fora do componente primário do cluster: ") + driver;
    state = QStringLiteral("08S01");
  }
  QString msg = userMessage(code, driver, where, false);
  if (isLossCode(code)) {
    // (already closed when the node was lost while it was asked)
    if (h_->mysql) mysql_close(h_->mysql);
    h_->mysql = nullptr;
    transactionOpen_ = false;
    // The next open begins with the next server of the list.
    if (!servers_.empty()) startAt_ = (serverIndex_ + 1) % int(servers_.size());
  }
  throw EDatabaseError(msg, code, state);
}

QString DbConnection::currentServer() const {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  return h_->mysql && size_t(serverIndex_) < servers_.size() ? servers_[size_t(serverIndex_)].text() : QString();
}

bool DbConnection::nodeServes() {
  checkingNode_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{checkingNode_};
  try {
    // Without a causal wait, which a node cut off would hold until it times
    // out; such a node refuses the read (a loss) or answers its status.
    const std::vector<DbResult> r = executeOnce(QStringLiteral(
        "set statement wsrep_sync_wait = 0 for select variable_name, variable_value"
        " from information_schema.global_status where variable_name in ('WSREP_CLUSTER_STATUS', 'WSREP_READY')"));
    const DbResult& status = r.back();
    for (int i = 0; i < status.rowCount(); ++i) {
      const QString name = status.text(i, 0).toLower();
      const QString value = status.text(i, 1);
      if (name == QStringLiteral("wsrep_cluster_status") && value.compare(QStringLiteral("Primary"), Qt::CaseInsensitive))
        return false;
      if (name == QStringLiteral("wsrep_ready") && value.compare(QStringLiteral("ON"), Qt::CaseInsensitive))
        return false;
    }
    return true;
  } catch (const EDatabaseError& e) {
    // Gone while asked: the connection is closed, the loss is the answer.
    if (e.isConnectionLoss()) return false;
    return true;
  }
}

bool DbConnection::serverAnswers() const {
  if (size_t(serverIndex_) >= servers_.size()) return true;
  DbParams p = params_;
  p.server = servers_[size_t(serverIndex_)].host;
  p.port = servers_[size_t(serverIndex_)].port;
  p.connectTimeoutSeconds = p.readTimeoutSeconds = p.writeTimeoutSeconds = kProbeTimeoutSeconds;
  try {
    DbConnection probe(name_ + QStringLiteral(" (sonda)"));
    probe.setParams(p);
    probe.open();
    return true;
  } catch (const EDatabaseError& e) {
    return !(e.isConnectionLoss() || e.code() == CR_UNKNOWN_HOST);
  }
}

void DbConnection::connectTo(const DbServer& server) {
  const unsigned int port = *parsePort(server.port);
  DbParams where = params_;
  where.server = server.host;
  where.port = server.port;
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw EDatabaseError(QStringLiteral("Out of memory"), CR_OUT_OF_MEMORY, QStringLiteral("HY000"));
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  unsigned int timeout = params_.connectTimeoutSeconds;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  unsigned int readTimeout = params_.readTimeoutSeconds;
  unsigned int writeTimeout = params_.writeTimeoutSeconds;
  if (readTimeout) mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  if (writeTimeout) mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  my_bool off = 0;
  mysql_options(m, MYSQL_OPT_RECONNECT, &off);
  // Logins that hand the password over as it is (PAM's dialog, the clear
  // password) only when the office asks for them, and then only to a server
  // whose certificate checks out, on every host.
  const bool clearTextLogin = params_.allowClearTextLogin;
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH,
                 clearTextLogin ? "mysql_native_password,client_ed25519,mysql_clear_password,dialog,"
                                  "caching_sha2_password,sha256_password"
                                : "mysql_native_password,client_ed25519");
  if (clearTextLogin || (!isLoopbackHost(server.host) && !params_.allowPlainRemote)) {
    // The password and the office's data never cross the network in clear,
    // and only to the server whose certificate checks out.
    my_bool on = 1;
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    const QByteArray ca = params_.sslCa.toLocal8Bit();
    if (!ca.isEmpty()) mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
  }
  const QByteArray host = Cp1252::encode(server.host);
  const QByteArray user = Cp1252::encode(params_.userName);
  const QByteArray pass = Cp1252::encode(params_.password);
  const QByteArray db = Cp1252::encode(params_.database);
  mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
  MYSQL* connected = nullptr;
  {
    WaitClock clock;
    const auto limit = clock.start_ + std::chrono::seconds(params_.connectTimeoutSeconds ? params_.connectTimeoutSeconds : 5);
    int status = mysql_real_connect_start(&connected, m, host.constData(), user.constData(),
                                          params_.password.isEmpty() ? nullptr : pass.constData(),
                                          params_.database.isEmpty() ? nullptr : db.constData(), port, nullptr,
                                          CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS);
    while (status) status = mysql_real_connect_cont(&connected, m, awaitSocket(m, status, clock, limit));
  }
  if (!connected) {
    const unsigned int code = mysql_errno(m);
    QString msg = userMessage(code, fromServer(mysql_error(m)), where, true);
    QString state = QString::fromLatin1(mysql_sqlstate(m));
    mysql_close(m);
    throw EDatabaseError(msg, code, state);
  }
  h_->mysql = m;
  transactionOpen_ = false;
  {
    const QString infoQuery = QStringLiteral(
        "select unix_timestamp() - (select variable_value from information_schema.global_status"
        " where variable_name = 'UPTIME'), (select count(*) from information_schema.tables"
        " where table_schema = database() and table_name = 'sistema_unidades_gravadas'),"
        " (select count(*) from information_schema.global_variables"
        " where variable_name = 'WSREP_ON' and variable_value = 'ON'),"
        " (select variable_value from information_schema.global_status"
        " where variable_name = 'WSREP_CLUSTER_STATUS')");
    // Without a causal wait: a cluster node cut off from the others would
    // hold it until it times out instead of saying what it is. A server
    // without the variable answers the plain query.
    std::vector<DbResult> info;
    try {
      info = executeOnce(QStringLiteral("set statement wsrep_sync_wait = 0 for ") + infoQuery);
    } catch (const EDatabaseError& e) {
      if (e.code() != ER_UNKNOWN_SYSTEM_VARIABLE) throw;
      info = executeOnce(infoQuery);
    }
    serverStart_ = info.back().text(0, 0).toLongLong();
    hasTokenTable_ = info.back().text(0, 1).toInt() > 0;
    cluster_ = info.back().text(0, 2).toInt() > 0;
    // A node cut off from the others (or still joining) is not one to work on.
    if (cluster_ && info.back().text(0, 3).compare(QStringLiteral("Primary"), Qt::CaseInsensitive) != 0) {
      close();
      throw EDatabaseError(userMessage(ER_UNKNOWN_COM_ERROR, QStringLiteral("wsrep_cluster_status = ") +
                                                                 info.back().text(0, 3),
                                       where, false),
                           ER_UNKNOWN_COM_ERROR, QStringLiteral("08S01"));
    }
  }
  if (hasTokenTable_) {
    try {
      pruneTokens();
    } catch (const EDatabaseError& e) {
      if (e.isConnectionLoss()) throw;
    }
  }
}

// Not one delete over the date range: its scan locks the first row past the
// range as well, and where that is the token of a unit still in flight (the
// oldest recent one: a new office, a table just pruned) the delete waits for
// that unit. Every session that opened then hung behind it, and so did the
// probe of a desk whose own unit waited on a lock, which took its healthy
// node for frozen. Rows read without locks and deleted by key take only
// their own locks.
void DbConnection::pruneTokens() {
  const QString old = QStringLiteral("select token from sistema_unidades_gravadas where gravado < now() - "
                                     "interval 7 day limit %1")
                          .arg(kPruneBatch);
  const DbResult r =
      std::move(executeOnce(withoutCausalWait(cluster_, old)).back());
  if (r.rowCount() == 0) return;
  QStringList keys;
  keys.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) keys << quote(r.text(i, 0));
  executeOnce(QStringLiteral("delete from sistema_unidades_gravadas where token in (%1)")
                  .arg(keys.join(QLatin1Char(','))));
}

void DbConnection::open() {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  refuseNestedUse();
  close();
  servers_ = serverList(params_);
  for (const DbServer& server : servers_) {
    if (!parsePort(server.port))
      throw EDatabaseError(QStringLiteral("Porta do servidor de banco de dados inválida: \"%1\". "
                                          "Informe um número de 1 a 65535.")
                               .arg(server.port),
                           0, QStringLiteral("HY000"));
  }
  const int n = int(servers_.size());
  const int first = startAt_ < n ? startAt_ : 0;
  std::optional<EDatabaseError> failed;
  QStringList outOfPrimary;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    try {
      serverIndex_ = i;
      connectTo(servers_[size_t(i)]);
      // A desk that may have just written through another node: this one
      // first applies everything the cluster committed so far, so the desk
      // reads its own last writes. A node that cannot (cut off, though it
      // does not know it yet) hands over to the next.
      if (cluster_ && n > 1) {
        try {
          executeOnce(QStringLiteral("set statement wsrep_sync_wait = 1 for select 1"));
        } catch (const EDatabaseError& e) {
          if (e.code() != ER_LOCK_WAIT_TIMEOUT) throw;
          close();
          throw EDatabaseError(e.message(), ER_UNKNOWN_COM_ERROR, QStringLiteral("08S01"));
        }
      }
      failed.reset();
      break;
    } catch (const EDatabaseError& e) {
      // A server that does not answer (or is not ready) hands over to the
      // next; one that answers with a refusal is the answer.
      if (n == 1 || !(e.isConnectionLoss() || e.code() == CR_UNKNOWN_HOST)) {
        close();
        startAt_ = first;
        throw;
      }
      if (e.code() == ER_UNKNOWN_COM_ERROR || e.code() == ER_ERROR_DURING_COMMIT)
        outOfPrimary << servers_[size_t(i)].text();
      failed = e;
    }
  }
  if (failed) {
    startAt_ = first;
    QStringList names;
    for (const DbServer& server : servers_) names << server.text();
    // Some answer, none of them may work: the nodes that answer are fewer
    // than half of the cluster, which stops until the others are back.
    if (!outOfPrimary.isEmpty())
      throw EDatabaseError(QStringLiteral("O cluster de banco de dados perdeu a maioria dos seus servidores: "
                                          "os que respondem (%1) estão isolados dos demais e não podem ler nem "
                                          "gravar até que os outros servidores voltem. Avise o responsável pelos "
                                          "servidores.")
                               .arg(outOfPrimary.join(QStringLiteral(", "))),
                           ER_UNKNOWN_COM_ERROR, QStringLiteral("08S01"));
    throw EDatabaseError(QStringLiteral("Nenhum dos servidores de banco de dados respondeu (%1). %2")
                             .arg(names.join(QStringLiteral(", ")), failed->message()),
                         failed->code(), failed->sqlState());
  }
  startAt_ = serverIndex_;
  Counter recovering(recovering_);
  if (afterConnect) {
    try {
      afterConnect(*this);
    } catch (...) {
      // A session without its settings is not connected.
      close();
      throw;
    }
  }
}

void DbConnection::close() {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  if (h_->mysql) {
    mysql_close(h_->mysql);
    h_->mysql = nullptr;
  }
  transactionOpen_ = false;
}

bool DbConnection::ping() {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  return h_->mysql && mysql_ping(h_->mysql) == 0;
}

void DbConnection::reconnect(const EDatabaseError& first, std::unique_lock<ConnectionMutex>& guard) {
  EDatabaseError err = first;
  int tries = 0;
  // Several servers (the nodes of a cluster): the desk goes on through the
  // next one that answers; the user is asked only when none does.
  if (servers_.size() > 1 && !isConnected()) {
    try {
      open();
      unansweredLoss_.reset();
      return;
    } catch (const EDatabaseError& e) {
      if (!e.isConnectionLoss() && e.code() != CR_UNKNOWN_HOST) throw;
      err = e;
    }
  }
  for (;;) {
    bool retry = false;
    if (onConnectionLost) {
      // The answer may come from the user-interface thread, which may be
      // waiting for this lock: let go of it, every level of this thread
      // included, while the user is asked.
      (void)guard;
      const int levels = mutex_.releaseAll();
      try {
        retry = onConnectionLost(err);
      } catch (...) {
        mutex_.reacquire(levels);
        throw;
      }
      mutex_.reacquire(levels);
      // Asked again by the next operation, which must not reconnect silently.
      if (!retry) unansweredLoss_ = err;
    }
    if (!retry) throw err;
    try {
      // Another thread may have reconnected while the user was asked.
      if (!isConnected()) open();
      unansweredLoss_.reset();
      return;
    } catch (const EDatabaseError& e) {
      err = e;
    }
    // A hook that answers at once (an unattended desk) would otherwise spin
    // against a server that is down; the lock is let go meanwhile.
    const int levels = mutex_.releaseAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectPausesMs[std::min(tries, kReconnectPauses - 1)]));
    mutex_.reacquire(levels);
    ++tries;
  }
}

void DbConnection::ensureOpen(std::unique_lock<ConnectionMutex>& guard) {
  if (unansweredLoss_ && !isConnected()) {
    const EDatabaseError e = *unansweredLoss_;
    reconnect(e, guard);
    return;
  }
  if (!isConnected()) open();
}

namespace {
EDatabaseError unconfirmedUnit() {
  return EDatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida durante uma gravação e não "
                                      "foi possível confirmar se ela foi concluída."),
                       0, QStringLiteral("HY000"));
}

EDatabaseError lostTransaction() {
  return EDatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida e a transação em andamento "
                                      "foi desfeita: nada dela foi gravado."),
                       CR_SERVER_LOST, QStringLiteral("HY000"));
}
}  // namespace

void DbConnection::checkTransactionLost() {
  if (transactionLost_) throw lostTransaction();
}

void DbConnection::pauseUnlocked(int milliseconds, std::unique_lock<ConnectionMutex>& guard) {
  const bool release = holds_ == 0;
  if (release) guard.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  if (release) guard.lock();
}

void DbConnection::rollbackQuietly() {
  if (!h_->mysql) return;
  try {
    executeOnce(QStringLiteral("rollback"));
  } catch (const EDatabaseError&) {
  }
}

bool DbConnection::unitCommitted(const QString& token, unsigned long oldThread, qint64 oldServerStart,
                                 int oldServer) {
  Counter recovering(recovering_);
  if (oldServer != serverIndex_) {
    awaitSessionEndElsewhere(oldServer, oldThread, oldServerStart);
  } else {
    // The same server, still running: the old session may be executing the
    // unit yet. End it and wait until it is gone, so that what the token table
    // says is final. After a restart the session is gone with the server.
    const bool sameServer =
        std::llabs(serverStart_ - oldServerStart) <= 1 && mysql_thread_id(h_->mysql) > oldThread;
    if (sameServer && oldThread != 0) {
      try {
        executeOnce(QStringLiteral("KILL CONNECTION %1").arg(oldThread));
      } catch (const EDatabaseError& e) {
        if (e.isConnectionLoss()) throw;  // unknown thread: it ended by itself
      }
      const QString alive = sessionAlive(cluster_, oldThread);
      auto start = std::chrono::steady_clock::now();
      for (;;) {
        if (executeOnce(alive).back().text(0, 0).toInt() == 0) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kOldSessionWaitMs))
          throw unconfirmedUnit();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  // On a cluster node the read waits until the node has applied everything
  // the cluster committed before it, the other node's unit included.
  const QString lookUp = QStringLiteral("select count(*) from sistema_unidades_gravadas where token = '%1'").arg(token);
  const QString sql = cluster_ ? QStringLiteral("set statement wsrep_sync_wait = 1 for ") + lookUp : lookUp;
  // A failure of the look-up itself says nothing of the unit (a loaded node's
  // causal read that timed out answers 1205, a conflict's code, and the unit
  // must not be run again for it): it is asked again, and an answer that never
  // comes leaves the save unconfirmed.
  for (int attempt = 1;; ++attempt) {
    try {
      return executeOnce(sql).back().text(0, 0).toInt() > 0;
    } catch (const EDatabaseError& e) {
      if (e.isConnectionLoss()) throw;
      if (attempt >= kTokenLookUps) throw unconfirmedUnit();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1000, 50 << attempt)));
  }
}

void DbConnection::awaitSessionEndElsewhere(int server, unsigned long thread, qint64 serverStart) {
  if (size_t(server) >= servers_.size()) return;
  const DbServer old = servers_[size_t(server)];
  DbParams p = params_;
  p.server = old.host;
  p.port = old.port;
  p.connectTimeoutSeconds = std::min(p.connectTimeoutSeconds ? p.connectTimeoutSeconds : 5u, 5u);
  p.readTimeoutSeconds = p.writeTimeoutSeconds = 10;
  // A cluster node commits only while it is a member of the primary
  // component, and one that died, froze or was cut off leaves it within
  // seconds; what it committed before is in the cluster's order, which the
  // causal look-up of the token waits for. Asked first: a node cut off from
  // the others may still accept the side connection and then leave its reads
  // waiting.
  const auto oldNodeIsMember = [&] {
    const QString members =
        executeOnce(QStringLiteral("select variable_value from information_schema.global_status"
                                   " where variable_name = 'WSREP_INCOMING_ADDRESSES'"))
            .back()
            .text(0, 0);
    for (const QString& m : members.split(QLatin1Char(','), Qt::SkipEmptyParts))
      if (m.trimmed().compare(old.text(), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (cluster_ && !oldNodeIsMember()) return;
    try {
      DbConnection side(name_ + QStringLiteral(" (sessão anterior)"));
      side.setParams(p);
      side.open();
      // Restarted since: the session ended with the server.
      if (std::llabs(side.serverStart_ - serverStart) > 1 || side.threadId() <= thread || thread == 0) return;
      try {
        side.exec(QStringLiteral("KILL CONNECTION %1").arg(thread));
      } catch (const EDatabaseError& e) {
        if (e.isConnectionLoss()) throw;
      }
      const QString alive = sessionAlive(side.cluster_, thread);
      for (;;) {
        if (side.query(alive).text(0, 0).toInt() == 0) return;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kOldSessionWaitMs))
          throw unconfirmedUnit();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } catch (const EDatabaseError& e) {
      // A node that says it is out of the primary component (or joining)
      // commits nothing: a commit it was replicating failed when it left.
      if (cluster_ && e.code() == ER_UNKNOWN_COM_ERROR) return;
      // On a cluster any other failure of the old node (a read that waits in
      // vain) sends the desk back to the membership; elsewhere only a server
      // out of reach does.
      if (!cluster_ && !e.isConnectionLoss() && e.code() != CR_UNKNOWN_HOST) throw;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kOldSessionWaitMs))
      throw unconfirmedUnit();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

std::vector<DbResult> DbConnection::executeUnit(const QString& sql) {
  return runUnit([&] { return sql; }, false);
}

std::vector<DbResult> DbConnection::executeUnit(const std::function<QString()>& build) {
  return runUnit(build, true);
}

// Lock order of the write units (core/schema/README.md lists each unit):
// the token row first (a new key nobody else takes), then the document's own
// row (the attendance, the title, the book's protocol row), its child rows
// (act lines, payments), at most one numbering counter, and the seals last,
// in the stock's (tipo, selo) order. A counter is taken as late as the unit
// allows and only the writes that need its number follow it, so that it is
// held the shortest time; units that take rows in this order never wait on
// each other in a cycle.
std::vector<DbResult> DbConnection::runUnit(const std::function<QString()>& build, bool rebuildOnDuplicateKey) {
  std::unique_lock<ConnectionMutex> guard(mutex_);
  // Inside a larger unit or the caller's own transaction: one more statement of it.
  if (depth_ > 0 || recovering_ > 0 || transactionOpen_ || transactionLost_) {
    if (depth_ == 0 && recovering_ == 0) checkTransactionLost();
    const QString sql = build();
    return withRecovery([&] { return executeOnce(sql); });
  }
  ensureOpen(guard);
  QString sql = build();
  int conflicts = 0;
  int refusedInARow = 0;
  int moves = 0;
  int duplicates = 0;
  int clashes = 0;
  int reopenings = 0;
  for (;;) {
    if (!isConnected()) open();
    const QString token = newToken();
    const unsigned long thread = mysql_thread_id(h_->mysql);
    const qint64 serverStart = serverStart_;
    const int server = serverIndex_;
    const bool tokened = hasTokenTable_;
    try {
      Depth d(depth_);
      // The commit goes in the same request as the unit: the locks the unit
      // took last (a day's counter row) are let go on the server without a
      // round trip to the desk. The token goes first, so that nothing but the
      // commit follows the unit's last lock. A failed statement ends the
      // request there, so nothing after it, the commit included, runs.
      const QString head = tokened ? QStringLiteral("start transaction;\ninsert into sistema_unidades_gravadas (token, "
                                                    "gravado) values ('%1', now());\n")
                                         .arg(token)
                                   : QStringLiteral("start transaction;\n");
      const int headResults = tokened ? 2 : 1;
      qsizetype end = sql.size();
      while (end > 0 && sql.at(end - 1).isSpace()) --end;
      const bool terminated = end > 0 && sql.at(end - 1) == u';';
      std::vector<DbResult> all =
          executeOnce(head + sql + (terminated || end == 0 ? QStringLiteral("\n") : QStringLiteral("\n;\n")) +
                      QStringLiteral("commit"));
      if (all.size() < size_t(headResults) + 1 || transactionOpen_)
        throw EDatabaseError(QStringLiteral("A gravação não foi concluída pelo servidor."), 0, QStringLiteral("HY000"));
      all.pop_back();
      all.erase(all.begin(), all.begin() + headResults);
      const uint64_t affected = all.empty() ? 0 : all.back().affectedRows();
      lastAffectedRows_ = affected;
      if (tokened && ++unitsSincePrune_ >= 5000) {
        unitsSincePrune_ = 0;
        try {
          pruneTokens();
        } catch (const EDatabaseError&) {
        }
      }
      return all;
    } catch (const EDatabaseError& e) {
      if (e.isConnectionLoss()) {
        EDatabaseError err = e;
        for (;;) {
          reconnect(err, guard);
          if (!tokened)
            throw EDatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida durante uma gravação e "
                                                "não é possível saber se ela foi concluída. Confira os dados antes "
                                                "de gravar de novo."),
                                 0, QStringLiteral("HY000"));
          try {
            if (unitCommitted(token, thread, serverStart, server)) {
              lastAffectedRows_ = 0;
              return {};
            }
            break;
          } catch (const EDatabaseError& again) {
            if (!again.isConnectionLoss()) throw;
            err = again;
          }
        }
        continue;  // certainly not committed: run it again
      }
      rollbackQuietly();
      // The fresh instances are read under the same aborts: a few rounds.
      if (UnreadTriggers::is(e) && reopenings < UnreadTriggers::kRounds) {
        ++reopenings;
        pauseUnlocked(conflictPauseMs(reopenings), guard);
        UnreadTriggers::reopen(*this);
        continue;
      }
      if (isConflict(e.code()) &&
          conflicts < (e.code() == ER_LOCK_WAIT_TIMEOUT ? kLockWaitRetries : kConflictRetries)) {
        ++conflicts;
        refusedInARow = e.code() == ER_LOCK_WAIT_TIMEOUT ? 0 : refusedInARow + 1;
        moveAfterConflicts(refusedInARow, moves);
        pauseUnlocked(conflictPauseMs(conflicts), guard);
        continue;
      }
      if (isConflict(e.code())) throw refusedEveryTime();
      refusedInARow = 0;
      if (cluster_ && isSpacingClash(e) && clashes < kSpacingClashRetries) {
        ++clashes;
        pauseUnlocked(conflictPauseMs(clashes), guard);
        continue;
      }
      if (rebuildOnDuplicateKey && isDuplicateRecordKey(e) && duplicates < kDuplicateKeyRetries) {
        ++duplicates;
        sql = build();
        continue;
      }
      throw;
    }
  }
}

void DbConnection::beginTransaction() {
  std::unique_lock<ConnectionMutex> guard(mutex_);
  transactionLost_ = false;
  withRecovery([&] { return executeOnce(QStringLiteral("start transaction")); });
}

void DbConnection::commitTransaction() {
  std::unique_lock<ConnectionMutex> guard(mutex_);
  if (transactionLost_) {
    transactionLost_ = false;
    throw lostTransaction();
  }
  if (!isConnected()) ensureOpen(guard);
  const QString token = newToken();
  const unsigned long thread = mysql_thread_id(h_->mysql);
  const qint64 serverStart = serverStart_;
  const int server = serverIndex_;
  const bool tokened = hasTokenTable_ && transactionOpen_;
  try {
    Depth d(depth_);
    executeOnce(tokened ? QStringLiteral("insert into sistema_unidades_gravadas (token, gravado) values ('%1', now());"
                                         "commit")
                              .arg(token)
                        : QStringLiteral("commit"));
  } catch (const EDatabaseError& e) {
    if (!e.isConnectionLoss()) throw;
    // Lost while committing: the token says whether it made it.
    EDatabaseError err = e;
    for (;;) {
      reconnect(err, guard);
      try {
        if (tokened && unitCommitted(token, thread, serverStart, server)) return;
        break;
      } catch (const EDatabaseError& again) {
        if (!again.isConnectionLoss()) throw;
        err = again;
      }
    }
    throw lostTransaction();
  }
}

void DbConnection::rollbackTransaction() {
  std::unique_lock<ConnectionMutex> guard(mutex_);
  transactionLost_ = false;
  ensureOpen(guard);
  try {
    executeOnce(QStringLiteral("rollback"));
  } catch (const EDatabaseError& e) {
    if (!e.isConnectionLoss()) throw;
  }
}

namespace {
DbConnection::WaitHook& waitHookSlot() {
  static DbConnection::WaitHook hook;
  return hook;
}
// The slice between two looks at the wait hook: short enough for the window
// to repaint smoothly, long enough to cost nothing on a quick answer.
constexpr int kWaitSliceMs = 40;
// How long a cluster node may keep a desk waiting before it is asked
// whether it still lets a new session in.
constexpr int kFrozenProbeAfterMs = 4000;
}  // namespace

void DbConnection::setWaitHook(WaitHook hook) { waitHookSlot() = std::move(hook); }

DbConnection::WaitClock::WaitClock() : start_(std::chrono::steady_clock::now()) {}

DbConnection::WaitClock::~WaitClock() {
  if (told_ && waitHookSlot()) waitHookSlot()(-1);
}

int DbConnection::WaitClock::elapsedMs() const {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void DbConnection::refuseNestedUse() const {
  // The hook lets this thread's events run while the server is being waited
  // for; one of them may reach for the same connection, which is in the
  // middle of a dialogue with the server.
  if (waitingThread_ == std::this_thread::get_id())
    throw EDatabaseError(QStringLiteral("O banco de dados ainda está respondendo a uma operação anterior. "
                                        "Aguarde e tente de novo."),
                         0, QStringLiteral("HY000"));
}

int DbConnection::awaitSocket(MYSQL* m, int status, WaitClock& clock, std::chrono::steady_clock::time_point limit) {
  bool timed = status & MYSQL_WAIT_TIMEOUT;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timed ? mysql_get_timeout_value_ms(m) : 0);
  if (limit != std::chrono::steady_clock::time_point::max() && (!timed || limit < deadline)) {
    deadline = limit;
    timed = true;
  }
  // On a cluster a node that stops answering is given up after a few
  // seconds when it lets no new session in either (frozen, its machine hung):
  // the desk goes on through another node. A long statement of a node that
  // answers is waited for.
  const bool probe = cluster_ && servers_.size() > 1 && h_->mysql == m &&
                     limit == std::chrono::steady_clock::time_point::max();
  auto nextProbe = clock.start_ + std::chrono::milliseconds(kFrozenProbeAfterMs);
  pollfd p{};
  p.fd = mysql_get_socket(m);
  if (status & MYSQL_WAIT_READ) p.events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) p.events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) p.events |= POLLPRI;
  for (;;) {
    int slice = kWaitSliceMs;
    if (timed) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return MYSQL_WAIT_TIMEOUT;
      slice = int(std::min<long long>(left, slice));
    }
    p.revents = 0;
    const int r = ::poll(&p, 1, slice);
    if (r > 0) {
      int ready = 0;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_READ;
      if (p.revents & POLLOUT) ready |= MYSQL_WAIT_WRITE;
      if (p.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      return ready ? ready : (status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE));
    }
    if (r < 0 && errno != EINTR) return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    if (probe && std::chrono::steady_clock::now() >= nextProbe) {
      if (!serverAnswers()) {
        // The driver then reads the end of the stream: a lost connection.
        ::shutdown(p.fd, SHUT_RDWR);
        return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
      }
      nextProbe = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrozenProbeAfterMs);
    }
    if (const WaitHook& hook = waitHookSlot()) {
      clock.told_ = true;
      const std::thread::id before = waitingThread_;
      waitingThread_ = std::this_thread::get_id();
      try {
        hook(clock.elapsedMs());
      } catch (...) {
        waitingThread_ = before;
        throw;
      }
      waitingThread_ = before;
    }
  }
}

namespace {
bool startsTransaction(const QString& sql) {
  static const QRegularExpression re(QStringLiteral("^\\s*(start\\s+transaction|begin)\\b"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}
// The connection whose batch this thread is sending statement by statement
// (another connection used meanwhile, from the wait hook, splits its own).
thread_local const DbConnection* sendingOneByOne = nullptr;
}  // namespace

std::vector<DbResult> DbConnection::executeOnce(const QString& sql) {
  // A cluster node that aborts a transaction for another node's write set
  // in the middle of a batch reports nothing to the batch's later
  // statements: they run on their own and are committed at once, and a
  // "commit" among them answers success for what was rolled back. Sent one
  // by one, each statement after the abort is refused with a deadlock.
  if (cluster_ && sendingOneByOne != this && (transactionOpen_ || startsTransaction(sql))) {
    const QStringList parts = SqlStatements::split(sql);
    if (parts.size() > 1) {
      struct Sending {
        const DbConnection* before;
        explicit Sending(const DbConnection* c) : before(std::exchange(sendingOneByOne, c)) {}
        ~Sending() { sendingOneByOne = before; }
      } sending(this);
      std::vector<DbResult> out;
      for (const QString& part : parts) {
        std::vector<DbResult> r = executeOnce(part);
        for (DbResult& x : r) out.push_back(std::move(x));
      }
      return out;
    }
  }
  refuseNestedUse();
  if (!h_->mysql) open();
  MYSQL* m = h_->mysql;
  const QByteArray bytes = Cp1252::encode(sql);
  std::vector<DbResult> out;
  WaitClock clock;
  int rc = 0;
  int status = mysql_real_query_start(&rc, m, bytes.constData(), (unsigned long)bytes.size());
  while (status) status = mysql_real_query_cont(&rc, m, awaitSocket(m, status, clock));
  if (rc != 0) raise();
  for (;;) {
    DbResult r;
    MYSQL_RES* res = nullptr;
    status = mysql_store_result_start(&res, m);
    while (status) status = mysql_store_result_cont(&res, m, awaitSocket(m, status, clock));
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
      // The lengths are kept only when the library's layout is not the one
      // they can be read from (checked on the first row).
      bool keepLengths = false;
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (r.rows_.empty()) {
          const unsigned long* len = mysql_fetch_lengths(res);
          for (unsigned int c = 0; c < nf && !keepLengths; ++c)
            keepLengths = storedLength(row, c, nf) != len[c];
          if (keepLengths) r.lengths_.reserve(size_t(n) * nf);
        }
        r.rows_.push_back(row);
        if (keepLengths) {
          const unsigned long* len = mysql_fetch_lengths(res);
          r.lengths_.insert(r.lengths_.end(), len, len + nf);
        }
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
    int next = 0;
    status = mysql_next_result_start(&next, m);
    while (status) status = mysql_next_result_cont(&next, m, awaitSocket(m, status, clock));
    if (next > 0) raise();
    if (next < 0) break;
  }
  unsigned int serverStatus = 0;
  if (mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &serverStatus) == 0) {
    transactionOpen_ = (serverStatus & SERVER_STATUS_IN_TRANS) != 0;
  }
  return out;
}

std::vector<DbResult> DbConnection::executeRead(const QString& sql) {
  // A plain rollback ends a transaction that was lost as well.
  if (transactionLost_ && sql.trimmed().compare(QStringLiteral("rollback"), Qt::CaseInsensitive) == 0) {
    rollbackTransaction();
    return {};
  }
  try {
    return withRecovery([&] { return executeOnce(sql); });
  } catch (const EDatabaseError& e) {
    // Not repeated here (what came before the failed statement of a batch has
    // run), but the next try finds the table sound.
    if (UnreadTriggers::is(e)) {
      std::unique_lock<ConnectionMutex> guard(mutex_);
      if (depth_ == 0 && recovering_ == 0 && !transactionOpen_) UnreadTriggers::reopen(*this);
    }
    throw;
  }
}

std::vector<DbResult> DbConnection::execute(const QString& sql) {
  {
    // The rest of a lost transaction would run in autocommit, each statement
    // committed on its own: refused until the caller rolls back.
    std::lock_guard<ConnectionMutex> guard(mutex_);
    if (transactionLost_ && depth_ == 0 && recovering_ == 0 &&
        sql.trimmed().compare(QStringLiteral("rollback"), Qt::CaseInsensitive) != 0)
      throw lostTransaction();
  }
  return executeRead(sql);
}

DbResult DbConnection::query(const QString& sql) {
  std::vector<DbResult> all = executeRead(sql);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->hasColumns()) return std::move(*it);
  }
  return all.empty() ? DbResult() : std::move(all.back());
}

void DbConnection::exec(const QString& sql) { (void)execute(sql); }

QString DbConnection::escape(const QString& text) {
  // Printable ASCII and Latin-1 letters without quotes or backslashes read
  // the same in every session and character set: escaping changes only
  // ASCII bytes, and no character set takes a quote into a multi-byte
  // character. No lock, no recoding (bulk imports quote hundreds of
  // thousands of such values, names with accents among them).
  bool plain = true;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u > 0x7e && (u < 0xa0 || u > 0xff)) || u == u'\\' || u == u'\'' || u == u'"') {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  const QByteArray in = Cp1252::encode(text);
  QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
  std::unique_lock<ConnectionMutex> guard(mutex_);
  // Only the live session knows how it reads a literal (NO_BACKSLASH_ESCAPES
  // turns backslashes into plain characters), so there is no offline form.
  ensureOpen(guard);
  const unsigned long n =
      mysql_real_escape_string(h_->mysql, out.data(), in.constData(), (unsigned long)in.size());
  if (n == (unsigned long)-1) throw Exception(QStringLiteral("Texto impossível de escapar para o banco de dados."));
  out.truncate(qsizetype(n));
  return Cp1252::decode(out);
}

QString DbConnection::likePattern(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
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
      if (!std::isfinite(v.toDouble()))
        throw Exception(QStringLiteral("Valor numérico inválido para o banco de dados: %1").arg(v.toString()));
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
  std::lock_guard<ConnectionMutex> guard(mutex_);
  return h_->mysql && transactionOpen_;
}

unsigned long DbConnection::threadId() {
  std::lock_guard<ConnectionMutex> guard(mutex_);
  return h_->mysql ? mysql_thread_id(h_->mysql) : 0;
}
