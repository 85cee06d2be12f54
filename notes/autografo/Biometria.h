#pragma once
// Fingerprint templates of a signature card: the stored frame (format, the
// 20-byte header, the reader's data), its protection at rest, and the
// reader that enrols one hand.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Biometria {

// The frame's format of templates enrolled through libfprint ("LFP2" read as
// little-endian); templates of other readers keep theirs and are stored as
// they came.
constexpr uint32_t kFormatoLibfprint = 0x3250464C;
constexpr uint32_t kTamanhoCabecalho = 20;

struct Cabecalho {
  uint32_t Length = kTamanhoCabecalho;
  uint32_t DataLength = 0;
  uint16_t Version = 1;
  uint16_t DataType = 0;
  uint16_t Purpose = 0;
  uint16_t Quality = 0;
  uint32_t Reserved = 0;
};

struct FIR {
  uint32_t Format = 0;
  Cabecalho Header;
  QByteArray Data;
};

// Format, header and data, little-endian; the size is Length + DataLength + 4.
QByteArray Serializar(const FIR& fir);
// The frame read back; nothing when the sizes in it do not add up.
std::optional<FIR> Ler(const QByteArray& bytes);

// A hand counts as enrolled when its template holds more than 100 bytes.
inline bool BiometriaOk(const QByteArray& molde) { return molde.size() > 100; }

// The stored form of a template: protected with the office key. A template
// stored before (plain bytes) is given back as it is.
QByteArray Proteger(const QByteArray& molde, const QByteArray& chave);
QByteArray Abrir(const QByteArray& guardado, const QByteArray& chave);
bool Protegido(const QByteArray& guardado);

enum class Mao { Esquerda, Direita };

}  // namespace Biometria

// A fingerprint reader.
class IFingerprintReader {
 public:
  virtual ~IFingerprintReader() = default;
  // The reader's library is there and starts; false with a message otherwise.
  virtual bool iniciar(QString* erro) = 0;
  // Opens the first reader found; false when there is none or it fails.
  virtual bool abrir(QString* erro) = 0;
  // Enrols one finger of the hand; the reader's template data, or nothing
  // when the clerk or the reader gave up.
  virtual std::optional<QByteArray> enrolar(Biometria::Mao mao, QString* erro) = 0;
  virtual void fechar() = 0;
};

// The readers libfprint knows (USB and the like).
class LibfprintReader : public IFingerprintReader {
 public:
  LibfprintReader();
  ~LibfprintReader() override;
  bool iniciar(QString* erro) override;
  bool abrir(QString* erro) override;
  std::optional<QByteArray> enrolar(Biometria::Mao mao, QString* erro) override;
  void fechar() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The reader the photo window uses; tests put a fake in.
using FingerprintReaderFactory = std::function<std::unique_ptr<IFingerprintReader>()>;
FingerprintReaderFactory& FingerprintReaderSeam();

namespace Biometria {
// One enrolment: on success the hand's frame replaces `molde`; otherwise
// `molde` stays and `mensagem` says why ("Biblioteca não encontrada!",
// "Ocorreu um erro!", or nothing when no reader could be opened).
bool Enrolar(IFingerprintReader& leitor, Mao mao, QByteArray& molde, QString* mensagem);
}  // namespace Biometria
