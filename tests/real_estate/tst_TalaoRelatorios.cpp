// The receipt book's reports, seeded from real_estate/report_definitions for
// the module's catalogue ("RI%") and run through the report runner with the
// book's number as their question: 1813 with the book's acts of "Tabela VII",
// 1809 with its state history.
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "SourceTree.h"
#include "common/PdfBytes.h"
#include "core/ui/DialogScript.h"
#include "real_estate/talao/TalaoNovo.h"
#include "real_estate/talao/TalaoRelatorio.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// One receipt book, saved in initTestCase, serves every test here. The tests only read it, so they
// can run in any order or alone.
class tst_TalaoRelatorios : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }
  // Returns the printed text of a report, or "not run: " with the dialogs shown, so that a failed
  // QVERIFY2 tells why.
  QString text(int report, const QString& numero) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The runner lives in its own block, so it is destroyed before the PDF's bytes are read.
      TRelatorio r;
      if (!r.AbrirPDF(report, {numero}, pdf)) return QStringLiteral("not run: ") + DialogScript::texts().join('|');
    }
    return pdfText(pdf.data());
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (data, cliente, status_pgto) values (now(), 'ANA SILVA', 3)"));
    const int a = int(db().lastInsertId());
    // Three acts with codes 7025 and 7101 and one with 1001, which theNewBookPrintsItsActs expects
    // to be left out.
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, ato_qtde_auxiliar, ato_valor_doc, ato_descricao) "
                             "values (%1, '7025', 0, 0, 'PROTOCOLO'), (%1, '7101', 2, 1500, 'REGISTRO'), "
                             "(%1, '7101', 1, 1500, 'REGISTRO'), (%1, '1001', 0, 0, 'OUTRA TABELA')")
                  .arg(a));
    NovoTalao n;
    n.atendimentoId = a;
    n.apresentante = QStringLiteral("ANA SILVA");
    n.contato = QStringLiteral("ANA");
    // Gravar's return value links the history row below to the book; the reports are asked with
    // the book's number, "1", instead.
    const int t = TalaoNovo::Gravar(db(), n, TalaoNovo::LerAtos(db(), a));
    db().exec(QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo, observacao) values "
                             "(%1, 2, 'em análise')")
                  .arg(t));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  // Runs before each test, so the dialogs text() reports are that test's own.
  void init() { DialogScript::reset(); }

  void bothAreInTheModulesCatalogue() {
    QCOMPARE(db().query(QStringLiteral("select group_concat(id order by id) from sistema_relatorios where local like 'RI%'"))
                 .text(0, 0),
             QStringLiteral("1809,1813"));
  }

  void theNewBookPrintsItsActs() {
    const QString t = text(TalaoRelatorio::kTalao, QStringLiteral("1"));
    QVERIFY2(t.contains(QStringLiteral("Talão nº 000001")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("Protocolo: 000001")));
    QVERIFY(t.contains(QStringLiteral("ANA SILVA")));
    QVERIFY(t.contains(QStringLiteral("R$ 1.500,00")));
    QVERIFY(t.contains(QStringLiteral("PROTOCOLO")));
    // An absence proves something only after the checks above: a report that did not run would
    // lack this text too.
    QVERIFY(!t.contains(QStringLiteral("OUTRA TABELA")));
  }

  void theEntryPrintsTheHistory() {
    const QString t = text(TalaoRelatorio::kEntrada, QStringLiteral("1"));
    QVERIFY2(t.contains(QStringLiteral("ENTRADA")), qPrintable(t));
    // The comparison is case-sensitive, so the note 'em análise' cannot satisfy this check; the
    // capitals must come from elsewhere in the report.
    QVERIFY(t.contains(QStringLiteral("ANÁLISE")));
    QVERIFY(t.contains(QStringLiteral("em análise")));
  }
};

QTEST_MAIN(tst_TalaoRelatorios)
#include "tst_TalaoRelatorios.moc"
