// The report fuzz targets' seed corpora and every crash input they found,
// replayed through the same checks: each must be read or refused cleanly.
#include "SourceTree.h"
#include <QtTest>

#include "fuzz/ReportFuzzChecks.h"
#include "fuzz/ReportSqlFuzzChecks.h"

namespace {

// Collects name and content of every readable file for one target: the whole corpus folder named
// after it, plus those files in the shared crash folder that start with its prefix, such as
// "engine-*". A missing folder adds nothing and raises no error, so the caller must check for an
// empty list.
QList<QPair<QString, QByteArray>> inputs(const QString& target, const QString& crashPrefix) {
  QList<QPair<QString, QByteArray>> out;
  QDir corpus(SourceTree::testData("/../../../fuzz/corpus/") + target);
  for (const QFileInfo& f : corpus.entryInfoList(QDir::Files)) {
    QFile file(f.filePath());
    if (file.open(QIODevice::ReadOnly)) out.append({f.fileName(), file.readAll()});
  }
  QDir crashes(SourceTree::testData("/fuzz"));
  for (const QFileInfo& f : crashes.entryInfoList({crashPrefix + QLatin1Char('*')}, QDir::Files)) {
    QFile file(f.filePath());
    if (file.open(QIODevice::ReadOnly)) out.append({f.fileName(), file.readAll()});
  }
  return out;
}

}  // namespace

// Runs one test row per input file: replay_data() lists the files of each target, and replay()
// picks the check by the target name carried in the row.
class tst_ReportFuzzRegressions : public QObject {
  Q_OBJECT

 private slots:
  void replay_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("bytes");
    // Each pair holds the corpus folder name, which also selects the check in replay(), and the
    // prefix of that target's crash files.
    const QList<std::pair<QString, QString>> targets = {{QStringLiteral("fuzz_datapacket"), QStringLiteral("datapacket-")},
                                                        {QStringLiteral("fuzz_report_template"), QStringLiteral("template-")},
                                                        {QStringLiteral("fuzz_expression"), QStringLiteral("expression-")},
                                                        {QStringLiteral("fuzz_report_engine"), QStringLiteral("engine-")},
                                                        {QStringLiteral("fuzz_report_sql"), QStringLiteral("reportsql-")}};
    for (const auto& [target, prefix] : targets) {
      const auto files = inputs(target, prefix);
      // Stops a wrong path from passing unnoticed as a target with no rows.
      QVERIFY2(!files.isEmpty(), qPrintable(target));
      for (const auto& [name, bytes] : files) QTest::newRow(qPrintable(target + QLatin1Char('/') + name)) << target << bytes;
    }
  }
  void replay() {
    QFETCH(QString, target);
    QFETCH(QByteArray, bytes);
    bool ok = false;
    // The last branch takes every name not matched before it, so a target added to the list needs
    // its own branch here, or its bytes go to the engine check.
    if (target == QLatin1String("fuzz_datapacket")) ok = ReportFuzzChecks::dataPacket(bytes);
    else if (target == QLatin1String("fuzz_report_template")) ok = ReportFuzzChecks::reportTemplate(bytes);
    else if (target == QLatin1String("fuzz_expression")) ok = ReportFuzzChecks::expression(bytes);
    else if (target == QLatin1String("fuzz_report_sql")) ok = ReportFuzzChecks::reportSql(bytes);
    else ok = ReportFuzzChecks::engine(bytes);
    QVERIFY(ok);
  }
};

QTEST_MAIN(tst_ReportFuzzRegressions)
#include "tst_ReportFuzzRegressions.moc"
