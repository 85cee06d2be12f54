/*
 * Saves an image as BMP and then overwrites the resolution fields in the finished file's header,
 * leaving the pixels untouched.
 */
#include "seal_program/images/BmpFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/kernel/Exceptions.h"

namespace SealProgram {

namespace {
// Closes the descriptor on every way out, exceptions included, which also releases the lock.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

void SetBmpResolution(const QString& fileName, int dpi) {
  const QByteArray path = QFile::encodeName(fileName);
  // Neither creates nor truncates: the file must already exist, and its other bytes stay.
  Fd fd(::open(path.constData(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Exception(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(fileName, systemError()));
  // Nobody else writes the file meanwhile (a lock other programs honour).
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    throw Exception(QStringLiteral("O arquivo %1 está em uso: %2").arg(fileName, systemError()));
  // For 300 dpi this is 11811.02, rounded to 11811 (hex 2E23), stored as the bytes 23 2E 00 00.
  const auto perMetre = uint32_t(std::lround(dpi * 39.370079));
  const unsigned char bytes[4] = {uchar(perMetre), uchar(perMetre >> 8), uchar(perMetre >> 16), uchar(perMetre >> 24)};
  // Horizontal, then vertical pixels per metre in the BMP header.
  for (const off_t offset : {off_t(38), off_t(42)}) {
    if (::pwrite(fd.get(), bytes, sizeof bytes, offset) != ssize_t(sizeof bytes))
      throw Exception(QStringLiteral("Error writing to Stream. Data not written."));
  }
}

void SaveBmp300(const QImage& image, const QString& fileName) {
  QImageWriter writer(fileName, "BMP");
  if (!writer.write(image))
    throw Exception(QStringLiteral("Não foi possível gravar a imagem %1: %2").arg(fileName, writer.errorString()));
  // Must follow the write, which creates the header being patched.
  SetBmpResolution(fileName, 300);
}

}  // namespace SealProgram
