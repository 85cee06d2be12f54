#pragma once
// A JPEG picture held as its coded bytes, coded and decoded with libjpeg.
// Each call works on its own codec state, so threads may code pictures at once.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

class JpegImage {
 public:
  // The quality a new JPEG gets unless told otherwise.
  static constexpr int kDefaultQuality = 90;

  JpegImage() = default;
  // Codes the picture (colour, baseline); throws Exception for an empty picture.
  static JpegImage encode(const QImage& image, int quality = kDefaultQuality);
  // Takes coded bytes as they are and reads their size; throws Exception when
  // they are not a readable JPEG header.
  static JpegImage fromData(const QByteArray& data);
  // Decodes coded bytes into an RGB32 (or Grayscale8) picture; throws Exception.
  static QImage decode(const QByteArray& data);
  // The same at the smallest of libjpeg's scales (1/8 to 8/8) whose picture
  // still covers the size `covering` gives for the whole picture's size;
  // `page` receives that whole size.
  static QImage decodeCovering(const QByteArray& data, const std::function<QSize(QSize)>& covering, QSize* page);

  bool isEmpty() const { return data_.isEmpty(); }
  const QByteArray& data() const { return data_; }
  int width() const { return width_; }
  int height() const { return height_; }
  QImage toImage() const { return decode(data_); }

 private:
  QByteArray data_;
  int width_ = 0;
  int height_ = 0;
};
