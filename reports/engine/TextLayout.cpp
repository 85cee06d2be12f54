#include "reports/engine/TextLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <mutex>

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
  static MetricsCache cache;
  const QString key = spec.name + QLatin1Char('|') + QString::number(spec.sizePt) + QLatin1Char('|') +
                      QString::number(int(spec.bold) | int(spec.italic) << 1);
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.metrics.find(key);
  if (it != cache.metrics.end()) return it.value();
  auto m = std::make_shared<QFontMetricsF>(TextLayout::font(spec), &measureDevice());
  cache.metrics.insert(key, m);
  return m;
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
  if (n == QLatin1String("tahoma") || n == QLatin1String("verdana") || n == QLatin1String("calibri") ||
      n == QLatin1String("segoe ui"))
    return QStringLiteral("DejaVu Sans");
  return name;
}

QFont font(const FontSpec& spec) {
  QFont f(freeFamily(spec.name));
  f.setPointSizeF(spec.sizePt > 0 ? spec.sizePt : 10);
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

QStringList wrap(const FontSpec& spec, const QString& text, double width, bool wordWrap, QList<bool>* ends) {
  QStringList lines;
  QList<bool> paragraphEnds;
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
  const auto m = metricsOf(spec);
  for (const QString& para : paragraphs) {
    if (!wordWrap || m->horizontalAdvance(para) <= width) {
      lines.append(para);
      paragraphEnds.append(true);
      continue;
    }
    QString line;
    const QStringList words = para.split(QLatin1Char(' '));
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (m->horizontalAdvance(candidate) <= width) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) {
        lines.append(line);
        paragraphEnds.append(false);
      }
      // A word wider than the box is broken where it must be.
      QString rest = word;
      while (m->horizontalAdvance(rest) > width && rest.size() > 1) {
        int n = int(rest.size()) - 1;
        while (n > 1 && m->horizontalAdvance(rest.left(n)) > width) --n;
        lines.append(rest.left(n));
        paragraphEnds.append(false);
        rest = rest.mid(n);
      }
      line = rest;
    }
    lines.append(line);
    paragraphEnds.append(true);
  }
  if (ends) *ends = paragraphEnds;
  return lines;
}

}  // namespace TextLayout
