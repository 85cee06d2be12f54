// The cash-register closing report (1106) over a small register: the
// entries per payment form and their total, to the cent, with reversed
// payments and other registers left out.
#include "SourceTree.h"
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/ReportPdf.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
const QString kRoot = SourceTree::root();
}

class TestCashClosingReport : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }

  QString pdf(int caixa, const QString& keepAs = QString()) {
    return reportPdfText(1106, {QString::number(caixa)}, keepAs);
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), kRoot);
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into sistema_usuarios (id, nome, nick) values (7, 'ANA CAIXA', 'ana')"));
    db().exec(QStringLiteral("insert into caixa_mov (id, data_abertura, usuario_id, vrs_inicial) values "
                             "(1, '2026-12-16 08:00', 7, 10), (2, '2026-12-16 08:00', null, 0), (3, '2026-12-16 08:00', null, 5)"));
    // Register 1: three cash payments of cents that add up to a round real,
    // a large PIX, one card payment; a reversed payment, one reversed by
    // register 2 and one of register 2 stay out.
    db().exec(QStringLiteral(
        "insert into caixa_mov_pgto (indice, caixa_id, pg_forma, pg_valor, extorno_caixa_id, extorno_data) values "
        "(1, 1, 'DINHEIRO', 0.10, null, null), (1, 1, 'DINHEIRO', 0.20, null, null), (2, 1, 'DINHEIRO', 0.70, null, null),"
        "(3, 1, 'PIX', 1234567.89, null, null), (4, 1, 'CARTÃO DE DÉBITO', 33.33, null, null),"
        "(5, 1, 'DINHEIRO', 500.00, 1, '2026-12-16'), (6, 1, 'PIX', 70.00, 2, '2026-12-16'),"
        "(7, 2, 'PIX', 9.99, null, null)"));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() { DialogScript::reset(); }
  void cleanup() { QCOMPARE(TRelatorio::liveCount(), 0); }

  void entriesPerFormEndWithTheirTotal() {
    const QString t = pdf(1, QStringLiteral("rel_1106.pdf"));
    QVERIFY2(t.contains(QStringLiteral("Entradas por forma de pagamento")), qPrintable(t));
    for (const char* line : {"CARTÃO DE DÉBITO\\s+1\\s+R\\$ 33,33\\n", "DINHEIRO\\s+3\\s+R\\$ 1,00\\n",
                             "PIX\\s+1\\s+R\\$ 1\\.234\\.567,89\\n"})
      QVERIFY2(QRegularExpression(QString::fromUtf8(line)).match(t).hasMatch(), qPrintable(QString::fromUtf8(line) + "\n" + t));
    // The total line comes after the forms and sums them: 5 payments.
    const QRegularExpression total(QStringLiteral("\\n\\s*Total\\s+5\\s+R\\$ 1\\.234\\.602,22\\n"));
    const QRegularExpressionMatch m = total.match(t);
    QVERIFY2(m.hasMatch(), qPrintable(t));
    QVERIFY(m.capturedStart() > t.indexOf(QStringLiteral("PIX")));
    // It agrees with the register's entries.
    QVERIFY2(QRegularExpression(QStringLiteral("Vr. Entrada:\\s+R\\$ 1\\.234\\.602,22")).match(t).hasMatch(), qPrintable(t));
    QVERIFY(!t.contains(QStringLiteral("9,99")));
    QVERIFY(!t.contains(QStringLiteral("500,00")));
  }

  void aRegisterOfOnePaymentTotalsIt() {
    const QString t = pdf(2);
    QVERIFY2(QRegularExpression(QStringLiteral("PIX\\s+1\\s+R\\$ 9,99\\n")).match(t).hasMatch(), qPrintable(t));
    QVERIFY2(QRegularExpression(QStringLiteral("\\n\\s*Total\\s+1\\s+R\\$ 9,99\\n")).match(t).hasMatch(), qPrintable(t));
    QVERIFY(!t.contains(QStringLiteral("1.234")));
  }

  // An office installed before these layouts: the schema update drops the
  // delivered rows of the cashier reports laid out anew and the seeding loads
  // them again; other delivered rows and the office's own stay.
  void anInstalledOfficeGetsTheNewLayouts() {
    db().exec(QStringLiteral("update sistema_relatorios set titulo = 'ANTIGO' where id in (1105, 1106, 1109, 1700)"));
    db().exec(QStringLiteral("insert into sistema_relatorios (id, titulo, origem) values (9106, 'CÓPIA', 'Cartório')"));
    QFile update(SourceTree::path("/cashier/schema/090_relatorios_caixa_refeitos.sql"));
    QVERIFY(update.open(QIODevice::ReadOnly));
    db().exec(QString::fromUtf8(update.readAll()));
    QCOMPARE(ReportSeeds::load(db(), SourceTree::root()).definitions, 3);
    const DbResult r = db().query(QStringLiteral(
        "select group_concat(concat(id, ':', titulo <> 'ANTIGO') order by id separator '|') from sistema_relatorios "
        "where id in (1105, 1106, 1109, 1700, 9106)"));
    QCOMPARE(r.text(0, 0), QStringLiteral("1105:1|1106:1|1109:1|1700:0|9106:1"));
    db().exec(QStringLiteral("delete from sistema_relatorios where id = 9106"));
  }

  void aRegisterWithoutPaymentsShowsNoStaleTotal() {
    const QString t = pdf(3);
    QVERIFY2(t.contains(QStringLiteral("FECHAMENTO DE CAIXA N. 000003")), qPrintable(t));
    QVERIFY2(QRegularExpression(QStringLiteral("Vr. Entrada:\\s+R\\$ 0,00")).match(t).hasMatch(), qPrintable(t));
    QVERIFY2(!QRegularExpression(QStringLiteral("\\n\\s*Total\\s")).match(t).hasMatch(), qPrintable(t));
  }
};

QTEST_MAIN(TestCashClosingReport)
#include "tst_CashClosingReport.moc"
