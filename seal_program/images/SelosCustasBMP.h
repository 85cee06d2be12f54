#pragma once
// The fee image of an attendance: its number, the totals of the fees of the
// chosen acts, the declared values they were computed on and the act codes,
// written as "Custas.BMP" (300 dpi) in the attendance's folder, replaced at
// each run. The amounts come in as charged: nothing is deducted here.
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/kernel/Money.h"

namespace SealProgram {

class TSelosCustasBMP {
 public:
  static constexpr int kWidth = 537;

  // One line of the image: its text, font size, whether it is centred, and
  // its fixed height (0: as high as its text, wrapped at words).
  struct Line {
    QString text;
    int size = 18;
    bool centred = false;
    int fixedHeight = 0;
  };
  // The three sections from the top; each ends in a rule but the last.
  struct Section {
    std::vector<Line> lines;
    bool rule = false;
  };

  static std::unique_ptr<TSelosCustasBMP> New();

  TSelosCustasBMP& SetAtendimento(const QString& Atendimento);
  TSelosCustasBMP& Add(const QString& Codigo, Money BaseCalculo, Money Emolumento, Money Fermoju, Money Selo,
                       Money Faadep, Money Frmmp, Money Iss);

  Money Total() const;
  const QStringList& Codigos() const { return FCodigo; }
  // The image's content as it is laid out.
  std::vector<Section> Sections() const;
  // The sections' texts, a blank line between sections.
  QString Text() const;

  // The heights of each section and of the panel.
  struct Layout {
    std::vector<std::vector<int>> lineHeights;
    std::vector<int> sectionHeights;
    int height = 0;
  };
  Layout FitLayout() const;
  QImage Render() const;
  // Renders and writes <Path>/Custas.BMP; returns its name.
  QString SaveToPath(const QString& Path);

 private:
  QString FAtendimento;
  QStringList FCodigo;
  QStringList FBaseCC;
  Money FEmolumento, FFermoju, FSelo, FFaadep, FFrmmp, FIss;
};

}  // namespace SealProgram
