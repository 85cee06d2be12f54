#pragma once
// Golden pictures of the seal program's images: a rendering matches when the
// bands that carry text are the golden's pixel for pixel, and elsewhere only
// a few pixels (the antialiased edges of the emblem) differ noticeably.
// LEDRANO_UPDATE_GOLDEN=1 writes the renderings as the new golden files.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <optional>
#include <QList>
#include <QRect>
#include <QString>
#include <QtTest>

#include "SourceTree.h"

namespace GoldenImage {

// Pixels whose channels differ by more than `channel`, out of all.
inline double differingShare(const QImage& a, const QImage& b, int channel = 64) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  qint64 off = 0;
  for (int row = 0; row < x.height(); ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      if (qAbs(qRed(p[col]) - qRed(q[col])) > channel || qAbs(qGreen(p[col]) - qGreen(q[col])) > channel ||
          qAbs(qBlue(p[col]) - qBlue(q[col])) > channel)
        ++off;
    }
  }
  return double(off) / double(qint64(x.width()) * x.height());
}

// The first pixel of the band where the two differ, or none.
inline std::optional<QPoint> firstDifference(const QImage& a, const QImage& b, const QRect& band) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  const QRect r = band.intersected(x.rect());
  for (int row = r.top(); row <= r.bottom(); ++row)
    for (int col = r.left(); col <= r.right(); ++col)
      if ((x.pixel(col, row) & 0xFFFFFF) != (y.pixel(col, row) & 0xFFFFFF)) return QPoint(col, row);
  return std::nullopt;
}

// A band of the image that carries text, named for the report.
struct Band {
  QString name;
  QRect rect;
};

// Compares the picture with tests/seal_program/data/<name>.png: every text
// band exactly, the rest within the tolerance of antialiased edges.
inline bool matches(const QImage& picture, const char* name, const QList<Band>& textBands, QString* why) {
  const QString golden = SourceTree::testData("/") + QString::fromLatin1(name) + QStringLiteral(".png");
  if (qEnvironmentVariableIsSet("LEDRANO_UPDATE_GOLDEN")) picture.save(golden, "PNG");
  const QImage expected(golden);
  if (expected.isNull()) {
    *why = QStringLiteral("no golden picture ") + golden;
    return false;
  }
  if (expected.size() != picture.size()) {
    *why = QStringLiteral("size %1x%2, golden %3x%4")
               .arg(picture.width())
               .arg(picture.height())
               .arg(expected.width())
               .arg(expected.height());
    return false;
  }
  for (const Band& b : textBands) {
    if (const std::optional<QPoint> at = firstDifference(picture, expected, b.rect)) {
      *why = QStringLiteral("the band \"%1\" differs, first at %2,%3").arg(b.name).arg(at->x()).arg(at->y());
      return false;
    }
  }
  const double share = differingShare(picture, expected);
  *why = QStringLiteral("%1% of the pixels differ").arg(share * 100, 0, 'f', 3);
  return share <= 0.002;
}

// What zbarimg reads in the picture file ("" when it finds no code).
inline QString qrText(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                      QStringLiteral("-Sqrcode.enable"), file});
  if (!p.waitForFinished(30000)) return QStringLiteral("<zbarimg did not finish>");
  QString out = QString::fromUtf8(p.readAllStandardOutput());
  if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  return out;
}

}  // namespace GoldenImage
