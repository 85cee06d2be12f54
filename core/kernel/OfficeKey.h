#pragma once
// Protection of the office's credentials of outside systems: AES-256-GCM with
// a fresh nonce per value, under a key kept in a file of its own (never in the
// database, never in the program), readable only by the account that runs the
// program. A protected value is "ENC1:" + base64(nonce | ciphertext | tag);
// the setting's code is bound into the tag, so a value moved to another code
// does not open.
#include <QByteArray>
#include <QString>

#include "core/kernel/Exceptions.h"

class IniFile;

// A protected value that cannot be read: no key, a wrong key, or damage.
// The message never carries the value.
class EProtectedSetting : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EProtectedSetting"); }
};

namespace OfficeKey {
constexpr int kKeySize = 32;

// The key file config.ini names in "SISTEMA"/"CHAVE_ARQUIVO"; when the key is
// absent, "ledrano.key" beside config.ini.
QString pathFromIni(const IniFile& ini, const QString& iniPath);
// Creates a new random key file readable and writable by the owner only;
// does nothing when the file exists. Returns whether a file was created.
bool create(const QString& path);
// Reads the key; throws EProtectedSetting when the file is missing, unreadable,
// open to other accounts or not a key.
QByteArray load(const QString& path);

bool isProtected(const QString& stored);
QString protect(const QString& plain, const QString& codigo, const QByteArray& key);
// The plain value; throws EProtectedSetting for a wrong key or a damaged value.
QString unprotect(const QString& stored, const QString& codigo, const QByteArray& key);

// A key of config.ini that stands protected (the database password
// "SRV_PASS"), bound to the key's name and opened with the key file the ini
// names: the plain value, or a plain one as it stands. Both programs read
// the one file through this. Throws EProtectedSetting as unprotect.
QString iniSecret(const IniFile& ini, const QString& section, const QString& key);
// The text to write for such a key: protected when the machine has the
// office key file, as it is otherwise (and empty stays empty).
QString iniSecretText(const IniFile& ini, const QString& key, const QString& plain);
}  // namespace OfficeKey
