// The CENPROT file from fixture titles: pinned by a golden file, read back
// with an XML parser, titles grouped by presenter, identifiers that do not
// change from day to day, and the titles the five-year file takes.
#include "SourceTree.h"
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/ui/DialogScript.h"
#include "protest_exchange/bureau/BureauRemessas.h"
#include "protest_exchange/cenprot/Cenprot.h"

namespace {

// These values come back in the file: 3550308 opens the title identifiers, 1234 becomes
// praca_protesto and CE the state in the debtor's address.
const char* const kSettings =
    "DELETE FROM sistema_cadastro;"
    "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES"
    " ('CADPRTNUM', '1'), ('DSPCRAIBG', '3550308'), ('PRTSRAPCA', '1234'), ('CADGRLUFE', 'CE')";

// 1 and 3 at the counter; 2, 4 and 5 from the electronic presenter 11111111000111, whose
// first title is a CDA; 6 from another electronic presenter.
const char* const kTitles =
    "DELETE FROM tb_protesto;"
    "INSERT INTO tb_protesto (id, numero, data, cred_nome, cred_cpf_cnpj, tit_especie_sigla, tit_numero,"
    " tit_dataemissao, tit_venc, tit_valor, tit_valorprotestado, tit_endosso, dev_nome, dev_cpf_cnpj, dev_endereco,"
    " dev_cidade, dev_cep, ap_notdata, ap_notforma, situacao, pg_data, pt_data, dv_data, st_data, ca_data,"
    " ir_irregularidade, motivo, proc_eletronico, apres_cpf_cnpj, apres_nome, pt_serasa_numero) VALUES"
    " (1, 1, '2010-01-04', ' INDUSTRIA EXEMPLO LTDA ', '11.444.777/0001-61', 'DMI', '123/1', '2009-12-20',"
    "  '04/02/2010', 1500.00, 1500.00, 'MANDATO', ' JOSE DA SILVA ', '529.982.247-25', 'AV CENTRAL, 10',"
    "  'FORTALEZA', '60.150-160', '2010-01-05', 'PESSOAL', 'PROTESTADO', NULL, '2010-01-12', NULL, NULL, NULL,"
    "  NULL, 'POR FALTA DE PAGAMENTO', 'NÃO', NULL, 'BALCAO', 1),"
    " (2, 2, '2024-03-01', 'ANA', '', 'CDA', 'CDA-9', '2024-01-10', 'sem data', 15.50, 15.50, 'TRANSLATIVO',"
    "  'JOAO', '12345678909', 'RUA B', 'CAUCAIA', '600001', NULL, 'EDITAL', 'PROTESTADO', NULL, '2024-03-08',"
    "  NULL, NULL, NULL, NULL, 'POR FALTA DE ACEITE, PARA FINS DE FALÊNCIA', 'SIM', ' 11111111000111 ',"
    "  'PROCURADORIA DO ESTADO', 2),"
    " (3, 3, '2009-05-10', 'CREDOR ANTIGO', '529.982.247-25', 'NP', 'NP-1', '2009-04-01', '01/05/2009',"
    "  0.05, 0.05, 'SEM ENDOSSO', 'JOAO PAULO', '60.701.190/0001-04', 'RUA C', 'SOBRAL', '62010-000',"
    "  '2009-05-11', 'PESSOAL', 'CANCELADO', NULL, '2009-05-20', NULL, NULL, '2024-02-02', NULL,"
    "  'POR FALTA DE DEVOLUÇÃO', NULL, NULL, 'BALCAO', 3),"
    " (4, 4, '2024-03-02', 'CREDOR DM', '11.444.777/0001-61', 'DM', 'DM-4', '2024-02-01', '01/03/2024',"
    "  200.00, 180.25, 'X', 'MARIA DE FATIMA', '529.982.247-25', 'RUA D', 'FORTALEZA', '60000-000', NULL, NULL,"
    "  'PROTESTADO', NULL, '2024-03-09', NULL, NULL, NULL, '53 - TITULO JA PROTESTADO', 'POR FALTA DE PAGAMENTO',"
    "  'SIM', '11111111000111', 'OUTRO NOME', 4),"
    " (5, 5, '2024-03-03', 'CREDOR ZZ', '11.444.777/0001-61', 'ZZ', 'Z-5', '2024-02-02', '02/03/2024',"
    "  10.00, 10.00, 'MANDATO', 'PEDRO ALVES', '529.982.247-25', 'RUA E', 'FORTALEZA', '60000000', NULL, NULL,"
    "  'PROTESTADO', NULL, '2024-03-10', NULL, NULL, NULL, NULL, 'OUTRO MOTIVO', 'SIM', '11111111000111',"
    "  'X', 5),"
    " (6, 6, '2024-03-04', 'CREDOR CH', '11.444.777/0001-61', 'CH', '6', '2024-02-03', '03/03/2024',"
    "  99.99, 99.99, 'MANDATO', 'LUIZA', '529.982.247-25', 'RUA F', 'FORTALEZA', '60000000', NULL, NULL,"
    "  'PROTESTADO', NULL, '2024-03-11', NULL, NULL, NULL, NULL, 'POR FALTA DE PAGAMENTO', 'SIM',"
    "  '22.222.222/0001-22', 'BANCO DOIS', 6)";

// An unreadable file gives an empty array, which then fails the comparison with the built bytes.
QByteArray golden(const QString& name) {
  QFile f(SourceTree::testData("/") + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the parser reads of each title: id, presenter code, and a few children.
struct ReadTitle {
  // The codigo of the presenter element last opened before this title. Titles carry no presenter
  // code in this structure's values, so the grouping is checked through this field.
  QString apresentante;
  QString id;
  // A key looks like "devedores/devedor/nome". If a path occurs twice within a title, the later
  // text replaces the earlier one, so a test with two debtors would see the last.
  QMap<QString, QString> values;  // leaf elements by path below "titulo"
};

// Walks the XML once and collects the titles in file order. versao and presenters are set when
// their elements are met and otherwise left untouched, which is why callers start presenters at
// -1: it tells a missing element from a total of 0.
QList<ReadTitle> readBack(const QByteArray& bytes, QString& versao, int& presenters) {
  QXmlStreamReader xml(bytes);
  QList<ReadTitle> out;
  QString apresentante;
  QStringList path;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      if (name == u"estados") versao = xml.attributes().value(QStringLiteral("versao")).toString();
      if (name == u"apresentantes") presenters = xml.attributes().value(QStringLiteral("total")).toInt();
      if (name == u"apresentante") apresentante = xml.attributes().value(QStringLiteral("codigo")).toString();
      if (name == u"titulo") {
        out.append(ReadTitle{apresentante, xml.attributes().value(QStringLiteral("id")).toString(), {}});
        // Drops the names gathered from elements around the title, such as the next presenter, so
        // that keys start below "titulo". The continue keeps "titulo" itself out of the path.
        path.clear();
        continue;
      }
      if (!out.isEmpty()) path << name;
    } else if (xml.isEndElement()) {
      // The path is empty when the end tag of a title or of an element around it arrives, as those
      // names were never pushed or were cleared, hence the check.
      if (!path.isEmpty()) path.removeLast();
    } else if (xml.isCharacters() && !xml.isWhitespace() && !out.isEmpty() && !path.isEmpty()) {
      out.last().values[path.join(u'/')] = xml.text().toString();
    }
  }
  // A parse error also makes atEnd() true and ends the loop. The titles read up to that point are
  // still returned, and the message helps to explain the comparison that fails next.
  if (xml.hasError()) qWarning() << xml.errorString();
  return out;
}

}  // namespace

class TestCenprot : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  // Runs the whole path for the given ids, in that order: add, load, then take the finished bytes.
  // The result is UTF-16 with its byte order mark.
  QByteArray build(const QList<int>& ids) {
    TCenprot c;
    for (const int id : ids) c.Add(id);
    return c.Load().DocumentBytes();
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    // TCenprot is created without a connection, so the connection has to be handed to these two
    // classes before any test loads a title.
    TDBContainerFactory::SetConnection(db_.get());
    TCenprotZadodovu::SetConnection(db_.get());
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    DialogScript::reset();
    // Settings and titles are put back before each test function, because the five-year test
    // replaces the whole title table.
    db_->execute(QString::fromUtf8(kSettings));
    db_->execute(QString::fromUtf8(kTitles));
  }

  void fileMatchesItsGoldenFile() {
    const QByteArray bytes = build({1, 2, 3, 4, 5, 6});
    // With this variable set, the golden file is replaced by the fresh bytes before it is
    // compared, so the comparison cannot show a change in the format; the new file must be looked
    // over itself.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QFile f(SourceTree::testData("/cenprot.xml"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    QCOMPARE(bytes, golden(QStringLiteral("cenprot.xml")));
    QVERIFY(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    // Skips the two bytes of the byte order mark and halves the rest, since a code unit takes two
    // bytes. Without the mark fromUtf16() assumes the byte order of the host, so this expects a
    // little-endian machine.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>")));
    // Building the bytes must not open a dialog; the messages belong to SaveToFile().
    QVERIFY(DialogScript::texts().isEmpty());
  }

  void parserReadsBackTheTitles() {
    QString versao;
    int presenters = -1;
    const QList<ReadTitle> titles = readBack(build({1, 2, 3, 4, 5, 6}), versao, presenters);
    QCOMPARE(versao, QStringLiteral("1.19"));
    QCOMPARE(presenters, 3);
    QStringList order;
    // Title 3 moves up next to 1 because both are counter titles: a proc_eletronico of NULL counts
    // like 'NÃO'. Titles 2, 4 and 5 form one group although the document of 2 has spaces around
    // it. The code of 6 keeps its punctuation.
    for (const ReadTitle& t : titles) order << t.apresentante + QLatin1Char(':') + t.values.value("protocolo");
    QCOMPARE(order, (QStringList{"TAB:1", "TAB:3", "11111111000111:2", "11111111000111:4",
                                 "11111111000111:5", "22.222.222/0001-22:6"}));

    const ReadTitle& t1 = titles[0];
    // Reads as 3550308, then protocol 1 as 0000001, the check digit 5, then 01, and the entry date
    // 2010-01-04 as 100104: 23 characters.
    QCOMPARE(t1.id, QStringLiteral("35503080000001501100104"));
    QCOMPARE(t1.values.value("sacador/nome"), QStringLiteral("INDUSTRIA EXEMPLO LTDA"));
    QCOMPARE(t1.values.value("sacador/CNPJ"), QStringLiteral("11444777000161"));
    QCOMPARE(t1.values.value("especie"), QStringLiteral("DMI"));
    QCOMPARE(t1.values.value("data_emissao"), QStringLiteral("2010-01-04"));  // before 2010: the protocol date
    // The due date is stored as text with the day first, so '04/02/2010' is 4 February.
    QCOMPARE(t1.values.value("data_vencimento"), QStringLiteral("2010-02-04"));
    // Trailing zeros are dropped: 1500.00 becomes 1500, and the 15.50 of title 2 becomes 15.5.
    QCOMPARE(t1.values.value("valor"), QStringLiteral("1500"));
    QCOMPARE(t1.values.value("praca_protesto"), QStringLiteral("1234"));
    QCOMPARE(t1.values.value("tipo_endosso"), QStringLiteral("M"));
    QCOMPARE(t1.values.value("devedores/devedor/nome"), QStringLiteral("JOSE DA SILVA"));
    QCOMPARE(t1.values.value("devedores/devedor/CPF"), QStringLiteral("52998224725"));
    QCOMPARE(t1.values.value("devedores/devedor/intimado"), QStringLiteral("true"));
    QCOMPARE(t1.values.value("devedores/devedor/edital"), QStringLiteral("false"));
    QCOMPARE(t1.values.value("devedores/devedor/enderecos/endereco/cep"), QStringLiteral("60150160"));
    QCOMPARE(t1.values.value("devedores/devedor/enderecos/endereco/uf"), QStringLiteral("CE"));
    // A protested title has occurrence 2, dated with its protest date pt_data.
    QCOMPARE(t1.values.value("ocorrencia"), QStringLiteral("2"));
    QCOMPARE(t1.values.value("data_ocorrencia"), QStringLiteral("2010-01-12"));
    QCOMPARE(t1.values.value("tipo_protesto"), QStringLiteral("C"));
    QCOMPARE(t1.values.value("motivo_protesto"), QStringLiteral("1"));

    // The index is the position in the file, not the protocol number: after grouping, protocol 3
    // is second and protocol 2 third.
    const ReadTitle& t3 = titles[1];
    QCOMPARE(t3.values.value("data_protocolo"), QStringLiteral("2009-05-10"));
    QCOMPARE(t3.values.value("tipo_endosso"), QStringLiteral("S"));
    QCOMPARE(t3.values.value("saldo"), QStringLiteral("0.05"));
    // The cancellation takes precedence over the protest: the code is A and the date is ca_data,
    // not the protest date of 2009-05-20.
    QCOMPARE(t3.values.value("ocorrencia"), QStringLiteral("A"));
    QCOMPARE(t3.values.value("data_ocorrencia"), QStringLiteral("2024-02-02"));
    QCOMPARE(t3.values.value("motivo_protesto"), QStringLiteral("3"));
    QCOMPARE(t3.values.value("devedores/devedor/CNPJ"), QStringLiteral("60701190000104"));

    const ReadTitle& t2 = titles[2];
    // One-word names are filled out: ANA gets a space and eight X, and JOAO as debtor a space and
    // thirteen.
    QCOMPARE(t2.values.value("sacador/nome"), QStringLiteral("ANA XXXXXXXX"));
    // An empty creditor document is written as a CNPJ of 14 zeros instead of leaving the element
    // out.
    QCOMPARE(t2.values.value("sacador/CNPJ"), QStringLiteral("00000000000000"));
    QCOMPARE(t2.values.value("data_vencimento"), QStringLiteral("2024-01-10"));  // not a date: the issue date
    QCOMPARE(t2.values.value("valor"), QStringLiteral("15.5"));
    QCOMPARE(t2.values.value("tipo_endosso"), QStringLiteral("T"));
    QCOMPARE(t2.values.value("devedores/devedor/nome"), QStringLiteral("JOAO XXXXXXXXXXXXX"));
    QCOMPARE(t2.values.value("devedores/devedor/edital"), QStringLiteral("true"));
    // '600001' has six digits and is filled with zeros on the left to eight.
    QCOMPARE(t2.values.value("devedores/devedor/enderecos/endereco/cep"), QStringLiteral("00600001"));
    // The words "PARA FINS DE FALÊNCIA" in the reason give F where title 1 has C. The reason code
    // itself still follows the first part, lack of acceptance, which is 2.
    QCOMPARE(t2.values.value("tipo_protesto"), QStringLiteral("F"));
    QCOMPARE(t2.values.value("motivo_protesto"), QStringLiteral("2"));
    // The balance comes from tit_valorprotestado, 180.25, and not from tit_valor, which is 200.00
    // for this title.
    QCOMPARE(titles[3].values.value("saldo"), QStringLiteral("180.25"));
    // The leading number of '53 - TITULO JA PROTESTADO' is kept and the text after it dropped.
    QCOMPARE(titles[3].values.value("irregularidades/codigo"), QStringLiteral("53"));
    // The endorsement 'X' is unknown and comes out as M, the same code as MANDATO.
    QCOMPARE(titles[3].values.value("tipo_endosso"), QStringLiteral("M"));
    // The unknown kind 'ZZ' is written as CBI.
    QCOMPARE(titles[4].values.value("especie"), QStringLiteral("CBI"));
  }

  void presentersAndInstrumentElement() {
    TCenprot c;
    for (const int id : {1, 2, 3, 4, 5, 6}) c.Add(id);
    c.Load();
    const auto& ap = c.Apresentantes();
    QCOMPARE(int(ap.size()), 3);
    // Counter titles have no presenter document of their own, so their group goes under the code
    // TAB, with the type Banco.
    QCOMPARE(ap[0]->documento, QStringLiteral("TAB"));
    QCOMPARE(ap[0]->nome, QStringLiteral("BALCAO"));
    QCOMPARE(ap[0]->tipo_apresentante, TTipoApresentante::Banco);
    // The first title, a CDA, decides the type and the name.
    QCOMPARE(ap[1]->tipo_apresentante, TTipoApresentante::Governo);
    // Titles 4 and 5 bring other names for the same document, 'OUTRO NOME' and 'X', and these are
    // ignored.
    QCOMPARE(ap[1]->nome, QStringLiteral("PROCURADORIA DO ESTADO"));
    QCOMPARE(int(ap[1]->titulos().size()), 3);
    QCOMPARE(ap[2]->tipo_apresentante, TTipoApresentante::Empresas);

    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(c.DocumentBytes().constData() + 2));
    // Five protested titles carry the empty instrument element; the cancelled one has none.
    QCOMPARE(text.count(QStringLiteral("<instrumento_eletronico")), 5);
    QVERIFY(text.contains(QStringLiteral("<tipo_apresentante>3</tipo_apresentante>")));
  }

  void identifierDoesNotDependOnToday() {
    // The entry date of 2009 is in the identifier, whatever today is.
    TCenprot c;
    c.Add(3);
    c.Load();
    const QString id = c.Apresentantes().at(0)->titulos().at(0)->TituloId();
    // The last six characters are the entry date 2009-05-10 as yymmdd.
    QCOMPARE(id.right(6), QStringLiteral("090510"));
    // Seven digits from the DSPCRAIBG setting, then protocol 3 filled to seven.
    QCOMPARE(id.left(14), QStringLiteral("35503080000003"));
    // The check digit is at index 14 and covers the characters on both sides of it. It is computed
    // with a 0 standing in its own place, so the test rebuilds that string before calling the
    // function.
    QCOMPARE(id.at(14), CenprotCheckDigit(id.left(14) + QLatin1Char('0') + id.mid(15)));
  }

  // A setting of 0, 00 or nothing counts as office 1, and a single digit is filled to two, so the
  // code has two characters in all these cases.
  void officeCodeSetting_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("code");
    QTest::newRow("zero") << "0" << "01";
    QTest::newRow("empty") << "" << "01";
    QTest::newRow("00") << "00" << "01";
    QTest::newRow("seven") << "7" << "07";
    QTest::newRow("twelve") << "12" << "12";
  }
  void officeCodeSetting() {
    QFETCH(QString, setting);
    QFETCH(QString, code);
    QCOMPARE(TCenprotZadodovu::ZadodovuCode(setting), code);
  }

  void noTitlesGiveAnEmptyFile() {
    QString versao;
    int presenters = -1;
    QVERIFY(readBack(build({}), versao, presenters).isEmpty());
    // A change from -1 to 0 shows that the presenters element is written even when there are no
    // titles.
    QCOMPARE(presenters, 0);
    TCenprot c;
    c.Add(9);
    // A repeated id is refused in Add(), before anything is loaded. No fixture title has id 9, yet
    // the first Add(9) was accepted, so it does not look the title up.
    QVERIFY_THROWS_EXCEPTION(Exception, c.Add(9));
  }

  void savedFileIsWholeAndAnnounced() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CE-355030801P24031501.xml"));
    // Pushed before the save because SaveToFile() shows its message and waits for an answer. With
    // the path passed in there is no folder question, so one key is enough.
    DialogScript::pushKey(Qt::Key_Return);
    TCenprot c;
    c.Add(1);
    c.Load().SaveToFile(path);
    QCOMPARE(DialogScript::texts(), QStringList{"Arquivo gerado com sucesso."});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), c.DocumentBytes());
    // A folder that does not exist ends in an exception and not in a message, so no further answer
    // is pushed for this call.
    QVERIFY_THROWS_EXCEPTION(Exception, c.SaveToFile(dir.filePath(QStringLiteral("no/such/file.xml"))));
  }

  void fiveYearFileTakesSentProtestsWithADebtorDocument() {
    // Dates are relative to CURDATE() because CenprotIds() takes no date. Id 2 is exactly five
    // years old and still belongs; id 3 is one day older and does not. Id 4 is cancelled, 5 and 6
    // were never sent (NULL and 0), and 7 and 8 have no debtor document.
    db_->execute(QStringLiteral(
        "DELETE FROM tb_protesto;"
        "INSERT INTO tb_protesto (id, situacao, pt_data, pt_serasa_numero, dev_cpf_cnpj) VALUES"
        " (1, 'PROTESTADO', CURDATE(), 1, '1'),"
        " (2, 'PROTESTADO', DATE_SUB(CURDATE(), INTERVAL 5 YEAR), 1, '1'),"
        " (3, 'PROTESTADO', DATE_SUB(DATE_SUB(CURDATE(), INTERVAL 5 YEAR), INTERVAL 1 DAY), 1, '1'),"
        " (4, 'CANCELADO', CURDATE(), 1, '1'),"
        " (5, 'PROTESTADO', CURDATE(), NULL, '1'),"
        " (6, 'PROTESTADO', CURDATE(), 0, '1'),"
        " (7, 'PROTESTADO', CURDATE(), 1, ''),"
        " (8, 'PROTESTADO', CURDATE(), 1, NULL)"));
    QCOMPARE(BureauRemessas::CenprotIds(*db_), (QList<int>{1, 2}));
    // Made of CE, a dash, 2304400, the office number 2 as 02, the letter P, the date as 240315 and
    // a closing 01.
    QCOMPARE(BureauRemessas::CenprotFileName("CE", "2304400", "2", QDate(2024, 3, 15)),
             QStringLiteral("CE-230440002P24031501"));
    // An office number that is not numeric is refused here instead of falling back to 01.
    QVERIFY_THROWS_EXCEPTION(Exception, BureauRemessas::CenprotFileName("CE", "2304400", "x", QDate(2024, 3, 15)));
  }
};

// The save test opens a message dialog, so this program needs the full application object that
// QTEST_MAIN creates.
QTEST_MAIN(TestCenprot)
#include "tst_Cenprot.moc"
