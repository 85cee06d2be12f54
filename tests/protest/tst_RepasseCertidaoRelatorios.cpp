// The reports of the transfer and certificate windows (1718, 1720): seeded
// for the protest module and run through the report runner as PDF, they
// show the batch's titles with the same amounts the transfer window lists,
// and each certificate's text with the titles it covers.
#include "SourceTree.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/ReportPdf.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// The fixture is inserted once in initTestCase and the tests only read it, so they do not depend
// on each other's order. Each one runs a report, turns the PDF into text and searches that text
// for the expected pieces.
class TestRepasseCertidaoRelatorios : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  // Members are destroyed in reverse order, so dir_ goes before dm_; cleanupTestCase therefore
  // closes the module while the directory still exists.
  QTemporaryDir dir_;
  DbConnection& db() { return dm_->DATABASE; }
  // The single answer is the number the report asks for: the batch for 1718, the certificate for
  // 1720.
  QString pdf(int id, const QString& resposta) { return reportPdfText(id, {resposta}); }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DE PROTESTO DE TESTE')"));
    // The totals expected below fit these rows plus a further 5% of valor_emolumento: 6 x 1.05 =
    // 6.30, 4 x 1.05 = 4.20, and for PRTAPT 10 + 0.50 + 1 + 0.50 + 0.50 + 0.20 = 12.70. Changing a
    // fee here changes those totals.
    db().exec(QStringLiteral(
        "insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, valor_fermoju, valor_ferc, "
        "aliquota_faadep, aliquota_frmmp, acrescimo_inicial, acrescimo_final) values "
        "('2020-01-01', '2030-12-31', 'CE', 'DSTPRT', 6, 0, 0, 0, 0, 0, 99999),"
        "('2020-01-01', '2030-12-31', 'CE', 'PRTAPT', 10, 1, 0.5, 0.05, 0.02, 0, 99999),"
        "('2020-01-01', '2030-12-31', 'CE', 'XX6012', 4, 0, 0, 0, 0, 0, 99999)"));
    // t1 and t2 share batch 4 but differ in custas_pago_ap, so one gets the paid fees back and the
    // other does not. t3 has the same transfer date in batch 5, so selecting by date instead of by
    // number would show up. c1 belongs to no batch and serves the certificate.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, numero, data, situacao, apres_nome, dev_nome, dev_cpf_cnpj, cred_nome, "
        "tit_valorprotestado, pg_data, pg_repasse_numero, pg_repasse_data, custas_pago_ap, pt_data, pt_livro, pt_folha, "
        "ca_data) values "
        "('t1', 101, '2026-03-02', 'PAGO', 'BANCO A', 'JOSE', null, 'LOJA 1', 100, '2026-03-05', 4, '2026-03-10', 'SIM', "
        "null, null, null, null),"
        "('t2', 102, '2026-03-02', 'PAGO', 'BANCO A', 'MARIA', null, 'LOJA 2', 1000, '2026-03-04', 4, '2026-03-10', 'NÃO', "
        "null, null, null, null),"
        "('t3', 103, '2026-03-02', 'PAGO', 'BANCO B', 'OUTRO', null, 'LOJA 3', 7, '2026-03-04', 5, '2026-03-10', 'NÃO', "
        "null, null, null, null),"
        "('c1', 301, '2025-03-02', 'CANCELADO', 'BANCO C', 'LOJA LTDA', '12.345.678/0001-95', 'X', 250.5, null, null, null, "
        "'NÃO', '2025-03-20', 12, 34, '2026-02-01')"));
    db().exec(QStringLiteral(
        "insert into tb_protesto_certidoes (numero, cliente, cliente_cpf_cnpj, selo, data, tempo, tipo, qtde, usuario) values "
        "(501, 'LOJA LTDA', '12.345.678/0001-95', 'C001', '2026-03-11', '00', 'Cancelamento', 1, 'ANA'),"
        "(502, 'JOSE DA SILVA', '529.982.247-25', 'C002', '2026-03-11', '05', 'Negativa', 0, 'ANA')"));
    // The link stores the generated id of the certificate, not its number, hence the select.
    // Certificate 502 gets no link, which makes it the case without titles.
    db().exec(QStringLiteral("insert into tb_protesto_certidoes_titulos (indice, numero) select id, 301 from "
                             "tb_protesto_certidoes where numero = 501"));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() { DialogScript::reset(); }

  // initTestCase inserts neither row, so they have to be there once the database is opened.
  // concat_ws skips nulls, so a null column would shorten the text and fail the comparison.
  void seededForTheProtestModule() {
    QCOMPARE(LoginFixture_scalar(QStringLiteral("select concat_ws('|', titulo, local, tipo) from sistema_relatorios where id = 1718")),
             QString::fromUtf8("Repasse de Valores ao Apresentante|Protesto|LISTA"));
    QCOMPARE(LoginFixture_scalar(QStringLiteral("select concat_ws('|', titulo, local, tipo) from sistema_relatorios where id = 1720")),
             QString::fromUtf8("Certidão de Protesto|Protesto|CERTIDÃO"));
  }

  void aBatchListsItsTitlesWithTheWindowsAmounts() {
    const QString t = pdf(1718, QStringLiteral("4"));
    QVERIFY2(t.contains(QString::fromUtf8("REPASSE DE VALORES AO APRESENTANTE Nº 000004")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("BANCO A")));
    // 101: 100 + fees paid 12.70 + 4.20 + distribution 6.30; 102: 1000 + 6.30.
    QVERIFY2(t.contains(QStringLiteral("R$ 123,20")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("R$ 1.006,30")));
    // The batch total: 123.20 + 1006.30 = 1129.50.
    QVERIFY(t.contains(QStringLiteral("R$ 1.129,50")));
    QVERIFY(t.contains(QString::fromUtf8("Títulos: 2")));
    // MARIA was paid on 4 March and JOSE on 5 March; ordering by number or by name would put JOSE
    // first.
    QVERIFY(t.indexOf(QStringLiteral("MARIA")) < t.indexOf(QStringLiteral("JOSE")));
    QVERIFY(!t.contains(QStringLiteral("OUTRO")));
  }

  void aCertificateShowsItsTextAndTitles() {
    const QString c = pdf(1720, QStringLiteral("501"));
    QVERIFY2(c.contains(QString::fromUtf8("CERTIDÃO DE CANCELAMENTO DE PROTESTO")), qPrintable(c));
    QVERIFY(c.contains(QStringLiteral("000301")));
    QVERIFY(c.contains(QStringLiteral("20/03/2025")));
    QVERIFY(c.contains(QStringLiteral("01/02/2026")));
    QVERIFY(c.contains(QStringLiteral("R$ 250,50")));
    QVERIFY(c.contains(QStringLiteral("C001")));
    const QString n = pdf(1720, QStringLiteral("502"));
    QVERIFY2(n.contains(QString::fromUtf8("CERTIDÃO NEGATIVA DE PROTESTO")), qPrintable(n));
    QVERIFY(n.contains(QStringLiteral("NADA CONSTA")));
    QVERIFY(!n.contains(QStringLiteral("000301")));
  }

 private:
  // A missing row gives an empty string, so the caller's comparison fails with both texts printed
  // instead of reading row 0 of an empty result.
  QString LoginFixture_scalar(const QString& sql) {
    const DbResult r = db().query(sql);
    return r.rowCount() ? r.text(0, 0) : QString();
  }
};

QTEST_MAIN(TestRepasseCertidaoRelatorios)
#include "tst_RepasseCertidaoRelatorios.moc"
