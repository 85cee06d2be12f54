#include "core/kernel/Processes.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

int RunProgram(const QString& commandLine, quint16 showWindow, bool wait) {
  // Cutting a longer line would run some other command.
  if (commandLine.size() > kMaxCommandLine) return -1;
  QStringList args = QProcess::splitCommand(commandLine);
  if (args.isEmpty()) return -1;
  const QString program = args.takeFirst();

  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  // A new console of its own: nothing is read from ours.
  process.setStandardInputFile(QProcess::nullDevice());
  if (showWindow == ShowWindow::Hide) {
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
  } else {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
  }

  if (!wait) {
    // Detached, so that it outlives this program (the restart after an update).
    return process.startDetached() ? kStillActive : -1;
  }
  process.start();
  if (!process.waitForStarted(-1)) return -1;
  process.waitForFinished(-1);
  return process.exitCode();
}

QString GetTempDir() {
  QString dir = QDir::tempPath();
  if (dir.isEmpty()) return QString();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}
