/*
 * Drives a webcam through Qt Multimedia: the capture session passes frames to a video sink, whose
 * handler keeps the newest as an image for quadro to return. Starting a device replaces the one
 * before it and stores its format list, which tamanhos and definirTamanho share.
 */
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include "notes/autografo/Foto.h"

namespace {
class QtFotoCamera : public IFotoCamera {
 public:
  QtFotoCamera() {
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& f) {
      // Frames come on the user-interface thread; one is kept, the rest dropped.
      last_ = f.toImage();
    });
  }
  ~QtFotoCamera() override { parar(); }

  QStringList dispositivos() override {
    QStringList out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) out << d.description();
    return out;
  }

  int iniciar(const QString& nome) override {
    parar();
    // The default serves an empty name and also a name that no longer matches a device. If two
    // devices share a description, the last one is taken.
    QCameraDevice device = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (d.description() == nome) device = d;
    // 1 means there is no camera at all, 2 that the chosen one reported an error on starting.
    if (device.isNull()) return 1;
    camera_ = std::make_unique<QCamera>(device);
    session_.setCamera(camera_.get());
    formats_ = device.videoFormats();
    camera_->start();
    if (camera_->error() != QCamera::NoError) return 2;
    return 0;
  }

  void parar() override {
    if (camera_) camera_->stop();
    // The session does not own the camera, so it is detached before the object is destroyed.
    session_.setCamera(nullptr);
    camera_.reset();
  }

  bool transmitindo() const override { return camera_ && camera_->isActive(); }

  QStringList tamanhos() override {
    QStringList out;
    // Listed in the order of formats_ with repeats kept, so a position here is the index
    // definirTamanho expects.
    for (const QCameraFormat& f : formats_)
      out << QStringLiteral("%1x%2").arg(f.resolution().width()).arg(f.resolution().height());
    return out;
  }

  void definirTamanho(int indice) override {
    // An index outside the list, such as the -1 of an empty selection, is ignored.
    if (camera_ && indice >= 0 && indice < formats_.size()) camera_->setCameraFormat(formats_.at(indice));
  }

  QImage quadro() override { return last_; }

 private:
  QMediaCaptureSession session_;
  QVideoSink sink_;
  std::unique_ptr<QCamera> camera_;
  QList<QCameraFormat> formats_;
  QImage last_;
};
}  // namespace

std::unique_ptr<IFotoCamera> NovaFotoCamera() { return std::make_unique<QtFotoCamera>(); }
