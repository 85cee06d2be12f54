// Loading a stored 300-page document into the page set's thumbnails (rows
// read on the set's worker connection, bytes written to the page files,
// decoded and scaled to the tiles on its pool of loaders) beside decoding
// and scaling the same JPEGs with libjpeg-turbo on as many threads, the
// bytes already in memory. Prints the medians of five runs and their ratio
// (the goal is at most 1.5).
//
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_pageset_load [pages]
#include "tests/common/SourceTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "imaging/store/PageFiles.h"

namespace {
constexpr int kRuns = 5;
constexpr double kGoal = 1.5;
constexpr int kWidth = 1240, kHeight = 1754;  // A4 at 150 dpi

// A scanned page: paper tone, lines of "text", a framed table and a stamp.
QByteArray page(int n) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(QColor(246, 243, 236));
  QPainter p(&img);
  uint32_t seed = 2654435761u * uint32_t(n + 1);
  auto next = [&seed](int range) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return int(seed % uint32_t(range));
  };
  for (int y = 120; y < kHeight - 200; y += 28)
    for (int x = 100; x < kWidth - 100;) {
      const int w = 20 + next(90);
      p.fillRect(x, y, w, 14, QColor(30 + next(30), 30 + next(30), 40 + next(30)));
      x += w + 12;
    }
  p.setPen(QPen(QColor(20, 20, 90), 3));
  p.drawRect(140, kHeight - 180, 420, 120);
  p.setBrush(QColor(160, 30, 40, 120));
  p.drawEllipse(kWidth - 380, kHeight - 240, 220, 160);
  p.end();
  return JpegImage::encode(img, 40).data();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? atoi(argv[1]) : 300;
  DbParams p;
  p.server = qEnvironmentVariable("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = qEnvironmentVariable("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = qEnvironmentVariable("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = qEnvironmentVariable("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  SchemaLoader::createSchema(db, QStringLiteral("ledrano_bench_paginas"), SourceTree::root(), true);
  p.database = QStringLiteral("ledrano_bench_paginas");
  db.setParams(p);
  SetDefaultConnection(&db);

  std::vector<QByteArray> jpegs;
  qint64 bytes = 0;
  db.exec(QStringLiteral("INSERT INTO tb_notas_escritura (NUMERO) VALUES (1)"));
  for (int i = 0; i < pages; ++i) {
    jpegs.push_back(page(i));
    bytes += jpegs.back().size();
    db.exec(QStringLiteral("INSERT INTO tb_notas_escritura_docs (INDICE, STREAM) VALUES (1, %1)").arg(db.literal(jpegs.back())));
  }
  QTemporaryDir files;
  PageFiles::SetFolderForTests(files.filePath(QStringLiteral("paginas")));

  QWidget window;
  window.resize(900, 700);
  auto* thumbs = new QWidget(&window);
  thumbs->setGeometry(0, 0, 100, 700);
  auto* preview = new QWidget(&window);
  preview->setGeometry(100, 0, 800, 700);
  window.show();

  TArquivo a;
  a.Tipo = TArquivoTipo::PT;
  a.PTN = 1;
  a.Tabela = PageTable::NotasEscrituraDocs;
  a.Matriz = HeaderTable::NotasEscritura;

  std::vector<double> ours, plain;
  QSize tile;
  int threads = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto* set = new TSmartScanner(thumbs, preview);
    set->Arquivo = a;
    QElapsedTimer t;
    t.start();
    set->Carregar();
    const QList<TSmartThumbnailItem*> items = set->Itens();
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (std::all_of(items.begin(), items.end(), [](TSmartThumbnailItem* i) { return !i->Thumb().isNull(); })) break;
    }
    ours.push_back(double(t.nsecsElapsed()) / 1e6);
    tile = set->FSmartThumbnail->TileSize();
    threads = TSmartScanner::LoaderThreads();
    delete set;

    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<qint64> pixels{0};
    QElapsedTimer u;
    u.start();
    for (const QByteArray& j : jpegs)
      pool.start([&j, &pixels, tile] {
        QImage img = JpegImage::decode(j);
        FitBitmapInto(img, tile.width(), tile.height());
        pixels += qint64(img.width()) * img.height();
      });
    pool.waitForDone();
    plain.push_back(double(u.nsecsElapsed()) / 1e6);
    if (pixels.load() == 0) std::printf("nothing decoded\n");
  }
  SetDefaultConnection(nullptr);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench_paginas"));
  const double o = median(ours), l = median(plain);
  std::printf("%d pages of %dx%d (%.1f MB of JPEG), tiles %dx%d, %d threads\n", pages, kWidth, kHeight,
              double(bytes) / 1e6, tile.width(), tile.height(), threads);
  std::printf("page set into thumbnails: %.1f ms (median of %d)\n", o, kRuns);
  std::printf("libjpeg-turbo decode+scale: %.1f ms (median of %d)\n", l, kRuns);
  std::printf("ratio %.2f (goal at most %.1f) %s\n", o / l, kGoal, o / l <= kGoal ? "ok" : "OVER");
  return 0;
}
