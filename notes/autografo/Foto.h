#pragma once
// The card's photo: the middle of a webcam frame, 198 by 200 pixels.
#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

namespace Foto {
constexpr int kLargura = 198;
constexpr int kAltura = 200;
constexpr int kQualidade = 20;
// The frame scaled to 200 pixels high and cut to its middle 198 columns.
QImage Recortar(const QImage& frame);
// The photo box's picture as stored in `foto`.
QByteArray Jpeg(const QImage& foto);
}  // namespace Foto

// The webcam of the photo window.
class IFotoCamera {
 public:
  virtual ~IFotoCamera() = default;
  virtual QStringList dispositivos() = 0;
  // Starts the device of that name (empty: the system's default); 0 when it
  // streams, else an error code.
  virtual int iniciar(const QString& nome) = 0;
  virtual void parar() = 0;
  virtual bool transmitindo() const = 0;
  // The frame sizes of the device ("640x480").
  virtual QStringList tamanhos() = 0;
  virtual void definirTamanho(int indice) = 0;
  // The last frame, null before the first.
  virtual QImage quadro() = 0;
};

// Qt Multimedia's cameras.
std::unique_ptr<IFotoCamera> NovaFotoCamera();
using FotoCameraFactory = std::function<std::unique_ptr<IFotoCamera>()>;
FotoCameraFactory& FotoCameraSeam();
