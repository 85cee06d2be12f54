/*
 * Builds the stamp as a byte stream for a printer driven by escape codes: a frame 40 columns wide
 * inside, holding the office's data, the recognition sentence, a signature line and the fees.
 * Bytes puts the job together from top to bottom; Frase and LinhaCustas supply the running text,
 * which is cut to the frame's width there. Every row must fill exactly the inner width, or the
 * right edge no longer lines up.
 */
#include "notes/autografo/CarimboReconhecimento.h"

#include <QStringList>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Letters.h"
#include "core/kernel/TextLayout.h"
#include "notes/autografo/Reconhecimento.h"

namespace Carimbo {

namespace {
constexpr char kEsc = 0x1B;
constexpr int kLargura = 40;
const QByteArray kCrLf("\r\n", 2);

QByteArray modo(char m) { return QByteArray() + kEsc + '!' + m; }

QByteArray texto(const QString& t) { return Cp1252::encode(t); }

// A line of the body between the two double edges.
QByteArray emoldurada(const QString& corpo) {
  // Pads short text and cuts long text, so the body is 40 characters whatever comes in: a
  // 45-character line loses its last five.
  return modo(0x01) + char(0xBA) + texto(corpo.leftJustified(kLargura, QLatin1Char(' '), true)) + char(0xBA) + kCrLf;
}

QString centro(const QString& t, int largura = kLargura) { return CenterText(t, QStringLiteral(" "), largura); }

// Names come out grouped by the order of `formas`, and inside each group in row order. A signature
// whose form is not in the list is left out.
QString nomes(const QList<Firma>& firmas, const QStringList& formas) {
  QStringList out;
  for (const QString& f : formas)
    for (const Firma& r : firmas)
      if (r.forma == f) out << r.nome.trimmed();
  return out.join(QStringLiteral(", "));
}
}  // namespace

QString MesExtenso(int mes) {
  static const char* const kMeses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                       "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  // Keeps the index inside the table; an invalid QDate has month 0 and gives an empty name.
  if (mes < 1 || mes > 12) return QString();
  return QString::fromUtf8(kMeses[mes - 1]);
}

QString Frase(const QList<Firma>& firmas, const QString& cidade, const QDate& hoje) {
  const QString sem = nomes(firmas, {Formas::Semelhanca()});
  const QString aut = nomes(firmas, {Formas::Dut(), Formas::Autenticidade()});
  QString s;
  if (!sem.isEmpty() && !aut.isEmpty())
    s = QStringLiteral("Reconheço por SEMELHANÇA a(s)firma(s) de ") + sem +
        QStringLiteral(" e, por AUTENTICIDADE a(s)firma(s) de ") + aut;
  else if (!sem.isEmpty())
    s = QStringLiteral("Reconheço por SEMELHANÇA a(s)firma(s) de ") + sem;
  else if (!aut.isEmpty())
    s = QStringLiteral("Reconheço por AUTENTICIDADE a(s)firma(s) de ") + aut;
  // The day is not padded but the year has four digits: 5 March 2024 ends in "5 de março de 2024."
  return s + QStringLiteral(". Dou fé. ") + ProperCaseName(cidade) + QStringLiteral(", ") + QString::number(hoje.day()) +
         QStringLiteral(" de ") + MesExtenso(hoje.month()) + QStringLiteral(" de ") +
         QStringLiteral("%1").arg(hoje.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(".");
}

QString LinhaCustas(const FeeAmounts& c) {
  auto v = [](const Money& m) { return m.toDecimalText(2); };
  return QStringLiteral("EMOLUMENTO: R$") + v(c.emolumento) + QStringLiteral("; FERMOJU: R$") + v(c.fermoju) +
         QStringLiteral("; SELO: R$") + v(c.selo) + QStringLiteral("; FRMMP: R$") + v(c.frmmp) +
         QStringLiteral("; FAADEP: R$") + v(c.faadep) + QStringLiteral("; ISS: R$") + v(c.iss) +
         QStringLiteral("; TOTAL: R$") + v(c.total()) + QStringLiteral(".");
}

QByteArray Bytes(const Dados& d) {
  QByteArray out;
  out += modo(0x01) + char(0xC9) + QByteArray(kLargura, char(0xCD)) + char(0xBB) + kCrLf;
  // The length is measured on this final text, after upper-casing and accent removal, since that
  // is what prints. A 33-character name is centred in 33 columns, one of 34 in the full 40.
  const QString razao = RemoveAccents(d.razao.toUpper());
  // A short name prints in the double-width mode, 33 columns fit the frame.
  const char m = razao.size() <= 33 ? 0x10 : 0x01;
  out += modo(m) + char(0xBA) + modo(m) + texto(centro(razao, razao.size() <= 33 ? 33 : kLargura)) + modo(m) +
         char(0xBA) + kCrLf;
  out += emoldurada(centro(QStringLiteral("CNPJ/MF.: ") + d.cnpj));
  out += emoldurada(centro(QStringLiteral("Fone/Fax: ") + d.fone));
  out += emoldurada(QString(kLargura, QLatin1Char('-')));
  // Frase keeps its accents; they are dropped here, before the text is broken into lines, so the
  // widths are those of the printed text.
  for (const QString& linha : JustifyText(RemoveAccents(Frase(d.firmas, d.cidade, d.hoje)), kLargura))
    out += emoldurada(linha);
  out += emoldurada(QString());
  out += emoldurada(centro(QStringLiteral("  Em testemunho ________ da verdade.  ")));
  out += emoldurada(QString());
  // One space, 38 underscores and one space make up the 40 columns.
  out += modo(0x01) + char(0xBA) + ' ' + QByteArray(38, '_') + ' ' + char(0xBA) + kCrLf;
  out += emoldurada(centro(RemoveAccents(d.subscrevente)));
  out += emoldurada(QStringLiteral("VALIDO SOMENTE COM SELO DE AUTENTICIDADE"));
  const QString custas = LinhaCustas(d.custas);
  // Cut every 40 characters without regard to words: a text of 100 gives rows of 40, 40 and 20,
  // the last one padded by emoldurada.
  for (int i = 0; i < custas.size(); i += kLargura) out += emoldurada(custas.mid(i, kLargura));
  // The key sits in the bottom border: 29 border characters plus 11 for the key make 40. A shorter
  // key is padded, a longer one cut.
  out += modo(0x01) + char(0xC8) + QByteArray(29, char(0xCD)) + texto(d.chave.leftJustified(11, QLatin1Char(' '), true)) +
         char(0xBC) + kCrLf;
  out += QByteArray() + kEsc + 'q';
  return out;
}

}  // namespace Carimbo
