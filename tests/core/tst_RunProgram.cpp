/*
 * Starts real programs from a command line and checks what the caller gets back: the exit code
 * when it waits, kStillActive when it does not, and -1 when nothing could be started or the line
 * is too long. The commands are sh, true and false, so a Unix-like system is needed. Files in
 * temporary folders show whether and when a child ran.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/kernel/Processes.h"

class tst_RunProgram : public QObject {
  Q_OBJECT

 private slots:
  void waitingGivesTheExitCode_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << "true" << 0;
    QTest::newRow("failure") << "false" << 1;
    // If the quotes were lost, sh would take "exit" alone as its command and 7 as a further
    // argument, and the code would be 0.
    QTest::newRow("quoted argument") << "sh -c \"exit 7\"" << 7;
  }
  void waitingGivesTheExitCode() {
    QFETCH(QString, commandLine);
    QFETCH(int, exitCode);
    QCOMPARE(RunProgram(commandLine, ShowWindow::Hide, true), exitCode);
  }

  void waitingWaitsForTheEnd() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("fim");
    // The child writes only after its sleep, so a call that returned early would find no file to
    // open.
    const QString line = QStringLiteral("sh -c \"sleep 0.3; echo pronto > '%1'\"").arg(marker);
    QCOMPARE(RunProgram(line, ShowWindow::Hide, true), 0);
    QFile f(marker);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("pronto\n"));
  }

  void notWaitingReturnsWhileItRuns() {
    QTemporaryDir dir;
    const QString started = dir.filePath("inicio");
    const QString ended = dir.filePath("fim");
    // Ends on its own when it finds the folder gone, so nothing is left running.
    const QString line = QStringLiteral("sh -c \"touch '%1'; while [ -d '%2' ] && [ ! -e '%2/parar' ]; do sleep 0.05; done; touch '%3'\"")
                             .arg(started, dir.path(), ended);
    QCOMPARE(RunProgram(line, ShowWindow::Normal, false), kStillActive);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
    // The loop goes on until "parar" appears or the folder is gone, so the end marker cannot exist
    // yet.
    QVERIFY(!QFile::exists(ended));
    QFile stop(dir.filePath("parar"));
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ended), 10000);
  }

  void programThatCannotStartGivesMinusOne_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("wait");
    QTest::newRow("missing, waiting") << "/nao/existe/atualizador.exe -x" << true;
    QTest::newRow("missing, not waiting") << "/nao/existe/atualizador.exe" << false;
    QTest::newRow("empty") << "" << true;
  }
  void programThatCannotStartGivesMinusOne() {
    QFETCH(QString, commandLine);
    QFETCH(bool, wait);
    QCOMPARE(RunProgram(commandLine, ShowWindow::Hide, wait), -1);
  }

  void commandLineLongerThanTheLimitIsNotRun() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("rodou");
    const QString head = QStringLiteral("sh -c \"touch '%1'\" ").arg(marker);
    // The padding becomes one more argument, which the shell command ignores, so the line reaches
    // the limit exactly and still does its work.
    const QString fits = head + QString(kMaxCommandLine - head.size(), QLatin1Char('x'));
    QCOMPARE(fits.size(), kMaxCommandLine);
    QCOMPARE(RunProgram(fits, ShowWindow::Hide, true), 0);
    // Proves that the line ran, and clears the marker so that the next check can show the longer
    // one did not.
    QVERIFY(QFile::remove(marker));
    QCOMPARE(RunProgram(fits + QLatin1Char('x'), ShowWindow::Hide, true), -1);
    QVERIFY(!QFile::exists(marker));
  }

  void tempDirIsTheSystemsEndingWithSeparator() {
    QTemporaryDir own;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", own.path().toLocal8Bit());
    const QString dir = GetTempDir();
    // Restored before the comparison, because a failed QCOMPARE would leave the function with the
    // variable still changed.
    qputenv("TMPDIR", saved);
    QCOMPARE(dir, QDir(own.path()).canonicalPath() + QLatin1Char('/'));
    QVERIFY(GetTempDir().endsWith(QLatin1Char('/')));
  }
};

QTEST_GUILESS_MAIN(tst_RunProgram)
#include "tst_RunProgram.moc"
