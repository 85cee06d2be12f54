// The protest instrument report (1713): seeded from
// protest_exchange/report_definitions and run as a PDF with the protocol
// numbers as its one answer; each instrument certifies the protest of its
// title and ends with the fees charged for the act, the office's signature
// line and the act's seals.
#include "SourceTree.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/PreparedPageChecks.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
// A namespace constant, set before main runs; the report seeds and the update script are read from
// paths under it.
const QString kRoot = SourceTree::root();
}

// The tests share one database filled in initTestCase, and nothing resets the tables between them.
// Slots run in declaration order, so the 5000 rows added by the first test are present in the
// later ones, and the test that rewrites stored report titles comes last. A new test must not
// reuse protocols 10 to 13.
class TestReport1713 : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  // Valid only after initTestCase has opened the data module; before that dm_ is null.
  DbConnection& db() { return dm_->DATABASE; }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), kRoot);
    QVERIFY(dm_->DATABASE.isConnected());
    // Titles 1 and 2 are protested but have no documents, address or notification, which exercises
    // the omitted parts of the text. Title 3 is only pointed, with no protest date, and must not
    // get an instrument.
    db().execute(QStringLiteral(
        "INSERT INTO tb_protesto (id, numero, data, situacao, pt_data, pt_livro, pt_folha, cred_nome, dev_nome,"
        " tit_especie, tit_valorprotestado, motivo) VALUES"
        " (1, 10, '2024-03-01', 'PROTESTADO', '2024-03-08', 3, 21, 'CREDOR UM', 'DEVEDOR DEZ', 'DUPLICATA', 1234.5,"
        "  'POR FALTA DE PAGAMENTO'),"
        " (2, 11, '2024-03-01', 'PROTESTADO', '2024-03-09', 3, 22, 'CREDOR DOIS', 'DEVEDOR ONZE', 'CHEQUE', 10,"
        "  'POR FALTA DE PAGAMENTO'),"
        " (3, 12, '2024-03-01', 'APONTADO', NULL, NULL, NULL, 'CREDOR TRES', 'DEVEDOR DOZE', 'CHEQUE', 10, NULL)"));
    // The literal holds accented letters, so it is converted with fromUtf8.
    db().execute(QString::fromUtf8(
        "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('CADGRLRZO', 'CARTÓRIO DO 2º OFÍCIO'),"
        " ('CADGRLSEV', '2º OFÍCIO'), ('CADGRLEND', 'RUA MAJOR FACUNDO, 500'), ('CADGRLCID', 'FORTALEZA'),"
        " ('CADGRLUFE', 'CE'), ('CADGRLCEP', '60025-100'), ('CADGRLCNP', '12.345.678/0001-95'),"
        " ('CADGRLFON', '(85) 3226-0000'), ('CADGRLTNO', 'MARIA DAS DORES TABELIÃ')"));
    // A title with everything given, notified by the messenger, its protest
    // and digitization charged.
    db().execute(QString::fromUtf8(
        "INSERT INTO tb_protesto (id, numero, data, situacao, pt_data, pt_livro, pt_folha, pt_flado, pt_selo,"
        " pt_selo_digitalizacao, apres_nome, apres_cpf_cnpj, cred_nome, cred_cpf_cnpj, ced_nome, dev_nome, dev_cpf_cnpj,"
        " dev_endereco, dev_bairro, dev_cidade, dev_uf, dev_cep, tit_especie, tit_numero, tit_dataemissao, tit_venc,"
        " tit_valor, tit_valorprotestado, motivo, ap_notforma, ap_notdata, pt_alegou, cx_pt, cx_ptdg) VALUES"
        " (4, 13, '2026-11-26', 'PROTESTADO', '2026-12-06', 1, 1, ':V', 'AB12345678', 'DG00000001', 'BANCO DO NORDESTE S.A.',"
        "  '07.237.373/0001-20', 'JOÃO DAS NEVES', '529.982.247-25', NULL, 'ANTÔNIO CÂNDIDO ÉVORA', '222.333.444-05',"
        "  'RUA A, 1', NULL, 'CAUCAIA', 'CE', '', 'NOTA PROMISSÓRIA', 'NP-77', '2026-08-01', '2026-09-01', 6000, 5000,"
        "  'POR FALTA DE PAGAMENTO', 'PORTADOR DO TABELIONATO', '2026-12-01', 'Nada alegou', 901, 902)"));
    // The ids 901 and 902 are those stored in title 4's cx_pt and cx_ptdg, which is how an
    // instrument finds its fees. The first row has a legal deduction of 2 and the second a
    // discount of 0,50, so both kinds of reduction are covered.
    db().execute(QStringLiteral(
        "INSERT INTO caixa_mov_itens (id, indice, ato_codigo, ato_descricao, valor_emolumento, valor_fermoju, valor_ferc,"
        " valor_faadep, valor_frmmp, valor_iss, dlegal_emolumento, ato_valor_desc) VALUES"
        " (901, 1, 'PRTPRT', 'PROTESTO', 32, 3, 1.5, 1.5, 0.6, 1.5, 2, 0),"
        " (902, 1, 'XX5023', 'PROTESTO[PROTESTO DIGITALIZAÇÃO]', 5, 0.5, 0, 0.25, 0.1, 0.25, 0, 0.5)"));
  }
  void cleanupTestCase() {
    ReportDatabase::close(dm_);
  }
  // Clears the dialogs recorded by the previous test, so that an empty list of texts means this
  // test raised none.
  void init() { DialogScript::reset(); }


  void seededAndReadByProtocolIndex() {
    // An office's register is large: the listed protocols are looked up, not scanned for.
    db().exec(QStringLiteral("INSERT INTO tb_protesto (numero, situacao) SELECT 1000 + seq, 'PAGO' FROM seq_1_to_5000"));
    // Refreshes the table statistics after the bulk insert, so the optimizer chooses its plan
    // knowing the real size.
    db().exec(QStringLiteral("ANALYZE TABLE tb_protesto"));
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(kRoot + QStringLiteral("/protest_exchange/report_definitions/1713_instrumento_protesto"));
    QCOMPARE(d.perguntas.rowCount(), 1);
    const DbResult r = db().query(QStringLiteral("SELECT titulo FROM sistema_relatorios WHERE id = 1713"));
    QCOMPARE(r.text(0, 0), QStringLiteral("Instrumento de Protesto"));
    // Puts the protocol list in place of the query's parameter mark, so EXPLAIN sees a statement
    // it can plan.
    const QString sql = d.tabelas.text(0, QStringLiteral("sql")).replace(QStringLiteral("PRM001"), QStringLiteral("10,11"));
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + sql);
    bool usesIndex = false;
    QStringList seen;
    // Collects table:type:key for each step of the plan; the text is used just for the failure
    // message.
    for (int i = 0; i < plan.rowCount(); ++i) seen << plan.text(i, plan.columnIndex(u"table")) + QLatin1Char(':') +
                                                  plan.text(i, plan.columnIndex(u"type")) + QLatin1Char(':') +
                                                  plan.text(i, plan.columnIndex(u"key"));
    // The row for alias p is the one that matters. It must name the index on numero and must not
    // be of type ALL, which is a full scan. If no row has that alias, the flag stays false and the
    // test fails.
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
      // The inner block destroys the report before the buffer is read, so the PDF is examined when
      // nothing can still write to it.
      TRelatorio r;
      // Blanks, an unknown number, a text and an unprotested title are passed over.
      QVERIFY(r.AbrirPDF(1713, {QStringLiteral(" 11, 10,99,x'y,12")}, pdf));
    }
    // A rejected entry must not raise a message either, so no dialog at all may have been shown.
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join('|')));
    const QString text = pdfText(pdf.data());
    // Five entries were given and two qualify, 10 and 11, with one page for each instrument.
    QCOMPARE(pdfPages(pdf.data()), 2);
    QVERIFY2(text.contains(QString::fromUtf8("Protocolo nº 000010")), qPrintable(text));
    QVERIFY(text.contains(QString::fromUtf8("Protocolo nº 000011")));
    QVERIFY(text.contains(QStringLiteral("R$ 1.234,50")));
    QVERIFY(!text.contains(QStringLiteral("DEVEDOR DOZE")));
    // The answer listed 11 before 10, so this shows that the instruments are printed in protocol
    // order.
    QVERIFY(text.indexOf(QStringLiteral("000010")) < text.indexOf(QStringLiteral("000011")));
  }

  // What a title lacks (documents, address, notification) leaves no
  // separator behind; nothing is cut or drawn against other text.
  void everyInstrumentReadsWhole() {
    // Mixes the two sparse titles with 13, which has nearly everything, so both the shortest and
    // the longest text are laid out.
    const PreparedReport r = PreparedPageChecks::prepareStored(db(), 1713, {QStringLiteral("10,11,13")});
    QCOMPARE(r.pageCount(), 3);
    const QStringList f = PreparedPageChecks::faults(r);
    QVERIFY2(f.isEmpty(), qPrintable(f.join(u'\n')));
  }

  void theInstrumentCertifiesTheProtest() {
    const PreparedReport r = PreparedPageChecks::prepareStored(db(), 1713, {QStringLiteral("13")});
    // value(0) gives an empty string if the report has no such text, so the comparison fails
    // cleanly instead of reading past the list.
    const QString texto = PreparedPageChecks::texts(r, QStringLiteral("Texto")).value(0);
    // The absent district and the empty postal code vanish together with their separators, leaving
    // "RUA A, 1 - CAUCAIA/CE". The folio joins pt_folha, padded to four digits, with pt_flado: 1
    // and ":V" give "0001:V".
    QCOMPARE(texto, QString::fromUtf8(
        "CERTIFICO que, em 26/11/2026, foi apontado neste Tabelionato, sob o protocolo nº 000013, o título abaixo "
        "descrito, apresentado por BANCO DO NORDESTE S.A., CPF/CNPJ 07.237.373/0001-20, tendo como sacador/credor "
        "JOÃO DAS NEVES, CPF/CNPJ 529.982.247-25, contra ANTÔNIO CÂNDIDO ÉVORA, CPF/CNPJ 222.333.444-05, com endereço "
        "em RUA A, 1 - CAUCAIA/CE. Intimado(a) o(a) devedor(a) em 01/12/2026 pelo portador do Tabelionato e decorrido "
        "o prazo legal sem que a intimação fosse atendida, LAVREI O PROTESTO POR FALTA DE PAGAMENTO em 06/12/2026, "
        "registrado no Livro 000001, Folha 0001:V. Declaração oferecida pelo(a) devedor(a): Nada alegou."));
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("DadosTitulo")),
             QStringList{QString::fromUtf8("Espécie: NOTA PROMISSÓRIA   Número: NP-77   Emissão: 01/08/2026   Vencimento: 01/09/2026")});
    // The two amounts differ on purpose, 6000 and 5000, so that mixing them up would be noticed
    // here and in the words below.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Valores")),
             QStringList{QString::fromUtf8("Valor do título: R$ 6.000,00   Valor protestado: R$ 5.000,00")});
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("ValorExtenso")),
             QStringList{QStringLiteral("Valor protestado por extenso: CINCO MIL REAIS")});
    // The date is that of the protest, pt_data, and not the day of printing, so the expected text
    // does not change with the clock.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("LocalData")),
             QStringList{QStringLiteral("FORTALEZA, 6 de dezembro de 2026")});
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Assinatura")),
             QStringList{QString::fromUtf8("MARIA DAS DORES TABELIÃ Tabelião(ã) de Protesto de Títulos")});
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Selos")),
             QStringList{QString::fromUtf8("Selo do ato: AB12345678   Selo de digitalização: DG00000001")});
    // The title has its fees charged, so the note about pending fees must come out empty.
    QVERIFY(PreparedPageChecks::texts(r, QStringLiteral("Nota")).join(QString()).isEmpty());
  }

  // The fees stored for the act, net of legal deductions and discounts, each
  // act on a line and totalled; a title not charged yet says so instead.
  void theFeesOfTheActAreListedAndTotalled() {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      // The PDF run checks that the total reaches the printed page; the prepared pages below let
      // each named text be compared on its own.
      QVERIFY(r.AbrirPDF(1713, {QStringLiteral("13,10")}, pdf));
    }
    const QString text = pdfText(pdf.data());
    const PreparedReport r = PreparedPageChecks::prepareStored(db(), 1713, {QStringLiteral("13,10")});
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Mdescricao")),
             (QStringList{QStringLiteral("PROTESTO"), QString::fromUtf8("PROTESTO[PROTESTO DIGITALIZAÇÃO]")}));
    // The first fee is 32 less the legal deduction of 2, which gives 30,00; the second has no
    // deduction and stays 5,00.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Memolumento")),
             (QStringList{QStringLiteral("30,00"), QStringLiteral("5,00")}));
    // The first line is 30 + 3 + 1,50 + 1,50 + 0,60 + 1,50 = 38,10. The second adds up to 6,10 and
    // loses the 0,50 discount, giving 5,60.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Mtotal")),
             (QStringList{QStringLiteral("38,10"), QStringLiteral("5,60")}));
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Femolumento")), QStringList{QStringLiteral("35,00")});
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Fdesconto")), QStringList{QStringLiteral("0,50")});
    // The footer is the sum of the two line totals, 38,10 + 5,60, with the discount already taken
    // off.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Ftotal")), QStringList{QStringLiteral("43,70")});
    QVERIFY2(text.contains(QStringLiteral("43,70")), qPrintable(text));
    // Only the charged title (13, printed after 10) has the fee table; 10 says its fees are still to be charged.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("CustasTitulo")).size(), 1);
    // The first entry belongs to protocol 10, which has no fee rows; the empty second one belongs
    // to 13.
    QCOMPARE(PreparedPageChecks::texts(r, QStringLiteral("Nota")),
             (QStringList{QString::fromUtf8("Emolumentos e custas do ato: ainda não cobrados no caixa."), QString()}));
  }

  // An office installed before the value in words: the update reloads the
  // delivered instrument and leaves the other reports and the office's own
  // copy alone.
  void anInstalledOfficeGetsTheValueInWords() {
    // Marks both delivered reports with an old title, so that a reload can be told from a report
    // left alone.
    db().exec(QStringLiteral("update sistema_relatorios set titulo = 'ANTIGO' where id in (1713, 1714)"));
    // Plays the part of the office's own copy, told apart by its origem value.
    db().exec(QString::fromUtf8("insert into sistema_relatorios (id, titulo, origem) values (9713, 'CÓPIA', 'Cartório')"));
    QFile update(kRoot + QStringLiteral("/protest_exchange/schema/091_instrumento_valor_extenso.sql"));
    QVERIFY(update.open(QIODevice::ReadOnly));
    db().exec(QString::fromUtf8(update.readAll()));
    // The count of 1 shows that, after the update script, the loader takes just one definition
    // again and not the whole set.
    QCOMPARE(ReportSeeds::load(db(), kRoot).definitions, 1);
    // The comparison yields 1 when the title is no longer ANTIGO and 0 when it still is, giving
    // one id:flag pair for each report.
    const DbResult r = db().query(QStringLiteral(
        "select group_concat(concat(id, ':', titulo <> 'ANTIGO') order by id separator '|') from sistema_relatorios "
        "where id in (1713, 1714, 9713)"));
    // 1713 was reloaded, 1714 kept the old mark, and 9713 still has a title of its own.
    QCOMPARE(r.text(0, 0), QStringLiteral("1713:1|1714:0|9713:1"));
    // Protocol 10 is worth 1234,50, so the words must cover thousands, hundreds and cents, where
    // the earlier test had a round 5000.
    const PreparedReport p = PreparedPageChecks::prepareStored(db(), 1713, {QStringLiteral("10")});
    QCOMPARE(PreparedPageChecks::texts(p, QStringLiteral("ValorExtenso")),
             QStringList{QStringLiteral("Valor protestado por extenso: UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E "
                                                 "CINQUENTA CENTAVOS")});
    // Removes the copy, but 1714 keeps the title ANTIGO, so a test added after this one cannot
    // rely on its delivered title.
    db().exec(QStringLiteral("delete from sistema_relatorios where id = 9713"));
  }
};

QTEST_MAIN(TestReport1713)
#include "tst_Report1713.moc"
