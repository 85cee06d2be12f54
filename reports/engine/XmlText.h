#pragma once
// Control characters in the XML of templates and data packets. XML 1.0 has no
// way to hold them, yet memos and SQL may carry them (a vertical tab pasted
// from a word processor): they are written as character references, and on
// reading both those references and raw control bytes, as older files hold
// them, are accepted.
#include <QString>

namespace XmlText {

// Whether the character must be written as a reference to survive.
inline bool isControl(char16_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Stand-ins from the private use area that the parser accepts.
constexpr char16_t kStandIn = 0xF700;

// Before parsing: raw control characters and references to them become stand-ins.
inline QString protect(const QString& xml) {
  QString out;
  out.reserve(xml.size());
  const qsizetype n = xml.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = xml[i].unicode();
    if (isControl(c)) {
      out += QChar(char16_t(kStandIn + c));
      continue;
    }
    if (c == '&' && i + 2 < n && xml[i + 1] == QLatin1Char('#')) {
      qsizetype j = i + 2;
      const bool hex = xml[j] == QLatin1Char('x') || xml[j] == QLatin1Char('X');
      if (hex) ++j;
      int code = 0;
      const qsizetype start = j;
      while (j < n && j - start < 7) {
        const char16_t d = xml[j].unicode();
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) break;
        code = code * (hex ? 16 : 10) + v;
        ++j;
      }
      if (j > start && j < n && xml[j] == QLatin1Char(';') && code < 0x20 && isControl(char16_t(code))) {
        out += QChar(char16_t(kStandIn + code));
        i = j;
        continue;
      }
    }
    out += xml[i];
  }
  return out;
}

// After parsing, on each attribute value and text.
inline QString restore(QString text) {
  for (QChar& c : text)
    if (c.unicode() >= kStandIn && c.unicode() < kStandIn + 0x20) c = QChar(char16_t(c.unicode() - kStandIn));
  return text;
}

// The reference written for a control character.
inline QString reference(char16_t c) { return QStringLiteral("&#%1;").arg(int(c)); }

}  // namespace XmlText
