#include "core/kernel/RecordFile.h"

#include "core/kernel/Cp1252.h"

namespace {
bool undefinedInCp1252(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

QString recordName(QChar type) {
  switch (type.unicode()) {
    case u'0': return QStringLiteral("header");
    case u'1': return QStringLiteral("detalhe");
    case u'9': return QStringLiteral("trailler");
    default: return QString();
  }
}
}  // namespace

void FailRecordLine(int line, int column, const QString& what) {
  throw ERecordFileError(QStringLiteral("Linha %1, coluna %2: ").arg(line).arg(column) + what, line, column);
}

qint64 RecordNumber(const QString& line, int column, int width) {
  if (column < 1 || column - 1 + width > line.size()) return -1;
  qint64 v = 0;
  for (int k = column - 1; k < column - 1 + width; ++k) {
    const QChar c = line[k];
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

QStringList ReadFixedLines(const QByteArray& bytes, int width) {
  QStringList lines;
  lines.reserve(bytes.size() / (width + 1) + 1);
  qsizetype start = 0;
  int number = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    const bool terminated = end >= 0;
    if (!terminated) end = bytes.size();
    qsizetype stop = end;
    if (terminated && stop > start && bytes[stop - 1] == '\r') --stop;
    ++number;
    for (qsizetype i = start; i < stop; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (undefinedInCp1252(b) || b < 0x20 || b == 0x7F)
        FailRecordLine(number, int(i - start) + 1,
                       QStringLiteral("o byte 0x%1 não é um caractere da página de código do arquivo (Windows-1252).")
                           .arg(QString::number(b, 16).toUpper().rightJustified(2, u'0')));
    }
    QString line = Cp1252::decode(bytes.constData() + start, stop - start);
    if (line.size() != width)
      FailRecordLine(number, int(std::min<qsizetype>(line.size(), width)) + 1,
                     QStringLiteral("a linha tem %1 caracteres; o arquivo tem linhas de %2.").arg(line.size()).arg(width));
    lines << line;
    start = end + 1;
  }
  return lines;
}

QStringList ReadRecordFile(const QByteArray& bytes, const RecordFileLayout& layout) {
  if (bytes.isEmpty()) FailRecordLine(1, 1, QStringLiteral("o arquivo está vazio."));
  QStringList lines = ReadFixedLines(bytes, layout.width);
  const int last = int(lines.size());
  qint64 modulus = 1;
  for (int k = 0; k < layout.sequenceWidth; ++k) modulus *= 10;
  qint64 previous = 0;
  for (int i = 0; i < last; ++i) {
    const int number = i + 1;
    const QString& l = lines[i];
    const QChar type = l[0];
    if (type != u'0' && type != u'1' && type != u'9')
      FailRecordLine(number, 1, QStringLiteral("tipo de registro desconhecido \"%1\" (esperado 0, 1 ou 9).").arg(type));
    const QChar expected = i == 0 ? u'0' : (type == u'9' || i == last - 1) ? u'9' : u'1';
    if (type != expected) {
      if (i == last - 1 && type == u'1')
        FailRecordLine(number, 1, QStringLiteral("o arquivo termina sem o trailler (registro \"9\"): está incompleto."));
      FailRecordLine(number, 1,
                     QStringLiteral("registro \"%1\" (%2) fora de lugar; esperado \"%3\" (%4).")
                         .arg(type)
                         .arg(recordName(type), QString(expected), recordName(expected)));
    }
    if (type == u'9' && i != last - 1)
      FailRecordLine(number + 1, 1, QStringLiteral("há registros depois do trailler."));
    // The number wraps at its width: a file longer than the field counts on from 0.
    const qint64 seq = RecordNumber(l, layout.sequenceColumn, layout.sequenceWidth);
    const qint64 step = (seq - previous + modulus) % modulus;
    const bool inOrder = seq >= 0 && (layout.sequenceGaps && i > 0 ? step > 0 && step < modulus / 2
                                                                   : seq == number % modulus);
    if (!inOrder)
      FailRecordLine(number, layout.sequenceColumn,
                     QStringLiteral("o número sequencial do registro é \"%1\"; esperado %2.")
                         .arg(l.mid(layout.sequenceColumn - 1, layout.sequenceWidth))
                         .arg(layout.sequenceGaps && i > 0 ? QStringLiteral("um número depois de %1").arg(previous)
                                                           : QString::number(number % modulus)));
    previous = seq;
  }
  if (last < 2) FailRecordLine(last + 1, 1, QStringLiteral("o arquivo termina sem o trailler (registro \"9\")."));
  return lines;
}
