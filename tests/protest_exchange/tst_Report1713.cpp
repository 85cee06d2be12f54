// The protest instrument report (1713): seeded from
// protest_exchange/report_definitions and run as a PDF with the protocol
// numbers as its one answer.
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
const QString kRoot = QStringLiteral(LEDRANO_SOURCE_DIR);
}

class TestReport1713 : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), kRoot);
    QVERIFY(dm_->DATABASE.isConnected());
    db().execute(QStringLiteral(
        "INSERT INTO tb_protesto (id, numero, data, situacao, pt_data, pt_livro, pt_folha, cred_nome, dev_nome,"
        " tit_especie, tit_valorprotestado, motivo) VALUES"
        " (1, 10, '2024-03-01', 'PROTESTADO', '2024-03-08', 3, 21, 'CREDOR UM', 'DEVEDOR DEZ', 'DUPLICATA', 1234.5,"
        "  'POR FALTA DE PAGAMENTO'),"
        " (2, 11, '2024-03-01', 'PROTESTADO', '2024-03-09', 3, 22, 'CREDOR DOIS', 'DEVEDOR ONZE', 'CHEQUE', 10,"
        "  'POR FALTA DE PAGAMENTO'),"
        " (3, 12, '2024-03-01', 'APONTADO', NULL, NULL, NULL, 'CREDOR TRES', 'DEVEDOR DOZE', 'CHEQUE', 10, NULL)"));
  }
  void cleanupTestCase() {
    ReportDatabase::close(dm_);
  }
  void init() { DialogScript::reset(); }

  void seededAndReadByProtocolIndex() {
    // An office's register is large: the listed protocols are looked up, not scanned for.
    db().exec(QStringLiteral("INSERT INTO tb_protesto (numero, situacao) SELECT 1000 + seq, 'PAGO' FROM seq_1_to_5000"));
    db().exec(QStringLiteral("ANALYZE TABLE tb_protesto"));
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(kRoot + QStringLiteral("/protest_exchange/report_definitions/1713_instrumento_protesto"));
    QCOMPARE(d.perguntas.rowCount(), 1);
    const DbResult r = db().query(QStringLiteral("SELECT titulo FROM sistema_relatorios WHERE id = 1713"));
    QCOMPARE(r.text(0, 0), QStringLiteral("Instrumento de Protesto"));
    const QString sql = d.tabelas.text(0, QStringLiteral("sql")).replace(QStringLiteral("PRM001"), QStringLiteral("10,11"));
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + sql);
    bool usesIndex = false;
    QStringList seen;
    for (int i = 0; i < plan.rowCount(); ++i) seen << plan.text(i, plan.columnIndex(u"table")) + QLatin1Char(':') +
                                                  plan.text(i, plan.columnIndex(u"type")) + QLatin1Char(':') +
                                                  plan.text(i, plan.columnIndex(u"key"));
    for (int i = 0; i < plan.rowCount(); ++i)
      if (plan.text(i, plan.columnIndex(u"table")) == QLatin1String("p"))
        usesIndex = plan.text(i, plan.columnIndex(u"key")).endsWith(QLatin1String("_tb_protesto_numero")) &&
                    plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL");
    QVERIFY2(usesIndex, qPrintable(seen.join(u' ')));
  }

  void pdfOfTheProtocolsGiven() {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      // Blanks, an unknown number, a text and an unprotested title are passed over.
      QVERIFY(r.AbrirPDF(1713, {QStringLiteral(" 11, 10,99,x'y,12")}, pdf));
    }
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join('|')));
    const QString text = pdfText(pdf.data());
    QCOMPARE(pdfPages(pdf.data()), 2);
    QVERIFY2(text.contains(QStringLiteral("Protocolo: 000010")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Protocolo: 000011")));
    QVERIFY(text.contains(QStringLiteral("R$ 1.234,50")));
    QVERIFY(!text.contains(QStringLiteral("DEVEDOR DOZE")));
    QVERIFY(text.indexOf(QStringLiteral("000010")) < text.indexOf(QStringLiteral("000011")));
  }
};

QTEST_MAIN(TestReport1713)
#include "tst_Report1713.moc"
