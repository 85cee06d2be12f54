// The deadline window's reports (1715 payments, 1716 suspensions): seeded for
// the protest module, served by the protocol key, and run through the report
// runner with the confirmation's list of protocol numbers as the first answer.
#include "SourceTree.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// The tests share one database, seeded once in initTestCase, so its four rows have to serve both
// reports. One data-driven test checks how a report is registered and how its query is planned;
// the other reads the text of the PDF it produces. init() resets the dialog script before each
// data row, so dialog texts found later belong to that row.
class TestNoPrazoRelatorios : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DE TESTE')"));
    // Protocol 4 is the control row: it is PAGO like 1 and 2, but no list of protocols below names
    // it, so its debtor must stay out of the payments report.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, numero, data, situacao, tit_especie_sigla, tit_numero, dev_nome, "
        "tit_valorprotestado, pg_data, st_data, st_selo) values "
        "('r1', 1, '2026-03-02', 'PAGO', 'DM', 'NF 1', 'MARIA SOUZA', 1234.5, '2026-03-05', null, null),"
        "('r2', 2, '2026-03-03', 'PAGO', 'NP', 'NP 2', 'JOAO LIMA', 10, '2026-03-06', null, null),"
        "('r3', 3, '2026-03-04', 'SUSTADO', 'CH', 'CH 3', 'ANA PAULA', 99.99, null, '2026-03-07', 'AB000007'),"
        "('r4', 4, '2026-03-04', 'PAGO', 'CH', 'CH 4', 'OUTRO PAGO', 5, '2026-03-07', null, null)"));
  }
  // Closes the module while dir_ still exists; dir_ is declared after dm_ and would otherwise be
  // destroyed first.
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() { DialogScript::reset(); }

  void seededAndServedByTheProtocolKey_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("payments") << 1715 << "1715_pagamentos_prazo" << QString::fromUtf8("Títulos Pagos no Prazo");
    QTest::newRow("suspensions") << 1716 << "1716_sustacoes_judiciais" << QString::fromUtf8("Sustações Judiciais");
  }
  void seededAndServedByTheProtocolKey() {
    QFETCH(int, id);
    QFETCH(QString, pasta);
    QFETCH(QString, titulo);
    const DbResult r = db().query(
        QStringLiteral("select concat_ws('|', titulo, local) from sistema_relatorios where id = %1").arg(id));
    QCOMPARE(r.text(0, 0), titulo + QStringLiteral("|Protesto"));
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(SourceTree::path("/protest/report_definitions/") + pasta);
    // The report's query carries PRM001 where the protocol list belongs. Replacing it by 1,3 makes
    // the text complete SQL that explain accepts.
    const QString sql = d.tabelas.text(0, QStringLiteral("sql")).replace(QStringLiteral("PRM001"), QStringLiteral("1,3"));
    const DbResult plan = db().query(QStringLiteral("explain ") + sql);
    // EXPLAIN gives a row per table read. For alias p the access type ALL would mean a full scan,
    // so a query that can no longer use a key fails here.
    for (int i = 0; i < plan.rowCount(); ++i)
      if (plan.text(i, plan.columnIndex(u"table")) == QLatin1String("p"))
        QVERIFY(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"));
  }

  void listsTheTitlesOfTheStep_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("numeros");
    QTest::addColumn<QStringList>("contem");
    QTest::addColumn<QStringList>("falta");
    // Protocol 3 is listed but SUSTADO, so two titles are counted, not three.
    QTest::newRow("payments") << 1715 << "2,1,3"
                              << QStringList{"TÍTULOS PAGOS NO PRAZO", "MARIA SOUZA", "R$ 1.234,50", "05/03/2026",
                                             "JOAO LIMA", "Títulos pagos: 2"}
                              << QStringList{"ANA PAULA", "OUTRO PAGO"};
    // The blank and the x must not break the list: 3 and 1 remain, 1 is PAGO and drops out, which
    // leaves a count of 1.
    QTest::newRow("suspensions") << 1716 << "3, x,1"
                                 << QStringList{"SUSTAÇÕES JUDICIAIS", "ANA PAULA", "AB000007", "07/03/2026",
                                                "Títulos sustados: 1"}
                                 << QStringList{"MARIA SOUZA"};
  }
  void listsTheTitlesOfTheStep() {
    QFETCH(int, id);
    QFETCH(QString, numeros);
    QFETCH(QStringList, contem);
    QFETCH(QStringList, falta);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The inner block destroys the report before the bytes in pdf are read.
      TRelatorio r;
      QVERIFY(r.AbrirPDF(id, {numeros}, pdf));
    }
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
    const QString text = pdfText(pdf.data());
    for (const QString& c : contem) QVERIFY2(text.contains(c), qPrintable(c + QStringLiteral(" in ") + text));
    for (const QString& c : falta) QVERIFY2(!text.contains(c), qPrintable(c));
  }
};

QTEST_MAIN(TestNoPrazoRelatorios)
#include "tst_NoPrazoRelatorios.moc"
