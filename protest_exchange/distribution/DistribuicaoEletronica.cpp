/*
 * Finds, checks and downloads the remittance files of one day. Files reach the day folder through
 * baixar, which logs in to the CRA site, reads the page of the day's links and saves what each
 * usable link points to. listar then walks such a folder and lets lerArquivo decide from the
 * header line whether a file belongs to the day, asking the database whether that remittance was
 * already distributed. The file names carry meaning: a leading "B" marks a remittance and the same
 * name with "C" its confirmation, so nomeRemessa, listar and confirmacaoDe must keep agreeing on
 * that first letter.
 */
#include "protest_exchange/distribution/DistribuicaoEletronica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Http.h"
#include "protest_exchange/HtmlDocument.h"

namespace {
const QString kRemessasPath = QStringLiteral("/CRA/sistema/receberemessa/index.php");
const QString kArquivosPath = QStringLiteral("/CRA/sistema/arquivos/index.php");

// Joins the configured site address and a path. Trailing slashes are cut first because the paths
// start with one, so a base ending in "//" still gives a single slash. A blank address and one
// without https raise separate messages, before any request is made.
QString craUrl(const CraSiteAddresses& a, const QString& path) {
  QString base = a.craSite.trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty()) throw Exception(QStringLiteral("O endereço do site da CRA (PRTCRAEND) não está configurado."));
  // The login cookie and the office's files travel only encrypted.
  if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    throw Exception(QStringLiteral("O endereço do site da CRA (PRTCRAEND) precisa começar com https://."));
  return base + path;
}

// Works on a copy of the configured options, so the caller's addresses stay unchanged; only the
// read timeout (10000 ms) and the user agent are replaced.
HttpOptions options(const CraSiteAddresses& a) {
  HttpOptions o = a.http;
  o.readTimeoutMs = 10000;
  o.userAgent = "Mozilla/3.0 (compatible; \"\")";
  return o;
}
}  // namespace

namespace DistribuicaoEletronica {

QString pastaDoDia(const QString& root, const QDate& dia) {
  const QString folder = QDir(root).filePath(QStringLiteral("CRA/") + dia.toString(QStringLiteral("yyyy-MM-dd")));
  // mkpath also succeeds when the folder already exists, so repeated calls for one day are fine.
  if (!QDir().mkpath(folder)) throw Exception(QStringLiteral("Não foi possível criar a pasta ") + folder);
  return QDir::toNativeSeparators(folder) + QDir::separator();
}

// Accepts a file by its first line alone. `out` is written only after the marker and the date have
// matched, so a rejected file leaves the caller's record as it was. The number `n` stays 0 here;
// listar sets it.
bool lerArquivo(const QString& path, const QDate& hoje, DbConnection& db, ArquivoRemessa& out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray first = f.readLine();
  if (first.isEmpty()) return false;
  while (first.endsWith('\n') || first.endsWith('\r')) first.chop(1);
  // Decoding comes before the columns are cut, so that the positions count characters of the
  // Windows-1252 text.
  const QString h = Cp1252::decode(first);
  // Columns are 1-based in the layout.
  auto col = [&](int from, int to) { return h.mid(from - 1, to - from + 1); };
  // A header too short for these columns gives a shorter text, which fails this comparison, so no
  // separate length check is needed. col(53, 61) is mid(52, 9), the nine characters of the marker.
  if (col(53, 61) != QLatin1String("BFOSDTTPR")) return false;
  const QDate data = QDate::fromString(col(45, 52), QStringLiteral("ddMMyyyy"));
  if (!data.isValid() || data != hoje) return false;
  out = ArquivoRemessa();
  out.arquivo = QFileInfo(path).fileName();
  out.tipo = QStringLiteral("REMESSA");
  out.banco = col(5, 44);
  out.data = data;
  // Text that is not a number gives 0 here and does not reject the file.
  out.informacoes = col(72, 75).trimmed().toInt();
  out.endereco = path;
  // A remittance counts as distributed once at least one title is stored with its number (columns
  // 62 to 67) and its presenter code (columns 2 to 4). Both values come from the file, so they
  // pass through quote.
  const DbResult r = db.query(QStringLiteral("select count(id) from tb_pt_distribuicao\rwhere 1\r  and proc_remessa   = %1\r"
                                             "  and apres_cpf_cnpj = %2")
                                  .arg(db.quote(col(62, 67)), db.quote(col(2, 4))));
  out.status = r.rowCount() && r.text(0, 0) != QLatin1String("0") ? QStringLiteral("PROCESSADA")
                                                                    : QStringLiteral("AGUARDANDO");
  return true;
}

QList<ArquivoRemessa> listar(const QString& pasta, const QDate& hoje, DbConnection& db) {
  QList<ArquivoRemessa> out;
  // Plain files only: no folders, links, hidden files, nor files whose
  // owner may not write them (the read-only attribute).
  const QFileInfoList files = QDir(pasta).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& fi : files) {
    if (!fi.fileName().startsWith(u'B') || !(fi.permissions() & QFileDevice::WriteOwner) || fi.isHidden()) continue;
    ArquivoRemessa a;
    if (!lerArquivo(fi.filePath(), hoje, db, a)) continue;
    // Numbered after the checks, so the numbers have no gaps: if the second of three files is from
    // another day, the others get 1 and 2.
    a.n = int(out.size()) + 1;
    out << a;
  }
  return out;
}

QString confirmacaoDe(const QString& remessa) {
  const QFileInfo fi(remessa);
  // Replaces only the first character and keeps the folder: "B2370503.241" becomes "C2370503.241"
  // beside it.
  return fi.dir().filePath(QStringLiteral("C") + fi.fileName().mid(1));
}

QString nomeRemessa(const QString& codapres, const QDate& data, const QString& sarq) {
  // For example, code "237", 5 March 2024 and sequence "1" give "B2370503.241".
  return QStringLiteral("B") + codapres + data.toString(QStringLiteral("ddMM.yy")) + sarq;
}

// The login must come first, because the same cookies go with the page request and with each file
// request. A failure at a later link raises after earlier files were saved, and their paths are
// then not returned.
QStringList baixar(const QString& usuario, const QString& senha, const QDate& dia, const QString& pasta,
                   const CraSiteAddresses& addresses) {
  std::shared_ptr<HttpCookieManager> cookies;
  CraSiteLogin(cookies, usuario, senha, addresses);
  HttpFormData form;
  form.addFormField(QStringLiteral("datalog"), dia.toString(QStringLiteral("yyyy-MM-dd")));
  const HttpAnswer page = HttpGetOrPost(craUrl(addresses, kRemessasPath), cookies.get(), &form, options(addresses));
  if (page.isError()) throw Exception(QStringLiteral("O site da CRA respondeu HTTP %1.").arg(page.status));
  QStringList out;
  const HtmlDocument doc(page.text);
  for (const HtmlDocument::Element& e : doc.elements()) {
    if (e.tag != QLatin1String("a")) continue;
    const QString href = e.attribute(QStringLiteral("href"));
    // The link is compared in lower case, so the site may write it in any mix of cases.
    if (!href.toLower().contains(QLatin1String("baixaarq"))) continue;
    const TDados d = ParseCraDownloadLink(href);
    // Without a date or a presenter code neither the request nor the file name can be built, so
    // the link is passed over without an error.
    if (!d.data.isValid() || d.codapres.isEmpty()) continue;
    HttpFormData f;
    f.addFormField(QStringLiteral("data"), d.data.toString(QStringLiteral("dd/MM/yyyy")));
    f.addFormField(QStringLiteral("tipo"), QStringLiteral("B"));
    f.addFormField(QStringLiteral("modo"), QStringLiteral("TXT"));
    f.addFormField(QStringLiteral("codapres"), d.codapres);
    f.addFormField(QStringLiteral("sarq"), d.sarq);
    const HttpAnswer file = HttpGetOrPost(craUrl(addresses, kArquivosPath), cookies.get(), &f, options(addresses));
    if (file.isError()) throw Exception(QStringLiteral("O site da CRA respondeu HTTP %1.").arg(file.status));
    // The server's values become a name that stays in the day folder.
    out << SaveDownloadedFile(pasta, nomeRemessa(d.codapres, d.data, d.sarq), file.body);
  }
  return out;
}

}  // namespace DistribuicaoEletronica
