#pragma once
// Users' passwords. The historic transform HashPassword is reversible, so the
// stored form is a salted PBKDF2-HMAC-SHA256 of the typed password with the
// fixed suffix; values stored by the historic transform still verify, and the
// login upgrades them.
#include <QString>

// The historic transform: lower case, then every character after the first
// shifted by the first one's code (16-bit). Text must not be empty.
QString HashPassword(const QString& text);

namespace PasswordHash {
// The suffix appended to every typed password before it is transformed.
inline const QString kSuffix = QStringLiteral("jzx");
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" of typed + suffix,
// lower-cased as the historic transform does.
QString make(const QString& typedPassword);
QString make(const QString& typedPassword, int iterations);
// Whether the typed password matches a stored value of either form.
bool verify(const QString& typedPassword, const QString& stored);
// Whether the stored value is in the historic transform and should be upgraded.
bool isLegacy(const QString& stored);
// The historic key of a typed password (HashPassword of typed + suffix).
QString legacyKey(const QString& typedPassword);
}  // namespace PasswordHash
