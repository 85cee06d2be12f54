/*
 * Makes one blocking HTTP request through libcurl and turns its answer into bytes and text. The
 * request sets up an easy handle, hands it to a multi handle and drives that in a loop, while the
 * curl callbacks fill a shared Transfer record with the body, the time of the last activity and
 * the size-limit flag. The loop reads that record to decide on the time-out, and the code after it
 * turns a failure into an exception. Cookies live in a curl share object that outlasts single
 * requests, so one conversation keeps them from call to call.
 */
#include "core/kernel/Http.h"

#include <curl/curl.h>

#include <QStringDecoder>
#include <QUrl>
#include <chrono>
#include <mutex>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kUserAgent[] = "Mozilla/3.0 (compatible; \"\")";

// curl's global set-up has to precede its other calls; call_once lets several threads arrive here
// together and still run it a single time.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void raise(const QString& failure) {
  throw Exception(QStringLiteral("Ocorreu o seguinte erro: ") + failure);
}

// Frees the handles in every case, also when a failure is raised.
struct EasyHandle {
  CURL* h = curl_easy_init();
  ~EasyHandle() {
    if (h) curl_easy_cleanup(h);
  }
};
// The easy handle must leave the multi handle before either is cleaned up. In HttpGetOrPost this
// object is declared after the EasyHandle, so it is destroyed first and the removal still finds a
// live handle.
struct MultiHandle {
  CURLM* h = curl_multi_init();
  CURL* attached = nullptr;
  ~MultiHandle() {
    if (attached) curl_multi_remove_handle(h, attached);
    if (h) curl_multi_cleanup(h);
  }
};
struct HeaderList {
  curl_slist* list = nullptr;
  void add(const char* line) { list = curl_slist_append(list, line); }
  ~HeaderList() { curl_slist_free_all(list); }
};
struct MimeBody {
  curl_mime* mime = nullptr;
  ~MimeBody() { curl_mime_free(mime); }
};

// State shared by the curl callbacks and the loop in HttpGetOrPost. The callbacks run inside
// curl_multi_perform on the same thread, so no lock is needed.
struct Transfer {
  QByteArray body;
  qint64 maxBytes = 0;
  bool tooLong = false;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t sent = 0;
  curl_off_t received = 0;
  const std::function<bool(qint64, qint64)>* progress = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Checked before appending, so the body never grows past the limit; an answer of exactly
  // maxBytes is still taken, and a limit of 0 or less means none.
  if (t->maxBytes > 0 && qint64(t->body.size()) + qint64(size * count) > t->maxBytes) {
    t->tooLong = true;
    // Taking fewer bytes than offered makes curl abort the transfer with a write error; tooLong
    // tells the caller the real cause.
    return 0;
  }
  t->body.append(data, qsizetype(size * count));
  t->lastActivity = Clock::now();
  return size * count;
}

// Keeps no header, but its arrival counts as activity, so a server that sends headers slowly is
// not timed out between them.
size_t onHeader(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->lastActivity = Clock::now();
  return size * count;
}

// curl calls this repeatedly, also when nothing has moved, so the counters are compared with the
// last ones seen. Bytes sent count as activity as well: a long upload does not run into the read
// time-out.
int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (ulnow != t->sent) {
    t->sent = ulnow;
    t->lastActivity = Clock::now();
  }
  if (t->progress && *t->progress && dlnow != t->received) {
    t->received = dlnow;
    // A non-zero return makes curl abort the transfer, which HttpGetOrPost then raises as a
    // failure.
    if (!(*t->progress)(qint64(dlnow), qint64(dltotal))) return 1;
  }
  return 0;
}

// Expects the name in lower case, as declaredCharset returns it. The ISO and ASCII names are
// listed too because decodeDeclared reads them all as Windows-1252, which has the same printable
// characters and adds more in 0x80 to 0x9F.
bool isLatinName(const QByteArray& name) {
  static const char* const names[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
                                      "latin-1",    "l1",        "us-ascii",   "ascii",
                                      "windows-1252", "cp1252",  "x-cp1252"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// Starts at the second piece, since the first is the media type. For example, text/html;
// Charset="UTF-8" yields utf-8: the name is compared without case, the quotes are dropped and the
// value is lowered. Without a charset parameter the result is empty.
QByteArray declaredCharset(const char* contentType) {
  if (!contentType) return QByteArray();
  const QList<QByteArray> params = QByteArray(contentType).split(';');
  for (qsizetype i = 1; i < params.size(); ++i) {
    const QByteArray p = params[i].trimmed();
    const qsizetype eq = p.indexOf('=');
    if (eq < 0 || p.left(eq).trimmed().toLower() != "charset") continue;
    QByteArray value = p.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
      value = value.mid(1, value.size() - 2);
    return value.toLower();
  }
  return QByteArray();
}

// Text of a GET answer; without a declared or known character set the bytes
// are read in the ANSI code page.
QString decodeDeclared(const QByteArray& body, const char* contentType) {
  const QByteArray charset = declaredCharset(contentType);
  if (charset.isEmpty() || isLatinName(charset)) return Cp1252::decode(body);
  if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(body);
  QStringDecoder decoder(charset.constData());
  if (!decoder.isValid()) return Cp1252::decode(body);
  return decoder.decode(body);
}

QByteArray encodedAddress(const QString& address) {
  // Blanks and accents in the address (query values above all) are sent
  // percent-encoded.
  const QUrl url(address, QUrl::TolerantMode);
  // An address QUrl cannot parse goes on unchanged, leaving curl to accept or refuse it.
  if (!url.isValid()) return address.toUtf8();
  return url.toEncoded();
}

}  // namespace

// ---- cookies

struct HttpCookieManager::Impl {
  // curl asks for a lock by the kind of data it is about to touch, and that kind is the index into
  // the mutex array.
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

namespace {
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<std::mutex*>(user)[data].lock();
}
void unlockShare(CURL*, curl_lock_data data, void* user) { static_cast<std::mutex*>(user)[data].unlock(); }
}  // namespace

HttpCookieManager::HttpCookieManager() : d(std::make_unique<Impl>()) {
  globalInit();
  d->share = curl_share_init();
  if (!d->share) throw std::bad_alloc();
  curl_share_setopt(d->share, CURLSHOPT_LOCKFUNC, lockShare);
  curl_share_setopt(d->share, CURLSHOPT_UNLOCKFUNC, unlockShare);
  // The callbacks receive this pointer to the first mutex. The array belongs to Impl, which is
  // released only after the destructor body has cleaned up the share.
  curl_share_setopt(d->share, CURLSHOPT_USERDATA, static_cast<void*>(d->locks));
  curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

// The share must no longer be in use by a request at this point, as curl refuses to free one that
// still has handles attached.
HttpCookieManager::~HttpCookieManager() { curl_share_cleanup(d->share); }

class HttpTransfer {
 public:
  // Setting COOKIEFILE switches on the handle's cookie engine. With no manager given, cookies last
  // only as long as the handle, which still covers the redirects of one request.
  static void attach(CURL* easy, HttpCookieManager* cookies) {
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    if (cookies) curl_easy_setopt(easy, CURLOPT_SHARE, cookies->d->share);
  }
};

// A share cannot be queried directly, so a short-lived easy handle is attached to it and asked for
// the list. If that handle cannot be created the result is simply empty.
QStringList HttpCookieManager::cookies() const {
  QStringList out;
  EasyHandle easy;
  if (!easy.h) return out;
  HttpTransfer::attach(easy.h, const_cast<HttpCookieManager*>(this));
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy.h, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (curl_slist* it = list; it; it = it->next) out << QString::fromUtf8(it->data);
    curl_slist_free_all(list);
  }
  return out;
}

void HttpCookieManager::clear() {
  EasyHandle easy;
  if (!easy.h) return;
  HttpTransfer::attach(easy.h, this);
  // "ALL" is a curl command that erases the cookies in memory, here those of the attached share.
  curl_easy_setopt(easy.h, CURLOPT_COOKIELIST, "ALL");
}

// ---- form body

void HttpFormData::addFormField(const QString& name, const QString& value) {
  // The empty file name and content type mark a plain field: HttpGetOrPost then sets neither on
  // the part.
  parts_.push_back({Cp1252::encode(name), Cp1252::encode(value), QByteArray(), QByteArray()});
}

void HttpFormData::addFile(const QString& name, const QString& fileName, const QByteArray& content,
                           const QString& contentType) {
  parts_.push_back({Cp1252::encode(name), content, Cp1252::encode(fileName), contentType.toLatin1()});
}

// ---- request

QString HttpAddress(const QString& url) {
  if (url.left(4).toUpper() != QLatin1String("HTTP")) return QStringLiteral("http://") + url;
  return url;
}

HttpAnswer HttpGetOrPost(const QString& url, HttpCookieManager* cookies, const HttpFormData* formData,
                         const HttpOptions& options) {
  globalInit();
  EasyHandle easy;
  MultiHandle multi;
  if (!easy.h || !multi.h) raise(QStringLiteral("out of memory"));
  CURL* h = easy.h;
  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {};
  const QByteArray address = encodedAddress(HttpAddress(url));
  const QByteArray caFile = options.caFile.toLocal8Bit();
  // Zero or a negative time-out falls back to 10 seconds. The same value limits both the
  // connection and the silence between bytes.
  const long timeoutMs = options.readTimeoutMs > 0 ? options.readTimeoutMs : 10000;

  curl_easy_setopt(h, CURLOPT_URL, address.constData());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // What was asked over TLS (a form with a password, say) never continues in clear.
  const bool secure = address.left(8).toLower() == "https://";
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  transfer.maxBytes = options.maxAnswerBytes;
  // Refuses early when the server declares its length; onBody catches answers that declare none.
  if (options.maxAnswerBytes > 0) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxAnswerBytes));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 15L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  const QByteArray userAgent = options.userAgent.isEmpty() ? QByteArray(kUserAgent) : options.userAgent;
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.constData());
  transfer.progress = &options.progress;
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // Progress reporting is off by default in curl; without this line onProgress would never run,
  // and uploads would not count as activity.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  HttpTransfer::attach(h, cookies);

  HeaderList headers;
  // A header name with no value removes the header curl would add itself. Larger uploads then
  // start at once instead of waiting for a "100 Continue".
  headers.add("Expect:");
  for (const QByteArray& extra : options.extraHeaders) headers.add(extra.constData());
  MimeBody mime;
  if (formData) {
    mime.mime = curl_mime_init(h);
    for (const HttpFormData::Part& p : formData->parts()) {
      curl_mimepart* part = curl_mime_addpart(mime.mime);
      curl_mime_name(part, p.name.constData());
      // The explicit length lets file content contain zero bytes. curl copies the data, but the
      // mime structure itself must live until the transfer ends, hence its holder outside this
      // block.
      curl_mime_data(part, p.data.constData(), size_t(p.data.size()));
      if (!p.fileName.isEmpty()) curl_mime_filename(part, p.fileName.constData());
      if (!p.contentType.isEmpty()) curl_mime_type(part, p.contentType.constData());
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.mime);
  } else {
    headers.add("Content-Type: multipart/form-data");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

  // Driven here rather than by curl_easy_perform so that the read time-out
  // counts from the last bytes received, in milliseconds.
  if (curl_multi_add_handle(multi.h, h) != CURLM_OK) raise(QStringLiteral("out of memory"));
  multi.attached = h;
  const auto timeout = std::chrono::milliseconds(timeoutMs);
  int running = 1;
  for (;;) {
    const CURLMcode mc = curl_multi_perform(multi.h, &running);
    if (mc != CURLM_OK) raise(QString::fromUtf8(curl_multi_strerror(mc)));
    if (!running) break;
    const auto idle = Clock::now() - transfer.lastActivity;
    if (idle >= timeout) raise(QStringLiteral("Read timed out."));
    // With a time-out of 10000 ms and the last bytes 3000 ms ago, the wait is at most 7001 ms. The
    // added millisecond makes up for truncation, which could otherwise give 0 and keep the loop
    // spinning just before the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout - idle).count() + 1;
    curl_multi_poll(multi.h, nullptr, 0, int(left), nullptr);
  }
  CURLcode result = CURLE_OK;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.h, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) result = msg->data.result;
  }
  // Tested before the general failure, because an answer cut off by onBody ends in a plain write
  // error that would hide the reason.
  if (transfer.tooLong || result == CURLE_FILESIZE_EXCEEDED)
    raise(QStringLiteral("A resposta do servidor excede o tamanho máximo de %1 bytes.").arg(options.maxAnswerBytes));
  if (result != CURLE_OK) {
    // The error buffer holds the more detailed text, but curl does not fill it for each failure,
    // so the generic text of the code stands in.
    QString failure = QString::fromUtf8(errorText).trimmed();
    if (failure.isEmpty()) failure = QString::fromUtf8(curl_easy_strerror(result));
    raise(failure);
  }

  HttpAnswer answer;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  answer.status = int(status);
  answer.body = std::move(transfer.body);
  if (!answer.isError()) {
    if (formData) {
      answer.text = Cp1252::decode(answer.body);
    } else {
      // The string belongs to the easy handle and must not be freed; it stays valid here because
      // the handle is cleaned up on return.
      char* contentType = nullptr;
      curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
      answer.text = decodeDeclared(answer.body, contentType);
    }
  }
  return answer;
}

void HttpGetOrPost(const QString& url, HttpCookieManager* cookies, const HttpFormData* formData,
                   QString& response, const HttpOptions& options) {
  // Assigned only once the request has returned, so a raised failure leaves the caller's response
  // as it was.
  response = HttpGetOrPost(url, cookies, formData, options).text;
}
