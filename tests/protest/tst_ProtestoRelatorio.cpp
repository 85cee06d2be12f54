// The register's report (1700): seeded from protest/report_definitions for
// the module of the register window, run through the report runner with the
// state as its question.
#include "SourceTree.h"
#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

#include "common/PdfBytes.h"

// Follows report 1700 from its stored definition to the text of the finished PDF, on one database
// that initTestCase opens and fills and cleanupTestCase closes. One test compares the stored row
// and asks the database for the query's plan; the other runs the report for a single state and
// reads the PDF back as text. Neither test writes to the tables itself.
class TestProtestoRelatorio : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  // Declared after dm_, so it is destroyed first; the explicit close in cleanupTestCase ends the
  // database while this directory still exists.
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DE PROTESTO DE TESTE')"));
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, data, situacao, tit_especie_sigla, tit_numero, dev_nome, tit_valorprotestado) "
        "values ('r1', '2026-03-02', 'APONTADO', 'DM', 'NF 1', 'MARIA SOUZA', 1234.5),"
        "('r2', '2026-03-03', 'PAGO', 'NP', 'NP 2', 'JOAO LIMA', 10),"
        "('r3', '2026-03-04', 'APONTADO', 'CH', 'CH 3', 'ANA PAULA', 99.99)"));
  }
  void cleanupTestCase() {
    ReportDatabase::close(dm_);
  }
  void init() { DialogScript::reset(); }

  void seededForTheRegistersModule() {
    const DbResult r = db().query(QStringLiteral("select concat_ws('|', titulo, local, grupo, tipo) from sistema_relatorios "
                                                 "where id = 1700"));
    QCOMPARE(r.text(0, 0), QString::fromUtf8("Títulos por Situação|Protesto|Cadastro|LISTA"));
    const ReportSeeds::Definition d = ReportSeeds::readDefinition(
        SourceTree::path("/protest/report_definitions/1700_titulos_situacao"));
    QCOMPARE(d.perguntas.rowCount(), 1);
    // The swap is plain text and adds no quotes, so the stored SQL has to carry them around PRM001
    // itself.
    const QString sql = d.tabelas.text(0, QStringLiteral("sql")).replace(QStringLiteral("PRM001"), QStringLiteral("PAGO"));
    const DbResult plan = db().query(QStringLiteral("explain ") + sql);
    // In an explain row, type ALL means a full table scan, so filtering by state must go through
    // an index.
    QVERIFY(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"));
  }

  void listsTheTitlesOfTheChosenState() {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The runner is destroyed at the end of this block, before the buffer is read.
      TRelatorio r;
      QVERIFY(r.AbrirPDF(1700, {QStringLiteral("APONTADO")}, pdf));
    }
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
    const QString text = pdfText(pdf.data());
    QVERIFY2(text.contains(QString::fromUtf8("TÍTULOS POR SITUAÇÃO")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("MARIA SOUZA")));
    QVERIFY(text.contains(QStringLiteral("R$ 1.234,50")));
    QVERIFY(text.contains(QStringLiteral("ANA PAULA")));
    QVERIFY(!text.contains(QStringLiteral("JOAO LIMA")));
    // Date order (2 March, then 4 March) puts MARIA first, whereas name order would put ANA first.
    QVERIFY(text.indexOf(QStringLiteral("MARIA SOUZA")) < text.indexOf(QStringLiteral("ANA PAULA")));
    QVERIFY2(text.contains(QString::fromUtf8("Títulos: 2")), qPrintable(text));
  }
};

QTEST_MAIN(TestProtestoRelatorio)
#include "tst_ProtestoRelatorio.moc"
