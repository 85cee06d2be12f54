/*
 * Creates, names and deletes the temporary page files of one user. A new name is built from the
 * clock and a counter inside the folder that Folder() has checked, then claimed by creating its
 * ".JPG". Deletion goes three ways: at once, by age in the daily cleaning, or through a queue
 * emptied by one background thread. The folder's path and its checked state are shared under
 * folderMutex, while the queue has a mutex of its own.
 */
#include "imaging/store/PageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kernel/Exceptions.h"

namespace PageFiles {
namespace {
std::mutex folderMutex;
QString folderOverride;
QString folderMade;
std::atomic<unsigned> counter{0};

void ensurePrivateFolder(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  // EEXIST is accepted because the folder normally outlives a run; whoever made it, the checks
  // below still decide whether it is used.
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
    throw Exception(QStringLiteral("Não foi possível criar a pasta temporária %1").arg(path));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under this name fails S_ISDIR even when it
  // points to a directory.
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw Exception(QStringLiteral("A pasta temporária %1 não pertence a este usuário").arg(path));
  // Any group or other bit leads to the chmod: 0755 & 077 leaves 055, so the mode is narrowed to
  // 0700, and only a failed chmod throws.
  if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
    throw Exception(QStringLiteral("A pasta temporária %1 não é privada").arg(path));
}
}  // namespace

QString Folder() {
  std::lock_guard<std::mutex> g(folderMutex);
  const QString path = !folderOverride.isEmpty()
                           ? folderOverride
                           : QDir(QDir::tempPath()).filePath(QStringLiteral("ledrano-paginas-%1").arg(::getuid()));
  // The checks run once per path. folderMade is set after they pass, so a throw leaves them to run
  // again on the next call.
  if (folderMade != path) {
    ensurePrivateFolder(path);
    folderMade = path;
  }
  return path;
}

void SetFolderForTests(const QString& folder) {
  std::lock_guard<std::mutex> g(folderMutex);
  folderOverride = folder;
  folderMade.clear();
}

QString NewBaseName() {
  const QString dir = Folder();
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    // The stamp has 17 digits and the counter is padded to three, so 7 becomes "007" and the name
    // gets the 20 digits IsPageFileName expects.
    const unsigned n = counter.fetch_add(1) % 1000;
    const QString base = dir + QLatin1Char('/') + stamp + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    const QByteArray file = QFile::encodeName(base + QStringLiteral(".JPG"));
    // O_EXCL lets only one process or thread create the file, so the creation itself reserves the
    // name. Checking first and creating later would leave a gap.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return base;
    }
    // A taken name just goes round again with a fresh stamp and counter; another error would not
    // be cured by a new name.
    if (errno != EEXIST) throw Exception(QStringLiteral("Não foi possível criar o arquivo %1").arg(base));
  }
  throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário em %1").arg(dir));
}

bool IsPageFileName(const QString& fileName) {
  static const QRegularExpression form(QStringLiteral("^[0-9]{20}\\.(BMP|JPG)$"));
  return form.match(fileName).hasMatch();
}

int CleanEarlierDays(const QDate& today) {
  const QDir dir(Folder());
  const QString day = today.toString(QStringLiteral("yyyyMMdd"));
  int removed = 0;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    // Names start with the date, so text order is date order. A name of today is longer than its
    // eight-digit prefix and therefore compares greater, not less.
    if (!IsPageFileName(name) || !(name < day)) continue;
    if (QFile::remove(dir.filePath(name))) ++removed;
  }
  return removed;
}

void RemovePage(const QString& base) {
  if (base.isEmpty()) return;
  QFile::remove(base + QStringLiteral(".BMP"));
  QFile::remove(base + QStringLiteral(".JPG"));
}

namespace {
// One thread for the whole program; it starts with the first removal and,
// at the program's end, removes what is still queued before it stops. It
// unlinks plain paths: at the end Qt's own statics may be gone already.
class Remover {
 public:
  ~Remover() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }
  void add(const QString& base) {
    std::string bmp = QFile::encodeName(base + QStringLiteral(".BMP")).toStdString();
    std::string jpg = QFile::encodeName(base + QStringLiteral(".JPG")).toStdString();
    {
      std::lock_guard<std::mutex> g(m_);
      queue_.push_back(std::move(bmp));
      queue_.push_back(std::move(jpg));
      // Started under the lock, so two first callers cannot both create the thread.
      if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
  }
  void await() {
    std::unique_lock<std::mutex> g(m_);
    // An empty queue is not enough: the last path is popped before it is unlinked, and busy_
    // covers that interval.
    idle_.wait(g, [this] { return queue_.empty() && !busy_; });
  }

 private:
  void work() {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      wake_.wait(g, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing is left
      const std::string path = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      // The lock is dropped for the disk work so that add() does not wait for an unlink.
      g.unlock();
      ::unlink(path.c_str());
      g.lock();
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable wake_, idle_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

Remover& remover() {
  static Remover r;
  return r;
}
}  // namespace

void RemovePageLater(const QString& base) {
  if (!base.isEmpty()) remover().add(base);
}

void AwaitRemovals() { remover().await(); }
}  // namespace PageFiles
