/*
 * Reads connection settings from the SISTEMA section of an ini file, through one shared instance
 * made on the first GetInstance. Each getter asks the ini object with its own default, and the
 * password goes through OfficeKey.
 */
#include "core/data/ModelConfig.h"

#include <QCoreApplication>
#include <memory>

#include "core/kernel/OfficeKey.h"

namespace {
std::unique_ptr<TModelConfig> g_instance;
QString g_path;
const QString kSection = QStringLiteral("SISTEMA");
}  // namespace

TModelConfig& TModelConfig::GetInstance() {
  if (!g_instance) {
    const QString path =
        g_path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini") : g_path;
    g_instance = std::make_unique<TModelConfig>(path);
  }
  return *g_instance;
}

void TModelConfig::FreeInstance() { g_instance.reset(); }
// An instance that already exists keeps its file; the new path counts once FreeInstance has
// dropped it.
void TModelConfig::SetFileName(const QString& path) { g_path = path; }

TModelConfig::TModelConfig(const QString& path) : ini_(path) {}

QString TModelConfig::Hostname() const { return ini_.readString(kSection, QStringLiteral("SRV_IP"), QStringLiteral("127.0.0.1")); }
// Tsist_DModule reads the same key with default 3308, so without SRV_PORT the two connections use
// different ports.
int TModelConfig::Port() const { return ini_.readInteger(kSection, QStringLiteral("SRV_PORT"), 3306); }
QString TModelConfig::UserName() const { return ini_.readString(kSection, QStringLiteral("SRV_USER"), QStringLiteral("root")); }
QString TModelConfig::Password() const { return OfficeKey::iniSecret(ini_, kSection, QStringLiteral("SRV_PASS")); }
QString TModelConfig::DataBase() const { return ini_.readString(kSection, QStringLiteral("SRV_BD"), QString()); }
