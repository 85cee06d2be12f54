// The seal stock report (1105): seeded from cashier/report_definitions, run
// through the report runner, and opened by the seal picker's "Estoque" button.
#include "SourceTree.h"
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "cashier/seals/SealTypes.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/QueryDataSource.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

#include "common/PdfBytes.h"

namespace {
// The report definitions are read from the source tree itself, both when the database is seeded
// and when a test reads one directly.
const QString kRoot = SourceTree::root();

// Takes no connection, so it works only after initTestCase has opened the database. It returns the
// first column of the first row; the statement has to yield one.
QString scalar(const QString& sql) {
  TQryCONSULTA q;
  q.setSQL(sql);
  q.open();
  return q.field(0).asString();
}
}  // namespace

// Checks the stock report from its stored definition to the finished PDF. One database is seeded
// with the report definitions and a small stock, and the tests share it, so a test that adds rows
// has to remove them. The report is run through TRelatorio, its PDF is turned back into text, and
// the rows are matched by pattern. After each test no report or data source may be left alive,
// which is why the runners sit in inner blocks.
class TestSealStockReport : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;

  // Valid only between initTestCase and cleanupTestCase, while dm_ is open.
  DbConnection& db() { return dm_->DATABASE; }

 private slots:
  void initTestCase() {
    ReportSeeds::Loaded n;
    dm_ = ReportDatabase::open(dir_.path(), kRoot, &n);
    QVERIFY(dm_->DATABASE.isConnected());
    // A lower bound, so that adding further definitions does not break the test.
    QVERIFY(n.definitions >= 2);
    // This name is looked for again in the title band of the PDF.
    ExecInTransaction(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DE SELOS DE TESTE')"));

    // Type 5: six seals, one reserved and then used, one reserved; type 1: one
    // free and one used; the used ones are not stock any more.
    QStringList rows;
    for (int i = 1; i <= 6; ++i) rows << QStringLiteral("(5, 'AB%1', curdate())").arg(i, 6, 10, QLatin1Char('0'));
    rows << "(1, 'DG000010', curdate())" << "(1, 'DG000011', curdate())";
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values ") + rows.join(','));
    SealHolder h{QStringLiteral("k-ana"), QStringLiteral("ANA")};
    // Of the type 5 seals, AB000001 stays reserved, AB000002 is used by the next call, and 3 to 6
    // remain free: four free, one reserved. The consume call has to name the same holder.
    Seals::reserveChosen(db(), 5, {"AB000001", "AB000002"}, h);
    Seals::consume(db(), 5, {"AB000002"}, SealUse{}, h);
    db().exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = now() where selo = 'DG000011'"));
  }
  void cleanupTestCase() {
    ReportDatabase::close(dm_);
  }
  // Clears the dialogs recorded so far, because the tests count them from zero.
  void init() { DialogScript::reset(); }
  void cleanup() {
    QCOMPARE(TRelatorio::liveCount(), 0);
    QCOMPARE(QueryDataSource::liveCount(), 0);
  }

  void seedingStoresTheDefinitionOnTheStockIndex() {
    // concat_ws leaves out null columns, so a missing value shortens the joined text and fails the
    // comparison.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', titulo, local, grupo, origem, tipo, layout) from sistema_relatorios where id = 1105")),
             QStringLiteral("Estoque de Selos|Caixa|Selos|Sistema|LISTA|Modelo Padrão"));
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(kRoot + QStringLiteral("/cashier/report_definitions/1105_estoque_selos"));
    QCOMPARE(d.tabelas.rowCount(), 1);
    QCOMPARE(d.tabelas.text(0, QStringLiteral("titulo")), QStringLiteral("Estoque"));
    // With no questions defined, the report can run without asking for anything.
    QCOMPARE(d.perguntas.rowCount(), 0);
    const DbResult plan = db().query(QStringLiteral("explain ") + d.tabelas.text(0, QStringLiteral("sql")));
    // The plan's first row must not be a full table scan.
    QVERIFY(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"));
  }

  void pdfListsFreeAndReservedSealsPerType() {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The block destroys the report before its output is examined.
      TRelatorio r;
      QVERIFY(r.AbrirPDF(kSealStockReport, {}, pdf));
    }
    // Errors would show up as dialogs, so no recorded text means that the run was silent.
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
    const QString text = pdfText(pdf.data());
    QCOMPARE(pdfPages(pdf.data()), 1);
    QVERIFY2(text.contains(QStringLiteral("ESTOQUE DE SELOS")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("CARTÓRIO DE SELOS DE TESTE")));  // the model's title band
    QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));              // the model's footer
    // Type, free, reserved, first and last free, in type order; the used seals are gone.
    const QRegularExpression type1(QStringLiteral("Selo 01 - REG. DISTRIBUIÇÃO\\s+1\\s+0\\s+DG000010\\s+DG000010\\n"));
    // The first free seal is AB000003, because 1 is reserved and 2 is used. Gaps are matched as
    // any white space, since the text comes out of a page layout.
    const QRegularExpression type5(QStringLiteral("Selo 05 - NOTARIAL I\\s+4\\s+1\\s+AB000003\\s+AB000006\\n"));
    QVERIFY2(type1.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(type5.match(text).hasMatch(), qPrintable(text));
    QVERIFY(type1.match(text).capturedStart() < type5.match(text).capturedStart());
    // The totals add both types: 1 + 4 free and 0 + 1 reserved.
    QVERIFY2(QRegularExpression(QStringLiteral("Total\\s+5\\s+1\\s*\\n")).match(text).hasMatch(), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("DG000011")));
    QVERIFY(!text.contains(QStringLiteral("AB000002")));
  }

  // Each type shows its code and name as the stock window and the picker
  // caption them, whole in its column; a type outside 1 to 15 keeps its code.
  void typesShowTheirCodeAndName() {
    QStringList rows;
    // Types 1 and 5 have their seals from initTestCase; 16 is added as a type without a caption.
    // The ZZ prefix marks these rows for removal.
    for (int t = 2; t <= 16; ++t)
      if (t != 5) rows << QStringLiteral("(%1, 'ZZ%2', curdate())").arg(t).arg(t, 6, 10, QLatin1Char('0'));
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values ") + rows.join(','));
    // Runs even when a failed check returns early, so the other tests find the stock as it was
    // seeded.
    const auto removeThem = qScopeGuard([this] { db().exec(QStringLiteral("delete from caixa_selos_estoque where selo like 'ZZ%'")); });
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      QVERIFY(r.AbrirPDF(kSealStockReport, {}, pdf));
    }
    const QByteArray shots = qgetenv("LEDRANO_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
      QFile f(QString::fromLocal8Bit(shots) + QStringLiteral("/rel_1105.pdf"));
      if (f.open(QIODevice::WriteOnly)) f.write(pdf.data());
    }
    const QString text = pdfText(pdf.data());
    int at = 0;
    for (int t = SealTypes::kFirst; t <= SealTypes::kLast; ++t) {
      // The caption is escaped because it can contain characters with a meaning in a pattern, such
      // as the dot in "REG.".
      const QRegularExpression row(QStringLiteral("\\n\\s*") + QRegularExpression::escape(SealTypes::shortCaption(t)) +
                                   QStringLiteral("\\s+\\d+\\s+\\d+\\s"));
      const QRegularExpressionMatch m = row.match(text, at);
      QVERIFY2(m.hasMatch(), qPrintable(SealTypes::shortCaption(t) + QStringLiteral("\n") + text));
      // The next search starts where this match ended, so the captions must appear in type order
      // as well as be present.
      at = int(m.capturedEnd());
    }
    QVERIFY2(QRegularExpression(QStringLiteral("\\n\\s*Selo 16\\s+1\\s+0\\s+ZZ000016")).match(text, at).hasMatch(), qPrintable(text));
  }

  void carregarCountsThePages() {
    // Starts at -1, so the 1 checked below can only have come from Abrir.
    int paginas = -1;
    {
      TRelatorio r;
      QVERIFY(r.Abrir(kSealStockReport, false, {}, QStringLiteral("carregar"), paginas));
    }
    QCOMPARE(paginas, 1);
  }

  void stockButtonOpensTheReportPreview() {
    TCaixa_Selos_Selecionar picker;
    picker.SELO = 5;
    auto* button = picker.findChild<QPushButton*>(QStringLiteral("RelatorioEstoque"));
    QVERIFY(button);
    button->click();
    // Exactly one dialog must have been shown by the click.
    QCOMPARE(DialogScript::shown().size(), 1);
    // The preview and nothing else: no error message came before it.
    QCOMPARE(DialogScript::shown().first().name, QStringLiteral("sist_RelatorioPreview"));
  }
};

QTEST_MAIN(TestSealStockReport)
#include "tst_SealStockReport.moc"
