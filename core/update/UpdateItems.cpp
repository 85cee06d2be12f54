#include "core/update/UpdateItems.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QUrl>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Http.h"

namespace UpdateItems {

void FormFields(HttpFormData& form, const QString& cnpj, const QString& versao, const QString& produto) {
  form.addFormField(QStringLiteral("post_cliente"), cnpj);
  form.addFormField(QStringLiteral("post_versao"), versao);
  form.addFormField(QStringLiteral("post_produto"), produto);
}

QString BuildVersion(int build) { return QStringLiteral("%1").arg(build, 6, 10, QLatin1Char('0')); }

QString Endpoint(const QString& address, bool allowHttp) {
  QString a = address.trimmed();
  while (a.endsWith(QLatin1Char('/'))) a.chop(1);
  if (a.isEmpty()) return QString();
  const QUrl u(a);
  const QString scheme = u.scheme().toLower();
  if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && allowHttp)) return a + kPath;
  return QString();
}

void ListarUpdate(const QString& answer, std::vector<TUpdateItem>& list) {
  if (answer.trimmed().isEmpty()) return;
  QDomDocument doc;
  QString error;
  if (!doc.setContent(answer, &error)) throw Exception(QStringLiteral("Resposta de atualização inválida: ") + error);
  for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    TUpdateItem it;
    it.id = e.attribute(QStringLiteral("versao")).trimmed().toInt();
    it.produto = e.attribute(QStringLiteral("produto")).left(20);
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
      const QString n = c.tagName(), t = c.text();
      if (n == QLatin1String("descricao")) it.descricao = t;
      else if (n == QLatin1String("tipo")) it.tipo = t.left(20);
      else if (n == QLatin1String("compacto")) it.compacto = t.trimmed().toInt();
      else if (n == QLatin1String("forca_backup")) it.forca_backup = t.trimmed().toInt();
      else if (n == QLatin1String("forca_reinicio")) it.forca_reinicio = t.trimmed().toInt();
      else if (n == QLatin1String("link_origem")) it.link_origem = t;
      else if (n == QLatin1String("link_destino")) it.link_destino = t;
    }
    list.push_back(it);
  }
}

namespace {
EVP_PKEY* publicKeyOf(const QString& text) {
  const QByteArray t = text.trimmed().toLatin1();
  if (t.startsWith("-----BEGIN")) {
    BIO* bio = BIO_new_mem_buf(t.constData(), int(t.size()));
    EVP_PKEY* k = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return k;
  }
  const QByteArray raw = QByteArray::fromBase64(t);
  if (raw.size() != 32) return nullptr;
  return EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                     size_t(raw.size()));
}
}  // namespace

bool VerifySignature(const QByteArray& bytes, const QByteArray& signature, const QString& publicKey) {
  QByteArray sig = signature;
  if (sig.size() != 64) sig = QByteArray::fromBase64(signature.trimmed());
  if (sig.size() != 64) return false;
  EVP_PKEY* key = publicKeyOf(publicKey);
  if (!key) return false;
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return false;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                                   reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

QString SignatureAddress(const QString& linkOrigem) { return linkOrigem.trimmed() + QStringLiteral(".sig"); }

QString Destination(const QString& linkDestino, const QString& appDir) {
  QString d = linkDestino.trimmed();
  d.remove(QStringLiteral("$WINDOWS$"), Qt::CaseInsensitive);
  d.remove(QStringLiteral("$SYSTEM$"), Qt::CaseInsensitive);
  QString app = QDir::cleanPath(appDir);
  d.replace(QStringLiteral("$APP$"), app + QLatin1Char('/'), Qt::CaseInsensitive);
  d.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString clean = QDir::cleanPath(d);
  // A downloaded file may only replace files of the program itself.
  if (!clean.startsWith(app + QLatin1Char('/'))) return QString();
  return clean;
}

bool KindRunsHere(const QString& tipo) {
  const QString t = tipo.trimmed().toUpper();
  return t == QLatin1String("SQL") || t == QLatin1String("ARQ") || t == QLatin1String("PGM");
}

QString RegisterVersionSql(int id) {
  return QStringLiteral("/*ERRO_STM_000003*/REPLACE INTO sistema_cadastro (codigo, valor) VALUES ('UPDVERSAO', '") +
         QString::number(id) + QStringLiteral("')");
}

}  // namespace UpdateItems
