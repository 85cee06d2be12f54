// The letters of the protest, one per debtor, as printed: every page of the
// notification letters (1701) and of the protest instruments (1713) carries
// the office's whole heading, a long legal name on as many lines as it takes;
// each notification states the deadline and what to pay (the title, the fees
// and costs the deadline window charges, their total); the transfer report
// (1718) prints a long creditor name whole. The page texts are compared with
// golden files under tests/protest/data/cartas/.
#include "SourceTree.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportDatabase.h"
#include "TestDatabase.h"
#include "common/PdfBytes.h"
#include "common/PreparedPageChecks.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/ui/DialogScript.h"
#include "protest/deadline/NoPrazo.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"

using PreparedPageChecks::faults;
using PreparedPageChecks::prepareStored;
using PreparedPageChecks::texts;

namespace {
// Long on purpose, so that the heading has to break it over several lines; the tests look for it
// with the line breaks turned into blanks.
const QString kNome = QString::fromUtf8("CARTÓRIO DO 12º OFÍCIO DE NOTAS E PROTESTOS DE LIMOEIRO DO JAGUARIBE");
const QString kCredor = QString::fromUtf8("COMPANHIA DE COMÉRCIO E INDÚSTRIA DE ALIMENTOS DO CARIRI S/A");

// The pages of a PDF as a reader takes them: blanks folded, empty lines
// dropped, the time of printing left out.
QStringList pages(const QByteArray& pdf) {
  // Blanks differ with the way the text is taken out of the PDF, so runs of them are folded into
  // one before anything is compared.
  static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
  // The time of printing changes with each run and would make the golden files fail, so it is
  // replaced by a fixed mark. The seconds are optional.
  static const QRegularExpression emitted(QStringLiteral("Emitido em \\d\\d/\\d\\d/\\d{4} às \\d\\d:\\d\\d(:\\d\\d)?"));
  QStringList out;
  // The extracted text separates its pages with a form feed.
  for (const QString& page : pdfText(pdf).split(QLatin1Char('\f'))) {
    QStringList lines;
    for (QString l : page.split(QLatin1Char('\n'))) {
      // The order matters: the pattern for the printing time expects single blanks, so it is
      // applied after the folding.
      l = l.replace(blanks, QStringLiteral(" ")).trimmed().replace(emitted, QStringLiteral("Emitido em <data>"));
      if (!l.isEmpty()) lines << l;
    }
    // A page without text is dropped, so the page counts in the tests are counts of pages that
    // print something.
    if (!lines.isEmpty()) out << lines.join(QLatin1Char('\n'));
  }
  return out;
}
}  // namespace

// The tests share one database, filled in initTestCase. They look at a report in two ways: run()
// prints it to a PDF and returns the page texts, while prepareStored() gives the prepared pages,
// whose texts can be asked for by object name. The last test replaces report definitions in the
// shared database, so it has to stay after those that print them.
class TestCartasDoProtesto : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_DModule> dm_;
  // The folder is handed to ReportDatabase::open and is deleted with this object, after
  // cleanupTestCase has closed the data module.
  QTemporaryDir dir_;
  // Usable only between initTestCase and cleanupTestCase, while dm_ holds the data module.
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return db().query(sql).text(0, 0); }

  // resposta is the answer to the report's question, for example "1,2,3". If the report is not
  // written, the result is a single entry with the texts of the dialogs shown, so the reason
  // appears in place of the pages.
  QStringList run(int id, const QString& resposta) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
      // The inner block ends the report object before the buffer is read.
      TRelatorio r;
      if (!r.AbrirPDF(id, {resposta}, b)) return {QStringLiteral("not written: ") + DialogScript::texts().join(u'|')};
    }
    return pages(b.data());
  }

  // Compares with the golden file; a difference leaves the pages beside it as .actual.
  void golden(const QStringList& got, const char* name) {
    const QString path = SourceTree::testData("/cartas/") + QString::fromLatin1(name);
    QFile f(path);
    // A missing golden file counts as an empty text. The pages always end in a line break, so they
    // never equal it and the test fails with the text to be saved.
    const QString want = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const QString text = got.join(QStringLiteral("\n\f\n")) + QLatin1Char('\n');
    if (text != want) {
      // The file goes to the system's temporary folder, not into the source tree; the failure
      // message gives its full path.
      QFile a(QDir::temp().filePath(QString::fromLatin1(name) + QStringLiteral(".actual")));
      if (a.open(QIODevice::WriteOnly)) a.write(text.toUtf8());
      // QFAIL returns from this helper only. The calling test is marked as failed but goes on with
      // its next statement.
      QFAIL(qPrintable(QStringLiteral("%1 differs; got %2:\n%3").arg(path, a.fileName(), text)));
    }
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    // A failure in initTestCase makes Qt Test skip the tests, so a missing connection is reported
    // once and not by each of them.
    QVERIFY(db().isConnected());
    // These settings are the parts of the heading. The tests look for them joined, as in "LIMOEIRO
    // DO NORTE/CE - CEP 62930-000". The name goes through quote() because it is put into the SQL
    // text.
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', %1), ('CADGRLSEV', '12º OFÍCIO'),"
                             "('CADGRLEND', 'RUA CORONEL MATOS, 77, CENTRO'), ('CADGRLCID', 'LIMOEIRO DO NORTE'),"
                             "('CADGRLUFE', 'CE'), ('CADGRLCEP', '62930-000'), ('CADGRLCNP', '12.345.678/0001-95'),"
                             "('CADGRLFON', '(88) 3423-0000'), ('CADGRLTNO', 'MARIA DAS DORES TABELIÃ')")
                  .arg(db().quote(kNome)));
    // The protest entry, banded by the protested value, and a flat act: the
    // fees of the deadline window.
    db().exec(QStringLiteral(
        "insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, descricao, descricao_abreviada, "
        "valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss, aliquota_frmmp, acrescimo_inicial, "
        "acrescimo_final, acrescimo_intervalo, acrescimo_valor, acrescimo_maximo, selo) values "
        "(7001, 'PRTAPT', 'CE', '2000-01-01', '2099-12-31', 'APONTAMENTO', 'APT', 20, 2, 3.5, 0, 0, 0, 0, 1000, 0, 0, 0, 0),"
        "(7002, 'PRTAPT', 'CE', '2000-01-01', '2099-12-31', 'APONTAMENTO', 'APT', 41.15, 4, 3.5, 0, 0, 0, 1000.01, "
        " 99999999, 0, 0, 0, 0),"
        "(7003, 'XX1003', 'CE', '2000-01-01', '2099-12-31', 'DILIGÊNCIA', 'DIL', 12.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    // Three debtors notified on three dates, the first just before Good
    // Friday 2027; three protested titles; a title paid and transferred.
    db().exec(QString::fromUtf8(
        "insert into tb_protesto (chave, numero, data, situacao, ap_notforma, ap_notdata, tit_especie, tit_numero, "
        "tit_valor, tit_valorprotestado, dev_nome, dev_cpf_cnpj, dev_endereco, dev_cidade, dev_uf, dev_cep, apres_nome, "
        "cred_nome, pt_data, pt_livro, pt_folha, motivo, pg_data, pg_repasse_numero, pg_repasse_data) values "
        "('a1', 1, '2027-03-22', 'APONTADO', 'PORTADOR DO TABELIONATO', '2027-03-24', 'DUPLICATA MERCANTIL', '101', "
        " 850, 850, 'ANA MARIA DE SOUSA', '529.982.247-25', 'RUA A, 1', 'LIMOEIRO DO NORTE', 'CE', '62930-000', "
        " 'BANCO DO NORDESTE S.A.', 'LOJA UM', null, null, null, null, null, null, null),"
        "('a2', 2, '2026-12-10', 'APONTADO', 'AR', '2026-12-14', 'CHEQUE', '202', 2500.5, 2500.5, 'BRUNO DE LIMA', "
        " null, 'RUA B, 2', 'RUSSAS', 'CE', null, 'BANCO B', 'LOJA DOIS', null, null, null, null, null, null, null),"
        "('a3', 3, '2026-12-09', 'APONTADO', 'EDITAL', '2026-12-11', 'NOTA PROMISSÓRIA', '303', 99.99, 99.99, "
        " 'CARLA PEREIRA', null, null, null, null, null, 'BANCO C', null, null, null, null, null, null, null, null),"
        "('p4', 4, '2026-11-02', 'PROTESTADO', 'AR', '2026-11-03', 'DUPLICATA MERCANTIL', '404', 100, 100, "
        " 'DAVI ROCHA', null, 'RUA D, 4', 'LIMOEIRO DO NORTE', 'CE', null, 'BANCO D', 'LOJA QUATRO', '2026-11-10', 3, 21, "
        " 'POR FALTA DE PAGAMENTO', null, null, null),"
        "('p5', 5, '2026-11-02', 'PROTESTADO', 'AR', '2026-11-03', 'CHEQUE', '505', 200, 200, 'ELISA NUNES', null, "
        " null, null, null, null, 'BANCO E', 'LOJA CINCO', '2026-11-10', 3, 22, 'POR FALTA DE PAGAMENTO', null, null, null),"
        "('p6', 6, '2026-11-02', 'PROTESTADO', 'AR', '2026-11-03', 'CHEQUE', '606', 300, 300, 'FÁBIO COSTA', null, "
        " null, null, null, null, 'BANCO F', 'LOJA SEIS', '2026-11-10', 3, 23, 'POR FALTA DE PAGAMENTO', null, null, null),"
        "('g7', 7, '2026-11-02', 'PAGO', 'AR', '2026-11-03', 'CHEQUE', '707', 300, 300, 'GABRIEL SOUZA', null, "
        " null, null, null, null, 'BANCO G', '") + kCredor + QString::fromUtf8("', null, null, null, null, "
        " '2026-11-05', 77, '2026-11-20')"));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  // Runs before each test, so the dialog texts that run() reports belong to the current test only.
  void init() { DialogScript::reset(); }

  void everyNotificationLetterHasTheHeadingTheDeadlineAndTheAmounts() {
    // The three numbers are one answer, and each debtor's letter must fit on its own single page.
    // Title 3 has no address and no creditor, so the empty fields are printed too.
    const QStringList p = run(1701, QStringLiteral("1,2,3"));
    QCOMPARE(p.size(), 3);
    for (const QString& page : p) {
      // The name may be broken at any blank, so the line breaks become blanks first. This is done
      // on a copy, because replace() changes the string and the page is still needed as it was.
      QVERIFY2(QString(page).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(kNome), qPrintable(page));
      // Unlike the name, these texts are searched with the line breaks in place, so each has to
      // stand on one line.
      for (const char* s : {"RUA CORONEL MATOS, 77, CENTRO - LIMOEIRO DO NORTE/CE - CEP 62930-000",
                            "CNPJ 12.345.678/0001-95 - Fone (88) 3423-0000", "INTIMAÇÃO", "Página"})
        QVERIFY2(page.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + u'\n' + page));
    }
    golden(p, "1701_tres_devedores.txt");
  }

  // The letter asks what the deadline window would take on the last day.
  void theLetterAsksWhatTheDeadlineWindowCharges() {
    // The titles fall in different fee bands: 850.00 is under 1000 and takes the entry act of 20,
    // while 2500.50 is above 1000.01 and takes the one of 41.15.
    const PreparedReport r = prepareStored(db(), 1701, {QStringLiteral("1,2,3")});
    const QStringList custas = texts(r, QStringLiteral("Custas")), totais = texts(r, QStringLiteral("Total")),
                      prazos = texts(r, QStringLiteral("Prazo"));
    // The lists are read by index below, with custas[n - 1] belonging to title n, so one text per
    // letter is required first.
    QCOMPARE(custas.size(), 3);
    for (int n = 1; n <= 3; ++n) {
      // The expected amounts come from the deadline window's own query and not from fixed numbers,
      // so a change in the fees that reaches only one of the two is found here.
      const QList<QVariantHash> row = NoPrazo::linhas(db().query(NoPrazo::sqlLookup(n)));
      QCOMPARE(row.size(), 1);
      // Fees and value are each rounded to cents before they are added, so the total is the sum of
      // the two amounts as printed.
      const Money fees = Money::parseDecimal(row[0].value(QStringLiteral("custas")).toString())->rounded(2);
      const Money value = Money::parseDecimal(row[0].value(QStringLiteral("tit_valorprotestado")).toString())->rounded(2);
      QCOMPARE(custas[n - 1], QStringLiteral("Emolumentos, custas e despesas: R$ ") + fees.toBrazilianText(2, true));
      QCOMPARE(totais[n - 1], QStringLiteral("Total a pagar: R$ ") + (fees + value).toBrazilianText(2, true));
      const QDate limite = row[0].value(QStringLiteral("ap_datalimite")).toDate();
      QCOMPARE(prazos[n - 1], QString::fromUtf8("Prazo para pagamento: até ") + limite.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The notice is dated Wednesday 24/03/2027. Friday 26/03 is the holiday and a weekend follows,
    // so the working days after it are Thursday 25, Monday 29 and Tuesday 30, the third.
    QCOMPARE(prazos[0], QString::fromUtf8("Prazo para pagamento: até 30/03/2027"));  // Good Friday skipped
    QVERIFY2(faults(r).isEmpty(), qPrintable(faults(r).join(u'\n')));
  }

  void everyProtestInstrumentHasTheHeading() {
    // Title 4 has an address while 5 and 6 have none, so the instrument is printed with and
    // without those fields.
    const QStringList p = run(1713, QStringLiteral("4,5,6"));
    QCOMPARE(p.size(), 3);
    for (const QString& page : p) {
      QVERIFY2(QString(page).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(kNome), qPrintable(page));
      QVERIFY2(page.contains(QStringLiteral("CNPJ 12.345.678/0001-95 - Fone (88) 3423-0000")), qPrintable(page));
      QVERIFY2(page.contains(QStringLiteral("INSTRUMENTO DE PROTESTO")), qPrintable(page));
    }
    golden(p, "1713_tres_devedores.txt");
    // The printed text cannot show what faults() looks at, so the report is prepared once more for
    // that check.
    const PreparedReport r = prepareStored(db(), 1713, {QStringLiteral("4,5,6")});
    QVERIFY2(faults(r).isEmpty(), qPrintable(faults(r).join(u'\n')));
  }

  void aTransferPrintsALongCreditorWhole() {
    // Keeps the name at its full 60 characters; with a shorter one this test could pass without
    // proving anything about long names.
    QCOMPARE(kCredor.size(), 60);
    // 77 is the transfer number stored in pg_repasse_numero of title 7, not the number of a title.
    const PreparedReport r = prepareStored(db(), 1718, {QStringLiteral("77")});
    QCOMPARE(texts(r, QStringLiteral("Mcredor")), QStringList{kCredor});
    QVERIFY2(faults(r).isEmpty(), qPrintable(faults(r).join(u'\n')));
    const QStringList p = run(1718, QStringLiteral("77"));
    // In the PDF only the beginning of the name is looked for; that it is whole is proved by the
    // comparison of Mcredor above.
    QVERIFY2(p.join(u' ').replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(QStringLiteral("COMPANHIA DE COMÉRCIO")),
             qPrintable(p.join(u'\n')));
  }

  // An office installed before: the schema steps drop the delivered rows of
  // 1701 and 1713 and the seeding loads the new ones; an office's own copy stays.
  void anInstalledOfficeGetsTheNewLetters() {
    // The old title marks the rows. After the steps and the seeding, a row still called ANTIGO was
    // left alone, and one with its proper title was dropped and loaded again.
    db().exec(QStringLiteral("update sistema_relatorios set titulo = 'ANTIGO' where id in (1701, 1713, 1702)"));
    // A copy belonging to the office, told apart by its origem, which neither the steps nor the
    // seeding may touch.
    db().exec(QStringLiteral("insert into sistema_relatorios (id, titulo, origem) values (9701, 'CÓPIA DO CARTÓRIO', 'Cartório')"));
    for (const char* step : {"/protest/schema/093_intimacao_repasse_refeitos.sql",
                             "/protest_exchange/schema/092_instrumento_cabecalho.sql"}) {
      QFile f(SourceTree::path(step));
      QVERIFY2(f.open(QIODevice::ReadOnly), step);
      db().exec(QString::fromUtf8(f.readAll()));
    }
    // The seeding fills in only the definitions that are absent, so the count equals the number
    // the two steps removed. A step that drops another report changes it.
    QCOMPARE(ReportSeeds::load(db(), SourceTree::root()).definitions, 5);  // 1701, 1710, 1713, 1716, 1718
    // The four rows are joined in the order of their ids, so one comparison covers them all. 1702
    // keeps ANTIGO because no step drops it and the seeding does not overwrite it.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(id, ':', titulo) order by id separator '|') from "
                                   "sistema_relatorios where id in (1701, 1702, 1713, 9701)")),
             QString::fromUtf8("1701:Intimação do Devedor|1702:ANTIGO|1713:Instrumento de Protesto|9701:CÓPIA DO CARTÓRIO"));
  }
};

QTEST_MAIN(TestCartasDoProtesto)
#include "tst_CartasDoProtesto.moc"
