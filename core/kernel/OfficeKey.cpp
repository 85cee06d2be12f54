/*
 * Encrypts and opens single settings with AES-256-GCM under a 32-byte key that is kept as hex text
 * in its own file. pathFromIni finds that file, create makes it once, and load checks and decodes
 * it into the key that protect and unprotect take. iniSecret and iniSecretText join these steps
 * for the ini: one reads a value, the other gives the text to write. Both pass the setting's name
 * as codigo, so a value opens only under the name it was protected with.
 */
#include "core/kernel/OfficeKey.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/kernel/IniFile.h"

namespace {
const QString kPrefix = QStringLiteral("ENC1:");
constexpr int kNonce = 12;
constexpr int kTag = 16;

// Lets the unique_ptr free the context on every way out, the throw in fail included.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

[[noreturn]] void fail(const QString& m) { throw EProtectedSetting(m); }
const QString kCannotOpen = QStringLiteral(
    "A senha protegida não pôde ser aberta com a chave do cartório (chave errada ou valor danificado). "
    "Informe a senha novamente em Configurações.");
}  // namespace

namespace OfficeKey {

QString pathFromIni(const IniFile& ini, const QString& iniPath) {
  const QString dir = QFileInfo(iniPath).absolutePath();
  const QString p = ini.readString(QStringLiteral("SISTEMA"), QStringLiteral("CHAVE_ARQUIVO"), QString()).trimmed();
  if (p.isEmpty()) return dir + QStringLiteral("/ledrano.key");
  // A relative path counts from the ini's folder, not from the current one; an absolute path comes
  // back as it stands.
  return QDir(dir).absoluteFilePath(p);
}

bool create(const QString& path) {
  if (QFileInfo::exists(path)) return false;
  unsigned char raw[kKeySize];
  if (RAND_bytes(raw, kKeySize) != 1) fail(QStringLiteral("Não foi possível gerar a chave do cartório."));
  QFile f(path);
  // Created empty and closed to other accounts before the key is written.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    fail(QStringLiteral("Não foi possível criar o arquivo de chave do cartório: ") + path);
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  // The 32 bytes become 64 hex digits and a newline, 65 bytes in all.
  const QByteArray hex = QByteArray(reinterpret_cast<char*>(raw), kKeySize).toHex() + '\n';
  OPENSSL_cleanse(raw, kKeySize);
  // Writes are buffered, so a full disk may show only at the flush; both results must be good
  // before the key counts as stored.
  if (f.write(hex) != hex.size() || !f.flush()) fail(QStringLiteral("Não foi possível gravar o arquivo de chave do cartório: ") + path);
  return true;
}

QByteArray load(const QString& path) {
  QFileInfo info(path);
  if (!info.exists())
    fail(QStringLiteral("Arquivo de chave do cartório não encontrado: ") + path +
         QStringLiteral(". As senhas protegidas não podem ser lidas sem ele."));
  if (info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
    fail(QStringLiteral("O arquivo de chave do cartório pode ser lido por outros usuários do computador: ") + path +
         QStringLiteral(". Restrinja-o ao usuário que executa o programa."));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("Não foi possível ler o arquivo de chave do cartório: ") + path);
  // Reads at most 128 bytes, which covers the 65 that create writes. fromHex skips characters that
  // are not hex digits, so the size test below decides whether this was a key.
  const QByteArray key = QByteArray::fromHex(f.read(4 * kKeySize).trimmed());
  if (key.size() != kKeySize) fail(QStringLiteral("O arquivo de chave do cartório não contém uma chave válida: ") + path);
  return key;
}

bool isProtected(const QString& stored) { return stored.startsWith(kPrefix); }

QString protect(const QString& plain, const QString& codigo, const QByteArray& key) {
  if (key.size() != kKeySize) fail(QStringLiteral("Chave do cartório inválida."));
  unsigned char nonce[kNonce];
  if (RAND_bytes(nonce, kNonce) != 1) fail(QStringLiteral("Não foi possível proteger a senha."));
  const QByteArray in = plain.toUtf8();
  const QByteArray aad = codigo.toUtf8();
  // GCM ciphertext is as long as its input: 8 bytes of text give 12 + 8 + 16 = 36 bytes, or 48
  // base64 characters.
  QByteArray out(kNonce + in.size() + kTag, Qt::Uninitialized);
  memcpy(out.data(), nonce, kNonce);
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0, total = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data()) + kNonce;
  // The order matters: the cipher comes first, then the nonce length, and only then the key and
  // nonce. The update without an output buffer feeds codigo in as authenticated data and must come
  // before the text.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1)
    fail(QStringLiteral("Não foi possível proteger a senha."));
  total = len;
  // The tag exists only after the final step. That step adds no bytes in GCM, so the tag lands
  // right behind the ciphertext.
  if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, o + total + len) != 1)
    fail(QStringLiteral("Não foi possível proteger a senha."));
  return kPrefix + QString::fromLatin1(out.toBase64());
}

QString unprotect(const QString& stored, const QString& codigo, const QByteArray& key) {
  // A value without the prefix is plain and passes through before the key is even looked at.
  if (!isProtected(stored)) return stored;
  if (key.size() != kKeySize) fail(kCannotOpen);
  const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
  // Keeps n from going negative; exactly 28 bytes is a valid, empty text.
  if (raw.size() < kNonce + kTag) fail(kCannotOpen);
  const int n = int(raw.size()) - kNonce - kTag;
  const auto* r = reinterpret_cast<const unsigned char*>(raw.constData());
  const QByteArray aad = codigo.toUtf8();
  QByteArray out(n, Qt::Uninitialized);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  QByteArray tag = raw.right(kTag);
  // The final step compares the tag and fails when key, nonce, codigo or ciphertext differ. Until
  // it succeeds the bytes in out are unverified, so they are returned only after it.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), r) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), o, &len, r + kNonce, n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + len, &len) != 1)
    fail(kCannotOpen);
  return QString::fromUtf8(out);
}

QString iniSecret(const IniFile& ini, const QString& section, const QString& key) {
  const QString stored = ini.readString(section, key, QString());
  // Tested before load, so an ini that holds this value in plain form needs no key file.
  if (!isProtected(stored)) return stored;
  return unprotect(stored, key, load(pathFromIni(ini, ini.fileName())));
}

QString iniSecretText(const IniFile& ini, const QString& key, const QString& plain) {
  const QString keyFile = pathFromIni(ini, ini.fileName());
  // Only a missing key file leads to plain text. One that exists but cannot be used makes load
  // throw, so the secret is not written open by mistake.
  if (plain.isEmpty() || !QFileInfo::exists(keyFile)) return plain;
  return protect(plain, key, load(keyFile));
}

}  // namespace OfficeKey
