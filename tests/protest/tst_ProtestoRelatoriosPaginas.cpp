// The printed pages of the protest reports as a clerk reads them: every row
// holds its whole text (a long debtor name makes the row taller instead of
// running into the next), no two texts touch, no separator is left hanging
// where a piece is empty, addresses read "street - district - city/UF - CEP",
// the lists total their values, and a certificate without titles prints no
// table header.
#include "SourceTree.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/ReportPdf.h"
#include "common/PreparedPageChecks.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

using PreparedPageChecks::faults;
using PreparedPageChecks::prepareStored;
using PreparedPageChecks::texts;

// Lays out the stored protest reports from one seeded database and checks the result at two
// levels. Most tests call prepareStored and look at the prepared items by name, with their lines
// and rectangles; the totals are checked in the text of the finished PDF. The rows are inserted
// once in initTestCase and the expected strings are worked out from them, so a changed name,
// amount or number there has to be followed through the tests. Qt Test runs the slots in
// declaration order, and the schema update test near the end rewrites report rows that the test
// after it still uses.
class TestProtestoRelatoriosPaginas : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  // Destroyed before dm_, being declared after it, so the database has to be closed in
  // cleanupTestCase while the directory is still there.
  QTemporaryDir dir_;
  // Valid between initTestCase and cleanupTestCase; outside that span dm_ holds no module to
  // dereference.
  DbConnection& db() { return dm_->DATABASE; }
  // Passes one answer, even when it is a list such as "4,5": the commas stay inside a single
  // string.
  QString pdf(int id, const QString& resposta) { return reportPdfText(id, {resposta}); }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    db().exec(QStringLiteral(
        "insert into sistema_cadastro (CODIGO, VALOR) values "
        "('CADGRLRZO', 'CARTÓRIO DO 12º OFÍCIO DE NOTAS E PROTESTOS DE LIMOEIRO DO JAGUARIBE'),"
        "('CADGRLSEV', '2º OFÍCIO'), ('CADGRLEND', 'RUA MAJOR FACUNDO, 500, CENTRO'), ('CADGRLCID', 'FORTALEZA'),"
        "('CADGRLUFE', 'CE'), ('CADGRLCEP', '60025-100'), ('CADGRLCNP', '12.345.678/0001-95'), ('CADGRLFON', '(85) 3226-0000')"));
    // 1 to 3 waiting, 4 protested, 5 returned, 6 and 7 paid, 8 and 9 cancelled.
    db().exec(QString::fromUtf8(
        "insert into tb_protesto (chave, numero, data, situacao, tit_especie_sigla, tit_especie, tit_numero, tit_venc, "
        "dev_nome, dev_cpf_cnpj, dev_endereco, dev_bairro, dev_cidade, dev_uf, dev_cep, apres_nome, cred_nome, ced_nome, "
        "tit_valorprotestado, pt_data, pt_livro, pt_folha, pt_flado, dv_data, dv_processo, pg_data, ca_data, ca_processo, "
        "ca_selo) values "
        "('a1', 1, '2026-12-15', 'APONTADO', 'DMI', 'DUPLICATA MERCANTIL POR INDICAÇÃO', '000123/01', '2026-11-10', "
        " 'JOSÉ DA CONCEIÇÃO D''ÁVILA ALBUQUERQUE E FILHOS LTDA', '529.982.247-25', "
        " 'AVENIDA SANTOS DUMONT, 1510, SALA 1203, BLOCO B', 'ALDEOTA', 'FORTALEZA', 'CE', '60000-000', "
        " 'BANCO DO BRASIL S.A.', 'COMÉRCIO DE ALIMENTOS SÃO JOÃO LTDA', 'CEDENTE AÇÚCAR', 1234.56,"
        " null, null, null, null, null, null, null, null, null, null),"
        "('a2', 2, '2026-12-11', 'APONTADO', 'CH', 'CHEQUE', '850001', '10/11/2026', 'MARIA JOSÉ PEREIRA', null, "
        " 'RUA G, 10', null, 'FORTALEZA', 'CE', '', 'BANCO B', null, '', 98765.43,"
        " null, null, null, null, null, null, null, null, null, null),"
        "('a3', 3, '2026-12-16', 'APONTADO', 'DM', 'DUPLICATA MERCANTIL', '8888', null, 'NOVO DEVEDOR DE HOJE', '', "
        " 'RUA SEM CIDADE, 5', '', '', '', null, 'BANCO C', 'LOJA C', null, 1000000,"
        " null, null, null, null, null, null, null, null, null, null),"
        "('p4', 4, '2026-11-26', 'PROTESTADO', 'NP', 'NOTA PROMISSÓRIA', 'NP-77', null, "
        " 'ANTÔNIO CÂNDIDO ÉVORA DE ALBUQUERQUE MARANHÃO E FILHOS COMÉRCIO', null, null, null, null, null, null, "
        " 'BANCO D', null, null, 1000000, '2026-12-06', 1, 3, ':V', null, null, null, null, null, null),"
        "('d5', 5, '2026-11-26', 'DEVOLVIDO', 'DM', 'DUPLICATA MERCANTIL', '55', null, 'PEDRO ÁLVARES', null, null, null, "
        " null, null, null, 'BANCO D', null, null, 10.5, null, null, null, null, '2026-12-13', 42, null, null, null, null),"
        "('g6', 6, '2026-12-01', 'PAGO', 'DS', 'DUPLICATA DE SERVIÇO', '4444', null, "
        " 'FRANCISCA DAS CHAGAS NASCIMENTO DE OLIVEIRA E SOUSA SERVIÇOS LTDA', null, null, null, null, null, null, "
        " 'BANCO E', null, null, 321.09, null, null, null, null, null, null, '2026-12-14', null, null, null),"
        "('g7', 7, '2026-12-01', 'PAGO', 'CH', 'CHEQUE', '7', null, 'JOÃO PAGADOR', null, null, null, null, null, null, "
        " 'BANCO E', null, null, 0.91, null, null, null, null, null, null, '2026-12-14', null, null, null),"
        "('c8', 8, '2025-03-02', 'CANCELADO', 'CT', 'CONTRATO', '6666/2025-A', null, "
        " 'EMPRESA ÚNICA DE TRANSPORTES E LOGÍSTICA DO NORDESTE LTDA', null, null, null, null, null, null, 'BANCO F', "
        " null, null, 1000000, '2025-03-20', 1, 2, ':V', null, null, null, '2026-12-15', 123456, 'CA00012345'),"
        "('c9', 9, '2025-03-02', 'CANCELADO', 'CH', 'CHEQUE', '9', null, 'ANA', null, null, null, null, null, null, "
        " 'BANCO F', null, null, 0.01, '2025-03-21', 12, 345, null, null, null, null, '2026-12-15', 7, 'CA7')"));
    // 10 stayed by a court, 11 paid and transferred to a creditor with a long name.
    db().exec(QString::fromUtf8(
        "insert into tb_protesto (chave, numero, data, situacao, tit_especie, tit_numero, dev_nome, dev_endereco, "
        "dev_cidade, dev_uf, apres_nome, cred_nome, tit_valorprotestado, ap_notforma, ap_notdata, st_data, st_processo, "
        "pg_data, pg_repasse_numero, pg_repasse_data) values "
        "('s10', 10, '2026-12-01', 'SUSTADO', 'DUPLICATA MERCANTIL', '1010', "
        " 'MARIA APARECIDA DOS SANTOS NASCIMENTO COMÉRCIO DE CONFECÇÕES LTDA', 'RUA H, 8', 'FORTALEZA', 'CE', 'BANCO G', "
        " 'COMPANHIA DE COMÉRCIO E INDÚSTRIA DE ALIMENTOS DO CARIRI S/A', 500, 'AR', '2026-12-02', '2026-12-03', 998877, "
        " null, null, null),"
        "('r11', 11, '2026-12-01', 'PAGO', 'CHEQUE', '1111', 'JOANA D''ARC BEZERRA DE MENEZES E FILHOS COMÉRCIO LTDA', "
        " null, null, null, 'BANCO H', 'COMPANHIA DE COMÉRCIO E INDÚSTRIA DE ALIMENTOS DO CARIRI S/A', 1500, 'AR', "
        " '2026-12-02', null, null, '2026-12-04', 5, '2026-12-10')"));
    // The three certificates differ in what they lack: 502 is negative, 503 is positive with
    // neither document nor user, and 504 is positive with qtde 0 and no title linked to it.
    db().exec(QStringLiteral(
        "insert into tb_protesto_certidoes (numero, cliente, cliente_cpf_cnpj, selo, data, tempo, tipo, qtde, usuario) values "
        "(502, 'JOSE DA SILVA', '529.982.247-25', 'C002', '2026-03-11', '05', 'Negativa', 0, 'ANA'),"
        "(503, 'ANTÔNIO ÉVORA', null, 'C003', '2026-03-11', '05', 'Positiva', 1, ''),"
        "(504, 'SEM TÍTULOS', '111.444.777-35', 'C004', '2026-03-11', '05', 'Positiva', 0, 'ANA')"));
    // The link holds the certificate's generated id, not its number, so the id is looked up
    // through 503. Title 4 is the protested one, printed later as 000004.
    db().exec(QStringLiteral("insert into tb_protesto_certidoes_titulos (indice, numero) select id, 4 from "
                             "tb_protesto_certidoes where numero = 503"));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }

  // Runs before each test function and each data row, so dialog texts left by one report cannot
  // fail the next.
  void init() { DialogScript::reset(); }

  // Every page of every mended report, from titles with long names and
  // partial addresses: nothing cut, nothing touching, nothing hanging.
  void everyTextWholeAndApart_data() {
    // The column names and types must match the QFETCH calls of the test with the same name minus
    // _data.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("resposta");
    QTest::newRow("1700 titles by state") << 1700 << "APONTADO";
    // Titles 1 to 3 go from a complete address to a street alone, which exercises the separators
    // as well as the long name.
    QTest::newRow("1701 notification letters") << 1701 << "1,2,3";
    QTest::newRow("1702 notice by publication") << 1702 << "1,2,3";
    QTest::newRow("1706 list to notify") << 1706 << "1,2,3";
    QTest::newRow("1710 return receipts") << 1710 << "1,2,3";
    QTest::newRow("1716 court stays") << 1716 << "10";
    // Here 5 is the pg_repasse_numero of r11, the one seeded row that has such a number; the title
    // whose own number is 5 was returned, not paid.
    QTest::newRow("1718 transfer to the presenter") << 1718 << "5";
    QTest::newRow("1714 protests and returns") << 1714 << "4,5";
    QTest::newRow("1715 paid in the deadline") << 1715 << "6,7";
    QTest::newRow("1719 cancellations") << 1719 << "8,9";
    // Certificates are asked for by their number. 502 has no titles and 503 has one, so both forms
    // of the page are checked.
    QTest::newRow("1720 negative certificate") << 1720 << "502";
    QTest::newRow("1720 positive certificate") << 1720 << "503";
  }
  void everyTextWholeAndApart() {
    QFETCH(int, id);
    QFETCH(QString, resposta);
    const PreparedReport r = prepareStored(db(), id, {resposta});
    // Comes first so that a message raised while preparing the report is shown as the cause,
    // rather than a missing page.
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(u'|')));
    // A report without pages would have no items to find fault with, and the check below would
    // prove nothing.
    QVERIFY(r.pageCount() > 0);
    const QStringList f = faults(r);
    // Joining with line breaks lists every fault found in one failure message.
    QVERIFY2(f.isEmpty(), qPrintable(f.join(u'\n')));
  }

  // A long name wraps inside its row: the row grows and the next row starts below it.
  void aLongNameMakesItsRowTaller() {
    // The answer selects titles 1, 2 and 3. Title 2 has an earlier date than title 1 and is still
    // expected right below it, so the order relied on here is not by date.
    const PreparedReport r = prepareStored(db(), 1700, {QStringLiteral("APONTADO")});
    // Both stay null until their item is found, which lets the check after the loop tell a missing
    // item from a badly placed one.
    QRectF nome, proximo;
    // With no pages, value(0) yields an empty page, so the loop does nothing and the null check
    // fails instead of the test crashing.
    for (const PreparedItem& it : r.pages.value(0).items) {
      // A wrapped name is spread over several lines, so they are joined before comparing.
      // startsWith keeps out MARIA JOSÉ PEREIRA, who has the same word further on.
      if (it.name == QLatin1String("Mdevedor") && it.lines.join(u' ').startsWith(QString::fromUtf8("JOSÉ"))) nome = it.rect;
      // Number 2 is printed padded to six digits, and that text identifies the row after the long
      // name.
      if (it.name == QLatin1String("Mprotocolo") && it.lines.join(QString()) == QLatin1String("000002")) proximo = it.rect;
    }
    QVERIFY(!nome.isNull() && !proximo.isNull());
    QVERIFY2(nome.height() > 25, qPrintable(QString::number(nome.height())));
    // Tops and bottoms grow down the page. Equal values pass, since rows may share an edge but not
    // overlap.
    QVERIFY(proximo.top() >= nome.bottom());
  }

  void addressesReadAsTheyAreWritten_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("enderecos");
    // One address for each of titles 1, 2 and 3, in that order. Title 2 has a null district and an
    // empty CEP; title 3 has empty district, city and state and a null CEP. Null and empty must
    // therefore both drop the piece together with its separator.
    const QStringList joined{
        QString::fromUtf8("AVENIDA SANTOS DUMONT, 1510, SALA 1203, BLOCO B - ALDEOTA - FORTALEZA/CE - CEP 60000-000"),
        QStringLiteral("RUA G, 10 - FORTALEZA/CE"), QStringLiteral("RUA SEM CIDADE, 5")};
    QStringList letter;
    // The letter prints the label inside the same item as the address, while the list to notify
    // prints the address bare, so the two rows expect different strings.
    for (const QString& e : joined) letter << QString::fromUtf8("Endereço: ") + e;
    QTest::newRow("1701") << 1701 << "Endereco" << letter;
    QTest::newRow("1706") << 1706 << "Mendereco" << joined;
  }
  void addressesReadAsTheyAreWritten() {
    QFETCH(int, id);
    QFETCH(QString, item);
    QFETCH(QStringList, enderecos);
    // Comparing whole lists also checks the count and the order: a missing, extra or swapped
    // address fails as well as a wrong one.
    QCOMPARE(texts(prepareStored(db(), id, {QStringLiteral("1,2,3")}), item), enderecos);
  }

  // The notification letter leaves out what a title lacks instead of a bare separator.
  void aLetterNamesOnlyThePartiesGiven() {
    // Title 1 has document, creditor and assignor; title 2 has a null document, a null creditor
    // and an empty assignor, so the second entry of each list below shows the gaps.
    const PreparedReport r = prepareStored(db(), 1701, {QStringLiteral("1,2")});
    QCOMPARE(texts(r, QStringLiteral("Devedor")),
             (QStringList{QString::fromUtf8("Ao(À) Sr(a).: JOSÉ DA CONCEIÇÃO D'ÁVILA ALBUQUERQUE E FILHOS LTDA - 529.982.247-25"),
                          QString::fromUtf8("Ao(À) Sr(a).: MARIA JOSÉ PEREIRA")}));
    // The second letter still has its Credor item, with empty text. An absent item would shorten
    // the list to one entry and fail.
    QCOMPARE(texts(r, QStringLiteral("Credor")),
             (QStringList{QString::fromUtf8("Sacador/Credor: COMÉRCIO DE ALIMENTOS SÃO JOÃO LTDA   Cedente: CEDENTE AÇÚCAR"),
                          QString()}));
    // A due date stored as a date reads as one.
    QVERIFY(texts(r, QStringLiteral("Especie")).value(0).endsWith(QStringLiteral("Vencimento: 10/11/2026")));
    // Title 1 stores its due date as 2026-11-10 and title 2 as the text 10/11/2026; both must
    // print day first, so the second has to pass through unchanged.
    QVERIFY(texts(r, QStringLiteral("Especie")).value(1).endsWith(QStringLiteral("Vencimento: 10/11/2026")));
  }

  void listsTotalTheirValues_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<QStringList>("totais");
    // 1234.56 + 98765.43 + 1000000 = 1099999.99, printed with dots for thousands and a comma for
    // cents.
    QTest::newRow("1700") << 1700 << "APONTADO"
                          << QStringList{QString::fromUtf8("Títulos: 3"), QStringLiteral("Valor total: R$ 1.099.999,99")};
    // 1000000 + 10.5 = 1000010.50. The middle string is not part of the total's text, so the
    // million has to be printed whole somewhere else on the page.
    QTest::newRow("1714") << 1714 << "4,5"
                          << QStringList{QString::fromUtf8("Títulos: 2"), QStringLiteral("R$ 1.000.000,00"),
                                         QStringLiteral("Valor total: R$ 1.000.010,50")};
    // 321.09 + 0.91 = 322.00: the cents carry over, and the two zeros must still be printed.
    QTest::newRow("1715") << 1715 << "6,7"
                          << QStringList{QString::fromUtf8("Títulos pagos: 2"), QStringLiteral("Valor total: R$ 322,00")};
    // 1000000 + 0.01 = 1000000.01, so a total that loses the last cent next to a large amount
    // fails.
    QTest::newRow("1719") << 1719 << "8,9"
                          << QStringList{QStringLiteral("Cancelamentos: 2"), QStringLiteral("R$ 1.000.000,00"),
                                         QStringLiteral("Valor total: R$ 1.000.000,01")};
  }
  void listsTotalTheirValues() {
    QFETCH(int, id);
    QFETCH(QString, resposta);
    QFETCH(QStringList, totais);
    const QString t = pdf(id, resposta);
    // Looks for each string anywhere in the text, without checking its place or order; the whole
    // text goes into the message because the string alone would not show what was printed instead.
    for (const QString& s : totais) QVERIFY2(t.contains(s), qPrintable(s + QStringLiteral(" in ") + t));
  }

  // A certificate with titles heads their table; one without has no table at all,
  // and both end with the attestation and the seal.
  void aCertificateWithoutTitlesHasNoTable_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("tabela");
    QTest::addColumn<QString>("fe");
    QTest::newRow("negative") << "502" << false
                              << QString::fromUtf8("O referido é verdade e dou fé. Emitida em 11/03/2026 por ANA.");
    // Certificate 503 has an empty usuario, so the sentence must drop " por" along with the name
    // and keep its full stop.
    QTest::newRow("positive, one title") << "503" << true
                                         << QString::fromUtf8("O referido é verdade e dou fé. Emitida em 11/03/2026.");
    // The type is Positiva here too, so the type alone must not bring in the table; its user is
    // filled in, so the name returns to the closing sentence.
    QTest::newRow("positive, its titles not found") << "504" << false
                                                    << QString::fromUtf8("O referido é verdade e dou fé. Emitida em 11/03/2026 por ANA.");
  }
  void aCertificateWithoutTitlesHasNoTable() {
    QFETCH(QString, numero);
    QFETCH(bool, tabela);
    QFETCH(QString, fe);
    const PreparedReport r = prepareStored(db(), 1720, {numero});
    // Counts the heading items: one of each with a table, none without. The rows themselves are
    // checked through Mprotocolo below.
    QCOMPARE(texts(r, QStringLiteral("Tprotocolo")).size(), tabela ? 1 : 0);
    QCOMPARE(texts(r, QStringLiteral("Tvalor")).size(), tabela ? 1 : 0);
    QCOMPARE(texts(r, QStringLiteral("Mprotocolo")), tabela ? QStringList{QStringLiteral("000004")} : QStringList());
    // Exactly one closing sentence is allowed, so a repeated or missing one fails as well as a
    // wrong text.
    QCOMPARE(texts(r, QStringLiteral("Fe")), QStringList{fe});
    QCOMPARE(texts(r, QStringLiteral("Selo")).size(), 1);
    // The person is named with the document only when there is one.
    const QString texto = texts(r, QStringLiteral("Texto")).value(0);
    // Reads as "if this is 503, then": its document is null, so the name must be followed directly
    // by the comma. The other two certificates pass without being looked at.
    QVERIFY2(numero != QLatin1String("503") || texto.contains(QString::fromUtf8("contra ANTÔNIO ÉVORA, conforme")),
             qPrintable(texto));
  }

  // An office installed before these layouts: the schema update drops the
  // delivered rows of the reports laid out anew, and the seeding that follows
  // it loads them again; other delivered rows and the office's own stay.
  void anInstalledOfficeGetsTheNewLayouts() {
    // The old title is a marker: a row that still shows it afterwards was kept, one that does not
    // was loaded anew. 1702 is the control that must keep it. Nothing here is put back, so the
    // changes stay for the test that follows.
    db().exec(QStringLiteral("update sistema_relatorios set titulo = 'ANTIGO' where id in (1700, 1720, 1702)"));
    // A row of the office's own, told apart by its origem, which neither the update nor the
    // seeding may touch.
    db().exec(QStringLiteral("insert into sistema_relatorios (id, titulo, origem) values (9700, 'CÓPIA DO CARTÓRIO', 'Cartório')"));
    // Runs the real update script from the source tree, so an edit to it is tested here directly.
    QFile update(SourceTree::path("/protest/schema/092_relatorios_protesto_refeitos.sql"));
    QVERIFY(update.open(QIODevice::ReadOnly));
    db().exec(QString::fromUtf8(update.readAll()));
    // Seeding has to come after the script, which makes room for the new rows. The expected 8 is
    // the number of definitions loaded this time, so it must change along with the set of reports
    // the script drops.
    QCOMPARE(ReportSeeds::load(db(), SourceTree::root()).definitions, 8);
    // Gathers the four rows into one string in id order, so a single comparison covers kept,
    // renewed and missing rows.
    const DbResult r = db().query(QStringLiteral(
        "select group_concat(concat(id, ':', titulo) order by id separator '|') from sistema_relatorios "
        "where id in (1700, 1702, 1720, 9700)"));
    QCOMPARE(r.text(0, 0), QString::fromUtf8("1700:Títulos por Situação|1702:ANTIGO|1720:Certidão de Protesto|"
                                             "9700:CÓPIA DO CARTÓRIO"));
  }

  // An unknown certificate prints no attestation for nobody.
  void anUnknownCertificatePrintsNothing() {
    // The seeded certificates are 502 to 504, so 999 matches nothing.
    const PreparedReport r = prepareStored(db(), 1720, {QStringLiteral("999")});
    // The list itself must be empty: an item printed with blank text would still add an entry and
    // fail.
    QVERIFY(texts(r, QStringLiteral("Fe")).isEmpty());
    QVERIFY(texts(r, QStringLiteral("Tprotocolo")).isEmpty());
  }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// source file, not a header.
QTEST_MAIN(TestProtestoRelatoriosPaginas)
#include "tst_ProtestoRelatoriosPaginas.moc"
