/*
 * Reads the database and portal settings from one INI file through a shared instance created on
 * first use. Values are looked up and tidied at each call, so a missing or odd entry shows up as
 * an empty text or a default. StartProblem is meant to run before ConnectionParams: it turns a
 * missing file, missing keys or a password that cannot be opened into a message instead of a
 * failed connection.
 */
#include "seal_program/model/ModelConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

#include "core/kernel/OfficeKey.h"

namespace SealProgram {

namespace {
std::unique_ptr<TModelConfig> g_instance;
QString g_path;
const QString kSistema = QStringLiteral("SISTEMA");
const QString kSd = QStringLiteral("SD");
constexpr int kDefaultPort = 3306;
// Without these the program would guess a server and an account.
const QStringList kRequired = {QStringLiteral("SRV_IP"), QStringLiteral("SRV_BD"), QStringLiteral("SRV_USER")};
}  // namespace

TModelConfig& TModelConfig::GetInstance() {
  // The path is looked at only when the instance is built, so SetFileName has no effect on an
  // existing instance until FreeInstance is called.
  if (!g_instance) g_instance = std::make_unique<TModelConfig>(g_path.isEmpty() ? DefaultFileName() : g_path);
  return *g_instance;
}

// References obtained earlier from GetInstance dangle after this; fetch a new one.
void TModelConfig::FreeInstance() { g_instance.reset(); }
void TModelConfig::SetFileName(const QString& path) { g_path = path; }

// The application object must exist by now, since Qt takes the folder from it.
QString TModelConfig::DefaultFileName() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

TModelConfig::TModelConfig(const QString& path) : ini_(path) {}

QStringList TModelConfig::MissingKeys() const {
  QStringList missing;
  for (const QString& key : kRequired) {
    // A key holding only blanks counts as missing, in line with the getters, which trim.
    if (ini_.readString(kSistema, key, QString()).trimmed().isEmpty()) missing << key;
  }
  return missing;
}

QString TModelConfig::StartProblem() const {
  // Tested first, because without the file every required key would be reported missing and hide
  // the real cause.
  if (!QFileInfo(FileName()).isFile())
    return QStringLiteral(
               "    ATENÇÃO\r\r    Arquivo de configuração não encontrado:\r    %1\r\r"
               "    O Ledrano2019 lê nele, na seção [SISTEMA], o servidor, o banco e a conta do banco de dados.")
        .arg(QFileInfo(FileName()).absoluteFilePath());
  const QStringList missing = MissingKeys();
  if (!missing.isEmpty())
    return QStringLiteral(
               "    ATENÇÃO\r\r    O arquivo de configuração %1 não informa, na seção [SISTEMA]: %2.\r\r"
               "    O Ledrano2019 não se conecta ao banco de dados sem eles.")
        .arg(QFileInfo(FileName()).absoluteFilePath(), missing.join(QStringLiteral(", ")));
  try {
    (void)Password();
  } catch (const EProtectedSetting& e) {
    // Password was called just to see whether it throws; its value is dropped. The exception's own
    // text is shown to the user.
    return QStringLiteral("    ATENÇÃO\r\r    ") + e.message();
  }
  return QString();
}

QString TModelConfig::Hostname() const { return ini_.readString(kSistema, QStringLiteral("SRV_IP"), QString()).trimmed(); }

int TModelConfig::Port() const {
  const int port = ini_.readInteger(kSistema, QStringLiteral("SRV_PORT"), kDefaultPort);
  // A number outside the TCP range falls back as well: 0 or 70000 gives 3306.
  return port >= 1 && port <= 65535 ? port : kDefaultPort;
}

QString TModelConfig::DataBase() const { return ini_.readString(kSistema, QStringLiteral("SRV_BD"), QString()).trimmed(); }
QString TModelConfig::UserName() const { return ini_.readString(kSistema, QStringLiteral("SRV_USER"), QString()).trimmed(); }

QString TModelConfig::Password() const { return OfficeKey::iniSecret(ini_, kSistema, QStringLiteral("SRV_PASS")); }

QString TModelConfig::PortalHost() const { return ini_.readString(kSd, QStringLiteral("PORTAL"), QString()).trimmed(); }

bool TModelConfig::MonitorSql() const {
  return ini_.readString(kSd, QStringLiteral("MONITOR"), QString()).trimmed().compare(QStringLiteral("SIM"),
                                                                                      Qt::CaseInsensitive) == 0;
}

// Throws EProtectedSetting when the password cannot be opened, as Password does.
DbParams TModelConfig::ConnectionParams() const {
  DbParams p;
  p.server = Hostname();
  p.port = QString::number(Port());
  p.database = DataBase();
  p.userName = UserName();
  p.password = Password();
  // As the main program: TLS to other machines, plain only when the office says so.
  p.sslCa = ini_.readString(kSistema, QStringLiteral("SRV_CA"), QString());
  p.allowPlainRemote = ini_.readString(kSistema, QStringLiteral("SRV_SEM_TLS"), QString())
                           .compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
  return p;
}

}  // namespace SealProgram
