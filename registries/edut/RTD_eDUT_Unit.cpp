/*
 * Drives the eDUT web system through an embedded Qt WebEngine page: sign in, list the waiting
 * transfers, read one, register one. An operation loads a page, waits for it in a nested event
 * loop, then reads or fills it by script, and the page title mostly tells where the browser
 * stands. The page's signals leave the outcome of a load in loaded_, loadOk_ and
 * certificateRefused_, which must be cleared before a load starts. busy_ lets one operation run at
 * a time. Login comes first, since the rest relies on the signed-in session; Listar fills duts_,
 * which Get reads by index.
 */
#include "registries/edut/RTD_eDUT_Unit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>
#include <memory>
#include <type_traits>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

#include "registries/edut/EdutWebModule.h"

namespace {

// Looks at the whole address, path and query alike, in any letter case, so "dutes/12/IMPRIMIR"
// matches too.
bool printPage(const QUrl& url) {
  return url.toString().contains(QLatin1String("imprimir"), Qt::CaseInsensitive);
}

// Every request of the browser: the system's print pages never load, and
// nothing goes out unencrypted.
class EdutInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl u = info.requestUrl();
    const QString s = u.scheme();
    if (printPage(u) || s == QLatin1String("http") || s == QLatin1String("ws") || s == QLatin1String("ftp"))
      info.block(true);
  }
};

// Turns text into a quoted JavaScript literal by writing a one-element JSON array and cutting off
// its brackets: a"b becomes ["a\"b"] and then "a\"b". Values put into a script must pass through
// here, or a quote in a password would end the literal early.
QString jsString(const QString& s) {
  const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

int g_maxListPages = TDutWB::kMaxListPages;
void (*g_showMessage)(const QString&) = nullptr;

}  // namespace

// The C linkage and default visibility keep the name findable in the shared library. The name must
// equal EdutWebModule::kEntry; the assertion below checks the type, not the name. The message
// routine is shared by the module's clients, so the latest call decides it.
extern "C" __attribute__((visibility("default"))) IEdutClient* ledrano_edut_web_client(
    const EdutWebModule::Host& host, const EdutAddresses::Addresses& addresses) {
  TDutWB::setMessageRoutine(host.showMessage);
  return new TDutWB(addresses);
}
// The program looks the entry up by name: it must keep that type.
static_assert(std::is_same_v<decltype(&ledrano_edut_web_client), EdutWebModule::Entry>);

// The page: refuses the print pages and every top-level navigation away
// from the configured site, and every certificate error.
class EdutPage : public QWebEnginePage {
 public:
  EdutPage(QWebEngineProfile* profile, QUrl base, QUrl nacional, QObject* parent)
      : QWebEnginePage(profile, parent), base_(std::move(base)), nacional_(std::move(nacional)) {}
  QString refused;

 protected:
  // Print pages are tested first, so they are refused on the configured site as well. Frames
  // inside a page may come from any https host, while the top-level page must stay on one of the
  // two configured sites. The address kept in refused has lost its user info and query.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (printPage(url)) return false;
    if (!isMainFrame) return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("about");
    if (EdutAddresses::sameSite(base_, url)) return true;
    if (nacional_.isValid() && EdutAddresses::sameSite(nacional_, url)) return true;
    refused = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  QUrl base_, nacional_;
};

// These titles are compared letter for letter with the page's, so a title changed on the site
// makes a good page count as the wrong one.
QString TDutWB::tituloLogin() { return QStringLiteral("DUT Eletrônico - CEARÁ"); }
QString TDutWB::tituloUsuario() { return QStringLiteral("DUT Eletrônico - Usuario"); }
QString TDutWB::tituloDute() { return QStringLiteral("DUT Eletrônico - Dute"); }

// Holds for the module's clients together; zero or less brings the default back.
void TDutWB::setMaxListPages(int pages) { g_maxListPages = pages > 0 ? pages : kMaxListPages; }
int TDutWB::maxListPages() { return g_maxListPages; }
void TDutWB::setMessageRoutine(void (*show)(const QString&)) { g_showMessage = show; }

// One named profile serves all clients, so they share cookies and with them the session. The
// application owns it, and the QPointer turns null when it is deleted, so a stale pointer is not
// handed out.
QWebEngineProfile* TDutWB::profile() {
  static QPointer<QWebEngineProfile> p;
  if (!p) {
    p = new QWebEngineProfile(QStringLiteral("edut"), qApp);
    p->setUrlRequestInterceptor(new EdutInterceptor(p));
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  }
  return p;
}

TDutWB::TDutWB(const EdutAddresses::Addresses& addresses, QObject* owner) : QObject(owner), addr_(addresses) {
#ifdef Q_OS_WIN
  // Keeps the embedded engine of the Windows build on the current rendering.
  QSettings ie(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl"),
               QSettings::NativeFormat);
  // Written when the group already exists, under the executable's own file name.
  if (ie.childGroups().contains(QStringLiteral("FEATURE_BROWSER_EMULATION")))
    ie.setValue(QStringLiteral("FEATURE_BROWSER_EMULATION/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                11000);
#endif
  build();
}

// The status window has no parent, so it must be deleted here. The page is deleted while the
// fields its signals write to still exist.
TDutWB::~TDutWB() {
  delete statusWindow_;
  delete page_;
}

// The page's handlers call setStatus, which needs statusPanel_. No page is loaded before this
// method ends, so the panel exists by the time they run.
void TDutWB::build() {
  page_ = new EdutPage(profile(), addr_.base, addr_.nacional, this);
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    // A page whose own script starts a navigation that is refused (its print
    // page) ends "stopped", under the refused address, with its document in
    // place.
    loaded_ = true;
    loadOk_ = (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
               info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) &&
              !info.isErrorPage();
  });
  connect(page_, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& e) {
    // The signal passes a const reference and rejecting is not const, hence the copy, which stands
    // for the same pending decision.
    QWebEngineCertificateError error = e;
    error.rejectCertificate();
    certificateRefused_ = true;
    setStatus(QStringLiteral("Certificado do eDUT recusado: ") + e.description());
  });

  // A tool window shown without activation leaves the keyboard focus in the program's own window.
  statusWindow_ = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  statusWindow_->setObjectName(QStringLiteral("DutStatus"));
  statusWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
  statusWindow_->setFixedSize(441, 115);
  statusWindow_->setAutoFillBackground(true);
  QPalette pal = statusWindow_->palette();
  pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  statusWindow_->setPalette(pal);
  auto* lay = new QHBoxLayout(statusWindow_);
  lay->setContentsMargins(10, 10, 10, 10);
  statusPanel_ = new QLabel(statusWindow_);
  statusPanel_->setObjectName(QStringLiteral("pnStatus"));
  statusPanel_->setAlignment(Qt::AlignCenter);
  statusPanel_->setWordWrap(true);
  statusPanel_->setAutoFillBackground(true);
  QPalette white = statusPanel_->palette();
  white.setColor(QPalette::Window, Qt::white);
  statusPanel_->setPalette(white);
  lay->addWidget(statusPanel_);
  // Centres the window: on a 1920 by 1080 screen the centre is (959, 539), the window's own is
  // (220, 57), so its corner goes to (739, 482).
  if (QScreen* s = QGuiApplication::primaryScreen())
    statusWindow_->move(s->geometry().center() - statusWindow_->rect().center());
  statusWindow_->show();
}

void TDutWB::setStatus(const QString& text) {
  status_ = text;
  QFont f = statusPanel_->font();
  // Longer texts get a smaller font to fit the fixed window: "Conectado" is set in 20 points,
  // "Endereço do eDUT não configurado." with its 33 characters in 16.
  f.setPointSize(text.size() > 30 ? 16 : 20);
  statusPanel_->setFont(f);
  statusPanel_->setText(text);
}

QUrl TDutWB::currentUrl() const { return page_->url(); }

namespace {
// Marks the client busy for one operation.
struct Busy {
  // The destructor clears the flag on each way out of an operation. It does not restore an earlier
  // value, so callers test busy_ first: a nested Busy would release the outer operation too early.
  explicit Busy(bool& b) : b_(b) { b_ = true; }
  ~Busy() { b_ = false; }
  bool& b_;
};
}  // namespace

// Waits until the page's signal sets loaded_ or the time runs out, looking every 10 ms. Returns at
// once when the load has already ended. User input is held back meanwhile, but other events still
// run.
bool TDutWB::waitLoad(int remainingMs) {
  QDeadlineTimer deadline(remainingMs);
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(10);
  connect(&tick, &QTimer::timeout, &loop, [&] {
    if (loaded_ || deadline.hasExpired()) loop.quit();
  });
  tick.start();
  if (!loaded_) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (loaded_) return loadOk_;
  // Given up: stop it, so its late end does not count for the next page.
  page_->triggerAction(QWebEnginePage::Stop);
  QDeadlineTimer stopped(1000);
  while (!loaded_ && !stopped.hasExpired()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  loaded_ = false;
  return false;
}

// With an address it starts a load, accepted for https on the base site. With an empty one it
// waits for a navigation that a script has already started; the caller must then have cleared the
// flags before running that script.
bool TDutWB::Navegar(const QUrl& url) {
  if (!url.isEmpty()) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !EdutAddresses::sameSite(addr_.base, url)) return false;
    loaded_ = false;
    certificateRefused_ = false;
    page_->load(url);
  }
  return waitLoad(kPageWaitMs) && !certificateRefused_;
}

namespace {
// Outlives a wait that gave up, for an answer that comes late.
struct EvalState {
  bool done = false;
  QVariant result;
  QEventLoop* loop = nullptr;
};
}  // namespace

// Makes the asynchronous script call look synchronous. No answer in time gives an invalid
// QVariant, which callers can tell from an empty list. The script runs in a world apart from the
// page's own scripts but on the same document.
QVariant TDutWB::eval(const QString& script) {
  auto st = std::make_shared<EvalState>();
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [st](const QVariant& v) {
    st->result = v;
    st->done = true;
    if (st->loop) st->loop->quit();
  });
  if (!st->done) {
    QEventLoop loop;
    st->loop = &loop;
    QTimer::singleShot(kPageWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The callback shares the state and may still come after the timeout; without this it would
    // call quit on a loop that no longer exists.
    st->loop = nullptr;
  }
  return st->done ? st->result : QVariant();
}

// Without an answer this is an empty string, which equals none of the expected titles.
QString TDutWB::title() { return eval(QStringLiteral("document.title")).toString(); }

QString TDutWB::bodyText() {
  return eval(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// The flags are cleared before the script runs, because the load it starts may end before eval
// returns; clearing them later would lose that end. False from the script means that no form was
// submitted, so there is no load to wait for.
bool TDutWB::submitted(const QString& script) {
  loaded_ = false;
  certificateRefused_ = false;
  if (!eval(script).toBool()) return false;
  return Navegar(QUrl());
}

// A session that is still signed in can land on the user page directly; the form is then skipped
// and the attempt succeeds without sending the password.
TDutWB::Attempt TDutWB::loginAttempt() {
  if (!Navegar(addr_.base)) {
    // A certificate that is not trusted stays so: no point in asking again.
    if (certificateRefused_) return Attempt::Refused;
    setStatus(QStringLiteral("Autenticando(ERRO)"));
    return Attempt::Failed;
  }
  if (title() == tituloLogin()) {
    // Only a form that posts to the configured site's sign-in gets the password.
    const QString action = EdutAddresses::page(addr_.base, QStringLiteral("usuarios/sign_in")).toString();
    // The form's address is compared in full, after its query and fragment are cut. Calling submit
    // through the prototype works even when a field of the form is named "submit", and it bypasses
    // the page's submit handlers.
    const QString script = QStringLiteral(
                               "(function(u, p, action) {"
                               "  for (const f of Array.from(document.forms)) {"
                               "    let a;"
                               "    try { a = new URL(f.getAttribute('action') || '', document.baseURI); } catch (e) { continue; }"
                               "    a.hash = ''; a.search = '';"
                               "    if (a.href !== action) continue;"
                               "    const l = f.elements.namedItem('usuario[login]'); if (l) l.value = u;"
                               "    const s = f.elements.namedItem('usuario[password]'); if (s) s.value = p;"
                               "    HTMLFormElement.prototype.submit.call(f);"
                               "    return true;"
                               "  }"
                               "  return false;"
                               "})(%1, %2, %3)")
                               .arg(jsString(Usuario), jsString(Senha), jsString(action));
    // The result is not needed: the page's text and title below tell how the attempt ended.
    submitted(script);
    if (bodyText().contains(QStringLiteral("Email ou senha inválidos."))) {
      setStatus(QStringLiteral("Email ou senha inválidos."));
      return Attempt::Rejected;
    }
  }
  if (title() == tituloUsuario()) {
    setStatus(QStringLiteral("Autenticando"));
    return Attempt::Ok;
  }
  setStatus(QStringLiteral("Autenticando(ERRO)"));
  return Attempt::Failed;
}

// Failed is the one outcome that is tried again. Rejected and Refused return at once and leave the
// status that loginAttempt or the certificate handler has set.
bool TDutWB::Login() {
  if (busy_) return false;
  Busy b(busy_);
  rejected_ = false;
  setStatus(QStringLiteral("Connectando"));
  if (!addr_.base.isValid()) {
    setStatus(QStringLiteral("Endereço do eDUT não configurado."));
    return false;
  }
  for (int attempt = 1; attempt <= 4; ++attempt) {
    // Signs out before attempts two to four, so that each starts from a fresh session.
    if (attempt > 1) Navegar(EdutAddresses::page(addr_.base, QStringLiteral("usuarios/sign_out")));
    switch (loginAttempt()) {
      case Attempt::Ok:
        setStatus(QStringLiteral("Conectado"));
        return true;
      case Attempt::Rejected:
        rejected_ = true;
        return false;
      case Attempt::Refused:
        return false;
      case Attempt::Failed:
        break;
    }
  }
  setStatus(QStringLiteral("Não foi possivel efetuar conexão."));
  return false;
}

// Reads pages until one shows the end of the list. Two full pages followed by one with a "no
// records" row make a complete listing; a failed load, a lost session, a repeated number or the
// page limit make it incomplete. What was found stays in duts_ either way, and the result is true.
bool TDutWB::Listar() {
  if (busy_) return false;
  Busy b(busy_);
  listed_ = false;
  setStatus(QStringLiteral("Listando e-Duts"));
  QSet<int> seen;
  // Starts from the numbers already held, so no transfer is appended twice.
  for (const TDut& d : duts_) seen.insert(d.Cecaf);
  bool ended = false;
  for (int page = 1; page <= g_maxListPages && !ended; ++page) {
    const QUrl url =
        EdutAddresses::page(addr_.base, QStringLiteral("dutes/protocolos_a_registrar?page=%1").arg(page));
    if (!Navegar(url) || title() != tituloDute()) break;  // not loaded, or no longer signed in
    const QVariant cells = eval(QStringLiteral(
        "(function() {"
        "  const out = [];"
        "  for (const tb of Array.from(document.getElementsByTagName('tbody')))"
        "    for (const tr of Array.from(tb.getElementsByTagName('tr'))) {"
        "      const c = tr.firstElementChild;"
        "      out.push(c ? c.innerText : '');"
        "    }"
        "  return out;"
        "})()"));
    // No answer must not pass for an empty page: the listing would count as complete, and
    // transfers it missed could be marked "CONCLUIDO".
    if (!cells.isValid()) break;
    int added = 0;
    bool repeated = false;
    for (const QVariant& v : cells.toList()) {
      bool ok = false;
      const int n = v.toString().trimmed().toInt(&ok);
      // A row without a number ("no records") ends the list.
      if (!ok) {
        ended = true;
        break;
      }
      if (seen.contains(n)) {
        repeated = true;
        break;
      }
      seen.insert(n);
      TDut d;
      d.Cecaf = n;
      duts_ << d;
      ++added;
    }
    // A site that ignores the page number shows the first page again.
    if (repeated) break;
    // A page without rows is the end as well. The repeat is tested first because a first page
    // shown again also adds nothing.
    if (added == 0) ended = true;
  }
  listed_ = ended;
  setStatus(ended ? QStringLiteral("Listagem Finalizada") : QStringLiteral("Listagem incompleta"));
  return true;
}

// The entry is held by reference while the page waits run the event loop; busy_ keeps a nested
// Listar from appending to duts_ and moving it.
bool TDutWB::Get(int index) {
  if (busy_ || index < 0 || index >= duts_.size()) return false;
  Busy b(busy_);
  TDut& d = duts_[index];
  const QString n = QString::number(d.Cecaf);
  setStatus(QStringLiteral("Lendo %1 de %2 (%3)").arg(index).arg(duts_.size()).arg(n));
  if (!Navegar(EdutAddresses::page(addr_.base, QStringLiteral("dutes/") + n))) {
    setStatus(QStringLiteral("Erro ao ler eDut n. ") + n);
    return false;
  }
  // Takes the current value of each input, paired with its name; an input without a name gets an
  // empty one, so each pair has two texts.
  const QVariant inputs = eval(QStringLiteral(
      "(function() {"
      "  return Array.from(document.getElementsByTagName('input'))"
      "    .map(e => [e.getAttribute('name') || '', e.value == null ? '' : String(e.value)]);"
      "})()"));
  if (!inputs.isValid()) {
    setStatus(QStringLiteral("Erro ao ler eDut n. ") + n);
    return false;
  }
  QList<QPair<QString, QString>> pairs;
  for (const QVariant& v : inputs.toList()) {
    const QVariantList p = v.toList();
    pairs << qMakePair(p.value(0).toString(), p.value(1).toString());
  }
  d.fillFromInputs(pairs);
  d.buildDadosFull();
  setStatus(QStringLiteral("Completado leituta de ADut n. ") + n);
  return true;
}

bool TDutWB::Registrar(int cecaf, int numero, const QString& selo) {
  if (busy_) return false;
  Busy b(busy_);
  const QString c = QString::number(cecaf);
  setStatus(QStringLiteral("Enviando dados (%1)").arg(c));
  const QUrl url = EdutAddresses::page(addr_.base, QStringLiteral("dutes/%1/registrar").arg(c));
  Navegar(url);
  const QString t = title();
  if (t == tituloUsuario()) {
    setStatus(QStringLiteral("Dados enviandos (%1)").arg(c));
    return true;
  }
  if (t != tituloDute()) {
    setStatus(QStringLiteral("Erro (%1)").arg(c));
    return false;
  }
  // Picks the form whose action is this transfer's own registration address, so another form on
  // the page is not filled by mistake.
  const QString script = QStringLiteral(
                             "(function(action, numero, selo) {"
                             "  for (const f of Array.from(document.forms)) {"
                             "    let a;"
                             "    try { a = new URL(f.getAttribute('action') || '', document.baseURI); } catch (e) { continue; }"
                             "    a.hash = ''; a.search = '';"
                             "    if (a.href !== action) continue;"
                             "    const n = f.elements.namedItem('dute[numero_registro]'); if (n) n.value = numero;"
                             "    const s = f.elements.namedItem('dute[numero_selo_registro]'); if (s) s.value = selo;"
                             "    HTMLFormElement.prototype.submit.call(f);"
                             "    return true;"
                             "  }"
                             "  return false;"
                             "})(%1, %2, %3)")
                             .arg(jsString(url.toString()), jsString(QString::number(numero)), jsString(selo));
  // Same order as in submitted: clear the flags, run the script, then wait for the load it
  // started.
  loaded_ = false;
  certificateRefused_ = false;
  if (!eval(script).toBool()) return false;
  if (!Navegar(QUrl())) {
    setStatus(QStringLiteral("Erro (%1)").arg(c));
    return false;
  }
  // A refusal arrives as a normally loaded page, so its text has to be searched. An answer with
  // neither text below counts as registered.
  const QString body = bodyText();
  // Shows the refusal with the seal concerned. The status window stays on top and would cover the
  // message, so it is hidden meanwhile. Without a message routine nothing is shown, but the result
  // is still false.
  const auto refuse = [&](const QString& text) {
    statusWindow_->hide();
    if (g_showMessage) g_showMessage(text + QStringLiteral("\r\rSelo: ") + selo);
    statusWindow_->show();
    return false;
  };
  if (body.contains(QStringLiteral("Cartório não possui selo para registro")))
    return refuse(QStringLiteral("Cartório não possui selo para registro."));
  if (body.contains(QStringLiteral("Selo Registro já está em uso")))
    return refuse(QStringLiteral("Selo Registro já está em uso."));
  return true;
}
