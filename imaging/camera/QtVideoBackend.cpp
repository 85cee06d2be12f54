/*
 * Wraps a Qt Multimedia camera as a driver that delivers tightly packed frame bytes. bind() picks
 * a camera, setFormat() remembers a format, and run() builds the camera, session and sink on first
 * use. Each frame of the sink goes through frame(), which strips row padding or converts to
 * bottom-up RGB and then calls the receiver. pause() keeps the Qt objects for the next run(),
 * while stop() deletes them and leaves the chosen format in place.
 */
#include "imaging/camera/QtVideoBackend.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <mutex>

namespace {
// The code the webcam object unpacks for a pixel format; 0 (RGB) for those
// it does not know, which are turned into bottom-up RGB frame by frame.
uint32_t FourCCOf(QVideoFrameFormat::PixelFormat f) {
  switch (f) {
    case QVideoFrameFormat::Format_YUYV: return MakeFourCC('Y', 'U', 'Y', '2');
    case QVideoFrameFormat::Format_YUV420P: return MakeFourCC('I', '4', '2', '0');
    case QVideoFrameFormat::Format_YV12: return MakeFourCC('Y', 'V', '1', '2');
    case QVideoFrameFormat::Format_Jpeg: return MakeFourCC('M', 'J', 'P', 'G');
    default: return 0;
  }
}

// Bytes of one unpadded frame: 640 x 480 gives 614400 for YUY2, 460800 for the planar codes and
// 921600 for RGB. Compressed frames vary in length, so they get 0.
uint32_t SampleSize(int w, int h, uint32_t fourcc) {
  if (fourcc == MakeFourCC('Y', 'U', 'Y', '2')) return uint32_t(w * h * 2);
  if (fourcc == MakeFourCC('I', '4', '2', '0') || fourcc == MakeFourCC('Y', 'V', '1', '2')) return uint32_t(w * h * 3 / 2);
  if (fourcc == 0) return uint32_t(w * h * 3);
  return 0;
}

class QtVideoDriver : public TVideoDriver {
 public:
  explicit QtVideoDriver(const QCameraDevice& device) : device_(device), formats_(device.videoFormats()) {
    // A device that lists no formats leaves chosen_ null; currentFormat() then fails and run()
    // does not set a format on the camera.
    if (!formats_.isEmpty()) chosen_ = formats_.first();
  }
  ~QtVideoDriver() override { stop(); }

  std::vector<VideoFormat> capabilities() override {
    std::vector<VideoFormat> out;
    for (const QCameraFormat& f : formats_) {
      const QSize s = f.resolution();
      const uint32_t cc = FourCCOf(f.pixelFormat());
      out.push_back({s.width(), s.height(), cc, SampleSize(s.width(), s.height(), cc)});
    }
    return out;
  }
  bool setFormat(int i) override {
    if (i < 0 || i >= formats_.size()) return false;
    chosen_ = formats_[i];
    // A camera already built takes the format at once; otherwise run() applies it when it builds
    // one.
    if (camera_) camera_->setCameraFormat(chosen_);
    return true;
  }
  bool currentFormat(VideoFormat& f) override {
    if (chosen_.isNull()) return false;
    const QSize s = chosen_.resolution();
    f = {s.width(), s.height(), FourCCOf(chosen_.pixelFormat()), 0};
    return true;
  }
  bool run() override {
    if (!camera_) {
      camera_ = new QCamera(device_);
      if (!chosen_.isNull()) camera_->setCameraFormat(chosen_);
      session_ = new QMediaCaptureSession;
      sink_ = new QVideoSink;
      session_->setCamera(camera_);
      session_->setVideoSink(sink_);
      // Direct: the frame is copied on whichever thread the sink hands it over.
      QObject::connect(sink_, &QVideoSink::videoFrameChanged, sink_, [this](const QVideoFrame& f) { frame(f); },
                       Qt::DirectConnection);
    }
    camera_->start();
    return camera_->error() == QCamera::NoError;
  }
  bool pause() override {
    if (camera_) camera_->stop();
    return true;
  }
  void stop() override {
    if (!camera_) return;
    camera_->stop();
    // A frame being copied ends before the sink goes.
    { std::lock_guard<std::mutex> g(m_); }
    // The session goes first because it still refers to the sink and the camera.
    delete session_;
    delete sink_;
    delete camera_;
    session_ = nullptr;
    sink_ = nullptr;
    camera_ = nullptr;
  }
  void setReceiver(TVideoSampleCallBack r) override {
    std::lock_guard<std::mutex> g(m_);
    receiver_ = std::move(r);
  }

 private:
  void frame(QVideoFrame f) {
    // Held through the receiver's call, so setReceiver() waits for a frame in progress. The
    // receiver must therefore not call setReceiver() or stop() from inside, as both lock m_.
    std::lock_guard<std::mutex> g(m_);
    if (!receiver_ || !f.isValid() || !f.map(QVideoFrame::ReadOnly)) return;
    const int w = f.width(), h = f.height();
    const uint32_t cc = FourCCOf(chosen_.pixelFormat());
    bytes_.clear();
    if (cc != 0 && FourCCOf(f.pixelFormat()) == cc) {
      if (cc == MakeFourCC('M', 'J', 'P', 'G')) {
        // A compressed frame is one run of bytes without rows, so it is taken whole.
        bytes_.append(reinterpret_cast<const char*>(f.bits(0)), f.mappedBytes(0));
      } else {
        // Rows without the device's padding, plane after plane.
        for (int p = 0; p < f.planeCount(); ++p) {
          // A 640 x 480 I420 frame gives 480 rows of 640 bytes, then twice 240 rows of 320,
          // together the 460800 of SampleSize(). YUY2 has a single plane with 2 bytes per pixel.
          const int rows = p == 0 ? h : h / 2;
          const int len = cc == MakeFourCC('Y', 'U', 'Y', '2') ? w * 2 : (p == 0 ? w : w / 2);
          for (int r = 0; r < rows; ++r)
            bytes_.append(reinterpret_cast<const char*>(f.bits(p) + r * f.bytesPerLine(p)), len);
        }
      }
      f.unmap();
    } else {
      f.unmap();
      const QImage img = f.toImage().convertToFormat(QImage::Format_BGR888);
      // Last row first, as RGB frames are bottom-up. Taking width * 3 bytes leaves out the padding
      // QImage puts at the end of a row: at width 161 that is 483 of 484 bytes.
      for (int r = img.height() - 1; r >= 0; --r)
        bytes_.append(reinterpret_cast<const char*>(img.constScanLine(r)), img.width() * 3);
    }
    // The pointer leads into bytes_, which the next frame refills, so the receiver must copy what
    // it wants to keep.
    if (!bytes_.isEmpty()) receiver_(reinterpret_cast<const uint8_t*>(bytes_.constData()), int(bytes_.size()));
  }

  QCameraDevice device_;
  QList<QCameraFormat> formats_;
  QCameraFormat chosen_;
  QCamera* camera_ = nullptr;
  QMediaCaptureSession* session_ = nullptr;
  QVideoSink* sink_ = nullptr;
  std::mutex m_;
  TVideoSampleCallBack receiver_;
  QByteArray bytes_;
};
}  // namespace

QStringList QtVideoBackend::devices() {
  QStringList out;
  for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
    // Stops at the first nameless camera instead of skipping it, so that a position in this list
    // is also the index bind() expects.
    if (d.description().isEmpty()) break;
    out << d.description();
  }
  return out;
}

std::unique_ptr<TVideoDriver> QtVideoBackend::bind(int index) {
  const QList<QCameraDevice> all = QMediaDevices::videoInputs();
  if (index < 0 || index >= all.size()) return nullptr;
  return std::make_unique<QtVideoDriver>(all[index]);
}
