/*
 * Holds the rules of the update exchange, without windows or network calls of its own. A check
 * uses Endpoint and FormFields to build its request and ListarUpdate to turn the XML answer into
 * items. For each item, VerifyItem tests the downloaded bytes against their signature,
 * KindRunsHere and ChangesSchema decide whether it may be applied, and Destination says where a
 * file goes. The functions share no changing state; a refusal is an empty text or false, and only
 * ListarUpdate throws.
 */
#include "core/update/UpdateItems.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Http.h"

namespace UpdateItems {

void FormFields(HttpFormData& form, const QString& cnpj, const QString& versao, const QString& produto) {
  form.addFormField(QStringLiteral("post_cliente"), cnpj);
  form.addFormField(QStringLiteral("post_versao"), versao);
  form.addFormField(QStringLiteral("post_produto"), produto);
}

// Pads with zeros to six digits, so 57 gives "000057"; a longer number is not cut.
QString BuildVersion(int build) { return QStringLiteral("%1").arg(build, 6, 10, QLatin1Char('0')); }

// Slashes at the end are dropped because kPath starts with one. An address without a scheme is
// refused like one with a scheme other than http or https.
QString Endpoint(const QString& address, bool allowHttp) {
  QString a = address.trimmed();
  while (a.endsWith(QLatin1Char('/'))) a.chop(1);
  if (a.isEmpty()) return QString();
  const QUrl u(a);
  const QString scheme = u.scheme().toLower();
  if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && allowHttp)) return a + kPath;
  return QString();
}

namespace {
// The list, its items and their fields: nothing deeper is meaningful, and a
// limit well above keeps a hostile answer from costing more than its length.
constexpr int kMaxDepth = 16;

// Field names match exactly, case included, and unknown ones are ignored. A number field whose
// text is not a number becomes 0.
void setField(TUpdateItem& it, QStringView n, const QString& t) {
  if (n == u"descricao") it.descricao = t;
  else if (n == u"tipo") it.tipo = t.left(20);
  else if (n == u"compacto") it.compacto = t.trimmed().toInt();
  else if (n == u"forca_backup") it.forca_backup = t.trimmed().toInt();
  else if (n == u"forca_reinicio") it.forca_reinicio = t.trimmed().toInt();
  else if (n == u"link_origem") it.link_origem = t;
  else if (n == u"link_destino") it.link_destino = t;
}
}  // namespace

// Depth 1 is the root, 2 an item with its attributes, 3 one of its fields. Items gather in `found`
// and join `list` only after the whole answer has been read, so an exception leaves `list` as it
// was.
void ListarUpdate(const QString& answer, std::vector<TUpdateItem>& list) {
  if (answer.trimmed().isEmpty()) return;
  QXmlStreamReader x(answer);
  std::vector<TUpdateItem> found;
  TUpdateItem it;
  QString field, text;
  int depth = 0;
  while (!x.atEnd()) {
    switch (x.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++depth > kMaxDepth)
          throw Exception(QStringLiteral("Resposta de atualização inválida: elementos aninhados demais."));
        if (depth == 2) {
          // Starting from an empty item keeps fields of the previous one from showing up where
          // this one lacks them.
          it = TUpdateItem{};
          it.id = x.attributes().value(QStringLiteral("versao")).trimmed().toInt();
          it.produto = x.attributes().value(QStringLiteral("produto")).left(20).toString();
        } else if (depth == 3) {
          field = x.name().toString();
          text.clear();
        }
        break;
      case QXmlStreamReader::Characters:
        // Text of elements nested inside a field is added to that field, and text arriving in
        // several pieces is joined.
        if (depth >= 3) text += x.text();
        break;
      case QXmlStreamReader::EndElement:
        if (depth == 3) setField(it, field, text);
        else if (depth == 2) found.push_back(it);
        --depth;
        break;
      default:
        break;
    }
  }
  if (x.hasError())
    throw Exception(QStringLiteral("Resposta de atualização inválida: ") + x.errorString());
  list.insert(list.end(), found.begin(), found.end());
}

namespace {
// Returns a key the caller must free, or null when the text is neither a readable PEM key nor
// base64 of exactly 32 bytes.
EVP_PKEY* publicKeyOf(const QString& text) {
  const QByteArray t = text.trimmed().toLatin1();
  if (t.startsWith("-----BEGIN")) {
    // The BIO reads straight from the memory of `t` without a copy, so `t` has to outlive it.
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
  // The length tells the two forms apart: 64 raw bytes are 88 characters in base64, so the text
  // form is never taken for the raw one.
  if (sig.size() != 64) sig = QByteArray::fromBase64(signature.trimmed());
  if (sig.size() != 64) return false;
  EVP_PKEY* key = publicKeyOf(publicKey);
  if (!key) return false;
  // A PEM text can hold another kind of key, such as RSA; only Ed25519 goes on to the check.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return false;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so no digest is named and the whole message is checked in one
  // call. Only a result of 1 counts, as OpenSSL also reports errors with other values.
  const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                                   reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

// Product "dod4_s", id 57, kind "sql" and an empty destination give the lines LEDRANO-ATUALIZACAO,
// DOD4_S, 57, SQL and a blank one, then the bytes. The signing side must build exactly the same
// text: the id without padding, product and kind in upper case, the destination trimmed but with
// its case kept.
QByteArray SignedMessage(const TUpdateItem& item, const QByteArray& bytes) {
  QByteArray m = "LEDRANO-ATUALIZACAO\n";
  for (const QString& f : {item.produto.trimmed().toUpper(), QString::number(item.id), item.tipo.trimmed().toUpper(),
                           item.link_destino.trimmed()})
    m += f.toUtf8() + '\n';
  return m + bytes;
}

bool VerifyItem(const TUpdateItem& item, const QByteArray& bytes, const QByteArray& signature, const QString& publicKey) {
  return VerifySignature(SignedMessage(item, bytes), signature, publicKey);
}

namespace {
// A script's code as words (lower case) and single symbols; texts, quoted
// names and plain comments are left out. An executable comment ("/*! … */",
// "/*M!100000 … */") is code, as the server runs it: only its marks go.
struct CodeToken {
  QString word;
  QChar symbol;
};
// Reads the script once from left to right; each branch moves `i` past what it recognised. An
// unclosed text or plain comment runs to the end of the script.
QList<CodeToken> codeTokens(const QString& sql) {
  QList<CodeToken> out;
  const qsizetype n = sql.size();
  const auto at = [&](qsizetype i) { return i < n ? sql.at(i) : QChar(); };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == u'\'' || c == u'"' || c == u'`') {
      qsizetype j = i + 1;
      for (; j < n; ++j) {
        // A backslash hides the next character except inside backticks, and a doubled quote stays
        // inside the text: 'it''s' is skipped as one piece.
        if (sql.at(j) == u'\\' && c != u'`') {
          ++j;
        } else if (sql.at(j) == c) {
          if (at(j + 1) != c) break;
          ++j;
        }
      }
      i = j + 1;
      continue;
    }
    const char16_t third = at(i + 2).unicode();
    // Two dashes start a comment only before a blank, a control character or the end of the
    // script. In "5--3" they are two symbols, and what follows them is still read as code.
    if (c == u'#' || (c == u'-' && at(i + 1) == u'-' && (i + 2 == n || third <= 0x20 || third == 0x7F || third == 0xA0))) {
      const qsizetype e = sql.indexOf(u'\n', i);
      i = e < 0 ? n : e + 1;
      continue;
    }
    if (c == u'/' && at(i + 1) == u'*') {
      qsizetype j = i + 2;
      if (at(j) == u'!' || (at(j) == u'M' && at(j + 1) == u'!')) {
        j += at(j) == u'!' ? 1 : 2;
        while (at(j).isDigit()) ++j;
        i = j;
        continue;
      }
      const qsizetype e = sql.indexOf(QStringLiteral("*/"), j);
      i = e < 0 ? n : e + 2;
      continue;
    }
    if (c == u'*' && at(i + 1) == u'/') {
      i += 2;  // the end of an executable comment
      continue;
    }
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
      qsizetype j = i;
      while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_' || sql.at(j) == u'$')) ++j;
      out.append({sql.mid(i, j - i).toLower(), QChar()});
      i = j;
      continue;
    }
    out.append({QString(), c});
    ++i;
  }
  return out;
}
}  // namespace

// Works on the words of codeTokens, so a keyword inside a text, a quoted name or a plain comment
// does not count. The keywords are looked for at every position, not just at the start of a
// statement. When the meaning is unclear the answer leans towards true.
bool ChangesSchema(const QString& sql) {
  const QList<CodeToken> t = codeTokens(sql);
  const auto word = [&](qsizetype i, const char* w) { return i < t.size() && t.at(i).word == QLatin1String(w); };
  const auto symbol = [&](qsizetype i, char16_t s) { return i >= 0 && i < t.size() && t.at(i).symbol == s; };
  for (qsizetype i = 0; i < t.size(); ++i) {
    // In "t.rename" the word follows a dot and is a column or table name. For the first token the
    // index is -1, which `symbol` answers with false.
    if (symbol(i - 1, u'.')) continue;  // a part of a qualified name
    // Statements built at run time cannot be told apart: they count as changes.
    if (word(i, "alter") || word(i, "rename") || word(i, "grant") || word(i, "revoke") || word(i, "prepare") ||
        word(i, "execute"))
      return true;
    if (word(i, "create")) {
      // Finds the word that says what is created: "create or replace temporary table" looks at i +
      // 3, "create temporary table" at i + 1.
      const qsizetype k = word(i + 1, "or") && word(i + 2, "replace") ? i + 3 : i + 1;
      if (!word(k, "temporary")) return true;
    }
    if (word(i, "drop") && !word(i + 1, "temporary")) return true;
    // TRUNCATE(x, d) is the number function.
    if (word(i, "truncate") && !symbol(i + 1, u'(')) return true;
  }
  return false;
}

QString SignatureAddress(const QString& linkOrigem) { return linkOrigem.trimmed() + QStringLiteral(".sig"); }

// With the folder /opt/app, "$APP$\rel\a.txt" becomes /opt/app/rel/a.txt, while "$APP$\..\a.txt"
// becomes /opt/a.txt and gives an empty result.
QString Destination(const QString& linkDestino, const QString& appDir) {
  QString d = linkDestino.trimmed();
  d.remove(QStringLiteral("$WINDOWS$"), Qt::CaseInsensitive);
  d.remove(QStringLiteral("$SYSTEM$"), Qt::CaseInsensitive);
  QString app = QDir::cleanPath(appDir);
  d.replace(QStringLiteral("$APP$"), app + QLatin1Char('/'), Qt::CaseInsensitive);
  d.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // ".." parts have to be resolved before the comparison, since the raw text could start with the
  // folder and still lead out of it. The slash added to `app` in the test keeps /opt/app2 from
  // passing as /opt/app.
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
