/*
 * Starts and stops the program's shared state: config.ini, the main connection, the settings cache
 * and the lookup lists. The constructor publishes the module and its connection, then
 * DataModuleCreate reads the configuration, installs the connection's hooks, connects and loads
 * the lists. Failures to read the password, to connect or to load are shown to the user and end
 * the start-up work early, but the module object remains usable.
 */
#include "core/data/sist_DModule_Unit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/UiHooks.h"

Tsist_DModule* sist_DModule = nullptr;

namespace {
constexpr int kMinLimite = 100;
// How long start-up waits for a connection that is not up yet.
constexpr int kConnectWaitSeconds = 30;
}  // namespace

Tsist_DModule::Tsist_DModule(const QString& configPath)
    : configPath_(configPath.isEmpty() ? defaultConfigPath() : configPath) {
  // Published before the creation work, so that code reached from it, such as
  // ProtectedSettings::keyPath, already finds the module.
  sist_DModule = this;
  SetDefaultConnection(&DATABASE);
  DataModuleCreate();
}

Tsist_DModule::~Tsist_DModule() {
  DataModuleDestroy();
  // Cleared only if it still points here, so destroying an older module leaves a newer one in
  // place.
  if (sist_DModule == this) sist_DModule = nullptr;
  // DATABASE is a member and dies after this body, so the default connection must stop pointing to
  // it first.
  SetDefaultConnection(nullptr);
}

QString Tsist_DModule::defaultConfigPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

DbParams Tsist_DModule::connectionParams(const IniFile& ini) {
  const QString s = QStringLiteral("SISTEMA");
  DbParams p;
  p.server = ini.readString(s, QStringLiteral("SRV_IP"), QStringLiteral("127.0.0.1"));
  p.port = ini.readString(s, QStringLiteral("SRV_PORT"), QStringLiteral("3308"));
  p.database = ini.readString(s, QStringLiteral("SRV_BD"), QStringLiteral("ledrano_v4"));
  p.userName = ini.readString(s, QStringLiteral("SRV_USER"), QStringLiteral("root"));
  // Stored protected with the office key, as the seal program reads it too.
  p.password = OfficeKey::iniSecret(ini, s, QStringLiteral("SRV_PASS"));
  // TLS to other hosts than this machine: the authority that signed the
  // server's certificate, or plain only when the office says so explicitly.
  p.sslCa = ini.readString(s, QStringLiteral("SRV_CA"), QString());
  // Only the word SIM, in any letter case, switches this on: "sim" does, while "S" or a missing
  // key leaves it off.
  p.allowPlainRemote =
      ini.readString(s, QStringLiteral("SRV_SEM_TLS"), QString()).compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
  p.allowClearTextLogin =
      ini.readString(s, QStringLiteral("SRV_LOGIN_TEXTO"), QString()).compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
  return p;
}

int Tsist_DModule::limiteFrom(const IniFile& ini) {
  const int v = ini.readInteger(QStringLiteral("SISTEMA"), QStringLiteral("LIMITE"), kMinLimite);
  // The limit has a floor but no ceiling: 50 becomes 100, 250 stays 250.
  return v < kMinLimite ? kMinLimite : v;
}

void Tsist_DModule::DataModuleCreate() {
  SetoresSelecionados.clear();
  UsuarioID = 0;
  UsuarioNick.clear();
  // The new configuration may name another database, so settings cached from the old one must go.
  ClientDS_Cadastro.clear();
  ConfigIni = std::make_unique<IniFile>(configPath_);
  ConfigIni->setPrivate(true);
  LIMITE = limiteFrom(*ConfigIni);

  DATABASE.close();
  // The hooks are set before the first statement, so the connect it causes already runs
  // DataBaseAfterConnect.
  DATABASE.afterConnect = [this](DbConnection&) { DataBaseAfterConnect(); };
  DATABASE.onConnectionLost = [this](const EDatabaseError& e) { return DATABASERecover(e); };
  try {
    DATABASE.setParams(connectionParams(*ConfigIni));
  } catch (const EProtectedSetting& e) {
    // The password cannot be read: said as such, not as a refused login.
    UiHooks::showException(e);
    // Ends before any connection attempt; the lookup lists are not loaded.
    return;
  }

  try {
    DATABASE.exec(QStringLiteral("set sql_mode=\"\""));
    sqlModeSet_ = true;
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  QElapsedTimer waited;
  waited.start();
  while (!DATABASE.isConnected() && waited.elapsed() < kConnectWaitSeconds * 1000) {
    QThread::msleep(1000);
    QCoreApplication::processEvents();
  }
  try {
    LoadLookupLists();
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

void Tsist_DModule::LoadLookupLists() {
  struct Item {
    QStringList* list;
    const char* sql;
  };
  const Item items[] = {
      {&ListaEstadoCivil, "select distinct str2 from sistema_msgedom where codigo = \"QECIV\" order by str2;"},
      {&ListaEstadoCivil2, "select distinct str3 from sistema_msgedom where codigo = \"QECIV\" order by str3;"},
      {&ListaPais, "select distinct str3 from sistema_msgedom where codigo = \"QPAIS\" order by str3;"},
      {&ListaPais2, "select distinct str4 from sistema_msgedom where codigo = \"QPAIS\" order by str4;"},
      {&ListaProfissao, "select distinct str1 from sistema_msgedom where codigo = \"QPROF\" order by str1;"},
      {&ListaProfissao2, "select distinct str2 from sistema_msgedom where codigo = \"QPROF\" order by str2;"},
      {&ListaTipoEndereco, "select distinct str1 from sistema_msgedom where codigo = \"QEND\" order by str1;"},
  };
  // All lists are emptied before the first query, so if one fails the later lists are empty rather
  // than left with values of an earlier load.
  for (const Item& it : items) it.list->clear();
  TQryCONSULTA q(&DATABASE);
  for (const Item& it : items) {
    q.setSQL(QString::fromLatin1(it.sql));
    // One query object serves all the lists: each round replaces its SQL, reopens it and copies
    // the first column.
    ReopenQuery(&q);
    for (q.first(); !q.eof(); q.next()) *it.list << q.field(0).asString();
  }
  q.close();
}

void Tsist_DModule::DataBaseAfterConnect() {
  // A new session starts with the server's SQL mode; the program relies on the
  // empty one, so every connect empties it, the first one after a start-up
  // without a server included.
  DATABASE.exec(QStringLiteral("set sql_mode=\"\""));
  ExecInTransaction(QStringLiteral("SET CHARACTER_SET_CLIENT=latin1;\rSET COLLATION_CONNECTION=latin1_swedish_ci;"),
                    &DATABASE);
}

bool Tsist_DModule::DATABASERecover(const EDatabaseError&) {
  return UiHooks::askYesNo(QStringLiteral("Conexão perdida. Tentar reconectar?"));
}

void Tsist_DModule::DataModuleDestroy() {
  SetoresSelecionados.clear();
  for (QStringList* l : {&ListaEstadoCivil, &ListaEstadoCivil2, &ListaPais, &ListaPais2, &ListaProfissao,
                         &ListaProfissao2, &ListaTipoEndereco})
    l->clear();
  // From here on ProtectedSettings::keyPath gives an empty path, as it tests ConfigIni for null.
  ConfigIni.reset();
}
