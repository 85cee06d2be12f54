/*
 * Keeps a cropped photo of the latest webcam frame and offers the device object to the photo
 * window through the IFotoCamera interface. Drawing a frame refreshes the photo, and quadro hands
 * out the last one.
 */
#include "notes/autografo/TMyVideoImage.h"

#include "notes/autografo/Foto.h"

void TMyVideoImage::DrawVideoFrame() {
  TVideoImage::DrawVideoFrame();
  // An empty frame leaves the previous photo in place.
  if (!fBitmap.isNull()) foto_ = Foto::Recortar(fBitmap);
}

namespace {
// The photo window's camera over the device object.
class VideoImageCamera : public IFotoCamera {
 public:
  VideoImageCamera() { video_.SetDisplayCanvas(&canvas_); }
  // Stops the video before the members go: canvas_, which the device draws on, is destroyed before
  // video_.
  ~VideoImageCamera() override { parar(); }
  QStringList dispositivos() override {
    QStringList l;
    video_.GetListOfDevices(l);
    return l;
  }
  int iniciar(const QString& nome) override { return video_.VideoStart(nome); }
  void parar() override {
    if (video_.VideoRunning()) video_.VideoStop();
  }
  bool transmitindo() const override { return video_.VideoRunning(); }
  QStringList tamanhos() override {
    QStringList l;
    video_.GetListOfSupportedVideoSizes(l);
    return l;
  }
  void definirTamanho(int indice) override { video_.SetResolutionByIndex(indice); }
  QImage quadro() override { return video_.Foto(); }

 private:
  TMyVideoImage video_;
  QImage canvas_;  // the hidden image the device object draws on
};
}  // namespace

std::unique_ptr<IFotoCamera> NovaFotoCamera() { return std::make_unique<VideoImageCamera>(); }
