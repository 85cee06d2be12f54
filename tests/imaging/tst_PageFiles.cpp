// The temporary page files: a private folder, names that never collide
// between threads, and the cleaning that removes only earlier days' pages.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "imaging/store/PageFiles.h"

// Runs the page file code against a real folder inside a temporary directory that goes away with
// the test object. PageFiles is pointed there before the first test, and the tests then share that
// one folder. Their order matters: the removal test compares the whole folder listing, so the
// tests before it must leave nothing behind, while the cleaning test leaves files and runs last.
class tst_PageFiles : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  QString folder_;

  // A failed QVERIFY here returns from this helper only; the calling test is marked failed but
  // runs on.
  static void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }

 private slots:
  void initTestCase() {
    folder_ = root_.filePath(QStringLiteral("paginas"));
    PageFiles::SetFolderForTests(folder_);
  }

  void folderIsPrivateToTheUser() {
    QCOMPARE(PageFiles::Folder(), folder_);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder_).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
  }

  void namesDrawnOnEightThreadsAreDistinct() {
    constexpr int kThreads = 8, kEach = 1250;
    std::mutex m;
    std::set<QString> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        // Names go into a vector of the thread's own, and the lock is taken only to merge them, so
        // the mutex doesn't serialise the NewBaseName calls under test.
        std::vector<QString> mine;
        for (int i = 0; i < kEach; ++i) mine.push_back(PageFiles::NewBaseName());
        std::lock_guard<std::mutex> g(m);
        names.insert(mine.begin(), mine.end());
      });
    for (std::thread& t : threads) t.join();
    QCOMPARE(int(names.size()), kThreads * kEach);
    const QString one = QFileInfo(*names.begin()).fileName();
    QCOMPARE(one.size(), 20);
    QVERIFY(PageFiles::IsPageFileName(one + QStringLiteral(".JPG")));
    // Drawing a name already leaves its .JPG on disk, which is why these files must be removed
    // below.
    QVERIFY(QFile::exists(*names.begin() + QStringLiteral(".JPG")));
    for (const QString& n : names) QFile::remove(n + QStringLiteral(".JPG"));
  }

  // Sets destroyed on several threads at once hand their files over; the
  // wait returns once every handed file is gone, and only those.
  void handedPagesAreRemovedOffTheCallersThread() {
    constexpr int kThreads = 4, kEach = 100;
    std::vector<std::vector<QString>> bases(kThreads);
    for (auto& mine : bases)
      for (int i = 0; i < kEach; ++i) {
        mine.push_back(PageFiles::NewBaseName());
        // Each page now has two files, the .JPG from NewBaseName and this .BMP, and both must go.
        touch(mine.back() + QStringLiteral(".BMP"));
      }
    const QString kept = PageFiles::NewBaseName();
    std::vector<std::thread> threads;
    for (const auto& mine : bases)
      threads.emplace_back([&mine] {
        for (const QString& b : mine) PageFiles::RemovePageLater(b);
      });
    for (std::thread& t : threads) t.join();
    // Joining the threads only proves that the pages were handed over; the listing is reliable
    // only after this wait.
    PageFiles::AwaitRemovals();
    QCOMPARE(QDir(folder_).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName() + QStringLiteral(".JPG")});
    QFile::remove(kept + QStringLiteral(".JPG"));
  }

  void cleaningRemovesOnlyEarlierDaysPageFiles() {
    const QDate today(2026, 12, 17);
    const QStringList gone{"20261216235959999001.JPG", "20250101000000000000.BMP"};
    const QStringList kept{"20261217000000000123.JPG", "20261217080000000999.BMP", "notes.jpg",
                           "20261216235959999001.PNG", "2026121623595999900.JPG", "20261216235959999001.jpg"};
    for (const QString& n : gone + kept) touch(folder_ + QLatin1Char('/') + n);
    // A directory with a valid name from an earlier day must survive, so the name alone doesn't
    // decide.
    QVERIFY(QDir(folder_).mkdir(QStringLiteral("20261201000000000000.JPG")));
    PageFiles::CleanEarlierDays(today);
    for (const QString& n : gone) QVERIFY2(!QFile::exists(folder_ + QLatin1Char('/') + n), qPrintable(n));
    for (const QString& n : kept) QVERIFY2(QFile::exists(folder_ + QLatin1Char('/') + n), qPrintable(n));
    QVERIFY(QFileInfo(folder_ + QStringLiteral("/20261201000000000000.JPG")).isDir());
  }
};

QTEST_APPLESS_MAIN(tst_PageFiles)
#include "tst_PageFiles.moc"
