// The 600-column CRA layouts: field tables, fills, golden lines, names, codes.
#include "SourceTree.h"
#include <QFile>
#include <QtTest>

#include "FailureOf.h"

#include "protest_exchange/cra/CraLayout.h"
#include "protest_exchange/cra/CraLine.h"

namespace {

// One field of a CRA record as the layout states it. `start` counts columns from 1, so the
// matching QString or QByteArray offset is `start - 1`: detail t16 starts at 244 and is read
// further down with mid(243, 3). `kind` holds the letters that kindLetter() returns.
struct Column {
  const char* name;
  int start;
  int width;
  char kind;  // N numeric, A alphabetic, X alphanumeric
};

// Typed in again from the CRA layout, apart from the code's tables.
const Column kHeaderColumns[] = {
    {"t01", 1, 1, 'N'},    {"t02", 2, 3, 'N'},   {"t03", 5, 40, 'A'},  {"t04", 45, 8, 'N'},  {"t05", 53, 3, 'X'},
    {"t06", 56, 3, 'X'},   {"t07", 59, 3, 'X'},  {"t08", 62, 6, 'N'},  {"t09", 68, 4, 'N'},  {"t10", 72, 4, 'N'},
    {"t11", 76, 4, 'N'},   {"t12", 80, 4, 'N'},  {"t13", 84, 6, 'X'},  {"t14", 90, 3, 'N'},  {"t15", 93, 7, 'X'},
    {"t16", 100, 497, 'X'}, {"t17", 597, 4, 'N'}};
// The rows must stay in column order without gaps, because the table test walks them side by side
// with CraFields(). A width changed here moves the start of each later row too, and the last one
// must still end at 597 + 4 - 1 = 600.
const Column kDetailColumns[] = {
    {"t01", 1, 1, 'N'},     {"t02", 2, 3, 'N'},     {"t03", 5, 15, 'X'},    {"t04", 20, 45, 'X'},
    {"t05", 65, 45, 'X'},   {"t06", 110, 14, 'X'},  {"t07", 124, 45, 'X'},  {"t08", 169, 8, 'N'},
    {"t09", 177, 20, 'X'},  {"t10", 197, 2, 'A'},   {"t11", 199, 15, 'X'},  {"t12", 214, 3, 'A'},
    {"t13", 217, 11, 'X'},  {"t14", 228, 8, 'N'},   {"t15", 236, 8, 'N'},   {"t16", 244, 3, 'N'},
    {"t17", 247, 14, 'N'},  {"t18", 261, 14, 'N'},  {"t19", 275, 20, 'X'},  {"t20", 295, 1, 'A'},
    {"t21", 296, 1, 'A'},   {"t22", 297, 1, 'N'},   {"t23", 298, 45, 'X'},  {"t24", 343, 3, 'N'},
    {"t25", 346, 14, 'N'},  {"t26", 360, 11, 'X'},  {"t27", 371, 45, 'X'},  {"t28", 416, 8, 'N'},
    {"t29", 424, 20, 'X'},  {"t30", 444, 2, 'A'},   {"t31", 446, 2, 'N'},   {"t32", 448, 10, 'N'},
    {"t33", 458, 1, 'X'},   {"t34", 459, 8, 'N'},   {"t35", 467, 10, 'N'},  {"t36", 477, 1, 'X'},
    {"t37", 478, 8, 'N'},   {"t38", 486, 2, 'X'},   {"t39", 488, 20, 'A'},  {"t40", 508, 10, 'N'},
    {"t41", 518, 6, 'N'},   {"t42", 524, 10, 'N'},  {"t43", 534, 5, 'N'},   {"t44", 539, 15, 'N'},
    {"t45", 554, 3, 'N'},   {"t46", 557, 1, 'X'},   {"t47", 558, 8, 'X'},   {"t48", 566, 1, 'A'},
    {"t49", 567, 1, 'A'},   {"t50", 568, 10, 'N'},  {"t51", 578, 19, 'X'},  {"t52", 597, 4, 'N'}};
// The last row is the four-column sequence number at 597, as in the other two tables. That shared
// place is why a field just before it, here t07 with 521 columns, takes up the remaining width.
const Column kTraillerColumns[] = {{"t01", 1, 1, 'N'},  {"t02", 2, 3, 'N'},     {"t03", 5, 40, 'A'},
                                   {"t04", 45, 8, 'N'}, {"t05", 53, 5, 'N'},    {"t06", 58, 18, 'N'},
                                   {"t07", 76, 521, 'X'}, {"t08", 597, 4, 'N'}};

// Anything that is neither Numerico nor Alfabetico becomes 'X', so a further TTipo value would be
// compared as alphanumeric without notice.
char kindLetter(TTipo t) { return t == TTipo::Numerico ? 'N' : t == TTipo::Alfabetico ? 'A' : 'X'; }

// The fixture behind tests/protest_exchange/data/retorno_golden.txt.
std::shared_ptr<TProtestoCraBase> goldenModel() {
  // The shared pointer `m` owns the header, details and trailler; `h`, `d`, `e` and `t` are
  // borrowed raw pointers that are valid while it lives. The casts rely on the model creating the
  // matching record class for each place. Any value changed here must be changed in the golden
  // file as well.
  auto m = TProtestoCraBase::New();
  auto* h = static_cast<TProtestoCraBaseHeader*>(m->GetHeader().get());
  h->setT02(237);
  h->setT03(QStringLiteral("BANCO BRADESCO S.A."));
  h->setT04(14122026);
  h->setT05(QStringLiteral("SDT"));
  h->setT06(QStringLiteral("BFO"));
  h->setT07(QStringLiteral("RTP"));
  h->setT08(42);
  // The number of details, which must match the two Add() calls below and the trailler's t05.
  h->setT09(2);
  h->setT13(QStringLiteral("AG0001"));
  h->setT14(43);
  h->setT15(QStringLiteral("3550308"));
  h->setT17(1);

  auto* d = static_cast<TProtestoCraBaseRegistro*>(m->Add().get());
  d->setT02(237);
  d->setT03(QStringLiteral("1234/567890-1"));
  d->setT04(QStringLiteral("JOÃO DA SILVA COMÉRCIO LTDA"));
  d->setT05(QStringLiteral("JOÃO DA SILVA COMÉRCIO LTDA"));
  d->setT06(QStringLiteral("12345678000195"));
  d->setT07(QStringLiteral("RUA DAS FLORES, 100"));
  // Seven digits for an eight-column numeric field, so the line carries 01310100. Numbers set here
  // need no leading zeros of their own.
  d->setT08(1310100);
  d->setT09(QStringLiteral("SÃO PAULO"));
  d->setT10(QStringLiteral("SP"));
  d->setT11(QStringLiteral("000123456789"));
  d->setT12(QStringLiteral("DMI"));
  d->setT13(QStringLiteral("NF-4711"));
  d->setT14(CraDateValue(QDate(2026, 11, 1)));
  d->setT15(CraDateValue(QDate(2026, 12, 10)));
  // Amount fields count cents: 9870 stands for 98.70 and fills the 14 columns as 00000000009870. A
  // Money value with a fraction of a cent is refused when the line is written.
  d->setT17(Money::fromInteger(9870));
  d->setT18(Money::fromInteger(9870));
  d->setT19(QStringLiteral("SÃO PAULO"));
  d->setT20(QStringLiteral("M"));
  d->setT21(QStringLiteral("A"));
  d->setT22(1);
  d->setT23(QStringLiteral("MARIA APARECIDA DOS SANTOS"));
  d->setT24(2);
  d->setT25(12345678909);
  d->setT26(QStringLiteral("MG1234567"));
  d->setT27(QStringLiteral("AV. BRASIL, 2000 APTO 12"));
  d->setT28(30140071);
  d->setT29(QStringLiteral("BELO HORIZONTE"));
  d->setT30(QStringLiteral("MG"));
  d->setT31(1);
  // The field is numeric in the table but held as text, so its zeros belong to the value and come
  // back when a line is read.
  d->setT32(QStringLiteral("0000004321"));
  d->setT33(QStringLiteral("2"));
  // A date is held as the number ddmmyyyy. The day's leading zero is lost in the integer and
  // restored by the zero fill: 2122026 is written as 02122026.
  d->setT34(2122026);
  d->setT35(Money::fromInteger(4530));
  d->setT37(12122026);
  d->setT39(QStringLiteral("CENTRO"));
  d->setT40(Money::fromInteger(1250));
  d->setT41(7);
  d->setT42(Money::fromInteger(300));
  d->setT43(12);
  d->setT44(123456789012345);
  d->setT45(3);
  d->setT48(QStringLiteral("F"));
  d->setT49(QStringLiteral("S"));

  // A second detail with just t02 set puts the defaults of the remaining fields into the golden
  // file too.
  auto* e = static_cast<TProtestoCraBaseRegistro*>(m->Add().get());
  e->setT02(237);

  auto* t = static_cast<TProtestoCraBaseTrailler*>(m->GetTrailler().get());
  t->setT02(237);
  t->setT03(QStringLiteral("BANCO BRADESCO S.A."));
  t->setT04(14122026);
  // The closing figures agree with the records above: two details, a t18 sum of 9870 + 0, and
  // sequence number 4 for the line after the header (1) and the details (2 and 3).
  t->setT05(2);
  t->setT06(9870);
  t->setT08(4);
  return m;
}

}  // namespace

// Tests that take a table get their rows from the function of the same name ending in `_data`,
// which Qt Test runs first and then calls the test once per row. Expected positions are written in
// two ways: `mid()` offsets count from 0, whereas the columns in tables and error messages count
// from 1.
class tst_CraLayout : public QObject {
  Q_OBJECT

 private slots:
  void fieldTablesMatchTheLayout_data() {
    QTest::addColumn<int>("record");
    QTest::newRow("header") << int(CraRecord::Header);
    QTest::newRow("detail") << int(CraRecord::Registro);
    QTest::newRow("trailler") << int(CraRecord::Trailler);
  }
  void fieldTablesMatchTheLayout() {
    QFETCH(int, record);
    // The arrays differ in length, so the conversions to span are needed inside the conditional:
    // bare arrays would decay to pointers there and lose their sizes.
    const std::span<const Column> columns = record == int(CraRecord::Header)     ? std::span<const Column>(kHeaderColumns)
                                            : record == int(CraRecord::Registro) ? std::span<const Column>(kDetailColumns)
                                                                                 : std::span<const Column>(kTraillerColumns);
    const std::span<const TParametros> fields = CraFields(CraRecord(record));
    // Must come before the loop, which indexes `columns` with the positions of `fields`. QCOMPARE
    // leaves the function on a mismatch, so a missing row cannot lead to a read past the end.
    QCOMPARE(fields.size(), columns.size());
    int next = 1, total = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const TParametros& f = fields[i];
      const QByteArray where = QByteArray(f.Nome);
      QVERIFY2(QByteArray(f.Nome) == columns[i].name, where);
      QVERIFY2(f.Inicio == columns[i].start, where);
      QVERIFY2(f.Tamanho == columns[i].width, where);
      QVERIFY2(kindLetter(f.Tipo) == columns[i].kind, where);
      QVERIFY2(f.Fim == f.Inicio + f.Tamanho - 1, where);
      // `next` is the column after the previous field, which rules out gaps and overlaps. In the
      // header t02 covers 2 to 4, so t03 has to start at 5.
      QVERIFY2(f.Inicio == next, where);
      QVERIFY2(!f.descricao().isEmpty(), where);
      next = f.Fim + 1;
      total += f.Tamanho;
    }
    QCOMPARE(total, 600);
    QCOMPARE(next, 601);
  }

  void amountFieldsAreTheDetailsMoneyFields() {
    QStringList amounts;
    for (const TParametros& f : CraFields(CraRecord::Registro))
      if (f.Valor == CraValor::Valor) amounts << QString::fromLatin1(f.Nome);
    // The list is compared in table order. A field added to or taken from the money fields changes
    // which values must be set as Money rather than as integer or text.
    QCOMPARE(amounts, QStringList({"t17", "t18", "t35", "t40", "t42", "t50"}));
  }

  void fillBringsValuesToWidthWithoutCutting_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numeric") << "42" << 5 << int(TTipo::Numerico) << "00042";
    QTest::newRow("alphabetic") << "AB" << 3 << int(TTipo::Alfabetico) << "AB ";
    // Right-aligned, as the CRA's layout here has it (the public text left-aligns).
    QTest::newRow("alphanumeric right-aligned") << "AB" << 3 << int(TTipo::AlfaNumerico) << " AB";
    QTest::newRow("exact width") << "ABC" << 3 << int(TTipo::AlfaNumerico) << "ABC";
    QTest::newRow("empty numeric") << "" << 4 << int(TTipo::Numerico) << "0000";
    QTest::newRow("empty alphabetic") << "" << 4 << int(TTipo::Alfabetico) << "    ";
    // CraFill hands an oversized value back whole, so the caller can still notice it. Writing such
    // a value into a line is refused, as the "too long" row further down shows.
    QTest::newRow("longer is not cut") << "ABCDE" << 3 << int(TTipo::Numerico) << "ABCDE";
  }
  void fillBringsValuesToWidthWithoutCutting() {
    QFETCH(QString, value);
    QFETCH(int, width);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QCOMPARE(CraFill(value, width, TTipo(kind)), expected);
  }

  void modelWritesTheGoldenFile() {
    QFile golden(SourceTree::testData("/retorno_golden.txt"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    const QByteArray built = goldenModel()->FileBytes();
    // Splitting at the line feed keeps any carriage return in the pieces, so line endings are
    // compared too. Going line by line makes a failure point at one record instead of the whole
    // file, and the size check must come first because the loop indexes both lists.
    const QList<QByteArray> want = expected.split('\n'), got = built.split('\n');
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) QCOMPARE(got[i], want[i]);
    QCOMPARE(built, expected);
  }

  void emptyDetailHasItsDefaults() {
    auto m = TProtestoCraBase::New();
    const CraLinePtr line = m->Add();
    const QString s = line->GetLine();
    QCOMPARE(s.size(), 600);
    QCOMPARE(s.mid(0, 1), QStringLiteral("1"));
    QCOMPARE(s.mid(243, 3), QStringLiteral("001"));
    QCOMPARE(s.mid(596, 4), QStringLiteral("0002"));
    for (const TParametros& f : CraFields(CraRecord::Registro)) {
      // These three fields have a default that is not plain fill: the record type, t16 with its
      // 001, and the sequence number. They are checked above.
      if (f.Inicio == 1 || f.Inicio == 244 || f.Inicio == 597) continue;
      const QString expected(f.Tamanho, f.Tipo == TTipo::Numerico ? u'0' : u' ');
      QVERIFY2(s.mid(f.Inicio - 1, f.Tamanho) == expected, f.Nome);
    }
  }

  // Kept as written here although the public layout has the protocol
  // alphanumeric and texts left-aligned.
  void protocolIsZeroFilledAndTextsRightAligned() {
    auto m = TProtestoCraBase::New();
    auto* d = static_cast<TProtestoCraBaseRegistro*>(m->Add().get());
    d->setT32(QStringLiteral("4321"));
    d->setT23(QStringLiteral("MARIA"));
    d->setT39(QStringLiteral("CENTRO"));
    const QString s = d->GetLine();
    // The table type decides the fill, not the way the value is held: t32 is text but numeric, so
    // "4321" gets six zeros in front. t23 is alphanumeric and gets 40 blanks before it, t39 is
    // alphabetic and gets 14 after it.
    QCOMPARE(s.mid(447, 10), QStringLiteral("0000004321"));
    QCOMPARE(s.mid(297, 45), QString(40, u' ') + QStringLiteral("MARIA"));
    QCOMPARE(s.mid(487, 20), QStringLiteral("CENTRO") + QString(14, u' '));
  }

  void detailSequenceFollowsItsPlaceInTheModel() {
    auto m = TProtestoCraBase::New();
    m->Add();
    m->Add();
    const CraLinePtr third = m->Add();
    // Header 1, then details 2, 3 and 4: the number comes from the position in the model, and
    // nobody sets it.
    QCOMPARE(third->GetLine().mid(596, 4), QStringLiteral("0004"));
    QCOMPARE(static_cast<TProtestoCraBaseRegistro*>(third.get())->t52(), 4);
    QCOMPARE(m->GetTrailler()->GetLine().left(1), QStringLiteral("9"));
    QCOMPARE(m->GetHeader()->GetLine().left(1), QStringLiteral("0"));
    QVERIFY(m->GetRegistros()[0]->Update() == m->GetRegistros()[0]);
  }

  void linesDoNotKeepTheirModelAlive() {
    std::weak_ptr<TProtestoCraBase> watch;
    std::weak_ptr<iProtestoCraBaseLine> line;
    {
      auto m = TProtestoCraBase::New();
      watch = m;
      line = m->Add();
      // The parent is reachable while the model lives. If a line held it by a strong pointer,
      // model and lines would keep one another alive and neither weak pointer below would expire.
      QVERIFY(line.lock()->Parent() == m);
    }
    QVERIFY(watch.expired());
    QVERIFY(line.expired());
  }

  void valuesThatCannotBeWrittenAreRefused_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("part");
    // `field` is the index from 0, so 3 means t04, whereas `column` is where that field starts,
    // counted from 1. The test function sets the bad value by this index, so a new row needs a
    // matching branch there.
    QTest::newRow("too long") << 3 << 20 << "não cabe no campo t04 (Nome do Beneficiário), de 45 posições";
    QTest::newRow("negative") << 7 << 169 << "número negativo";
    QTest::newRow("amount not whole cents") << 16 << 247 << "centavos inteiros";
    QTest::newRow("negative amount") << 17 << 261 << "centavos inteiros";
  }
  void valuesThatCannotBeWrittenAreRefused() {
    QFETCH(int, field);
    QFETCH(int, column);
    QFETCH(QString, part);
    auto m = TProtestoCraBase::New();
    auto* d = static_cast<TProtestoCraBaseRegistro*>(m->Add().get());
    if (field == 3) d->setT04(QString(46, u'X'));
    if (field == 7) d->setT08(-5);
    // 98.7 cents is not a whole number of cents, so it has no digits that could be written.
    if (field == 16) d->setT17(Money::parseDecimal(u"98.7").value());
    if (field == 17) d->setT18(Money::fromInteger(-1));
    try {
      // The setters above stand outside the try block and have to accept the bad values; the
      // refusal is expected when the file is built.
      m->FileBytes();
      QFAIL("written");
    } catch (const ECraLineError& e) {
      QVERIFY2(e.message().contains(part), qPrintable(e.message()));
      QVERIFY2(e.message().startsWith(QStringLiteral("Linha 2, coluna %1: ").arg(column)), qPrintable(e.message()));
      QCOMPARE(e.line(), 2);
      QCOMPARE(e.column(), column);
    }
  }

  void characterOutsideTheCodePageIsRefused() {
    auto m = TProtestoCraBase::New();
    // É exists in Windows-1252 and passes, Ł does not. The four characters fill columns 339 to
    // 342, so the error must name the character's own column and not the field's start at 298.
    static_cast<TProtestoCraBaseRegistro*>(m->Add().get())->setT23(QStringLiteral("ZÉ Ł"));
    const QString failure = failureOf([&] { m->FileBytes(); });
    // "ZÉ Ł" right-aligned in 298-342 puts Ł in column 342.
    QVERIFY2(failure.startsWith(QStringLiteral("Linha 2, coluna 342: o caractere \"Ł\"")), qPrintable(failure));
  }

  void fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The name is built from the letter B, the code 237, day 14, month 12, a dot, the year 26 and
    // the sequence character 1. In the next row code 7 is padded to 007 and the sequence character
    // defaults to 1.
    QTest::newRow("remittance") << CraRemessaFileName(237, QDate(2026, 12, 14), u'1') << "B2371412.261";
    QTest::newRow("return") << CraRetornoFileName(7, QDate(2026, 12, 14)) << "R0071412.261";
    QTest::newRow("confirmation") << CraConfirmationFileName("B2371412.261") << "C2371412.261";
    // The folder also begins with B, which shows that the letter is exchanged in the file name and
    // not at the first B of the path.
    QTest::newRow("confirmation in a folder") << CraConfirmationFileName("/x/Bpasta/B2371412.261") << "/x/Bpasta/C2371412.261";
    QTest::newRow("withdrawal") << CraDesistenciaFileName("237", QDate(2026, 3, 5), u'2') << "DP2370503.262";
  }
  void fileNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(name, expected);
  }

  void transactionCodes() {
    QCOMPARE(CraTransactionCode(CraFileKind::Remessa), QStringLiteral("BFOSDTTPR"));
    QCOMPARE(CraTransactionCode(CraFileKind::Confirmacao), QStringLiteral("SDTBFOCRT"));
    // Same code as the confirmation, so the code alone does not tell these two kinds apart.
    QCOMPARE(CraTransactionCode(CraFileKind::RemessaDistribuida), QStringLiteral("SDTBFOCRT"));
    QCOMPARE(CraTransactionCode(CraFileKind::Retorno), QStringLiteral("SDTBFORTP"));
  }

  void requestFileNamesAndDates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("cancellation");
    QTest::newRow("withdrawal") << "DP2370503.262" << QDate(2026, 3, 5) << false;
    // Two-digit years count from 2000, so 99 gives 2099. Names that hold no date give an invalid
    // QDate, and two invalid dates compare as equal.
    QTest::newRow("with folder") << "/tmp/CRA/DP0013112.991" << QDate(2099, 12, 31) << false;
    QTest::newRow("not a date") << "DP237xx03.262" << QDate() << false;
    QTest::newRow("short") << "DP1" << QDate() << false;
    QTest::newRow("cancellation") << "CP2370503.262" << QDate(2026, 3, 5) << true;
  }
  void requestFileNamesAndDates() {
    QFETCH(QString, name);
    QFETCH(QDate, date);
    QFETCH(bool, cancellation);
    QCOMPARE(CraDesistenciaRequestDate(name), date);
    QCOMPARE(IsCraCancelamentoFileName(name), cancellation);
  }

  void distributedRemittanceHeaderIsChecked_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("CRT 043") << "CRT" << "043" << true;
    QTest::newRow("TPR") << "TPR" << "043" << false;
    QTest::newRow("version 044") << "CRT" << "044" << true;
  }
  void distributedRemittanceHeaderIsChecked() {
    QFETCH(QString, type);
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    QString line(600, u' ');
    // Offset 52 is column 53, where t05, t06 and t07 stand side by side with three characters
    // each; offset 89 is t14. The line is otherwise blank, so the result rests on these fields.
    line.replace(52, 9, QStringLiteral("SDTBFO") + type);
    line.replace(89, 3, version);
    QCOMPARE(IsCraRemessaDistribuidaHeader(line), accepted);
    // A line too short to hold these columns has to be refused, not read past its end.
    QVERIFY(!IsCraRemessaDistribuidaHeader(QStringLiteral("0")));
  }

  void occurrenceLabels_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::newRow("1") << "1" << "PAGO";
    QTest::newRow("5") << "5" << "IRREGULAR S/ CUSTAS";
    QTest::newRow("7") << "7" << "LIQUIDAÇÃO";
    QTest::newRow("A") << "A" << "PROTESTO CANCELADO";
    QTest::newRow("X") << "X" << "CANC. Ñ EFETUADO";
    QTest::newRow("unknown") << "Z" << "";
    // Codes are matched by exact case: "A" has a label, "a" gets the same empty answer as an
    // unknown code.
    QTest::newRow("lower case") << "a" << "";
    QTest::newRow("blank") << "" << "";
  }
  void occurrenceLabels() {
    QFETCH(QString, code);
    QFETCH(QString, label);
    QCOMPARE(CraOccurrenceLabel(code), label);
  }

  void writtenOccurrences() {
    QString written;
    for (const CraOccurrence& o : CraOccurrences())
      if (o.written) written += o.code;
    // The string follows the order of the table, so moving entries breaks this too. The other 12
    // of the 19 codes are known but not marked as written.
    QCOMPARE(written, QStringLiteral("123456A"));
    QCOMPARE(qsizetype(CraOccurrences().size()), 19);
  }

  void dueDates_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("date") << "10122026" << QDate(2026, 12, 10);
    // The issue date is fixed at 1 November 2026 in the test below. 99999999 gives that date
    // itself, and 90000030 adds its last digits as days: 1 November + 30 = 1 December.
    QTest::newRow("at sight") << "99999999" << QDate(2026, 11, 1);
    QTest::newRow("thirty days") << "90000030" << QDate(2026, 12, 1);
    QTest::newRow("not a date") << "31022026" << QDate();
  }
  void dueDates() {
    QFETCH(QString, due);
    QFETCH(QDate, expected);
    QCOMPARE(CraDueDate(QStringLiteral("01112026"), due), expected);
  }

  void detailFieldMeanings() {
    QCOMPARE(CraEndossoLabel("M"), QStringLiteral("MANDATO"));
    QCOMPARE(CraEndossoLabel("T"), QStringLiteral("TRANSLATIVO"));
    QCOMPARE(CraEndossoLabel(" "), QStringLiteral("SEM ENDOSSO"));
    QCOMPARE(CraAceiteLabel("S"), QStringLiteral("SIM"));
    // The CRA's own files mark an accepted title "A".
    QCOMPARE(CraAceiteLabel("A"), QStringLiteral("SIM"));
    QCOMPARE(CraAceiteLabel("N"), QStringLiteral("NÃO"));
    QCOMPARE(CraDebtorDocument("001", "12345678000195"), QStringLiteral("12345678000195"));
    // The document field has 14 digits. Type 002 uses 11 of them, so the three leading zeros go;
    // type 001 keeps the full width, and another type gives an empty string.
    QCOMPARE(CraDebtorDocument("002", "00012345678909"), QStringLiteral("12345678909"));
    QCOMPARE(CraDebtorDocument("003", "00012345678909"), QString());
  }

  void requestLinesGiveProtocols() {
    const QStringList lines = {"2HEADER0001", "2000000123 X", "1000000999", "20000004567", "2999999999 trailler"};
    // The first and last lines are left out as header and trailler, and of the rest those starting
    // with 2 give the ten characters after it. "2000000123 X" therefore keeps a trailing blank.
    // The cancellation variant below applies the same cut to the first and last lines too.
    QCOMPARE(CraDesistenciaProtocols(lines), QStringList({"000000123 ", "0000004567"}));
    QCOMPARE(CraCancelamentoProtocols(lines), QStringList({"HEADER0001", "000000123 ", "0000004567", "999999999 "}));
    // Two lines are just a header and a trailler here, so nothing remains between them.
    QCOMPARE(CraDesistenciaProtocols({"2000000001", "2000000002"}), QStringList());
  }
};

QTEST_GUILESS_MAIN(tst_CraLayout)
#include "tst_CraLayout.moc"
