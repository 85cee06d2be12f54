/*
 * Sends raw jobs to printers opened by name, checking that bytes reach a file: target untouched,
 * that a failed send returns false with an error text, and that a plain queue name yields a
 * CupsRawPrinter.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "core/print/RawPrinter.h"

class tst_RawPrinter : public QObject {
  Q_OBJECT
 private slots:
  void fileJobsKeepEveryByteInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stamp.prn"));
    // Control and high bytes must pass untouched: code-page frames and printer escapes.
    const QByteArray first("\x1b@\xc9\xcd\xbb\r\n\x00\xff", 10);
    const QByteArray second("\x0c", 1);
    auto printer = OpenRawPrinter(QStringLiteral("file:") + path);
    QString error;
    QVERIFY(printer->send(first, QStringLiteral("1"), &error));
    QVERIFY(printer->send(second, QStringLiteral("2"), &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must hold both jobs, so the second send has to append; truncating on each job would
    // leave only the form feed.
    QCOMPARE(f.readAll(), first + second);
  }

  void aPrinterThatCannotBeWrittenSaysWhy() {
    QTemporaryDir dir;
    // The new temporary folder has no missing/folder inside, so nothing can be created at this
    // path.
    auto printer = OpenRawPrinter(dir.filePath(QStringLiteral("missing/folder/lp0")));
    QString error;
    QVERIFY(!printer->send("x", QStringLiteral("job"), &error));
    QVERIFY(!error.isEmpty());
  }

  void queueNamesGoToCups() {
    auto printer = OpenRawPrinter(QStringLiteral("EPSON_LX300"));
    auto* cups = dynamic_cast<CupsRawPrinter*>(printer.get());
    QVERIFY(cups);
    QCOMPARE(cups->queue(), QStringLiteral("EPSON_LX300"));
  }
};

QTEST_GUILESS_MAIN(tst_RawPrinter)
#include "tst_RawPrinter.moc"
