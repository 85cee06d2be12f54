// A 20-page list whose page header prints the office logo, laid out and
// written as PDF with the logo stored as a large bitmap (a photo kept as a
// 36 MB BMP, as the settings form stores what it is given) and without a
// logo, in the same run: medians of the rounds, their ratio, the PDF sizes
// and how many times the picture was decoded.
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"

namespace {

QByteArray listWithLogo() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PageHeader1" Top="0" Height="96">
      <TfrxPictureView Name="Logo" Left="0" Top="0" Width="86" Height="86" DataSetName="Cadastro" DataField="LogoMarca" KeepAspectRatio="True" Stretched="True"/>
      <TfrxMemoView Name="Cab" Left="96" Top="0" Width="622" Height="24" Font.Name="Arial" Font.Height="-16" Font.Style="1" Text="Relação de Títulos Protestados"/>
    </TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Top="100" Height="24" DataSetName="Lista">
      <TfrxMemoView Name="Nome" Left="0" Top="0" Width="718" Height="24" Font.Name="Arial" Font.Height="-13" Text="[Lista.&#34;nome&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";
}

// A photograph-like picture (gradients and noise, nothing a codec folds away) as a BMP.
QByteArray largeBitmap() {
  QImage photo(3500, 3500, QImage::Format_RGB888);
  quint32 seed = 12345;
  for (int y = 0; y < photo.height(); ++y) {
    uchar* line = photo.scanLine(y);
    for (int x = 0; x < photo.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) & 31);
      line[3 * x] = uchar((x * 255 / photo.width() + noise) & 255);
      line[3 * x + 1] = uchar((y * 255 / photo.height() + noise) & 255);
      line[3 * x + 2] = uchar(((x + y) * 127 / photo.width() + noise) & 255);
    }
  }
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  photo.save(&b, "BMP");
  return bytes;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Run {
  std::vector<double> seconds;
  qint64 pdfBytes = 0;
  int pages = 0;
};

Run run(const QByteArray& logo, int rounds) {
  MemoryDataSource cadastro(QStringLiteral("Cadastro"), {QStringLiteral("LogoMarca")});
  cadastro.addRow({logo});
  MemoryDataSource lista(QStringLiteral("Lista"), {QStringLiteral("nome")});
  for (int i = 1; i <= 20 * 40; ++i) lista.addRow({QStringLiteral("Devedor número %1").arg(i)});
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(listWithLogo()));
  engine.addDataSource(&cadastro);
  engine.addDataSource(&lista);
  Run r;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    const PreparedReport report = engine.prepare();
    r.pdfBytes = ReportRenderer::exportPdfToMemory(report).size();
    r.seconds.push_back(t.nsecsElapsed() / 1e9);
    r.pages = report.pageCount();
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const QByteArray bmp = largeBitmap();
  run(QByteArray(), 1);  // fonts loaded before the clock starts
  const Run without = run(QByteArray(), rounds);
  const Run with = run(bmp, rounds);
  // The decodings of one output of those pages, counted by the renderer's cache.
  ReportRenderer::ImageCache cache;
  QImage page(100, 100, QImage::Format_RGB32);
  QPainter p(&page);
  for (int i = 0; i < with.pages; ++i) {
    PreparedPage pg;
    PreparedItem it;
    it.kind = PreparedItem::Image;
    it.rect = QRectF(0, 0, 86, 86);
    it.image = bmp;
    it.stretchImage = it.keepAspect = true;
    pg.items.append(it);
    ReportRenderer::paintPage(p, pg, 600, &cache);
  }
  p.end();
  const double a = median(without.seconds), b = median(with.seconds);
  std::printf("report of %d pages, %d rounds, logo %.1f MB as BMP\n", with.pages, rounds, bmp.size() / 1e6);
  std::printf("  without logo: median %.3f s, PDF %lld bytes\n", a, static_cast<long long>(without.pdfBytes));
  std::printf("  large logo:   median %.3f s, PDF %lld bytes\n", b, static_cast<long long>(with.pdfBytes));
  std::printf("  ratio with/without: %.2f; logo decoded %d time(s) for %d pages\n", a > 0 ? b / a : 0.0,
              cache.decodings(), with.pages);
  return 0;
}
