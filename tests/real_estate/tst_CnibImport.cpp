// The import of CNIB order files: the lines each order yields, batches of
// 1000 inside one transaction, repeats, every scope code of a cancellation,
// failures that leave nothing, DTDs and entities, dates, and the import
// thread behind the letters window.
#include <QBuffer>

#include "core/editor/sist_KernelPQ_Unit.h"
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/CnibFiles.h"
#include "real_estate/oficios/CnibImport.h"
#include "real_estate/oficios/TExecute.h"
#include "real_estate/oficios/sist_Oficio_Recebido_Unit.h"

using CnibFiles::Person;

namespace {
// The order's number is padded to six digits: prot(1700) is 20240510.1000.001700.
QString prot(int i) { return QStringLiteral("20240510.1000.%1").arg(i, 6, 10, QLatin1Char('0')); }

// Each order has one person with one property, so n orders must give n letters and n lines. Orders
// count from 1, which lets broken = 0 mean that none is damaged.
QStringList manyOrders(int n, int broken = 0) {
  QStringList out;
  for (int i = 1; i <= n; ++i) {
    QString o = CnibFiles::newOrder(prot(i), {Person{QStringLiteral("PESSOA %1").arg(i), QStringLiteral("000.000.001-91"),
                                                     {QStringLiteral("M%1").arg(i)}, {}}});
    // Both the opening and the closing tag are renamed, so the file stays well-formed XML. The
    // import then fails on the missing element of this one order and not on parsing the file.
    if (i == broken) o.replace(QStringLiteral("<INDISPONIBILIDADE>"), QStringLiteral("<OUTRA>"))
                         .replace(QStringLiteral("</INDISPONIBILIDADE>"), QStringLiteral("</OUTRA>"));
    out << o;
  }
  return out;
}

// The order of the scope tests: A with two properties, B with one, C with shares.
const Person kA{QStringLiteral("ANA"), QStringLiteral("111"), {QStringLiteral("M1"), QStringLiteral("M2")}, {}};
// With kA and kC this makes four lines in all: M1, M2, M3 and the CNPJ of the shares.
const Person kB{QStringLiteral("BRUNO"), QStringLiteral("222"), {QStringLiteral("M3")}, {}};
// For shares the company's CNPJ is what ends up in matricula_cnpj, the column the scope tests
// read.
const Person kC{QStringLiteral("CIA"), QStringLiteral("333"), {},
                {{QStringLiteral("COTAS"), QStringLiteral("EMPRESA X"), QStringLiteral("11.222.333/0001-81")}}};
}  // namespace

// All tests share one schema and one main connection, created once; init() empties the two tables
// before each case, so the counts can be compared as absolute numbers.
class TestCnibImport : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void linesOfANewOrder();
  void batchesOfAThousandInOneTransactionAndNoRepeat();
  // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
  // each row.
  void scopeCodes_data();
  void scopeCodes();
  void cancellationBatchSendsTheInsertsBeforeIt();
  void typedLetterWithTheSameNumberDoesNotBlock();
  void readErrorAtOrder1700LeavesNothing();
  void batchFailures_data();
  void batchFailures();
  void entitiesAreNeverExpanded_data();
  void entitiesAreNeverExpanded();
  void datesInTheFilesFixedForm_data();
  void datesInTheFilesFixedForm();
  void windowImportsOnTheWorkerThread();

 private:
  QTemporaryDir dir_;
  // Kept after the setup so that a second connection and the import thread can open the same
  // schema.
  DbParams params_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString file(const QString& name) { return dir_.filePath(name); }
  // Expects a query that gives one number: it reads the first column of the first row, and text
  // that is no number becomes 0.
  int count(const QString& sql) { return db().query(sql).text(0, 0).toInt(); }
  int letters() { return count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS")); }
  int lines() { return count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")); }
};

void TestCnibImport::initTestCase() {
  // The schema has to exist before the data module is built, as the module gets its connection
  // settings from the ini file written from these parameters.
  params_ = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

void TestCnibImport::cleanupTestCase() {
  // The module and its connection go away before the schema they work on is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

void TestCnibImport::init() {
  DialogScript::reset();
  // The lines are deleted before the letters they point to through indice. Both statements travel
  // in one exec call.
  db().exec(QStringLiteral("DELETE FROM SISTEMA_OFICIOS_BENS; DELETE FROM SISTEMA_OFICIOS"));
}

void TestCnibImport::linesOfANewOrder() {
  // This person has a property and also shares, and the expected list holds just the property line
  // M9: with a property present, the shares give no line.
  const Person both{QStringLiteral("DUAS"), QStringLiteral("444"), {QStringLiteral("M9")},
                    {{QStringLiteral("D"), QStringLiteral("N"), QStringLiteral("C")}}};
  // With neither properties nor shares the person still gets one line, with an empty type and an
  // empty matricula_cnpj.
  const Person alone{QStringLiteral("SÓ PESSOA"), QStringLiteral("555"), {}, {}};
  // A dash as registration stands for none, and unlike the person above this one gives no line at
  // all.
  const Person emptyProps{QStringLiteral("SEM MATRICULA"), QStringLiteral("666"), {QStringLiteral("-")}, {}};
  CnibFiles::write(file(QStringLiteral("um.xml")), {CnibFiles::newOrder(QStringLiteral("P-1"), {kA, kC, both, alone, emptyProps})});
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("um.xml")));
  QVERIFY2(r.ok, qPrintable(r.msg));
  QCOMPARE(r.msg, QStringLiteral("Arquivo processado com sucesso!\r\rArquivo: ") + file(QStringLiteral("um.xml")));
  // The whole letter is compared as one text. The name with an apostrophe shows that values are
  // escaped on their way into the SQL.
  QCOMPARE(db().query(QStringLiteral("SELECT concat_ws('|', tipo, origem, numero, processo, data, instituicao, reparticao, "
                                     "telefone, email, funcionario, length(chave)) FROM SISTEMA_OFICIOS"))
               .text(0, 0),
           QStringLiteral("INDISPONIBILIDADE|CNIB|P-1|PROC-P-1|2024-05-10|TRIBUNAL DE JUSTIÇA|1ª VARA CÍVEL|86 3222-0000|"
                          "vara@tj.jus.br|JUIZ O'NEIL|17"));
  // The join needs no condition because the table holds a single letter, so each line appears
  // once. The last column is 1 when the line points to that letter. concat_ws leaves out NULLs but
  // keeps empty strings, so the runs of bars in the expected text also show that the unused
  // columns are empty and not NULL.
  const DbResult b = db().query(QStringLiteral(
      "SELECT concat_ws('|', b.tipo, b.pessoa_nome, b.pessoa_cpfcnpj, b.cidade_descricao, b.zona_nome, b.matricula_cnpj, "
      "b.numero, b.processo, b.indice = o.id) FROM SISTEMA_OFICIOS_BENS b JOIN SISTEMA_OFICIOS o ORDER BY b.id"));
  QStringList got;
  for (int i = 0; i < b.rowCount(); ++i) got << b.text(i, 0);
  QCOMPARE(got, QStringList({QStringLiteral("IMÓVEL|ANA|111|||M1|P-1|PROC-P-1|1"), QStringLiteral("IMÓVEL|ANA|111|||M2|P-1|PROC-P-1|1"),
                             QStringLiteral("QUOTAS|CIA|333|COTAS|EMPRESA X|11.222.333/0001-81|P-1|PROC-P-1|1"),
                             QStringLiteral("IMÓVEL|DUAS|444|||M9|P-1|PROC-P-1|1"),
                             QStringLiteral("|SÓ PESSOA|555||||P-1|PROC-P-1|1")}));
}

void TestCnibImport::batchesOfAThousandInOneTransactionAndNoRepeat() {
  CnibFiles::write(file(QStringLiteral("muitos.xml")), manyOrders(2500));
  // Another desk never sees a part of the file: the first batches are not committed.
  DbConnection other;
  // A connection of its own is needed here: the importing one would see its own uncommitted rows
  // and prove nothing.
  other.setParams(params_);
  QList<int> seenByOther;
  CnibImport::Options o;
  // The hook is called once for each batch, so three batches give three readings. All must be 0,
  // also the third, which is taken when 2000 orders have already been through.
  o.beforeBatch = [&](const CnibImport::Batch&) {
    seenByOther << other.query(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS")).text(0, 0).toInt();
  };
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("muitos.xml")), o);
  QVERIFY2(r.ok, qPrintable(r.msg));
  QCOMPARE(r.novos, 2500);
  QList<int> sizes;
  for (const CnibImport::Batch& b : r.batches) {
    QVERIFY(!b.cancelamentos);
    sizes << b.ordens;
  }
  // 2500 orders make two full batches and a remainder of 500, which is sent after the last order
  // has been read.
  QCOMPARE(sizes, QList<int>({1000, 1000, 500}));
  QCOMPARE(seenByOther, QList<int>({0, 0, 0}));
  QCOMPARE(letters(), 2500);
  QCOMPARE(lines(), 2500);
  // The same file again succeeds and adds nothing: known orders are passed over, not reported as
  // an error.
  const CnibImport::Result again = CnibImport::run(db(), file(QStringLiteral("muitos.xml")));
  QVERIFY(again.ok);
  QCOMPARE(letters(), 2500);
  QCOMPARE(lines(), 2500);
}

void TestCnibImport::scopeCodes_data() {
  QTest::addColumn<QString>("scope");
  QTest::addColumn<QList<Person>>("people");
  QTest::addColumn<QString>("cancelled");  // matricula_cnpj of the lines cancelled
  // The expected text is sorted, and digits come before letters, so the CNPJ of the shares stands
  // ahead of M1.
  QTest::newRow("IA every line") << "IA" << QList<Person>{} << "11.222.333/0001-81,M1,M2,M3";
  QTest::newRow("TA every line") << "TA" << QList<Person>{} << "11.222.333/0001-81,M1,M2,M3";
  // The person alone decides here: both lines of ANA are cancelled, those of the other two stay.
  QTest::newRow("PA one person") << "PA" << QList<Person>{kA} << "M1,M2";
  // Here the listed property counts as well: ANA names only M2, so her M1 stays valid.
  QTest::newRow("MA every person's properties")
      << "MA" << QList<Person>{Person{kA.nome, kA.cpf, {QStringLiteral("M2")}, {}}, Person{kB.nome, kB.cpf, {QStringLiteral("M3")}, {}}}
      << "M2,M3";
  // M1 exists but belongs to ANA. Named under BRUNO it matches no line, so person and property
  // must agree.
  QTest::newRow("MA of another person's property")
      << "MA" << QList<Person>{Person{kB.nome, kB.cpf, {QStringLiteral("M1")}, {}}} << "";
  QTest::newRow("BA shares") << "BA" << QList<Person>{kC} << "11.222.333/0001-81";
  // An unknown code is no error: the run succeeds and counts one cancellation, while no line
  // changes.
  QTest::newRow("other code") << "XX" << QList<Person>{kA} << "";
}

void TestCnibImport::scopeCodes() {
  QFETCH(QString, scope);
  QFETCH(QList<Person>, people);
  // The cancellation follows its order in the same file and the same batch.
  CnibFiles::write(file(QStringLiteral("canc.xml")),
                   {CnibFiles::newOrder(QStringLiteral("P-7"), {kA, kB, kC}), CnibFiles::cancelOrder(QStringLiteral("P-7"), scope, people)});
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("canc.xml")));
  QVERIFY2(r.ok, qPrintable(r.msg));
  QCOMPARE(r.cancelamentos, 1);
  // group_concat gives NULL when no line matches, and IFNULL turns that into the empty text the
  // rows expect. A line is found only if protocol, type and date of the cancellation were all
  // written.
  QTEST(db().query(QStringLiteral("SELECT IFNULL(group_concat(matricula_cnpj ORDER BY matricula_cnpj), '') FROM "
                                  "SISTEMA_OFICIOS_BENS WHERE canc_protocolo = ")
                   + db().quote(CnibFiles::cancProtocol(scope)) +
                   QStringLiteral(" AND canc_tipo = 'CANCELAMENTO TOTAL' AND canc_data = '2024-06-01'"))
            .text(0, 0),
        "cancelled");
}

void TestCnibImport::cancellationBatchSendsTheInsertsBeforeIt() {
  // 1000 cancellations fill a batch while the 1 new order they cancel still waits in the insert list.
  QStringList orders{CnibFiles::newOrder(QStringLiteral("P-8"), {kA})};
  // The running number i tells the 1000 cancellations apart; all of them aim at the same order
  // P-8.
  for (int i = 1; i <= 1000; ++i) orders << CnibFiles::cancelOrder(QStringLiteral("P-8"), QStringLiteral("IA"), {}, i);
  CnibFiles::write(file(QStringLiteral("ordem.xml")), orders);
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("ordem.xml")));
  QVERIFY2(r.ok, qPrintable(r.msg));
  // The waiting insert goes out first as a batch of one, then the 1000 cancellations. In the other
  // order the cancellations would find no lines to mark.
  QCOMPARE(r.batches.size(), 2);
  QVERIFY(!r.batches[0].cancelamentos);
  QCOMPARE(r.batches[1].ordens, 1000);
  // Two lines, because ANA has M1 and M2; repeated cancellations mark the same lines and add none.
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS WHERE canc_protocolo IS NOT NULL")), 2);
}

void TestCnibImport::typedLetterWithTheSameNumberDoesNotBlock() {
  // This letter has the order's number but no origem, as if typed by hand.
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (numero, instituicao) VALUES ('P-9', 'DIGITADO')"));
  CnibFiles::write(file(QStringLiteral("dig.xml")), {CnibFiles::newOrder(QStringLiteral("P-9"), {kB})});
  QVERIFY(CnibImport::run(db(), file(QStringLiteral("dig.xml"))).ok);
  // The order is imported all the same, so a repeat is recognised by more than the number.
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS WHERE numero = 'P-9' AND origem = 'CNIB'")), 1);
  QCOMPARE(lines(), 1);
}

void TestCnibImport::readErrorAtOrder1700LeavesNothing() {
  // Order 1700 falls in the second batch: the first 1000 were already sent when the error comes,
  // so an empty table afterwards proves the rollback and not just an early stop.
  CnibFiles::write(file(QStringLiteral("erro.xml")), manyOrders(2500, 1700));
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("erro.xml")));
  QVERIFY(!r.ok);
  // The message names the order being read, here ending in 001700, so the user can find it in the
  // file.
  QCOMPARE(r.msg, QStringLiteral("Ocorreu um erro ao processar arquivo, a operação será abordada.\r\rArquivo: ") +
                      file(QStringLiteral("erro.xml")) + QStringLiteral("\rChave: ") + prot(1700) +
                      QStringLiteral("\rClasse: EOrdemCnib\rErro: #1 Elemento INDISPONIBILIDADE não encontrado"));
  QCOMPARE(letters(), 0);
  QCOMPARE(lines(), 0);
}

void TestCnibImport::batchFailures_data() {
  QTest::addColumn<int>("novos");
  QTest::addColumn<int>("cancelamentos");
  QTest::addColumn<bool>("failCancel");
  QTest::addColumn<int>("failAt");  // which batch of that kind fails, from 1
  QTest::addColumn<QString>("code");
  // The second batch is full at order 2000, with 500 orders still unread, so it fails inside the
  // reading loop.
  QTest::newRow("insert batch in the loop") << 2500 << 0 << false << 2 << "#1";
  // The 10 new orders do not fill a batch; the 1000th cancellation does, and the failure strikes
  // the cancellations after the inserts before them went out.
  QTest::newRow("cancellation batch in the loop") << 10 << 1000 << true << 1 << "#2";
  // 1000 orders go out in the loop and the other 500 after it, so the second batch is the
  // remainder.
  QTest::newRow("last insert batch") << 1500 << 0 << false << 2 << "#3";
  // Neither 10 orders nor 20 cancellations fill a batch, so both wait until the file has been read
  // to its end.
  QTest::newRow("last cancellation batch") << 10 << 20 << true << 1 << "#4";
}

void TestCnibImport::batchFailures() {
  QFETCH(int, novos);
  QFETCH(int, cancelamentos);
  QFETCH(bool, failCancel);
  QFETCH(int, failAt);
  QFETCH(QString, code);
  // A letter from before the import has to survive: the count of 1 at the end shows that the
  // rollback takes back the import and nothing else.
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (numero) VALUES ('DIGITADO')"));
  QStringList orders = manyOrders(novos);
  // The cancellations come after the new orders in the file and all aim at the first of them.
  for (int i = 1; i <= cancelamentos; ++i) orders << CnibFiles::cancelOrder(prot(1), QStringLiteral("IA"), {}, i);
  CnibFiles::write(file(QStringLiteral("falha.xml")), orders);
  int seen = 0;
  CnibImport::Options o;
  o.beforeBatch = [&](const CnibImport::Batch& b) {
    // The kind is tested first, and && then skips the counter, so seen counts only batches of the
    // wanted kind. The exception thrown here must come back as a failed result and not escape from
    // run.
    if (b.cancelamentos == failCancel && ++seen == failAt) throw Exception(QStringLiteral("falha simulada"));
  };
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("falha.xml")), o);
  QVERIFY(!r.ok);
  QVERIFY2(r.msg.endsWith(QStringLiteral("\rClasse: Exception\rErro: ") + code + QStringLiteral(" falha simulada")), qPrintable(r.msg));
  QVERIFY(r.msg.startsWith(CnibImport::failureHead(file(QStringLiteral("falha.xml")))));
  QCOMPARE(letters(), 1);
  QCOMPARE(lines(), 0);
}

void TestCnibImport::entitiesAreNeverExpanded_data() {
  QTest::addColumn<QString>("prolog");
  QTest::addColumn<QString>("nome");
  // Expanding this one would bring the content of a local file into a person's name.
  QTest::newRow("external entity") << "<!DOCTYPE ARQUIVO [<!ENTITY segredo SYSTEM \"file:///etc/hostname\">]>\n"
                                   << "&segredo;";
  // Nested entities grow by multiplication: b holds a four times, 40 characters here, and more
  // levels would exhaust memory.
  QTest::newRow("internal entity") << "<!DOCTYPE ARQUIVO [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n" << "&b;";
  QTest::newRow("undeclared entity") << "" << "&segredo;";
  // A second opening tag without its closing one breaks the nesting, so the parser itself has to
  // refuse the file.
  QTest::newRow("not XML") << "" << "<NOME>";
}

void TestCnibImport::entitiesAreNeverExpanded() {
  QFETCH(QString, prolog);
  QFETCH(QString, nome);
  CnibFiles::write(file(QStringLiteral("ent.xml")), {CnibFiles::newOrder(QStringLiteral("P-E"), {Person{nome, QStringLiteral("1"), {}, {}}})},
                   prolog);
  const CnibImport::Result r = CnibImport::run(db(), file(QStringLiteral("ent.xml")));
  QVERIFY(!r.ok);
  QVERIFY(r.msg.startsWith(CnibImport::failureHead(file(QStringLiteral("ent.xml")))));
  // The class is EArquivoCnib, for a file that cannot be read as a whole; a fault inside a single
  // order is reported as EOrdemCnib.
  QVERIFY2(r.msg.contains(QStringLiteral("Classe: EArquivoCnib")), qPrintable(r.msg));
  QCOMPARE(letters(), 0);
  // A file that is not there ends as clearly.
  const CnibImport::Result none = CnibImport::run(db(), file(QStringLiteral("nada.xml")));
  QVERIFY(!none.ok);
  QVERIFY(none.msg.contains(QStringLiteral("O arquivo não pôde ser aberto")));
}

void TestCnibImport::datesInTheFilesFixedForm_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QDate>("date");
  QTest::newRow("day first with time") << "10/05/2024 14:30:00" << QDate(2024, 5, 10);
  QTest::newRow("day first") << "10/05/2024" << QDate(2024, 5, 10);
  QTest::newRow("ISO with T") << "2024-05-10T14:30:00" << QDate(2024, 5, 10);
  QTest::newRow("ISO with blank") << "2024-05-10 14:30" << QDate(2024, 5, 10);
  // Read day first, the month would be 31, so the date is invalid; the parts are not swapped to
  // make it fit.
  QTest::newRow("month first") << "05/31/2024" << QDate();
  // The text has to match to its end: a good date followed by something else gives no date at all.
  QTest::newRow("garbage after the day") << "10/05/2024 xx" << QDate();
  QTest::newRow("empty") << "" << QDate();
}

void TestCnibImport::datesInTheFilesFixedForm() {
  QFETCH(QString, text);
  // QTEST compares with the row's "date" column; for the refused texts that is a null QDate.
  QTEST(Cnib::dateOf(text), "date");
}

void TestCnibImport::windowImportsOnTheWorkerThread() {
  CnibFiles::write(file(QStringLiteral("janela.xml")), {CnibFiles::newOrder(QStringLiteral("P-W"), {kA, kB})});
  Tsist_Oficio_Recebido w;
  w.show();
  // Answers the closing message. It is queued first because ImportarCNIB returns only after that
  // message was shown and dismissed.
  DialogScript::pushKey(Qt::Key_Return);
  w.ImportarCNIB(file(QStringLiteral("janela.xml")));
  QCOMPARE(DialogScript::texts(), QStringList(QStringLiteral("Arquivo processado com sucesso!\r\rArquivo: ") +
                                              file(QStringLiteral("janela.xml"))));
  QCOMPARE(w.KernelPQ->LimitTOTAL, 3);
  // One letter but three lines: M1 and M2 of ANA and M3 of BRUNO.
  QCOMPARE(lines(), 3);
  // The thread works on a connection of its own, so the window's stays free meanwhile.
  bool windowConnectionFree = false;
  CnibImport::Options o;
  // This runs on the import thread while the test's own thread is held in wait(), so the two do
  // not use the window's connection at the same moment. The file was already imported above, and
  // the flag shows that the hook is called for a repeated file too.
  o.beforeBatch = [&](const CnibImport::Batch&) { windowConnectionFree = db().ping(); };
  // The thread starts by itself on construction, as no start call comes before wait(). It gets the
  // parameters and not the open connection.
  Cnib::TExecute t(false, file(QStringLiteral("janela.xml")), nullptr, params_, o);
  t.wait();
  // The result and the flag are written by the thread, so they may be read only after wait() has
  // returned.
  QVERIFY(t.result.ok);
  QVERIFY(windowConnectionFree);
  // An unreadable file also ends the thread, with its text.
  Cnib::TExecute bad(false, file(QStringLiteral("nada.xml")), nullptr, params_);
  bad.wait();
  QVERIFY(bad.AMsg.startsWith(CnibImport::failureHead(file(QStringLiteral("nada.xml")))));
}

QTEST_MAIN(TestCnibImport)
#include "tst_CnibImport.moc"
