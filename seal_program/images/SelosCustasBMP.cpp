/*
 * Sums the fees of the acts passed in one at a time and paints them as a black-on-white panel
 * whose height follows its text. Add collects the totals, codes and declared values, and Sections
 * turns them into lines, the one source for both the plain text and the picture. FitLayout
 * measures those lines first, because the image has to be created at its final height, and Render
 * then draws them with the same heights. What is added or set after Render or SaveToPath does not
 * reach the image already made.
 */
#include "seal_program/images/SelosCustasBMP.h"

#include <QDir>
#include <QPainter>

#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"
#include "seal_program/images/BmpFile.h"
#include "seal_program/images/ImageText.h"

namespace SealProgram {

using ImageText::Family;

namespace {
constexpr int kMargin = 20;
constexpr int kBorder = 2;
constexpr int kRuleStrip = 10;
constexpr int kRuleThickness = 2;
constexpr int kPanelExtra = 5;
// 537 - 2 * 20 = 497 pixels. Measuring and drawing both use this width; if they differed, lines
// would wrap differently from the height kept for them.
constexpr int kTextWidth = TSelosCustasBMP::kWidth - 2 * kMargin;
}  // namespace

std::unique_ptr<TSelosCustasBMP> TSelosCustasBMP::New() { return std::make_unique<TSelosCustasBMP>(); }

TSelosCustasBMP& TSelosCustasBMP::SetAtendimento(const QString& Atendimento) {
  FAtendimento = Atendimento;
  return *this;
}

TSelosCustasBMP& TSelosCustasBMP::Add(const QString& Codigo, Money BaseCalculo, Money Emolumento, Money Fermoju,
                                      Money Selo, Money Faadep, Money Frmmp, Money Iss) {
  // A repeated code is listed once, at its first place, but its amounts are still added below: two
  // acts of one code give one code and the sum of both.
  if (!FCodigo.contains(Codigo)) FCodigo << Codigo;
  FEmolumento += Emolumento;
  FFermoju += Fermoju;
  FSelo += Selo;
  FFaadep += Faadep;
  FFrmmp += Frmmp;
  FIss += Iss;
  // A zero base is left out of the list. Equal bases are kept as separate entries, since each
  // stands for its own act.
  if (BaseCalculo > Money()) FBaseCC << FormatMoney(BaseCalculo);
  return *this;
}

Money TSelosCustasBMP::Total() const { return FEmolumento + FFermoju + FSelo + FFaadep + FFrmmp + FIss; }

std::vector<TSelosCustasBMP::Section> TSelosCustasBMP::Sections() const {
  QStringList bases;
  // Numbers count the listed bases from 1, not the acts: if the first of three acts has no base,
  // the other two become 1 and 2.
  for (int i = 0; i < FBaseCC.size(); ++i)
    bases << QStringLiteral("Bem/Negócio: %1 %2").arg(i + 1).arg(FBaseCC[i]);
  const auto left = [](const QString& t) { return Line{t, 18, false, 0}; };
  const auto centred = [](const QString& t) { return Line{t, 18, true, 0}; };
  return {
      {{Line{QStringLiteral("CUSTAS E EMOLUMENTOS INCIDENTES"), 20, true, 37},
        left(QStringLiteral("Nº  do Atendimento: ") + FAtendimento),
        left(QStringLiteral("Total Emolumentos: ") + FormatMoney(FEmolumento)),
        left(QStringLiteral("Total FERMOJU: ") + FormatMoney(FFermoju)),
        left(QStringLiteral("Total Selos: ") + FormatMoney(FSelo)),
        left(QStringLiteral("Total FAADEP (Defensoria Pública): ") + FormatMoney(FFaadep)),
        left(QStringLiteral("Total FRMMP (Ministério Público): ") + FormatMoney(FFrmmp)),
        left(QStringLiteral("Total ISS: ") + FormatMoney(FIss)),
        left(QStringLiteral("Valor Total: ") + FormatMoney(Total()))},
       true},
      {{centred(QStringLiteral("Base de Cálculo / Atos com Valor Declarado")),
        centred(bases.join(QStringLiteral(" / ")))},
       true},
      {{centred(QStringLiteral("Detalhamento de cobrança / Listagem dos")),
        centred(QStringLiteral("códigos da tabela de emolumentos envolvidos")),
        centred(QStringLiteral("Códigos: ") + FCodigo.join(QStringLiteral(", ")))},
       false},
  };
}

QString TSelosCustasBMP::Text() const {
  QStringList out;
  for (const Section& s : Sections()) {
    // The separator goes in before every section but the first, so the text does not open with a
    // blank line.
    if (!out.isEmpty()) out << QString();
    for (const Line& l : s.lines) out << l.text;
  }
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TSelosCustasBMP::Layout TSelosCustasBMP::FitLayout() const {
  Layout layout;
  for (const Section& s : Sections()) {
    std::vector<int> heights;
    int sum = 0;
    for (const Line& l : s.lines) {
      // A fixed height wins over measuring. Otherwise the wrapped text decides, so a long list of
      // codes makes the image taller instead of being cut off.
      const int h = l.fixedHeight > 0
                        ? l.fixedHeight
                        : ImageText::WrappedHeight(ImageText::Font(Family::Arial, l.size, false), kTextWidth, l.text);
      heights.push_back(h);
      sum += h;
    }
    // Render moves down by the same strip after a section with a rule; the two must change
    // together or the content and the frame no longer match.
    if (s.rule) sum += kRuleStrip;
    layout.lineHeights.push_back(heights);
    layout.sectionHeights.push_back(sum);
    layout.height += sum;
  }
  layout.height += kPanelExtra;
  return layout;
}

QImage TSelosCustasBMP::Render() const {
  const Layout layout = FitLayout();
  const std::vector<Section> sections = Sections();
  // Sizes in the layout are logical pixels. The bitmap is created larger by the screen scale and
  // told its ratio, so the painter still works in logical units: at 1.25 the width is 671 real
  // pixels, yet it is drawn on as 537.
  const qreal scale = ImageText::ScreenScale();
  QImage img(qRound(kWidth * scale), qRound(layout.height * scale), QImage::Format_RGB32);
  img.setDevicePixelRatio(scale);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Qt::black);
  int y = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    for (size_t i = 0; i < sections[s].lines.size(); ++i) {
      const Line& l = sections[s].lines[i];
      // The heights are matched by position. This holds because FitLayout and Render each get
      // their sections from Sections, which gives the same result while the object is unchanged.
      const int h = layout.lineHeights[s][i];
      const int align = l.centred ? Qt::AlignHCenter : Qt::AlignLeft;
      ImageText::Draw(p, QRect(kMargin, y, kTextWidth, h), ImageText::Font(Family::Arial, l.size, false),
                      align | (l.fixedHeight > 0 ? Qt::AlignVCenter : Qt::AlignTop), l.text);
      y += h;
    }
    if (sections[s].rule) {
      y += kRuleStrip;
      // The rule fills the bottom of its strip: from y = 100 the strip ends at 110 and the rule
      // covers rows 108 and 109, leaving 8 blank rows above it.
      p.fillRect(QRect(kMargin, y - kRuleThickness, kTextWidth, kRuleThickness), Qt::black);
    }
  }
  // The frame, inside the panel's edges.
  const QRect edge(0, 0, kWidth, layout.height);
  p.fillRect(QRect(edge.left(), edge.top(), edge.width(), kBorder), Qt::black);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: for a height of 400 it is
  // 399, and the border covers rows 398 and 399.
  p.fillRect(QRect(edge.left(), edge.bottom() - kBorder + 1, edge.width(), kBorder), Qt::black);
  p.fillRect(QRect(edge.left(), edge.top(), kBorder, edge.height()), Qt::black);
  p.fillRect(QRect(edge.right() - kBorder + 1, edge.top(), kBorder, edge.height()), Qt::black);
  // The painter has to let go of the image before it is returned.
  p.end();
  return img;
}

QString TSelosCustasBMP::SaveToPath(const QString& Path) {
  if (Path.trimmed().isEmpty()) throw Exception(QStringLiteral("A pasta das imagens não foi informada."));
  // One fee image per attendance folder: a new run replaces the last one.
  const QString file = QDir(Path).filePath(QStringLiteral("Custas.BMP"));
  SaveBmp300(Render(), file);
  return file;
}

}  // namespace SealProgram
