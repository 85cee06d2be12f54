/*
 * Packs a fingerprint template into a little-endian frame and back, wraps that frame for storage,
 * and runs one enrolment on a reader. Enrolar takes the reader through iniciar, abrir, enrolar and
 * fechar, then hands the data to Serializar. Proteger and Abrir treat the result as plain bytes
 * and don't look inside the frame. The factory at the end is one shared reference, so assigning to
 * it changes the reader that later callers get.
 */
#include "notes/autografo/Biometria.h"

#include <QtEndian>

#include "core/kernel/OfficeKey.h"

namespace Biometria {

namespace {
const QString kCodigo = QStringLiteral("tb_notas_autografo.biometria");

template <class T>
void put(QByteArray& out, T v) {
  char b[sizeof(T)];
  qToLittleEndian(v, b);
  out.append(b, sizeof(T));
}

template <class T>
T get(const QByteArray& in, int at) {
  return qFromLittleEndian<T>(in.constData() + at);
}
}  // namespace

QByteArray Serializar(const FIR& fir) {
  QByteArray out;
  put<uint32_t>(out, fir.Format);
  put<uint32_t>(out, fir.Header.Length);
  put<uint32_t>(out, fir.Header.DataLength);
  put<uint16_t>(out, fir.Header.Version);
  put<uint16_t>(out, fir.Header.DataType);
  put<uint16_t>(out, fir.Header.Purpose);
  put<uint16_t>(out, fir.Header.Quality);
  put<uint32_t>(out, fir.Header.Reserved);
  // A header longer than ours (another reader's) keeps its length; its extra bytes are zero.
  if (fir.Header.Length > kTamanhoCabecalho) out.append(QByteArray(int(fir.Header.Length - kTamanhoCabecalho), '\0'));
  out.append(fir.Data.left(int(fir.Header.DataLength)));
  return out;
}

std::optional<FIR> Ler(const QByteArray& bytes) {
  // 24 bytes hold the format and the whole header, so the fixed offsets read below stay inside the
  // buffer.
  if (bytes.size() < int(4 + kTamanhoCabecalho)) return std::nullopt;
  FIR f;
  f.Format = get<uint32_t>(bytes, 0);
  f.Header.Length = get<uint32_t>(bytes, 4);
  f.Header.DataLength = get<uint32_t>(bytes, 8);
  f.Header.Version = get<uint16_t>(bytes, 12);
  f.Header.DataType = get<uint16_t>(bytes, 14);
  f.Header.Purpose = get<uint16_t>(bytes, 16);
  f.Header.Quality = get<uint16_t>(bytes, 18);
  f.Header.Reserved = get<uint32_t>(bytes, 20);
  if (f.Header.Length < kTamanhoCabecalho) return std::nullopt;
  // Summed in 64 bits because both lengths come from the bytes themselves and could overflow 32.
  // With Length 20 and DataLength 400 the frame must be exactly 424 bytes; one byte more or less
  // is refused.
  const qint64 total = qint64(f.Header.Length) + qint64(f.Header.DataLength) + 4;
  if (total != bytes.size()) return std::nullopt;
  f.Data = bytes.mid(int(4 + f.Header.Length));
  return f;
}

bool Protegido(const QByteArray& guardado) { return OfficeKey::isProtected(QString::fromLatin1(guardado.left(16))); }

QByteArray Proteger(const QByteArray& molde, const QByteArray& chave) {
  // A hand without a template stays empty instead of becoming a protected empty value.
  if (molde.isEmpty()) return QByteArray();
  // Protection works on text, so the binary frame goes through base64 first; Abrir undoes the two
  // steps in reverse.
  return OfficeKey::protect(QString::fromLatin1(molde.toBase64()), kCodigo, chave).toLatin1();
}

QByteArray Abrir(const QByteArray& guardado, const QByteArray& chave) {
  if (!Protegido(guardado)) return guardado;
  return QByteArray::fromBase64(OfficeKey::unprotect(QString::fromLatin1(guardado), kCodigo, chave).toLatin1());
}

bool Enrolar(IFingerprintReader& leitor, Mao mao, QByteArray& molde, QString* mensagem) {
  if (mensagem) mensagem->clear();
  QString erro;
  if (!leitor.iniciar(&erro)) {
    if (mensagem) *mensagem = QStringLiteral("Biblioteca não encontrada!");
    return false;
  }
  if (!leitor.abrir(&erro)) {
    leitor.fechar();
    return false;
  }
  const std::optional<QByteArray> dados = leitor.enrolar(mao, &erro);
  // Closed before the result is looked at, so the reader is released whether the enrolment worked
  // or not.
  leitor.fechar();
  if (!dados || dados->isEmpty()) {
    if (mensagem) *mensagem = QStringLiteral("Ocorreu um erro!");
    return false;
  }
  FIR f;
  f.Format = kFormatoLibfprint;
  f.Header.DataLength = uint32_t(dados->size());
  // The hand is recorded in the frame itself: 1 for the left, 2 for the right.
  f.Header.Purpose = mao == Mao::Esquerda ? 1 : 2;
  f.Data = *dados;
  molde = Serializar(f);
  return true;
}

}  // namespace Biometria

FingerprintReaderFactory& FingerprintReaderSeam() {
  static FingerprintReaderFactory f = [] { return std::unique_ptr<IFingerprintReader>(new LibfprintReader()); };
  return f;
}
