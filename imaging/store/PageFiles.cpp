#include "imaging/store/PageFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <mutex>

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
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
    throw Exception(QStringLiteral("Não foi possível criar a pasta temporária %1").arg(path));
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw Exception(QStringLiteral("A pasta temporária %1 não pertence a este usuário").arg(path));
  if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
    throw Exception(QStringLiteral("A pasta temporária %1 não é privada").arg(path));
}
}  // namespace

QString Folder() {
  std::lock_guard<std::mutex> g(folderMutex);
  const QString path = !folderOverride.isEmpty()
                           ? folderOverride
                           : QDir(QDir::tempPath()).filePath(QStringLiteral("ledrano-paginas-%1").arg(::getuid()));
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
    const unsigned n = counter.fetch_add(1) % 1000;
    const QString base = dir + QLatin1Char('/') + stamp + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    const QByteArray file = QFile::encodeName(base + QStringLiteral(".JPG"));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return base;
    }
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
}  // namespace PageFiles
