// The reports of the protest and cancellation steps (1714, 1719; the protest
// instrument 1713 is the protest exchange's):
// seeded for the protest module, each lists exactly the titles whose
// protocol numbers it is given, through an index, and a hostile answer
// stays a text.
#include "SourceTree.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/ReportPdf.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/ReportSqlText.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// Both tests only read, so the titles are inserted once in initTestCase and not before each test.
// A new test that changes them would affect those that run after it.
class TestProtestoPosPrazoRelatorio : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  // Being declared after dm_, this directory would be removed first at destruction, so the
  // database has to be closed in cleanupTestCase.
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }
  // Runs a report with one answer, the list of protocol numbers, and returns the text of the
  // resulting PDF.
  QString pdf(int id, const QString& numeros) { return reportPdfText(id, {numeros}); }

  // Enough other titles that the plans are those of a real register.
  void manyOtherTitles() {
    QStringList pagos;
    // Numbers from 100000 and keys p0 to p1999 stay clear of the titles r1 to r4 the tests look
    // for.
    for (int i = 0; i < 2000; ++i) pagos << QStringLiteral("('p%1', %2, 'PAGO')").arg(i).arg(100000 + i);
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao) values ") + pagos.join(u','));
    db().exec(QStringLiteral("analyze table tb_protesto"));
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DE TESTE')"));
    // One title for each outcome: protested, returned and cancelled, plus a second protested one,
    // number 4, that no test asks for and that must therefore stay out of the lists.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, numero, data, situacao, tit_especie_sigla, tit_numero, dev_nome, apres_nome, "
        "tit_valorprotestado, pt_data, pt_livro, pt_folha, pt_flado, pt_selo, dv_data, dv_processo, ca_data, "
        "ca_processo, ca_selo) values "
        "('r1', 1, '2026-03-02', 'PROTESTADO', 'DM', 'NF 1', 'MARIA SOUZA', 'BANCO A', 1234.5, '2026-03-10', 1, 3, ':V', "
        "'PT001', null, null, null, null, null),"
        "('r2', 2, '2026-03-03', 'DEVOLVIDO', 'NP', 'NP 2', 'JOAO LIMA', 'BANCO B', 10, null, null, null, null, null, "
        "'2026-03-09', 42, null, null, null),"
        "('r3', 3, '2026-03-04', 'CANCELADO', 'CH', 'CH 3', 'ANA PAULA', 'BANCO C', 99.99, '2026-03-11', 1, 4, '', "
        "'PT002', null, null, '2026-04-01', 7, 'CA001'),"
        "('r4', 4, '2026-03-04', 'PROTESTADO', 'DM', 'NF 4', 'OUTRO DEVEDOR', 'BANCO D', 5, '2026-03-11', 1, 5, '', "
        "'PT003', null, null, null, null, null)"));
    // Comes last so that the statistics it refreshes also cover the four titles above.
    manyOtherTitles();
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() { DialogScript::reset(); }

  void seededForTheProtestModuleAndServedByAnIndex_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("linha");
    QTest::newRow("1714") << 1714 << "1714_protestos_devolucoes"
                          << QString::fromUtf8("Relação de Títulos Protestados e Devolvidos|Protesto|LISTA");
    QTest::newRow("1719") << 1719 << "1719_cancelamento_protesto"
                          << QString::fromUtf8("Cancelamento de Protesto|Protesto|CERTIDÃO");
  }
  // Checks the seeded row first and then the report's query as its definition folder holds it. The
  // query is completed with the answer "1,3", the way a user would list two protocols, and passed
  // to explain.
  void seededForTheProtestModuleAndServedByAnIndex() {
    QFETCH(int, id);
    QFETCH(QString, pasta);
    QFETCH(QString, linha);
    const DbResult r = db().query(
        QStringLiteral("select concat_ws('|', titulo, local, tipo) from sistema_relatorios where id = %1").arg(id));
    QCOMPARE(r.text(0, 0), linha);
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(SourceTree::path("/protest/report_definitions/") + pasta);
    QCOMPARE(d.perguntas.rowCount(), 1);
    const QString sql = ReportSqlText::substitute(d.tabelas.text(0, QStringLiteral("sql")),
                                                  {{1, QStringLiteral("Texto"), QStringLiteral("1,3"), QString()}}, db());
    const DbResult plan = db().query(QStringLiteral("explain ") + sql);
    // Only the table with alias t is held to the rule; a full scan of another table in the query
    // is accepted.
    for (int i = 0; i < plan.rowCount(); ++i)
      if (plan.text(i, plan.columnIndex(u"table")) == QLatin1String("t"))
        QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(sql));
  }

  void eachListsTheTitlesGiven_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("numeros");
    QTest::addColumn<QStringList>("presentes");
    QTest::addColumn<QStringList>("ausentes");
    // Title 1 has book 1, leaf 3 and side :V, printed as "L:001 F:003:V" with both numbers padded
    // to three digits. The return process 42 of title 2 is padded to six.
    QTest::newRow("protests and returns") << 1714 << "1,2"
                                          << QStringList{"RELAÇÃO DE TÍTULOS PROTESTADOS E DEVOLVIDOS", "MARIA SOUZA",
                                                         "L:001 F:003:V", "JOAO LIMA", "000042", "Títulos: 2"}
                                          << QStringList{"ANA PAULA", "OUTRO DEVEDOR"};
    QTest::newRow("cancellation") << 1719 << "3"
                                  << QStringList{"CANCELAMENTO DE PROTESTO", "ANA PAULA", "000007", "CA001",
                                                 "Cancelamentos: 1"}
                                  << QStringList{"MARIA SOUZA"};
    // The answer closes a quote and adds a condition that is true for every row. If it were read
    // as part of the query, MARIA SOUZA would be listed, so her absence is the whole check.
    QTest::newRow("a hostile answer is only text") << 1714 << "1') or ('1'='1"
                                                   << QStringList() << QStringList{"MARIA SOUZA"};
  }
  void eachListsTheTitlesGiven() {
    QFETCH(int, id);
    QFETCH(QString, numeros);
    QFETCH(QStringList, presentes);
    QFETCH(QStringList, ausentes);
    const QString text = pdf(id, numeros);
    // The failure message includes the full page text, because the missing piece alone would not
    // show what was printed instead.
    for (const QString& p : presentes) QVERIFY2(text.contains(p), qPrintable(p + QStringLiteral(" em ") + text));
    for (const QString& a : ausentes) QVERIFY2(!text.contains(a), qPrintable(a));
  }
};

// The test class is defined in this source file, so its .moc output is included below for the
// Q_OBJECT code to be compiled.
QTEST_MAIN(TestProtestoPosPrazoRelatorio)
#include "tst_ProtestoPosPrazoRelatorio.moc"
