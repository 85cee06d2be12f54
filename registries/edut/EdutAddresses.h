#pragma once
// Where the eDUT system is: the state system's base address and the national
// site's home, both office settings. Pages are loaded only over HTTPS.
#include <QString>
#include <QUrl>

class DbConnection;

namespace EdutAddresses {
// Settings codes.
inline constexpr auto kBase = "RTDDUTURL";
inline constexpr auto kNacional = "RTDDUTNAC";

struct Addresses {
  QUrl base;      // ends in "/"
  QUrl nacional;
};
// Read from the settings cache.
Addresses fromSettings();
// The base address of a settings text, with its final "/"; an invalid URL
// when the text is not an https address with a host.
QUrl baseOf(const QString& text);
// The page at path under the base ("dutes/5" → base + "dutes/5").
QUrl page(const QUrl& base, const QString& path);
// Whether the address is on the base's scheme, host and port.
bool sameSite(const QUrl& base, const QUrl& url);
}  // namespace EdutAddresses
