#pragma once
// One HTTP request with form data and cookies, as the CRA site client, the
// distribution endpoints and the update checker make them. The call blocks
// the calling thread for the whole request.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

// The cookies of one conversation with a site: the caller owns it and passes
// it to each request of that conversation. Usable from several threads.
class HttpCookieManager {
 public:
  HttpCookieManager();
  ~HttpCookieManager();
  HttpCookieManager(const HttpCookieManager&) = delete;
  HttpCookieManager& operator=(const HttpCookieManager&) = delete;

  // The cookies held, one line of the Netscape cookie-file format each.
  QStringList cookies() const;
  void clear();

 private:
  friend class HttpTransfer;
  struct Impl;
  std::unique_ptr<Impl> d;
};

// A multipart/form-data body.
class HttpFormData {
 public:
  struct Part {
    QByteArray name;
    QByteArray data;
    QByteArray fileName;     // empty for a plain field
    QByteArray contentType;  // empty for a plain field
  };
  // A plain field; name and value go in the ANSI code page (Windows-1252).
  void addFormField(const QString& name, const QString& value);
  // A file part with its content.
  void addFile(const QString& name, const QString& fileName, const QByteArray& content,
               const QString& contentType = QStringLiteral("application/octet-stream"));
  const std::vector<Part>& parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};

struct HttpOptions {
  // Longest wait for the next bytes of the answer (and for the connection).
  int readTimeoutMs = 10000;
  // PEM file of the authorities that https servers are verified against;
  // empty: the system's store.
  QString caFile;
  // Empty: the program's usual one.
  QByteArray userAgent;
  QList<QByteArray> extraHeaders;  // "Name: value"
  // Largest answer taken; a longer one is refused before it fills the memory.
  qint64 maxAnswerBytes = qint64(64) << 20;
  // Called as the answer arrives (bytes so far, total or 0 when unknown);
  // false aborts the request, which then raises like any failure.
  std::function<bool(qint64 received, qint64 total)> progress;
};

struct HttpAnswer {
  int status = 0;     // the final HTTP status
  QByteArray body;    // the answer's bytes, also on an error status
  QString text;       // the body as text; empty on an error status
  bool isError() const { return status >= 400; }
};

// The address with "http://" in front unless it already begins with "HTTP"
// in any case.
QString HttpAddress(const QString& url);

// A POST of formData when given, otherwise a GET. The answer to a POST is read
// as Windows-1252, the answer to a GET by the character set the server
// declares. Failures (name resolution, connection, time-out, TLS) raise
// Exception "Ocorreu o seguinte erro: " + the failure; an HTTP error status
// raises nothing. A request begun over https is never redirected to plain
// http, and an answer longer than maxAnswerBytes is a failure.
HttpAnswer HttpGetOrPost(const QString& url, HttpCookieManager* cookies,
                         const HttpFormData* formData, const HttpOptions& options = {});
// The same, giving only the text: empty on an HTTP error status.
void HttpGetOrPost(const QString& url, HttpCookieManager* cookies, const HttpFormData* formData,
                   QString& response, const HttpOptions& options = {});
