#include "reports/engine/TextLayout.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Measuring at 96 dots per inch makes one device pixel one template unit.
const QImage& measureDevice() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(qRound(96 / 0.0254));
    i.setDotsPerMeterY(qRound(96 / 0.0254));
    return i;
  }();
  return image;
}

struct MetricsCache {
  std::mutex mutex;
  QHash<QString, std::shared_ptr<QFontMetricsF>> metrics;
};

std::shared_ptr<QFontMetricsF> metricsOf(const FontSpec& spec) {
  // Objects in a row mostly share their font: the last one is kept at hand.
  thread_local FontSpec lastSpec;
  thread_local std::shared_ptr<QFontMetricsF> last;
  if (last && spec.name == lastSpec.name && spec.sizePt == lastSpec.sizePt && spec.bold == lastSpec.bold &&
      spec.italic == lastSpec.italic)
    return last;
  static MetricsCache cache;
  const QString key = spec.name + QLatin1Char('|') + QString::number(spec.sizePt) + QLatin1Char('|') +
                      QString::number(int(spec.bold) | int(spec.italic) << 1);
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.metrics.find(key);
  if (it == cache.metrics.end())
    it = cache.metrics.insert(key, std::make_shared<QFontMetricsF>(TextLayout::font(spec), &measureDevice()));
  lastSpec = spec;
  last = it.value();
  return last;
}

// Wine's Tahoma has Tahoma's metrics; it is not in the fontconfig path, so
// it is loaded from its package's folder the first time a template asks.
bool haveTahoma() {
  static const bool loaded = [] {
    bool ok = false;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
      if (QFile::exists(QString::fromLatin1(file)) && QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0)
        ok = true;
    return ok;
  }();
  return loaded;
}

// The longest prefix of text[from, end) that fits the width, at least one
// character. Each character's own advance gives a first guess that the
// measured prefix then corrects, so a line costs its own length and a long
// unbroken word is broken in time linear in its length.
qsizetype fittingPrefix(const QFontMetricsF& m, const QString& text, qsizetype from, qsizetype end,
                        const std::vector<double>& advance, double width) {
  qsizetype n = 0;
  double sum = 0;
  while (from + n < end && sum + advance[from + n] <= width) sum += advance[from + n++];
  n = std::max<qsizetype>(n, 1);
  auto fits = [&](qsizetype k) { return m.horizontalAdvance(text.mid(from, k)) <= width; };
  while (n > 1 && !fits(n)) --n;
  while (from + n < end && fits(n + 1)) ++n;
  // Never leave half a surrogate pair at the end of a line.
  if (n > 1 && text[from + n - 1].isHighSurrogate() && from + n < end) --n;
  return n;
}

}  // namespace

namespace TextLayout {

QString freeFamily(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("arial") || n == QLatin1String("helvetica") || n == QLatin1String("ms sans serif") ||
      n == QLatin1String("microsoft sans serif"))
    return QStringLiteral("Liberation Sans");
  if (n == QLatin1String("arial narrow")) return QStringLiteral("Liberation Sans Narrow");
  if (n == QLatin1String("times new roman") || n == QLatin1String("times")) return QStringLiteral("Liberation Serif");
  if (n == QLatin1String("courier new") || n == QLatin1String("courier")) return QStringLiteral("Liberation Mono");
  if (n == QLatin1String("calibri") || n == QLatin1String("calibri light")) return QStringLiteral("Carlito");
  if (n == QLatin1String("cambria")) return QStringLiteral("Caladea");
  if (n == QLatin1String("tahoma")) return haveTahoma() ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans");
  if (n == QLatin1String("verdana") || n == QLatin1String("segoe ui")) return QStringLiteral("DejaVu Sans");
  if (n == QLatin1String("consolas") || n == QLatin1String("lucida console")) return QStringLiteral("Liberation Mono");
  return name;
}

QFont font(const FontSpec& spec) {
  QFont f(freeFamily(spec.name));
  f.setPointSizeF(spec.sizePt > 0 ? std::min(spec.sizePt, 1000.0) : 10);
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setStrikeOut(spec.strikeOut);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

double textWidth(const FontSpec& spec, const QString& text) { return metricsOf(spec)->horizontalAdvance(text); }

double lineHeight(const FontSpec& spec) { return metricsOf(spec)->height(); }

double ascent(const FontSpec& spec) { return metricsOf(spec)->ascent(); }

double widthBound(const FontSpec& spec, const QString& text) { return text.size() * metricsOf(spec)->maxWidth(); }

QStringList wrap(const FontSpec& spec, const QString& text, double width, bool wordWrap, QList<bool>* ends,
                 QList<double>* widths) {
  QStringList lines;
  QList<bool> paragraphEnds;
  QList<double> lineWidths;
  const auto m = metricsOf(spec);
  // The common case: one line, measured once, or not at all when even its
  // widest characters would fit.
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
    if (text.size() * m->maxWidth() <= width) {
      if (ends) *ends = {true};
      if (widths) *widths = {-1};
      return {text};
    }
    const double w = m->horizontalAdvance(text);
    if (!wordWrap || w <= width) {
      if (ends) *ends = {true};
      if (widths) *widths = {w};
      return {text};
    }
  }
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
  std::vector<double> advance;
  auto push = [&](const QString& line, bool end, double w) {
    lines.append(line);
    paragraphEnds.append(end);
    lineWidths.append(w < 0 ? m->horizontalAdvance(line) : w);
  };
  for (const QString& para : paragraphs) {
    const double whole = m->horizontalAdvance(para);
    if (!wordWrap || whole <= width) {
      push(para, true, whole);
      continue;
    }
    advance.resize(size_t(para.size()));
    for (qsizetype i = 0; i < para.size(); ++i) advance[size_t(i)] = m->horizontalAdvance(para[i]);
    QString line;
    double lineWidth = 0;
    const qsizetype n = para.size();
    for (qsizetype start = 0; start <= n;) {
      qsizetype stop = para.indexOf(QLatin1Char(' '), start);
      if (stop < 0) stop = n;
      const QString word = para.mid(start, stop - start);
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      const double candidateWidth = m->horizontalAdvance(candidate);
      if (candidateWidth <= width) {
        line = candidate;
        lineWidth = candidateWidth;
      } else {
        if (!line.isEmpty()) push(line, false, lineWidth);
        // A word wider than the box is broken where it must be.
        qsizetype from = start;
        while (stop - from > 1) {
          const qsizetype k = fittingPrefix(*m, para, from, stop, advance, width);
          if (from + k >= stop) break;
          push(para.mid(from, k), false, -1);
          from += k;
        }
        line = para.mid(from, stop - from);
        lineWidth = m->horizontalAdvance(line);
      }
      start = stop + 1;
    }
    push(line, true, lineWidth);
  }
  if (ends) *ends = paragraphEnds;
  if (widths) *widths = lineWidths;
  return lines;
}

}  // namespace TextLayout
