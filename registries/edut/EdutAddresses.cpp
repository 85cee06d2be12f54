#include "registries/edut/EdutAddresses.h"

namespace EdutAddresses {

QUrl baseOf(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return QUrl();
  if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
  const QUrl u(t, QUrl::StrictMode);
  if (!u.isValid() || u.scheme() != QLatin1String("https") || u.host().isEmpty()) return QUrl();
  return u;
}

QUrl page(const QUrl& base, const QString& path) {
  // Relative to the base, so the path keeps one slash after the host.
  return base.resolved(QUrl(path));
}

bool sameSite(const QUrl& base, const QUrl& url) {
  return url.scheme() == base.scheme() && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
         url.port(443) == base.port(443);
}

}  // namespace EdutAddresses
