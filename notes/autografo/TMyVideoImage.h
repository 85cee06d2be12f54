#pragma once
// The card photo's webcam object: the imaging module's device object, whose
// every frame drawn also becomes the photo (the frame at 200 pixels high,
// its middle 198 columns).
#include <QImage>

#include "imaging/camera/TVideoImage.h"

class TMyVideoImage : public TVideoImage {
  Q_OBJECT
 public:
  using TVideoImage::TVideoImage;
  void DrawVideoFrame() override;
  // The photo of the last frame drawn; null before the first.
  const QImage& Foto() const { return foto_; }

 private:
  QImage foto_;
};
