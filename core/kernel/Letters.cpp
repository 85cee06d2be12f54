#include "core/kernel/Letters.h"

#include <QStringList>

namespace {
constexpr char16_t kAccented[] = u"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ";
constexpr char16_t kPlain[] = u"aaeouaoaeioucuAAEOUAOAEIOUCU";
static_assert(sizeof(kAccented) == sizeof(kPlain));

bool isSeparator(QChar c) { return c.unicode() <= 0x20; }

// Words as a blank-delimited list with '"' as quote: runs of blanks and control
// characters separate, a quoted part is one word ("" inside it is a quote).
QStringList splitWords(const QString& text) {
  QStringList words;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && isSeparator(text[i])) ++i;
  while (i < n) {
    QString word;
    if (text[i] == u'"') {
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            word += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += text[i++];
      }
    } else {
      while (i < n && !isSeparator(text[i])) word += text[i++];
    }
    words << word;
    while (i < n && isSeparator(text[i])) ++i;
  }
  return words;
}

QString trimBlanks(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && isSeparator(s[b])) ++b;
  while (e > b && isSeparator(s[e - 1])) --e;
  return s.mid(b, e - b);
}
}  // namespace

QString RemoveAccents(const QString& Text) {
  const QStringView from(kAccented);
  QString out = Text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const qsizetype k = from.indexOf(out[i]);
    if (k >= 0) out[i] = QChar(kPlain[k]);
  }
  return out;
}

QString CapitalizeWord(const QString& Text) {
  if (Text.isEmpty()) return Text;
  return Text.left(1).toUpper() + Text.mid(1).toLower();
}

QString ProperCaseName(const QString& Text) {
  QString result;
  for (const QString& word : splitWords(trimBlanks(Text))) result += u' ' + CapitalizeWord(word);
  // The leading blank lets a particle at the start match too; one at the very
  // end has no blank after it and keeps its capital.
  for (const char16_t* particle : {u" de ", u" da ", u" das ", u" do ", u" dos ", u" e "})
    result.replace(QString::fromUtf16(particle), QString::fromUtf16(particle), Qt::CaseInsensitive);
  return trimBlanks(result);
}
