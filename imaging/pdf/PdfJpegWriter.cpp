/*
 * Reads JPEG frame headers and builds a whole PDF file in memory around the pictures. WriteFile
 * loads the files into a Document, Write lays out the objects and the cross-reference table, and
 * ReadJpegInfo supplies each page's pixel size and colour components. Object numbers follow from
 * the page's position, so a reference can be written before the object it names. Byte offsets are
 * noted while the output grows, so nothing may be inserted into it afterwards.
 */
#include "imaging/pdf/PdfJpegWriter.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

#include "core/kernel/Exceptions.h"

namespace PdfJpeg {

std::optional<JpegInfo> ReadJpegInfo(const QByteArray& j) {
  const auto* b = reinterpret_cast<const uchar*>(j.constData());
  const qsizetype n = j.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  JpegInfo info;
  qsizetype i = 2;
  while (i + 4 <= n) {
    if (b[i] != 0xFF) return std::nullopt;
    const uchar m = b[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers (SOI, RST0 to RST7 and TEM) carry no length field; reading one after them
    // would misplace the segments that follow.
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      i += 2;
      continue;
    }
    // The big-endian length counts its own two bytes but not the marker, so the segment ends at i
    // + 2 + len. The check below keeps the reads within the segment inside the buffer.
    const int len = (b[i + 2] << 8) | b[i + 3];
    if (len < 2 || i + 2 + len > n) return std::nullopt;
    if (m == 0xEE && len >= 7 && std::memcmp(b + i + 4, "Adobe", 5) == 0) info.adobe = true;
    // Frame headers, not DHT (C4), JPG (C8) or DAC (CC).
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // The component count is read at i + 9, so the segment must reach i + 10, which a length of
      // 8 just gives.
      if (len < 8) return std::nullopt;
      info.height = (b[i + 5] << 8) | b[i + 6];
      info.width = (b[i + 7] << 8) | b[i + 8];
      info.components = b[i + 9];
      if (info.width <= 0 || info.height <= 0 || (info.components != 1 && info.components != 3 && info.components != 4))
        return std::nullopt;
      return info;
    }
    // Scan data or the end of the image before a frame header leaves no size to report.
    if (m == 0xDA || m == 0xD9) return std::nullopt;
    i += 2 + len;
  }
  return std::nullopt;
}

namespace {
QByteArray num(double v) {
  // Trailing zeros are cut: 595.2000 becomes 595.2 and 842.0000 becomes 842. Asking for a point
  // first protects the zeros of a whole number such as 100.
  QByteArray s = QByteArray::number(v, 'f', 4);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s;
}
QByteArray pdfString(const QString& s) {
  QByteArray out = "(";
  for (char c : s.toLatin1()) {
    // Unescaped, these characters would end or alter the PDF string.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}
}  // namespace

QByteArray Write(const Document& d) {
  QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  QList<qsizetype> offsets;  // of objects 1..n
  const auto begin = [&](int id) {
    while (offsets.size() < id) offsets << 0;
    offsets[id - 1] = out.size();
    out += QByteArray::number(id) + " 0 obj\n";
  };
  const int pages = int(d.pages.size());
  // 1 catalogue, 2 page tree, 3 info; then per page: page, content, image.
  QByteArray kids;
  // Page p owns three objects from 4 + 3 * p on, so the second page (p = 1) is object 7, its
  // content 8 and its image 9.
  for (int p = 0; p < pages; ++p) kids += QByteArray::number(4 + 3 * p) + " 0 R ";
  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin(2);
  out += "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages) + " >>\nendobj\n";
  begin(3);
  const QDateTime c = d.created;
  // Minutes east of UTC: -180 is written as -03'00'.
  const int offset = c.offsetFromUtc() / 60;
  QString date = QStringLiteral("D:") + c.toString(QStringLiteral("yyyyMMddHHmmss"));
  date += offset == 0 ? QStringLiteral("Z")
                      : QStringLiteral("%1%2'%3'")
                            .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                            .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                            .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
  out += "<< /Author " + pdfString(d.author) + " /Producer " + pdfString(d.author) + " /CreationDate " +
         pdfString(date) + " >>\nendobj\n";
  for (int p = 0; p < pages; ++p) {
    const QByteArray& jpeg = d.pages[p].jpeg;
    const std::optional<JpegInfo> info = ReadJpegInfo(jpeg);
    if (!info) throw Exception(QStringLiteral("A imagem %1 não é um arquivo JPEG.").arg(p + 1));
    const int pageId = 4 + 3 * p, contentId = pageId + 1, imageId = pageId + 2;
    // A PDF point is 1/72 inch, so 2480 pixels at 300 dpi give 2480 * 72 / 300 = 595.2 points. The
    // dpi must not be zero.
    const double w = info->width * 72.0 / d.dpi, h = info->height * 72.0 / d.dpi;
    const QByteArray name = "/PDFImage" + QByteArray::number(p);
    begin(pageId);
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(w) + " " + num(h) + "] /Resources << /XObject << " +
           name + " " + QByteArray::number(imageId) + " 0 R >> >> /Contents " + QByteArray::number(contentId) +
           " 0 R >>\nendobj\n";
    // PDF draws an image into a unit square; the cm matrix stretches that square over the whole
    // page.
    const QByteArray content = "q " + num(w) + " 0 0 " + num(h) + " 0 0 cm " + name + " Do Q\n";
    begin(contentId);
    out += "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n";
    begin(imageId);
    const char* space = info->components == 1 ? "/DeviceGray" : info->components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    // For four-component pictures with an Adobe marker the Decode array turns the inverted
    // channels round again, as the JPEG bytes themselves stay untouched.
    out += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(info->width) + " /Height " +
           QByteArray::number(info->height) + " /ColorSpace " + space + " /BitsPerComponent 8" +
           (info->components == 4 && info->adobe ? " /Decode [1 0 1 0 1 0 1 0]" : "") +
           " /Filter /DCTDecode /Length " + QByteArray::number(jpeg.size()) + " >>\nstream\n";
    out += jpeg;
    out += "\nendstream\nendobj\n";
  }
  const qsizetype xref = out.size();
  // Object 0, the head of the free list, counts as well: one page makes objects 1 to 6 and a size
  // of 7.
  const int count = int(offsets.size()) + 1;
  out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
  // The format wants entries of exactly 20 bytes, so the space before the line feed is part of the
  // layout.
  for (qsizetype o : offsets) out += QByteArray::number(qlonglong(o)).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(count) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
  return out;
}

void WriteFile(const QString& fileName, const QStringList& jpegFiles, int dpi, const QDateTime& created) {
  Document d;
  d.dpi = dpi;
  d.created = created;
  for (const QString& f : jpegFiles) {
    QFile in(f);
    if (!in.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler %1").arg(f));
    d.pages.append({in.readAll()});
  }
  const QByteArray bytes = Write(d);
  // QSaveFile replaces the target only at commit, so a failed write leaves an existing file as it
  // was.
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw Exception(QStringLiteral("Não foi possível gravar %1").arg(fileName));
}
}  // namespace PdfJpeg
