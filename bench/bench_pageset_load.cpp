// Loading a stored 300-page document into the page set's thumbnails (rows
// read on the set's worker connections, bytes written to the page files,
// decoded and scaled to the tiles on its pool of loaders) beside decoding
// and scaling the same JPEGs with libjpeg-turbo on as many threads, the
// bytes already in memory: once decoded whole and scaled down, as a plain
// program does, and once decoded at the reduced scale the tiles use (the
// same decode work as the page set's, so that ratio shows what the rows,
// files, threads and deliveries cost). The three alternate in order run by
// run; prints the medians of seven runs, wall and this process's CPU time,
// and the ratios (the goal is at most 1.5).
//
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_pageset_load [pages]
#include "tests/common/SourceTree.h"

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include "imaging/pageset/ThumbnailDecode.h"
#include "imaging/store/PageFiles.h"

namespace {
constexpr int kRuns = 7;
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

double cpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

struct Timed {
  std::vector<double> wall, cpu;
};

// Runs the work and records its wall and CPU time.
template <typename F>
void timed(Timed& into, F&& work) {
  const double c = cpuMs();
  QElapsedTimer t;
  t.start();
  work();
  into.wall.push_back(double(t.nsecsElapsed()) / 1e6);
  into.cpu.push_back(cpuMs() - c);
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

  Timed ours, whole, scaled;
  QSize tile;  // that of a first, unmeasured load
  const int threads = TSmartScanner::LoaderThreads();
  // Timed up to the last tile's picture; the set is destroyed afterwards.
  TSmartScanner* set = nullptr;
  auto loadSet = [&] {
    set = new TSmartScanner(thumbs, preview);
    set->Arquivo = a;
    // Waits in the event loop, as the program's user-interface thread does.
    QEventLoop loop;
    auto allShown = [set] {
      const QList<TSmartThumbnailItem*> items = set->Itens();
      return std::all_of(items.begin(), items.end(), [](TSmartThumbnailItem* i) { return !i->Thumb().isNull(); });
    };
    QObject::connect(set, &TSmartScanner::PageLoaded, &loop, [&] {
      if (allShown()) loop.quit();
    });
    set->Carregar();
    if (!allShown()) loop.exec();
  };
  auto destroySet = [&] {
    if (tile.isEmpty()) tile = set->FSmartThumbnail->TileSize();
    if (set->FSmartThumbnail->TileSize() != tile) std::printf("the tile changed size\n");
    delete set;
  };
  std::atomic<qint64> pixels{0};
  auto onPool = [&](auto&& decode) {
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (const QByteArray& j : jpegs)
      pool.start([&j, &pixels, &decode] {
        const QImage img = decode(j);
        pixels += qint64(img.width()) * img.height();
      });
    pool.waitForDone();
  };
  auto decodeWhole = [&](const QByteArray& j) {
    QImage img = JpegImage::decode(j);
    FitBitmapInto(img, tile.width(), tile.height());
    return img;
  };
  auto decodeScaled = [&](const QByteArray& j) { return DecodeThumbnail(j, tile); };
  loadSet();
  destroySet();
  for (int run = 0; run < kRuns; ++run) {
    if (run % 2 == 0) timed(ours, loadSet), destroySet();
    timed(whole, [&] { onPool(decodeWhole); });
    timed(scaled, [&] { onPool(decodeScaled); });
    if (run % 2 == 1) timed(ours, loadSet), destroySet();
  }
  if (pixels.load() == 0) std::printf("nothing decoded\n");
  SetDefaultConnection(nullptr);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench_paginas"));
  const double o = median(ours.wall), w = median(whole.wall), r = median(scaled.wall);
  std::printf("%d pages of %dx%d (%.1f MB of JPEG), tiles %dx%d, %d threads; medians of %d runs\n", pages, kWidth,
              kHeight, double(bytes) / 1e6, tile.width(), tile.height(), threads, kRuns);
  std::printf("page set into thumbnails:                  wall %7.1f ms  cpu %7.1f ms\n", o, median(ours.cpu));
  std::printf("libjpeg-turbo whole decode + scale:        wall %7.1f ms  cpu %7.1f ms\n", w, median(whole.cpu));
  std::printf("libjpeg-turbo decode at tile scale + scale: wall %7.1f ms  cpu %7.1f ms\n", r, median(scaled.cpu));
  std::printf("ratio to the whole decode %.2f, to the same scaled decode %.2f (goal at most %.1f) %s\n", o / w, o / r,
              kGoal, o / w <= kGoal ? "ok" : "OVER");
  return 0;
}
