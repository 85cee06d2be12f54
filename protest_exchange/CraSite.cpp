/*
 * Exchanges forms and files with two web systems: the CRA site, where a login cookie carries the
 * session, and the distribution exchange, where the credentials travel inside the forms that need
 * them. An address is first checked and completed by craUrl or exchangeUrl, then sent through
 * request, which keeps the user interface alive during the wait. CRA answers are read as HTML to
 * tell success from refusal, exchange listings as JSON. TProtestoCRA has to log in before it posts
 * or lists, and its requests share one cookie manager. CRA failures raise, while the exchange's
 * upload and listings turn an HTTP error into false or an empty list.
 */
#include "protest_exchange/CraSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <future>

#include "core/data/CadastroCache.h"
#include "core/kernel/Exceptions.h"
#include "protest_exchange/HtmlDocument.h"
#include "protest_exchange/cra/CraLayout.h"

namespace {

const QString kLoginPath = QStringLiteral("/CRA/sistema/login/valida.php");
const QString kConfirmacaoPath = QStringLiteral("/CRA/sistema/enviaconfirmacao/enviaconfirmacao.php");
const QString kRetornoPath = QStringLiteral("/CRA/sistema/enviaretorno/enviaretorno.php");
const QString kPedidosPath = QStringLiteral("/CRA/sistema/recebeCPDP/");
const QString kArquivosPath = QStringLiteral("/CRA/sistema/arquivos/index.php");
const QString kCancelamentoPath = QStringLiteral("/CRA/v43/InterCA35_TIT_CAN_SEM_VE.php");
const QString kExchangePath = QStringLiteral("/app/distribuicao/");
// The site asks for the client's address but takes any.
const QString kLoginIp = QStringLiteral("0.0.0.0");

const QString kLoginFailure = QStringLiteral("Não foi possível acessar ao sistema da CRA. Tente novamente mais tarde\r\rErro: ");
const QString kPostFailure = QStringLiteral("Ocorreu um erro. Tente novamente mais tarde..\r\rErro: ");

// Runs a request off the user-interface thread while that thread goes on
// processing its events, so that the caller's wait animation keeps moving.
template <class F>
auto whileProcessingEvents(F f) -> decltype(f()) {
  QCoreApplication* app = QCoreApplication::instance();
  // Only the application's own thread has events to keep going here; on another thread, or without
  // an application, the call simply blocks.
  if (!app || QThread::currentThread() != app->thread()) return f();
  auto future = std::async(std::launch::async, std::move(f));
  // User input stays excluded, so a click cannot start a second request during the wait. Timers
  // and queued signals still run, so their handlers must cope with a request in progress.
  while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  // get() rethrows here whatever the worker threw, which lets the callers' catch blocks work as if
  // the request had run on their own thread.
  return future.get();
}

HttpAnswer request(const QString& url, HttpCookieManager* cookies, const HttpFormData* form,
                   const HttpOptions& options) {
  // The address and the options are copied into the lambda, but cookies and form are captured as
  // bare pointers. They stay valid because this call does not return before the worker has
  // finished; the caller must not touch them from an event handler meanwhile.
  return whileProcessingEvents([=] { return HttpGetOrPost(url, cookies, form, options); });
}

// The CRA paths and kExchangePath start with a slash, so the base must not end in one. An address
// made only of slashes becomes empty and is then reported as not configured.
QString trimmedBase(const QString& address) {
  QString a = address.trimmed();
  while (a.endsWith(u'/')) a.chop(1);
  return a;
}

QString craUrl(const CraSiteAddresses& a, const QString& path) {
  const QString base = trimmedBase(a.craSite);
  if (base.isEmpty()) throw Exception(QStringLiteral("O endereço do site da CRA (PRTCRAEND) não está configurado."));
  // The login and the office's files travel only encrypted.
  if (!base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    throw Exception(QStringLiteral("O endereço do site da CRA (PRTCRAEND) precisa começar com https://."));
  return base + path;
}

// Callers state whether their form holds the password. Without one, plain HTTP is accepted
// regardless of the setting; with one, it needs exchangeAllowsPlainHttp and leaves a warning in
// the log.
QString exchangeUrl(const CraSiteAddresses& a, const QString& path, bool carriesPassword) {
  const QString base = trimmedBase(a.exchange);
  if (base.isEmpty())
    throw Exception(QStringLiteral("O endereço da central de distribuição (DSPTRCEND) não está configurado."));
  const bool https = base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  if (carriesPassword && !https) {
    if (!a.exchangeAllowsPlainHttp)
      throw Exception(QStringLiteral(
          "O endereço da central de distribuição (DSPTRCEND) não usa HTTPS: a senha não será enviada sem "
          "criptografia. Para aceitar HTTP, a configuração DSPTRCHTP deve ser \"SIM\"."));
    qWarning("Central de distribuição: a senha vai sem criptografia (HTTP), como permite DSPTRCHTP.");
  }
  // kExchangePath ends in a slash, so path must come without a leading one.
  return base + kExchangePath + path;
}

void loginForm(HttpFormData& form, const QString& user, const QString& password) {
  form.addFormField(QStringLiteral("ip"), kLoginIp);
  form.addFormField(QStringLiteral("username"), user);
  form.addFormField(QStringLiteral("password"), password);
}

// Posts the login form; empty when the site shows a logged-in page, otherwise
// why not. The site answers a good login with a redirect to its pages and a
// refused one with the login form again.
QString craLogin(const CraSiteAddresses& a, HttpCookieManager* cookies, const QString& user, const QString& password) {
  HttpFormData form;
  loginForm(form, user, password);
  const HttpAnswer answer = request(craUrl(a, kLoginPath), cookies, &form, a.http);
  if (answer.isError()) return QStringLiteral("o site da CRA respondeu HTTP %1.").arg(answer.status);
  const HtmlDocument page(answer.text);
  // A page without visible text counts as a refusal too, so a blank answer never passes for a
  // login.
  if (page.hasPasswordField() || page.visibleText().isEmpty())
    return QStringLiteral("usuário ou senha não aceitos pelo site da CRA.");
  return QString();
}

// Whether the site's answer to an upload confirms it; otherwise why not.
QString uploadRefusal(const HttpAnswer& answer) {
  if (answer.isError()) return QStringLiteral("o site da CRA respondeu HTTP %1.").arg(answer.status);
  const HtmlDocument page(answer.text);
  // Tested before the text, so that a lost session gets its own message instead of being reported
  // as an unconfirmed upload.
  if (page.hasPasswordField()) return QStringLiteral("o site da CRA pediu novo acesso (sessão encerrada).");
  const QString text = page.visibleText();
  // Confirmation has to be explicit: an answer without this word counts as not received, whatever
  // its HTTP status, and its first 300 characters go into the message.
  if (text.contains(QLatin1String("sucesso"), Qt::CaseInsensitive)) return QString();
  return QStringLiteral("o site da CRA não confirmou o recebimento do arquivo. Resposta: \"%1\"").arg(text.left(300));
}

// The first pattern wants two-digit days and months; a date with single digits, such as day 5 of
// month 3 written 5/3, is read by the second. If neither fits, the result is an invalid date,
// which callers must test.
QDate shortDate(const QString& text) {
  QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
  return d;
}

}  // namespace

CraSiteAddresses ReadCraSiteAddresses() {
  CraSiteAddresses a;
  a.craSite = GetCadastroValue(QStringLiteral("PRTCRAEND")).trimmed();
  a.exchange = GetCadastroValue(QStringLiteral("DSPTRCEND")).trimmed();
  // Anything but "SIM", in any case and with blanks around it ignored, keeps passwords off plain
  // HTTP; that includes a blank setting.
  a.exchangeAllowsPlainHttp = GetCadastroValue(QStringLiteral("DSPTRCHTP")).trimmed().toUpper() == QLatin1String("SIM");
  return a;
}

TDados ParseCraDownloadLink(const QString& href, const TDados& start) {
  TDados d = start;
  QString text = href;
  text.remove(u'\'');
  QStringList items;
  // With the apostrophes gone, "f( 'TXT','12',D,'AB'" gives the items "f(", "TXT", "12", D and
  // "AB", so tipo is "TXT", codapres "12" and sarq "A". Empty pieces are dropped and not counted,
  // so an empty argument moves the later ones down by one.
  for (const QString& piece : text.split(u',')) {
    for (const QString& item : piece.split(u' ', Qt::SkipEmptyParts)) items << item;
  }
  // value() gives an empty string past the end, so a short link leaves fields empty instead of
  // failing.
  d.tipo = items.value(1);
  d.codapres = items.value(2);
  const QDate date = shortDate(items.value(3));
  if (date.isValid()) d.data = date;
  d.sarq = items.value(4).left(1);
  return d;
}

QString SafeBaseName(const QString& name) {
  // lastIndexOf gives -1 when the separator is absent, so a name without any starts at 0 and is
  // kept whole. Both separators count on every platform, because the name comes from a server.
  QString base = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
  QString out;
  for (QChar c : base) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u':') continue;
    out += c;
  }
  while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("."));
  out = out.trimmed();
  // The replacement repeats until no pair of dots is left: "..." shrinks to ".." and then to ".".
  // A lone dot names the folder itself, so it counts as nothing usable.
  if (out == QLatin1String(".")) return QString();
  return out;
}

QStringList ReadCraCancelamentoPage(const QString& html) {
  QStringList out;
  const HtmlDocument doc(html);
  const auto& els = doc.elements();
  for (int i = 0; i < int(els.size()); ++i) {
    if (els[size_t(i)].tag != QLatin1String("table") || els[size_t(i)].attribute(QStringLiteral("width")) != QLatin1String("800"))
      continue;
    const std::vector<int> sections = doc.childrenNamed(i, {"thead", "tbody", "tfoot"});
    // Rows are looked for only inside a section element; a table with no such child adds nothing.
    if (sections.empty()) continue;
    const std::vector<int> rows = doc.childrenNamed(sections.front(), {"tr"});
    // Starts at 1 to leave out the first row.
    for (size_t r = 1; r < rows.size(); ++r) {
      const std::vector<int> cells = doc.childrenNamed(rows[r], {"td", "th"});
      // A row with a single cell is skipped, but a blank second cell still adds an empty string to
      // the result.
      if (cells.size() >= 2) out << doc.text(cells[1]).trimmed();
    }
  }
  return out;
}

QString SaveDownloadedFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString base = SafeBaseName(name);
  if (base.isEmpty()) throw Exception(QStringLiteral("Nome de arquivo inválido recebido do servidor: \"%1\".").arg(name));
  const QString path = QDir(folder).filePath(base);
  // QSaveFile writes to a temporary file and replaces the target only on commit. If opening or
  // writing fails, commit is never reached and an earlier file of that name stays as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, file.errorString()));
  return path;
}

// ---- CRA site client

TProtestoCRA::TProtestoCRA(const CraSiteAddresses& addresses) : addresses_(addresses) {}

std::shared_ptr<TProtestoCRA> TProtestoCRA::New(const CraSiteAddresses& addresses) {
  // The constructor is private, which make_shared could not reach, hence the plain new.
  return std::shared_ptr<TProtestoCRA>(new TProtestoCRA(addresses));
}

IProtestoCRA& TProtestoCRA::SetUsuario(const QString& usuario) {
  // The credentials are only stored here and first used by Login; setting them after a successful
  // login has no effect on the session.
  FUsuario = usuario;
  return *this;
}

IProtestoCRA& TProtestoCRA::SetSenha(const QString& senha) {
  FSenha = senha;
  return *this;
}

bool TProtestoCRA::Login() {
  // The flag is never reset, so a client whose session the site has ended does not log in again;
  // that takes a new client.
  if (FLogin) return true;
  QString refusal;
  try {
    refusal = craLogin(addresses_, &FCookie, FUsuario, FSenha);
  } catch (const Exception& e) {
    throw Exception(kLoginFailure + e.message());
  }
  // Thrown outside the try block, so that the failure text is put in front only once.
  if (!refusal.isEmpty()) throw Exception(kLoginFailure + refusal);
  // Set only after success, so a failed attempt can be repeated on the same object.
  FLogin = true;
  return FLogin;
}

// Expects a logged-in session in FCookie; PostCF and PostRT call Login first. The whole file is
// read into memory, and only its base name is sent, not the local folder.
void TProtestoCRA::postFile(const QString& path, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(kPostFailure + QStringLiteral("não foi possível ler o arquivo ") + fileName + QStringLiteral(": ") +
                    file.errorString());
  HttpFormData form;
  form.addFile(QStringLiteral("fileToUpload"), QFileInfo(fileName).fileName(), file.readAll(),
               QStringLiteral("text/xml"));
  QString refusal;
  try {
    // craUrl runs inside the try block as well, so a missing or non-https address also comes out
    // with the upload's failure text.
    refusal = uploadRefusal(request(craUrl(addresses_, path), &FCookie, &form, addresses_.http));
  } catch (const Exception& e) {
    throw Exception(kPostFailure + e.message());
  }
  if (!refusal.isEmpty()) throw Exception(kPostFailure + refusal + QStringLiteral("\r\rArquivo: ") + fileName);
}

bool TProtestoCRA::PostCF(const QString& AFileName) {
  // Checked before Login, so a wrong path costs no request to the site.
  if (!QFileInfo(AFileName).isFile()) throw Exception(QStringLiteral("Arquivo não existe.\r\rArquivo: ") + AFileName);
  Login();
  postFile(kConfirmacaoPath, AFileName);
  return true;
}

// Works like PostCF and differs only in the page that receives the file.
bool TProtestoCRA::PostRT(const QString& AFileName) {
  if (!QFileInfo(AFileName).isFile()) throw Exception(QStringLiteral("Arquivo não existe.\r\rArquivo: ") + AFileName);
  Login();
  postFile(kRetornoPath, AFileName);
  return true;
}

QString TProtestoCRA::GetDownloadFolder() const {
  const QString root = addresses_.downloadRoot.isEmpty() ? QCoreApplication::applicationDirPath() : addresses_.downloadRoot;
  // The folder carries today's date, not the date of the requests, so files of an older day
  // fetched today land in today's folder.
  const QString folder = QDir(root).filePath(QStringLiteral("CRA/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  // mkpath also succeeds when the folder already exists, so repeated downloads on one day share
  // it.
  if (!QDir().mkpath(folder)) throw Exception(QStringLiteral("Não foi possível criar a pasta ") + folder);
  return folder;
}

// Needs the session cookie from Login, which DownloadDP calls before it gets here. The form's
// "tipo" is always "DP"; the link's own tipo only serves to choose links in DownloadDP.
QString TProtestoCRA::DownloadFile(const TDados& dados) {
  HttpFormData form;
  form.addFormField(QStringLiteral("tipo"), QStringLiteral("DP"));
  form.addFormField(QStringLiteral("modo"), QStringLiteral("TXT"));
  form.addFormField(QStringLiteral("data"), dados.data.toString(QStringLiteral("dd/MM/yyyy")));
  form.addFormField(QStringLiteral("codapres"), dados.codapres);
  form.addFormField(QStringLiteral("sarq"), dados.sarq);
  const HttpAnswer answer = request(craUrl(addresses_, kArquivosPath), &FCookie, &form, addresses_.http);
  // The local name is built from the link's fields, not taken from the answer. An empty sarq is
  // passed as a null character.
  const QString name = CraDesistenciaFileName(dados.codapres, dados.data, dados.sarq.isEmpty() ? QChar() : dados.sarq[0]);
  if (answer.isError())
    throw Exception(QStringLiteral("O site da CRA não entregou o arquivo %1 (HTTP %2).").arg(name).arg(answer.status));
  // The name contains codapres, which was read from a web page, so it goes through
  // SaveDownloadedFile and its reduction to a base name.
  return SaveDownloadedFile(GetDownloadFolder(), name, answer.body);
}

bool TProtestoCRA::DownloadDP(const QDate& Data, QStringList& Arquivos) {
  Login();
  HttpFormData form;
  // The list page gets the day as yyyy-MM-dd, whereas the file request in DownloadFile uses
  // dd/MM/yyyy.
  form.addFormField(QStringLiteral("datalog"), Data.toString(QStringLiteral("yyyy-MM-dd")));
  const HttpAnswer page = request(craUrl(addresses_, kPedidosPath), &FCookie, &form, addresses_.http);
  if (page.isError())
    throw Exception(QStringLiteral("O site da CRA respondeu HTTP %1 à lista de pedidos.").arg(page.status));
  const HtmlDocument doc(page.text);
  for (const HtmlDocument::Element& e : doc.elements()) {
    if (e.tag != QLatin1String("a")) continue;
    const QString href = e.attribute(QStringLiteral("href"));
    // "baixaarqCP" also contains "baixaarq", so these links must be dropped before the wider test
    // below lets them in.
    if (href.contains(QLatin1String("baixaarqCP"), Qt::CaseInsensitive)) continue;
    if (!href.contains(QLatin1String("baixaarq"), Qt::CaseInsensitive)) continue;
    const TDados dados = ParseCraDownloadLink(href);
    // Without its date the file can be neither asked for nor named.
    if (dados.tipo != QLatin1String("TXT") || !dados.data.isValid()) continue;
    // Paths are added one by one. If a later download raises, the files already fetched stay on
    // disk and in Arquivos.
    Arquivos << DownloadFile(dados);
  }
  // True at this point, because Login raises otherwise; it does not mean that any file was
  // offered.
  return FLogin;
}

bool CraSiteLogin(std::shared_ptr<HttpCookieManager>& CookieManager, const QString& User, const QString& Password,
                  const CraSiteAddresses& addresses) {
  // A manager passed in is reused with the cookies it holds. One made here stays with the caller
  // even when the login then fails.
  if (!CookieManager) CookieManager = std::make_shared<HttpCookieManager>();
  QString refusal;
  try {
    refusal = craLogin(addresses, CookieManager.get(), User, Password);
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Erro001\r\rMensagem: ") + e.message());
  }
  if (!refusal.isEmpty()) throw Exception(QStringLiteral("Erro001\r\rMensagem: ") + refusal);
  return true;
}

QStringList DownloadCraCancelamentos(const QString& usuario, const QString& ibge, const CraSiteAddresses& addresses) {
  HttpFormData form;
  form.addFormField(QStringLiteral("acao"), QStringLiteral("CHAMADA"));
  form.addFormField(QStringLiteral("usua"), usuario);
  form.addFormField(QStringLiteral("muni"), ibge);
  // No cookie manager is passed, so this request neither uses nor leaves a session.
  const HttpAnswer answer = request(craUrl(addresses, kCancelamentoPath), nullptr, &form, addresses.http);
  if (answer.isError())
    throw Exception(QStringLiteral("O site da CRA respondeu HTTP %1 à página de cancelamentos.").arg(answer.status));
  return ReadCraCancelamentoPage(answer.text);
}

// ---- distribution exchange

namespace {
// Puts the password into the form, so a request with this form must be built with carriesPassword
// set to true.
void exchangeLoginFields(HttpFormData& form, const ExchangeLogin& login, const QDate& data) {
  form.addFormField(QStringLiteral("cnpj"), login.cnpj);
  form.addFormField(QStringLiteral("usuario"), login.usuario);
  form.addFormField(QStringLiteral("senha"), login.senha);
  form.addFormField(QStringLiteral("data"), data.toString(QStringLiteral("yyyy-MM-dd")));
}
}  // namespace

bool UploadDistributionFile(const QString& FileName, const ExchangeLogin& login, const CraSiteAddresses& addresses) {
  const QString confirmation = CraConfirmationFileName(FileName);
  QFile file(confirmation);
  // An existing file that cannot be opened gives false too, the same result as a missing one.
  if (!QFileInfo(confirmation).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  HttpFormData form;
  // The date sent is today's, not one taken from the remittance.
  exchangeLoginFields(form, login, QDate::currentDate());
  form.addFile(QStringLiteral("file"), QFileInfo(confirmation).fileName(), file.readAll(), QString());
  const HttpAnswer answer =
      request(exchangeUrl(addresses, QStringLiteral("upload.php"), true), nullptr, &form, addresses.http);
  // Blanks and line ends around the answer are ignored, but the case counts: "OK" is not accepted.
  return !answer.isError() && answer.text.trimmed() == QLatin1String("ok");
}

void ReadExchangeList(const QByteArray& answer, QStringList& list) {
  const QJsonDocument doc = QJsonDocument::fromJson(answer);
  // An answer that is not valid JSON gives a null document, which is no object, so the list stays
  // unchanged.
  if (!doc.isObject()) return;
  // A missing "value", or one that is not an array, becomes an empty array and adds nothing.
  for (const QJsonValue& v : doc.object().value(QLatin1String("value")).toArray()) {
    const QString file = v.toObject().value(QLatin1String("file")).toString();
    // Trimming serves only the test; the name is added exactly as it was sent.
    if (!file.trimmed().isEmpty()) list << file;
  }
}

namespace {
QStringList postListing(const QString& script, const HttpFormData& form, bool carriesPassword,
                        const CraSiteAddresses& addresses) {
  const HttpAnswer answer = request(exchangeUrl(addresses, script, carriesPassword), nullptr, &form, addresses.http);
  QStringList out;
  // After an HTTP error the list stays empty, so callers cannot tell it from a day or folder
  // without entries. Address errors and transport failures still raise.
  if (!answer.isError()) ReadExchangeList(answer.body, out);
  return out;
}
}  // namespace

QStringList ListExchangeFolders(const ExchangeLogin& login, const QDate& data, const CraSiteAddresses& addresses) {
  HttpFormData form;
  exchangeLoginFields(form, login, data);
  return postListing(QStringLiteral("lista_dir.php"), form, true, addresses);
}

QStringList ListExchangeFiles(const QString& path, const CraSiteAddresses& addresses) {
  HttpFormData form;
  form.addFormField(QStringLiteral("path"), path);
  // Only the path is sent, no credentials, so an exchange on plain HTTP can be listed without the
  // setting.
  return postListing(QStringLiteral("lista_files.php"), form, false, addresses);
}

QByteArray DownloadExchangeFile(const QString& path, const CraSiteAddresses& addresses) {
  // Leading slashes would double the one that ends kExchangePath: "/a/b.xml" becomes "a/b.xml" and
  // is requested below "/app/distribuicao/".
  QString relative = path.trimmed();
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  const HttpAnswer answer = request(exchangeUrl(addresses, relative, false), nullptr, nullptr, addresses.http);
  // Unlike the listings, an HTTP error raises here, so that an error page is never returned as the
  // file's bytes.
  if (answer.isError())
    throw Exception(QStringLiteral("A central de distribuição não entregou o arquivo %1 (HTTP %2).").arg(path).arg(answer.status));
  return answer.body;
}
