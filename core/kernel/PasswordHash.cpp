/*
 * Makes and checks stored passwords in three forms, told apart by how the stored text begins.
 * verify picks the matching computation: Argon2id, salted PBKDF2, or the historic transform for
 * whatever carries neither tag. All three append kSuffix and ignore letter case, so a password
 * accepted in one form is typed the same way in the others. needsUpgrade tells the caller when a
 * value should be replaced by the result of the one-argument make.
 */
#include "core/kernel/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sodium.h>

#include <QByteArray>
#include <QStringList>

#include "core/kernel/Exceptions.h"

QString HashPassword(const QString& text) {
  const QString lower = text.toLower();
  if (lower.isEmpty()) return lower;
  QString out = lower;
  // The shift uses the lowered input, not the output, so it does not build up: "abc" (97, 98, 99)
  // gives 97, 195, 196.
  const char16_t first = lower[0].unicode();
  for (qsizetype i = 1; i < lower.size(); ++i) {
    out[i] = QChar(char16_t((first + lower[i].unicode()) & 0xFFFF));
  }
  return out;
}

namespace PasswordHash {

namespace {
constexpr int kDefaultIterations = 120000;
const QString kTag = QStringLiteral("pbkdf2-sha256");

// Returns an empty array when OpenSSL fails; callers must test for that before using the result.
QByteArray derive(const QString& typed, const QByteArray& salt, int iterations) {
  // Passwords never told letter case apart (the historic transform lowers
  // them), so the salted form does not either.
  const QByteArray pw = (typed + kSuffix).toLower().toUtf8();
  QByteArray out(32, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return QByteArray();
  return out;
}

bool sodiumReady() {
  // sodium_init gives 0 the first time and 1 when already initialised; only a negative result is a
  // failure. The static keeps the answer for the whole run.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

QByteArray argonInput(const QString& typed) { return (typed + kSuffix).toLower().toUtf8(); }

const QString kArgonTag = QStringLiteral("$argon2id$");
}  // namespace

QString make(const QString& typed) {
  if (!sodiumReady()) throw Exception(QStringLiteral("Não foi possível gerar a senha."));
  const QByteArray pw = argonInput(typed);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), (unsigned long long)pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw Exception(QStringLiteral("Não foi possível gerar a senha."));
  // The text carries its own salt and limits, so verify needs nothing else stored beside it.
  return QString::fromLatin1(out);
}

bool needsUpgrade(const QString& stored) {
  if (!stored.startsWith(kArgonTag) || !sodiumReady()) return true;
  const QByteArray s = stored.toLatin1();
  // Nonzero covers both limits other than the current ones and a string the library cannot parse.
  return crypto_pwhash_str_needs_rehash(s.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

void spendVerifyWork(const QString& typed) {
  // A stored form made once per run, so that an unknown nick costs what a known one does.
  static const QString dummy = make(QStringLiteral("ledrano-sem-usuario"));
  (void)verify(typed, dummy);
}

QString make(const QString& typed, int iterations) {
  QByteArray salt(16, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
    throw Exception(QStringLiteral("Não foi possível gerar a senha."));
  const QByteArray hash = derive(typed, salt, iterations);
  if (hash.isEmpty()) throw Exception(QStringLiteral("Não foi possível gerar a senha."));
  return QStringLiteral("%1$%2$%3$%4")
      .arg(kTag)
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

// Whatever lacks both tags counts as legacy, an empty value included; verify therefore refuses
// empty ones itself.
bool isLegacy(const QString& stored) {
  return !stored.startsWith(kTag + QLatin1Char('$')) && !stored.startsWith(kArgonTag);
}

QString legacyKey(const QString& typed) { return HashPassword(typed + kSuffix); }

bool verify(const QString& typed, const QString& stored) {
  if (stored.startsWith(kArgonTag)) {
    if (!sodiumReady()) return false;
    const QByteArray pw = argonInput(typed);
    const QByteArray s = stored.toLatin1();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), (unsigned long long)pw.size()) == 0;
  }
  if (isLegacy(stored)) return !stored.isEmpty() && legacyKey(typed) == stored;
  const QStringList parts = stored.split(QLatin1Char('$'));
  // Base64 has no '$', so a whole value splits into exactly tag, iterations, salt and hash.
  if (parts.size() != 4) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  // The upper bound keeps a damaged count from tying up the login in one derivation.
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
  const QByteArray got = derive(typed, salt, iterations);
  // The empty test matters when derive failed and the stored hash is empty too: the sizes would
  // agree and zero bytes would compare equal. The comparison takes the same time wherever the
  // bytes differ.
  return got.size() == expected.size() && !got.isEmpty() &&
         CRYPTO_memcmp(got.constData(), expected.constData(), size_t(got.size())) == 0;
}

}  // namespace PasswordHash
