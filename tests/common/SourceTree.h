#pragma once
// The checkout a test or benchmark was built from, found at run time through
// the build tree its program sits in. No compile line carries the clone's
// path, so clones at different paths share the compile cache.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <stdexcept>

namespace SourceTree {

namespace detail {
inline QString exeDir() { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath(); }

// The nearest folder above the program that holds CMakeCache.txt.
inline QString buildRoot() {
  static const QString root = [] {
    QDir d(exeDir());
    do {
      if (d.exists(QStringLiteral("CMakeCache.txt"))) return d.absolutePath();
    } while (d.cdUp());
    return QString();
  }();
  return root;
}
}  // namespace detail

// LEDRANO_SOURCE_DIR in the environment wins; otherwise the cache's source folder.
inline QString root() {
  static const QString dir = [] {
    const QByteArray env = qgetenv("LEDRANO_SOURCE_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QFile cache(detail::buildRoot() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
      const QByteArray key("CMAKE_HOME_DIRECTORY:INTERNAL=");
      while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key)) return QString::fromLocal8Bit(line.mid(key.size()));
      }
    }
    throw std::runtime_error("source folder not found: set LEDRANO_SOURCE_DIR");
  }();
  return dir;
}

// A path below the checkout: path("/scripts/db").
inline QString path(const char* below = "") { return root() + QString::fromUtf8(below); }

// A path below the data folder of the test's own folder: tests/<folder>/data.
inline QString testData(const char* below = "") {
  static const QString data = [] {
    const QString rel = QDir(detail::buildRoot()).relativeFilePath(detail::exeDir());
    return root() + QLatin1Char('/') + rel + QStringLiteral("/data");
  }();
  return data + QString::fromUtf8(below);
}

}  // namespace SourceTree
