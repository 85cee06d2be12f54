// The seal stock report (1105): its query over the stock and its template.
#include <QFile>
#include <QtTest>

#include "TestDatabase.h"
#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"

namespace {
QString reportFile(const QString& name) {
  return QStringLiteral(LEDRANO_SOURCE_DIR "/cashier/reports/") + name;
}
QByteArray readFile(const QString& name) {
  QFile f(reportFile(name));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing %s", qPrintable(name));
  return f.readAll();
}
}  // namespace

class TestSealStockReport : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }

  void reportListsFreeAndReservedSealsPerType() {
    QStringList rows;
    for (int i = 1; i <= 6; ++i) rows << QStringLiteral("(5, 'AB%1', curdate())").arg(i, 6, 10, QLatin1Char('0'));
    rows << "(1, 'DG000010', curdate())" << "(1, 'DG000011', curdate())";
    db_->exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values ") + rows.join(','));
    SealHolder h{QStringLiteral("k-ana"), QStringLiteral("ANA")};
    Seals::reserveChosen(*db_, 5, {"AB000001", "AB000002"}, h);
    Seals::consume(*db_, 5, {"AB000002"}, SealUse{}, h);
    db_->exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = now() where selo = 'DG000011'"));

    const QString sql = QString::fromUtf8(readFile(QStringLiteral("1105_estoque.sql")));
    const DbResult r = db_->query(sql);
    QCOMPARE(r.rowCount(), 2);
    QStringList got;
    for (int i = 0; i < r.rowCount(); ++i)
      got << QStringList{r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5)}.join('|');
    QCOMPARE(got, (QStringList{"Selo 01|1|0|DG000010|DG000010", "Selo 05|4|1|AB000003|AB000006"}));
    const DbResult plan = db_->query(QStringLiteral("explain ") + sql);
    QVERIFY(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"));

    MemoryDataSource estoque(QStringLiteral("Estoque"),
                             {"tipo", "selo_tipo", "livres", "reservados", "primeiro", "ultimo"});
    for (int i = 0; i < r.rowCount(); ++i) {
      QVariantList v;
      for (int c = 0; c < 6; ++c) v << r.value(i, c);
      estoque.addRow(v);
    }
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(readFile(QStringLiteral("1105_relatorio.xml"))));
    engine.addDataSource(&estoque);
    const PreparedReport report = engine.prepare();
    QCOMPARE(report.pageCount(), 1);
    QStringList texts;
    for (const PreparedItem& item : report.pages[0].items)
      if (item.kind == PreparedItem::Text) texts << item.lines.join(' ');
    for (const char* t : {"Estoque de Selos", "Selo 05", "AB000003", "AB000006", "DG000010", "Total", "Página 1 de 1"})
      QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    QCOMPARE(texts.filter(QRegularExpression("^5$")).size(), 1);  // 1 + 4 free in all
    if (!qEnvironmentVariableIsEmpty("LEDRANO_SCREENSHOT_DIR"))
      ReportRenderer::renderPage(report.pages[0]).save(qEnvironmentVariable("LEDRANO_SCREENSHOT_DIR") + "/seal_report_1105.png");
  }
};

QTEST_MAIN(TestSealStockReport)
#include "tst_SealStockReport.moc"
