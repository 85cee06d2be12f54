// The SASE act record: the element of a new record, the lenient readers, the
// value texts, validation, the table-7 act classes and the SASE attendance.
#include "SourceTree.h"
#include <QRandomGenerator>
#include <QtTest>

#include "cashier/sase/Model_Caixa_Sase_Atendimento.h"
#include "cashier/sase/Model_Caixa_Sase_Ato.h"
#include "cashier/fees/Model_Caixa_Ato.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/UiHooks.h"

using A = TAtoField;

namespace {
// An unreadable file gives an empty string, so a missing golden shows up as a failed comparison
// and not as an error about the file.
QString golden(const QString& name) {
  QFile f(SourceTree::testData("/sase/") + name);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}
// Written in the same yyyy-MM-dd form as the element's date. It takes the place of HOJE in the
// golden text and is the expected result wherever a stored date cannot be read.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

// The slots build their own records and share only shown_, the list of texts the message box hook
// received. Most work in memory on the element text; attendance is the one that opens a database,
// on a schema it creates and drops itself.
class TestSaseAto : public QObject {
  Q_OBJECT
  QStringList shown_;

 private slots:
  // Runs before each test function and again before each data row, so counts of shown_ start from
  // zero. The hook stores the text in place of opening a box, which lets Validate(false) run
  // unattended.
  void init() {
    shown_.clear();
    UiHooks::setMessageBox([this](const QString& t) { shown_ << t; });
  }

  // The golden is trimmed because a file may end in a line break that the element does not have.
  // Everything else must match character for character, including the order of the elements.
  void newBaseRecordElement() {
    TModelSaseAto a;
    QString expected = golden(QStringLiteral("novo_registro.xml")).trimmed();
    expected.replace(QStringLiteral("HOJE"), today());
    QCOMPARE(a.GetXML(), expected);
    // The base count that the table-7 classes add to: 7021 is expected to have 27, which is these
    // 21 plus six of its own.
    QCOMPARE(a.Properties().size(), 21);
  }

  void newBaseRecordIsInvalidInTableOrder() {
    TModelSaseAto a;
    // The argument true means silent: the record is judged the same way, but no text reaches the
    // hook. With false the same result comes with exactly one message, however many errors there
    // are.
    QVERIFY(!a.Validate(true));
    QVERIFY(shown_.isEmpty());
    QVERIFY(!a.Validate(false));
    QCOMPARE(shown_.size(), 1);
    // Five empty fields give seven lines, because an empty seal number is reported twice, once as
    // missing and once as not matching the pattern. The heading ends in two carriage returns and
    // each error line in \r\n, so the text must be kept byte for byte.
    QCOMPARE(shown_[0], QStringLiteral("Encontrado os seguintes erros: \r\r"
                                       "    Informe o código do ato\r\n"
                                       "    Informe o número do talão\r\n"
                                       "    Informe o selo inicial\r\n"
                                       "    Selo inicial inválido\r\n"
                                       "    Informe o selo final\r\n"
                                       "    Selo final inválido\r\n"
                                       "    Informe o CPF/CNPJ\r\n"));
    a.SetText(A::af_ato_codigo, QStringLiteral("1001"));
    a.SetText(A::af_talao, QStringLiteral("202607080001"));
    a.SetText(A::af_serieInicial, QStringLiteral("KT908765"));
    // Longer than a seal number on purpose: KT908765 stands inside it, and that is enough for the
    // pattern check to accept it.
    a.SetText(A::af_serieFinal, QStringLiteral("XKT9087650"));
    a.SetText(A::af_cpfCnpj, QStringLiteral("12345678909"));
    QVERIFY(a.Validate(false));
    // Still the one message from before, so a valid record shows nothing even when messages are
    // allowed.
    QCOMPARE(shown_.size(), 1);
  }

  // The rows fit a pattern of two capital letters followed by six digits, looked for anywhere in
  // the text. KT90876 fails with five digits and kt908765 fails on case, while XKT9087650 passes
  // because the match need not span the whole value.
  void seloPattern_data() {
    QTest::addColumn<QString>("serie");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("valid") << "KT908765" << QStringList{};
    QTest::newRow("lower case") << "kt908765" << QStringList{"    Selo inicial inválido"};
    QTest::newRow("inside the text") << "XKT9087650" << QStringList{};
    QTest::newRow("five digits") << "KT90876" << QStringList{"    Selo inicial inválido"};
    // Blanks count as no value, yet the pattern check still runs on them, so both lines are
    // expected and in this order.
    QTest::newRow("blanks") << "   " << QStringList{"    Informe o selo inicial", "    Selo inicial inválido"};
  }
  void seloPattern() {
    QFETCH(QString, serie);
    QFETCH(QStringList, lines);
    TModelSaseAto a;
    // Fills the other required fields so that any line reported can only come from the initial
    // seal number. A CPF/CNPJ of "1" is accepted here, since Validate asks for its presence and
    // not for its check digits.
    for (A f : {A::af_ato_codigo, A::af_talao, A::af_cpfCnpj}) a.SetText(f, QStringLiteral("1"));
    a.SetText(A::af_serieFinal, QStringLiteral("AB123456"));
    a.SetText(A::af_serieInicial, serie);
    QCOMPARE(a.Validate(false), lines.isEmpty());
    // ValidationLines returns the errors of the last Validate without the line ends that the
    // message adds, which is why the expected texts stop at the last word.
    QCOMPARE(a.ValidationLines(), lines);
  }

  // Each text the element may hold, and what its reader makes of it.
  void readers_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    // Fields travel through the table as plain int and are cast back in readers(), so the enum
    // needs no registration as a test data type.
    const int qa = int(A::af_quantidadeAtos), fi = int(A::af_nrFolhaInicial), vd = int(A::af_valorDocumento);
    const int sp = int(A::af_seloPendente), dt = int(A::af_data), tc = int(A::af_tipoCobranca);
    const int tm = int(A::af_tipoMovimentacao), tg = int(A::af_tipoGeracao), cn = int(A::af_ataNotarial);
    QTest::newRow("int") << qa << "7" << "7";
    QTest::newRow("int negative") << qa << "-3" << "-3";
    // A number that is empty or not numeric reads as 0 and raises nothing. The initial folha is
    // the exception in the rows below: the same inputs give 1.
    QTest::newRow("int empty") << qa << "" << "0";
    QTest::newRow("int text") << qa << "x1" << "0";
    QTest::newRow("folha empty is 1") << fi << "" << "1";
    QTest::newRow("folha text is 1") << fi << "abc" << "1";
    QTest::newRow("folha 12") << fi << "12" << "12";
    QTest::newRow("money point") << vd << "12.5" << "12.5000";
    // Comma and point are both taken as the decimal mark, so 12,5 and 12.5 give the same amount.
    QTest::newRow("money comma") << vd << "12,5" << "12.5000";
    QTest::newRow("money text") << vd << "abc" << "0.0000";
    QTest::newRow("money empty") << vd << "" << "0.0000";
    // Amounts keep four decimals and the fifth rounds: 0.00006 becomes 0.0001 and is not cut to
    // zero.
    QTest::newRow("money rounds to 4") << vd << "0.00006" << "0.0001";
    // A thousands point together with a decimal comma makes the text unreadable, and the result is
    // 0, not 1234.5.
    QTest::newRow("money two separators") << vd << "1.234,5" << "0.0000";
    // True is the word true, the word SIM in either case, or a number other than zero. Any other
    // text listed here, such as talvez, reads as false.
    QTest::newRow("bool true") << sp << "true" << "1";
    QTest::newRow("bool TRUE") << sp << "TRUE" << "1";
    QTest::newRow("bool SIM") << sp << "SIM" << "1";
    QTest::newRow("bool sim") << sp << "sim" << "1";
    QTest::newRow("bool false") << sp << "false" << "0";
    QTest::newRow("bool NÃO") << sp << "NÃO" << "0";
    QTest::newRow("bool não") << sp << "não" << "0";
    QTest::newRow("bool number") << sp << "2" << "1";
    QTest::newRow("bool zero") << sp << "0" << "0";
    QTest::newRow("bool other") << sp << "talvez" << "0";
    QTest::newRow("bool empty") << sp << "" << "0";
    QTest::newRow("date") << dt << "2024-03-01" << "2024-03-01";
    // A date that does not exist falls back to the current day, the same as free text or an empty
    // element.
    QTest::newRow("date month 13") << dt << "2024-13-01" << today();
    QTest::newRow("date text") << dt << "ontem" << today();
    QTest::newRow("date empty") << dt << "" << today();
    QTest::newRow("cobranca DEDUCAO") << tc << "DEDUCAO" << "2";
    QTest::newRow("cobranca judicial") << tc << "GRATUITO_POR_DETERMINACAO_JUDICIAL" << "4";
    // Enumerations are matched on their stored spelling, with case and without accents. Both livre
    // and the display form DEDUÇÃO miss, and a miss reads as 0 for this field.
    QTest::newRow("cobranca lower") << tc << "livre" << "0";
    QTest::newRow("cobranca display") << tc << "DEDUÇÃO" << "0";
    QTest::newRow("movimentacao RI") << tm << "REGISTRO_IMOVEIS" << "4";
    QTest::newRow("movimentacao DEDUCAO") << tm << "DEDUCAO" << "0";
    // The value for unknown text depends on the enumeration: here XYZ reads as 3, whereas an
    // unknown tipoCobranca or tipoGeracao reads as 0.
    QTest::newRow("movimentacao other") << tm << "XYZ" << "3";
    QTest::newRow("geracao") << tg << "COMPLEMENTAR" << "1";
    QTest::newRow("geracao other") << tg << "complementar" << "0";
    // Class 7020 does not carry ataNotarial, so the stored true is ignored and the default is
    // returned.
    QTest::newRow("inactive bool") << cn << "true" << "0";
  }
  void readers() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, read);
    const A f = A(field);
    const TAtoFieldInfo& info = AtoFieldInfo(f);
    TControllerSaseAto7020 a;
    // Remembered before the load, to show at the end that neither the stored element nor the read
    // has made an inactive field active.
    const bool active = a.hasProperty(f);
    // The element is written directly, as a stored element would hold it.
    QString xml = a.GetXML();
    QDomDocument doc = SaseParseXml(xml, true);
    QDomElement e = doc.documentElement();
    // Walks down the field's path from the root and adds whatever level is missing. Table-7 fields
    // have no element in a new record, so without this step there would be no place to put the
    // text.
    for (const QString& n : info.path) {
      QDomElement c = e.firstChildElement(n);
      if (c.isNull()) c = e.appendChild(doc.createElement(n)).toElement();
      e = c;
    }
    while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
    // For empty text the element stays in place with no child. The row then tests an empty
    // element, which is a different case from a missing one.
    if (!text.isEmpty()) e.appendChild(doc.createTextNode(text));
    a.LoadXML(SaseElementText(doc.documentElement()));
    QString got;
    switch (info.type) {
      case TAtoType::Integer: got = QString::number(a.GetInteger(f)); break;
      // Four decimals are forced so that the rounding and the zero fallback can be seen in the
      // text, as in 12.5000.
      case TAtoType::Money: got = a.GetMoney(f).toDecimalText(4); break;
      case TAtoType::Boolean: got = QString::number(a.GetBoolean(f)); break;
      case TAtoType::Date: got = a.GetDate(f).toString(QStringLiteral("yyyy-MM-dd")); break;
      // Takes the enumerations. A Text field would end up here too, so rows for text fields would
      // need a case of their own.
      default: got = QString::number(a.GetEnum(f)); break;
    }
    QCOMPARE(got, read);
    if (!active) QVERIFY(!a.hasProperty(f));
  }

  // Amounts are written with a point, without trailing zeros and without a thousands mark: 12.50
  // becomes 12.5, -7.2500 becomes -7.25, and 10 has no decimals at all.
  void writtenTexts_data() {
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.50") << "12.50" << "12.5";
    QTest::newRow("10") << "10" << "10";
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("four decimals") << "0.0001" << "0.0001";
    QTest::newRow("negative") << "-7.2500" << "-7.25";
    QTest::newRow("large") << "8765432.1" << "8765432.1";
  }
  void writtenTexts() {
    QFETCH(QString, money);
    QFETCH(QString, text);
    TModelSaseAto a;
    // parseDecimal returns an optional that is dereferenced unchecked, so each row's first column
    // must be a text it can parse.
    a.SetMoney(A::af_valorDocumento, *Money::parseDecimal(money));
    QVERIFY2(a.GetXML().contains(QStringLiteral("<valorDocumento>") + text + QStringLiteral("</valorDocumento>")),
             qPrintable(a.GetXML()));
  }

  void otherWrites() {
    TModelSaseAto a;
    a.SetDate(A::af_data, QDate(2024, 3, 1));
    a.SetEnum(A::af_tipoCobranca, tcDEDUCAO);
    a.SetEnum(A::af_tipoMovimentacao, tmREGISTRO_IMOVEIS);
    a.SetBoolean(A::af_seloPendente, true);
    a.SetInteger(A::af_quantidadeExtra, -4);
    // Kept as the reference for the later part of the test, where writing to and reading from
    // fields outside the class must leave the element exactly like this.
    const QString x = a.GetXML();
    for (const char* part : {"<data>2024-03-01</data>", "<tipoCobranca>DEDUCAO</tipoCobranca>",
                             "<tipoMovimentacao>REGISTRO_IMOVEIS</tipoMovimentacao>", "<seloPendente>true</seloPendente>",
                             "<quantidadeExtra>-4</quantidadeExtra>"})
      QVERIFY2(x.contains(QLatin1String(part)), part);
    QCOMPARE(a.GetEnum(A::af_tipoCobranca), int(tcDEDUCAO));
    QVERIFY(a.GetBoolean(A::af_seloPendente));
    // A field the class does not carry: default read, no write, no element.
    a.SetText(A::af_nrLivro, QStringLiteral("3"));
    QCOMPARE(a.GetText(A::af_nrLivro), QString());
    QCOMPARE(a.GetEnum(A::af_tipoIndicador), int(PESSOAL));
    // Proves both halves at once: the ignored SetText added no nrLivro, and the reads of nrLivro
    // and tipoIndicador created no elements either.
    QCOMPARE(a.GetXML(), x);
    QCOMPARE(TtipoCobrancaString::Create(tcDEDUCAO).Display, QStringLiteral("DEDUÇÃO"));
    // A number outside the enumeration gives an empty Value and does not fail.
    QCOMPARE(TtipoMovimentacaoString::Create(9).Value, QString());
  }

  void loadXml() {
    TModelSaseAto a;
    a.SetText(A::af_talao, QStringLiteral("T1"));
    const QString before = a.GetXML();
    // An empty text is not a reset. The record keeps what it had, including the talao set above.
    a.LoadXML(QString());
    QCOMPARE(a.GetXML(), before);
    // Text that is not well formed raises an exception, so callers that load stored elements must
    // expect one.
    QVERIFY_THROWS_EXCEPTION(std::exception, a.LoadXML(QStringLiteral("<item><data>")));
    // A stored value of an inactive field is not read.
    TModelSaseAto b;
    // The loaded element replaces the default one entirely, which is why only the elements named
    // here and the one added by the later read appear in the final text.
    b.LoadXML(QStringLiteral("<item><nrLivro>9</nrLivro><data>2020-02-02</data></item>"));
    QCOMPARE(b.GetText(A::af_nrLivro), QString());
    QCOMPARE(b.GetDate(A::af_data), QDate(2020, 2, 2));
    // A missing element of an active field appears at its first use.
    b.GetText(A::af_talao);
    // Reading talao is enough to append an empty element at the end, so a getter can change the
    // XML. The nrLivro element survives although the class cannot read it: unknown content is
    // carried along and not dropped.
    QCOMPARE(b.GetXML(), QStringLiteral("<item><nrLivro>9</nrLivro><data>2020-02-02</data><talao/></item>"));
  }

  void loadAto() {
    ICaixaAtoPtr fee = TCaixaAto::New();
    // Only the document value is set, and the emolument is expected to follow from it.
    fee->SetDOCUMENTO(*Money::parseDecimal(u"1500.5"));
    TModelSaseAto a;
    a.LoadAto(*fee);
    // Without a catalogue row the typed value is charged as the emolument.
    QCOMPARE(a.GetMoney(A::af_valor_emolumento), fee->GetEMOLUMENTO());
    // Pins the amount itself; the comparison before it would also pass if both sides were zero.
    QCOMPARE(a.GetMoney(A::af_valor_emolumento), *Money::parseDecimal(u"1500.5"));
    QCOMPARE(a.GetMoney(A::af_valorDocumento), fee->GetDOCUMENTO());
    QCOMPARE(a.GetMoney(A::af_valor_fermoju), fee->GetFERMOJU());
    // An act with no code gives the text "0" and not an empty one.
    QCOMPARE(a.GetText(A::af_ato_codigo), QStringLiteral("0"));
  }

  // Records built at random serialize back to the same text after a load.
  void roundTrip() {
    // The fixed seed yields the same records on each run, so a failure can be repeated.
    QRandomGenerator rng(20240708);
    // Includes the characters XML must escape, accented letters and the blank, since a text made
    // only of blanks is where a parser may lose content.
    const QString alphabet = QStringLiteral("abcXYZ019 <>&\"'çãÉ-.,#?");
    for (int n = 0; n < 10000; ++n) {
      // Every third record is of class 7020, while the reader b is always the base class. The
      // round trip therefore also requires that elements b has no property for come out unchanged.
      IModelSaseAtoPtr a = (n % 3 == 0) ? TModelFinanceiroSaseAtoFactory::New(7020) : std::make_shared<TModelSaseAto>();
      for (const TAtoFieldInfo& info : AtoFields()) {
        // Leaves out about a third of the fields, so that records with different sets of elements
        // are produced. For fields the class does not carry, the setter has no effect.
        if (rng.bounded(3) == 0) continue;
        switch (info.type) {
          case TAtoType::Integer: a->SetInteger(info.field, int(rng.generate())); break;
          // The remainder is taken on the unsigned number and then shifted, giving units from
          // -50000000000 to 49999999999, so both signs occur.
          case TAtoType::Money: a->SetMoney(info.field, Money::fromUnits(qint64(rng.generate64() % 100000000000LL) - 50000000000LL)); break;
          case TAtoType::Boolean: a->SetBoolean(info.field, rng.bounded(2)); break;
          // Covers 1990-01-01 up to October 2044.
          case TAtoType::Date: a->SetDate(info.field, QDate(1990, 1, 1).addDays(rng.bounded(20000))); break;
          case TAtoType::Text: {
            QString t;
            // Between 0 and 11 characters, so the empty text is among the cases.
            for (int i = int(rng.bounded(12)); i > 0; --i) t += alphabet[int(rng.bounded(alphabet.size()))];
            a->SetText(info.field, t);
            break;
          }
          default: a->SetEnum(info.field, int(rng.bounded(6))); break;
        }
      }
      const QString x = a->GetXML();
      auto b = std::make_shared<TModelSaseAto>();
      b->LoadXML(x);
      // Compared by hand so that the failure prints the whole element, which is what is needed to
      // reproduce it.
      if (b->GetXML() != x) QFAIL(qPrintable(x));
    }
  }

  void tableSevenClasses() {
    // The factory returns null for a code without a class of its own, so the result must be tested
    // before use.
    QVERIFY(!TModelFinanceiroSaseAtoFactory::New(7001));
    IModelSaseAtoPtr r21 = TModelFinanceiroSaseAtoFactory::New(7021);
    QVERIFY(dynamic_cast<TControllerSaseAto7021*>(r21.get()));
    for (A f : {A::af_nrLivro, A::af_nrFolhaInicial, A::af_nrFolhaFinal, A::af_nrOrdemRegistroPrenotacao,
                A::af_nrMatriculaInscricao, A::af_certidaoNegativa})
      QVERIFY(r21->hasProperty(f));
    QVERIFY(!r21->hasProperty(A::af_nrOutorgantes));
    QCOMPARE(r21->Properties().size(), 27);
    // Table-7 fields get their elements at first use only.
    QVERIFY(!r21->GetXML().contains(QLatin1String("nrLivro")));
    // Empty elements read by the rules of their field: the initial folha gives 1, the quantity
    // gives 0.
    r21->LoadXML(QStringLiteral("<item><nrFolhaInicial/><quantidadeAtos/></item>"));
    QCOMPARE(r21->GetInteger(A::af_nrFolhaInicial), 1);
    QCOMPARE(r21->GetInteger(A::af_quantidadeAtos), 0);

    IModelSaseAtoPtr r19 = TModelFinanceiroSaseAtoFactory::New(7019);
    // Class 7019 adds the prenotação number but no book, so the table-7 classes differ in their
    // fields and hasProperty must be asked for each.
    QVERIFY(r19->hasProperty(A::af_nrOrdemRegistroPrenotacao));
    QVERIFY(!r19->hasProperty(A::af_nrLivro));
    r19->SetText(A::af_ato_codigo, QStringLiteral("7019"));
    r19->SetText(A::af_talao, QStringLiteral("1"));
    r19->SetText(A::af_serieInicial, QStringLiteral("AB123456"));
    r19->SetText(A::af_serieFinal, QStringLiteral("AB123456"));
    r19->SetText(A::af_cpfCnpj, QStringLiteral("1"));
    // All the base requirements are met at this point, so what still fails is the rule 7019 adds:
    // it needs the prenotação number. Setting it below is enough to make the record valid.
    QVERIFY(!r19->Validate(true));
    QVERIFY(!r19->Validate(false));
    QVERIFY(shown_.last().contains(QStringLiteral("    Informe o número do protocolo\r\n")));
    r19->SetText(A::af_nrOrdemRegistroPrenotacao, QStringLiteral("55"));
    QVERIFY(r19->Validate(true));
  }

  void attendance() {
    const DbParams params = TestDatabase::freshSchema();
    DbConnection db(QStringLiteral("sase"));
    db.setParams(params);
    db.open();
    auto empty = TModelSaseAtendimento::New(&db);
    QCOMPARE(empty->GetID(), 0);
    QCOMPARE(empty->GetNumero(), QString());
    // An unknown number is not an error. The object stays empty, with ID 0 and no acts, so callers
    // recognise the case by the ID.
    empty->Load(QStringLiteral("nao existe"));
    QCOMPARE(empty->GetID(), 0);
    QVERIFY(empty->Atos.isEmpty());

    db.exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, cliente_cpf_cnpj) values "
                           "('202407080001', '2024-07-08 10:00:00', 'FULANO', '12345678909')"));
    // Valid only on the connection that did the insert and until its next one, so it is read at
    // once.
    const int id = db.query(QStringLiteral("select last_insert_id()")).text(0, 0).toInt();
    TControllerSaseAto7019 r19;
    r19.SetText(TAtoField::af_ato_codigo, QStringLiteral("7019"));
    TModelSaseAto base;
    base.SetText(TAtoField::af_ato_codigo, QStringLiteral("1001"));
    // The first arg fills all three places of %1. The two elements go in through a single call, so
    // a percent sign inside the first is not taken as a placeholder for the second.
    db.exec(QStringLiteral("insert into caixa_mov_itens (indice, sd_dados) values (%1, %2), (%1, %3), (%1, null)")
                .arg(id)
                .arg(db.quote(r19.GetXML()), db.quote(base.GetXML())));
    auto at = TModelSaseAtendimento::New(&db);
    at->Load(QStringLiteral("202407080001"));
    QCOMPARE(at->GetID(), id);
    QCOMPARE(at->Cliente, QStringLiteral("FULANO"));
    QCOMPARE(at->CPF_CNPJ, QStringLiteral("12345678909"));
    QCOMPARE(at->Data, QDateTime(QDate(2024, 7, 8), QTime(10, 0)));
    // The item with a null element still counts as an act, so the positions in Atos follow the
    // items.
    QCOMPARE(at->Atos.size(), 3);
    QCOMPARE(at->Atos[0]->GetXML(), r19.GetXML());
    // The items were inserted with only the attendance and the element, so the class comes from
    // the act code inside the element: 7019 gets its own class and 1001 the base one.
    QVERIFY(at->Atos[0]->hasProperty(TAtoField::af_nrOrdemRegistroPrenotacao));
    QCOMPARE(at->Atos[1]->GetXML(), base.GetXML());
    QVERIFY(!at->Atos[1]->hasProperty(TAtoField::af_nrOrdemRegistroPrenotacao));
    db.exec(QStringLiteral("insert into caixa_mov_itens (indice, sd_dados) values (%1, '<item><data>')").arg(id));
    // One unreadable element makes the whole Load throw; the item is not skipped.
    QVERIFY_THROWS_EXCEPTION(std::exception, at->Load(QStringLiteral("202407080001")));
    db.close();
    TestDatabase::dropSchema();
  }
};

QTEST_MAIN(TestSaseAto)
#include "tst_SaseAto.moc"
