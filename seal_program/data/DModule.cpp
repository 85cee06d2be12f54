/*
 * Runs the program's SQL over a single shared connection whose parameters come from the model
 * configuration. GetInstance() builds the module on first use and sets those parameters without
 * calling open(); OnLineDB() or a LookupScope does that later. ExecuteSQL() goes through
 * OnLineDB() first, while MappedRead() and OfficeState() use the connection as they find it.
 */
#include "seal_program/data/DModule.h"

#include "core/db/SqlParams.h"
#include "seal_program/model/ModelConfig.h"

namespace SealProgram {

namespace {
std::unique_ptr<TDModule> g_module;
// Read only by the constructor, so a folder set after the first GetInstance() has no effect until
// FreeInstance() and a rebuild.
QString g_monitorFolder;
}  // namespace

TDModule& TDModule::GetInstance() {
  if (!g_module) g_module = std::make_unique<TDModule>();
  return *g_module;
}

void TDModule::FreeInstance() { g_module.reset(); }
bool TDModule::HasInstance() { return g_module != nullptr; }
void TDModule::SetMonitorFolder(const QString& folder) { g_monitorFolder = folder; }

TDModule::TDModule() {
  ConfigureConnection();
  // Every new session, the reconnects included, starts in the server's mode.
  connection_.afterConnect = [](DbConnection& c) { c.exec(QStringLiteral("set sql_mode=\"\"")); };
  if (TModelConfig::GetInstance().MonitorSql())
    monitor_ = std::make_unique<TSqlMonitor>(g_monitorFolder.isEmpty() ? TSqlMonitor::DefaultFolder()
                                                                       : g_monitorFolder);
}

void TDModule::ConfigureConnection() { connection_.setParams(TModelConfig::GetInstance().ConnectionParams()); }

// Parameters are loaded again before each reopening, so a changed configuration applies from the
// next reconnect.
bool TDModule::OnLineDB() {
  if (!connection_.isConnected()) {
    ConfigureConnection();
    connection_.open();
  }
  return connection_.isConnected();
}

void TDModule::ExecuteSQL(const QString& ASQL, const TParams& params) {
  if (!OnLineDB()) throw Exception(QStringLiteral("Conexão caiu."));
  connection_.executeUnit(SqlParams::bind(ASQL, params, connection_));
}

std::unique_ptr<TQryCONSULTA> TDModule::NewQuery() { return std::make_unique<TQryCONSULTA>(&connection_); }

void TDModule::Log(const QString& sql, const TParams& params) {
  if (monitor_) monitor_->Command(sql, params);
}

DbResult TDModule::MappedRead(const QString& sql, const TParams& params) {
  // Logged before it runs, so a statement that fails still reaches the monitor.
  Log(sql, params);
  return connection_.query(SqlParams::bind(sql, params, connection_));
}

DbResult TDModule::OpenCriteria(const QString& sql, const TParams& params) { return MappedRead(sql, params); }

// Remembers whether the connection was already open: a nested scope finds it open and leaves
// closing to the outer one.
TDModule::LookupScope::LookupScope(TDModule& dm) : dm_(dm), wasOpen_(dm.connection_.isConnected()) {
  if (!wasOpen_) {
    dm_.ConfigureConnection();
    dm_.connection_.open();
  }
}

TDModule::LookupScope::~LookupScope() {
  if (!wasOpen_) dm_.connection_.close();
}

QString TDModule::OfficeState() {
  TQryCONSULTA q(&connection_);
  q.setSQL(QStringLiteral("select VALOR from sistema_cadastro where CODIGO = :codigo"));
  q.setParam(QStringLiteral("codigo"), QStringLiteral("CADGRLEST"));
  q.open();
  // A missing row and a blank value both give an empty string.
  return q.eof() ? QString() : q.field(0).asString().trimmed();
}

}  // namespace SealProgram
