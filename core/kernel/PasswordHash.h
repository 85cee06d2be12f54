#pragma once
// Users' passwords. The historic transform HashPassword is reversible, so the
// stored form is Argon2id (libsodium, interactive limits) of the typed
// password with the fixed suffix; values of the earlier salted PBKDF2 form and
// of the historic transform still verify, and the login upgrades them.
#include <QString>

// The historic transform: lower case, then every character after the first
// shifted by the first one's code (16-bit). Text must not be empty.
QString HashPassword(const QString& text);

namespace PasswordHash {
// The suffix appended to every typed password before it is transformed.
inline const QString kSuffix = QStringLiteral("jzx");
// "$argon2id$…" of typed + suffix, lower-cased as the historic transform does.
QString make(const QString& typedPassword);
// The earlier form, "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
QString make(const QString& typedPassword, int iterations);
// Whether the stored value is of an older form or weaker limits than make's.
bool needsUpgrade(const QString& stored);
// The work of one verify, for a nick that does not exist.
void spendVerifyWork(const QString& typedPassword);
// Whether the typed password matches a stored value of either form.
bool verify(const QString& typedPassword, const QString& stored);
// Whether the stored value is in the historic transform and should be upgraded.
bool isLegacy(const QString& stored);
// The historic key of a typed password (HashPassword of typed + suffix).
QString legacyKey(const QString& typedPassword);
}  // namespace PasswordHash
