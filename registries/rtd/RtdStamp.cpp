/*
 * Builds the registration stamp as one byte string for the printer. The caller can ask refusal()
 * first with the stored texts; bytes() itself checks nothing. The body sentence is composed,
 * stripped of accents, justified to 40 columns and then framed line by line, between a centred
 * heading and the signature lines.
 */
#include "registries/rtd/RtdStamp.h"

#include <QLocale>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Letters.h"
#include "core/kernel/TextLayout.h"
#include "registries/rtd/RtdNumbering.h"

namespace {
constexpr char kEsc = 0x1B;
constexpr char kDoubleStrike = 0x10;
constexpr char kElite = 0x01;  // 12 characters per inch
// PC-437 double-line frame.
constexpr char kTopLeft = char(0xC9), kBar = char(0xCD), kTopRight = char(0xBB), kSide = char(0xBA),
               kBottomLeft = char(0xC8);

// ESC ! replaces the whole print mode at once, so a mode without the elite bit also returns to 10
// characters per inch.
QByteArray mode(char m) { return QByteArray() + kEsc + '!' + m; }
// Only text is encoded here. The frame characters are added as raw bytes, because their PC-437
// codes mean other letters in the ANSI page.
QByteArray text(const QString& s) { return Cp1252::encode(s); }
QByteArray framed(const QString& inner) { return kSide + text(inner) + kSide; }
QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }
}  // namespace

namespace RtdStamp {

QString refusal(const QString& data, const QString& livro, const QString& folhai, const QString& folhaf) {
  // Only the digits count: "A-012" is 12 and passes, while "000" or a text without digits is
  // refused.
  const auto below1 = [](const QString& t) { return t.trimmed().isEmpty() || RtdNumbering::digits(t) < 1; };
  if (data.trimmed().isEmpty()) return QStringLiteral("Data do registro inválida!");
  if (below1(livro)) return QStringLiteral("Número de livro inválido!");
  if (below1(folhai)) return QStringLiteral("Número de folha inicial inválido!");
  if (below1(folhaf)) return QStringLiteral("Número de folha final inválido!");
  return QString();
}

QString bodyText(const RtdStampData& d) {
  // The long month name of the office's language, whatever the desk's locale.
  const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  const QString date = pad(d.data.day(), 2) + QStringLiteral(" de ") + pt.monthName(d.data.month(), QLocale::LongFormat) +
                       QStringLiteral(" de ") + QString::number(d.data.year());
  return QStringLiteral("Apresentado hoje para Registro de Titulos de Documentos e registrado sob o no.") + pad(d.numero, 6) +
         QStringLiteral(" às fls ") + pad(d.folhai, 3) + d.folhaiLado + u'/' + pad(d.folhaf, 3) + d.folhafLado +
         QStringLiteral(" do Livro ") + pad(d.livro, 5) + QStringLiteral(". Dou fe. ") + ProperCaseName(d.cidade) +
         QStringLiteral(", ") + date + u'.';
}

// Accents go before justifying, so the widths are measured on the text that is printed.
QStringList bodyLines(const RtdStampData& d) { return JustifyText(RemoveAccents(bodyText(d)), 40); }

QByteArray bytes(const RtdStampData& d) {
  const QByteArray crlf("\r\n");
  const QString blank40(40, u' ');
  QByteArray out;
  // Each line sets its own mode, so a heading's mode does not leak into the next line.
  const auto line = [&](const QByteArray& content, char m = kElite) { out += mode(m) + content + crlf; };
  line(kTopLeft + QByteArray(40, kBar) + kTopRight);
  // This line prints at 10 characters per inch and the others at 12. Its 33 columns plus two sides
  // make 35, or 3.5 inches, the same width as 42 elite columns.
  line(kSide + mode(kDoubleStrike) + text(CenterText(d.razao.toUpper(), QStringLiteral(" "), 33)) + mode(kDoubleStrike) +
           kSide,
       kDoubleStrike);
  line(text(CenterText(QStringLiteral("CNPJ/MF.: ") + d.cnpj, QStringLiteral(" "), 42)));
  line(text(CenterText(QStringLiteral("Fone/Fax: ") + d.fone, QStringLiteral(" "), 42)));
  line(QByteArray(40, '-'));
  // Body lines of 40 plus the two sides fill the 42 columns of the frame.
  for (const QString& l : bodyLines(d)) line(framed(l));
  line(framed(blank40));
  line(text(CenterText(QStringLiteral("  Em testemunho ________ da verdade.  "), QStringLiteral(" "), 42)));
  line(framed(blank40));
  line(framed(QStringLiteral(" ") + QString(38, u'_') + QStringLiteral(" ")));
  line(text(CenterText(d.subscrevente, QStringLiteral(" "), 42)));
  line(text(CenterText(QStringLiteral("VALIDO SOMENTE COM SELO DE AUTENTICIDADE"), QStringLiteral(" "), 40)));
  line(kBottomLeft + QByteArray(41, kBar));
  out += QByteArray() + kEsc + 'q';
  return out;
}

}  // namespace RtdStamp
