// The CNAB 400 remittance of bank 237: the file of a small fixture pinned by
// a golden file, every field of header, detail and trailer checked against a
// column table of its own, the "nosso número" check digit on its remainders,
// and the titles left out without a gap in the sequence.
#include "SourceTree.h"
#include <QFile>
#include <QtTest>

#include "core/kernel/Cp1252.h"
#include "protest/boleto/BoletoRemessa.h"

namespace {

// Pins the remittance file down to single columns and bytes. A fixed issuer and a short list of
// titles go through the generator, and the resulting header, details and trailer are compared with
// tables of 1-based, inclusive column ranges, with direct slices of the line, and with a stored
// file. Further tests cover the check digit, the payer kind, file naming, and the settings and
// titles that must be refused. The fixture's order matters, since the detail tests pick titles by
// index and the sequence test expects their ids in that order.
struct Campo {
  int inicio;
  int fim;
  const char* valor;  // UTF-8; the field's expected characters, padding included
};

// The values are mostly shorter than their fields, so the padding shows: agency 1234 is expected
// as 01234, account 56789 as 0056789 and wallet 19 as 019. The name is longer than its 30 columns,
// so the header test also shows it being cut and put in capitals.
BoletoRemessaCedente cedente() {
  BoletoRemessaCedente c;
  c.razaoSocial = QString::fromUtf8("Cartório do 1º Ofício de Protesto de Títulos");
  c.banco = QStringLiteral("237");
  c.agencia = QStringLiteral("1234");
  c.conta = QStringLiteral("56789");
  c.contaDigito = QStringLiteral("0");
  c.codigoEmpresa = QStringLiteral("4567890");
  c.carteira = QStringLiteral("19");
  c.prefixo = QStringLiteral("0");
  return c;
}

// A valid title for a payer with a CPF; tests change one value at a time, so a refusal can be
// traced to that value.
BoletoRemessaTitulo titulo(int id, int numero) {
  BoletoRemessaTitulo t;
  t.id = id;
  t.numero = numero;
  t.devNome = QString::fromUtf8("José da Silva Araújo");
  t.devDoc = QStringLiteral("123.456.789-09");
  t.devEnd = QStringLiteral("RUA DAS FLORES, 10 CENTRO FORTALEZA CE");
  t.devCep = QStringLiteral("60.115-170");
  t.emissao = QDate(2026, 11, 2);
  t.dataLimite = QDate(2026, 12, 18);
  // Equal to the limit date, so the title counts as unchanged and its detail carries code 01 in
  // columns 109-110.
  t.vencimentoGravado = t.dataLimite;
  t.vrTotal = *Money::parseDecimal(u"1234.56");
  return t;
}

// Titles in list order: a CPF payer, one without an issue date (left out), a
// CNPJ payer whose stored due date is older, and one without a document.
QList<BoletoRemessaTitulo> fixture() {
  // The title numbers 2, 3, 1 and 6 deliberately differ from list order and ids. Those written to
  // the file, 2, 1 and 6, give the check digits 8, P and 0, covering the ordinary result and both
  // special ones.
  QList<BoletoRemessaTitulo> l;
  l << titulo(11, 2);
  BoletoRemessaTitulo semData = titulo(12, 3);
  // A default QDate is null, which stands for the missing issue date.
  semData.emissao = QDate();
  l << semData;
  BoletoRemessaTitulo cnpj = titulo(13, 1);
  cnpj.devNome = QStringLiteral("COMERCIAL NORDESTE DE ALIMENTOS E BEBIDAS LTDA");
  cnpj.devDoc = QStringLiteral("12.345.678/0001-95");
  cnpj.devCep = QStringLiteral("63010-000");
  cnpj.devEnd = QString::fromUtf8("AV. DOM LUÍS, 1200 SALA 1501 ALDEOTA FORTALEZA CE");
  // Three days before the limit date of 18 December, which is what turns the detail's code into
  // 06.
  cnpj.vencimentoGravado = QDate(2026, 12, 15);
  // Half a cent on purpose: the detail must show 1001 cents.
  cnpj.vrTotal = *Money::parseDecimal(u"10.005");
  l << cnpj;
  BoletoRemessaTitulo semDoc = titulo(14, 6);
  semDoc.devDoc = QString();
  semDoc.devCep = QString();
  semDoc.vrTotal = *Money::parseDecimal(u"98765.4");
  l << semDoc;
  return l;
}

// A fixed day instead of the system date, since it goes into the file name, the header and the
// golden file.
const QDate kHoje(2026, 12, 16);

// Compares one line with a complete column table. The Qt Test macros return only from this
// function when they fail, so code placed after a call in a test slot would still run.
void confere(const QString& linha, const std::vector<Campo>& campos) {
  QCOMPARE(linha.size(), 400);
  int proxima = 1;
  for (const Campo& f : campos) {
    // The table covers every column once, in order.
    QCOMPARE(f.inicio, proxima);
    proxima = f.fim + 1;
    // Decoded before measuring, so an accented letter counts as one column although it takes two
    // bytes in the source.
    const QString esperado = QString::fromUtf8(f.valor);
    // Columns count from 1 and mid() from 0: field 47-76 is read as mid(46, 30).
    const QString lido = linha.mid(f.inicio - 1, f.fim - f.inicio + 1);
    // The length check catches a table entry whose text does not fill its own range, a mistake in
    // the test rather than in the line.
    if (esperado.size() != f.fim - f.inicio + 1 || lido != esperado)
      QFAIL(qPrintable(QStringLiteral("columns %1-%2: \"%3\", expected \"%4\"")
                           .arg(f.inicio)
                           .arg(f.fim)
                           .arg(lido, esperado)));
  }
  // The last field must end at column 400; a table that stops early fails here.
  QCOMPARE(proxima, 401);
}

QString b(int n) { return QString(n, u' '); }

// The file's lines without their CR LF; a file not ending in CR LF gives none.
QList<QByteArray> linhasDe(const QByteArray& bytes) {
  QList<QByteArray> l;
  // Required by the loop below: with a final CR LF guaranteed, indexOf finds a match while bytes
  // remain. Without it the result would be -1 and the position would jump back. Empty input also
  // ends here.
  if (!bytes.endsWith("\r\n")) return l;
  qsizetype p = 0;
  while (p < bytes.size()) {
    const qsizetype e = bytes.indexOf("\r\n", p);
    l << bytes.mid(p, e - p);
    // Skips both CR and LF. A lone one of either stays inside its line, where the sequence test
    // looks for it.
    p = e + 2;
  }
  return l;
}
QString z(int n) { return QString(n, u'0'); }

}  // namespace

class TestBoletoRemessa : public QObject {
  Q_OBJECT
 private slots:
  // The digit is 11 minus the sum's remainder by 11. For 19/0/2 the sum is 1*2 + 9*7 + 2*2 = 69,
  // the remainder 3 and the digit 8.
  void checkDigit_data() {
    QTest::addColumn<QString>("carteira");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("digito");
    // Sums by hand with weights 2,7,6,5,4,3,2,7,6,5,4,3,2 over 13 digits.
    QTest::newRow("19/0/2: 69 rem 3") << "19" << "0" << 2 << "8";
    // Remainder 1 would give 10, which does not fit one column, so the letter P takes its place.
    QTest::newRow("19/0/1: 67 rem 1 gives P") << "19" << "0" << 1 << "P";
    // Remainder 0 would give 11; the digit is 0 instead.
    QTest::newRow("19/0/6: 77 rem 0 gives 0") << "19" << "0" << 6 << "0";
    QTest::newRow("19/0/0: 65 rem 10 gives 1") << "19" << "0" << 0 << "1";
    // The wallet is padded to two digits before weighting. Unpadded, the 9 would fall on weight 2
    // instead of 7.
    QTest::newRow("wallet 9 as 09: 67 rem 1") << "9" << "0" << 2 << "P";
    QTest::newRow("09/1/12345: 119 rem 9") << "09" << "1" << 12345 << "2";
    // Ten digits fill the number part completely, so no padding is left; the value still fits a
    // 32-bit int.
    QTest::newRow("19/0/1234567890: 260 rem 7") << "19" << "0" << 1234567890 << "4";
  }
  void checkDigit() {
    QFETCH(QString, carteira);
    QFETCH(QString, prefixo);
    QFETCH(int, numero);
    const QString base = BoletoRemessa::NossoNumeroBase(carteira, prefixo, numero);
    // Two wallet digits, one prefix digit and ten number digits. Another length would shift the
    // digits against their weights.
    QCOMPARE(base.size(), 13);
    QTEST(BoletoRemessa::CalcDigitoNossoNumero(base), "digito");
  }

  // The punctuation must go before the weights are applied; what remains is 1900000000002, the
  // same base as the first row above.
  void checkDigitDropsNonDigits() {
    QCOMPARE(BoletoRemessa::CalcDigitoNossoNumero(QStringLiteral("19/0-000000000.2")), QStringLiteral("8"));
  }

  // The digits alone decide: 11 give 01, 14 give 02, none give 98 and another count, such as ten,
  // gives 99. Text without digits is therefore treated like an empty document.
  void payerKind_data() {
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("masked CPF") << "123.456.789-09" << "01";
    QTest::newRow("masked CNPJ") << "12.345.678/0001-95" << "02";
    QTest::newRow("none") << "" << "98";
    QTest::newRow("letters only") << "ISENTO" << "98";
    QTest::newRow("ten digits") << "1234567890" << "99";
  }
  void payerKind() {
    QFETCH(QString, documento);
    QTEST(BoletoRemessa::TipoInscricaoPagador(documento), "tipo");
  }

  // The name holds day, month, "00" and the day's sequence with at least two digits, so sequence
  // 123 makes the name one character longer.
  void fileNameOfTheDay() {
    QCOMPARE(BoletoRemessa::NomeArquivo(kHoje, 1), QStringLiteral("CB16120001.REM"));
    QCOMPARE(BoletoRemessa::NomeArquivo(kHoje, 2), QStringLiteral("CB16120002.REM"));
    QCOMPARE(BoletoRemessa::NomeArquivo(QDate(2027, 1, 5), 123), QStringLiteral("CB050100123.REM"));
    // Built from the last digit of the year, the month, the day and the sequence: 6, 12, 16 and
    // 02.
    QCOMPARE(BoletoRemessa::SequencialDoDia(kHoje, 2), QStringLiteral("6121602"));
  }

  // The fixture's whole file, byte for byte.
  void fileMatchesGolden() {
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(cedente(), fixture(), kHoje, 2, false);
    QCOMPARE(a.nome, QStringLiteral("CB16120002.REM"));
    QFile f(SourceTree::testData("/boleto/CB16120002.REM"));
    // With the variable set the expected file is replaced by the current output, so the comparison
    // below passes trivially. The file is closed explicitly because the same object is opened
    // again for reading.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(a.bytes);
      f.close();
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(a.bytes, f.readAll());
  }

  // Every line 400 columns and CR LF; lines numbered 1..n without a gap where
  // the title without an issue date was left out.
  void linesAndSequence() {
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(cedente(), fixture(), kHoje, 2, false);
    // These are title ids, not title numbers; id 12 is the one without an issue date.
    QCOMPARE(a.incluidos, (QList<int>{11, 13, 14}));
    QCOMPARE(a.mensagens.size(), 1);
    // The message names the title by its number, 3 padded to six digits, not by its id 12. Only
    // the fixed beginning is compared, as the cause follows it.
    QVERIFY(a.mensagens[0].startsWith(QString::fromUtf8(
        "O título nº. 000003 será excluido da remessa, por constar dados inconsistentes, favor verificar "
        "cadastro!\r\rErro: ")));
    const QList<QByteArray> linhas = linhasDe(a.bytes);
    // Header, three details and trailer. With 400 columns plus CR LF each line takes 402 bytes,
    // 2010 in all.
    QCOMPARE(linhas.size(), 5);
    QCOMPARE(a.bytes.size(), 5 * 402);
    for (int i = 0; i < linhas.size(); ++i) {
      const QByteArray& l = linhas[i];
      QCOMPARE(l.size(), 400);
      QVERIFY(!l.contains('\r') && !l.contains('\n'));
      // The sequence counts lines and includes the header, so the first detail is 000002.
      QCOMPARE(l.right(6), QByteArray::number(i + 1).rightJustified(6, '0'));
    }
    QCOMPARE(linhas[0].left(1), QByteArray("0"));
    QCOMPARE(linhas[4].left(1), QByteArray("9"));
  }

  void headerColumns() {
    const QString h = BoletoRemessa::Header(cedente(), kHoje, BoletoRemessa::SequencialDoDia(kHoje, 2));
    // The qPrintable pointers refer to temporaries that live until this whole call ends. Moving
    // the table into a variable of its own would leave them dangling.
    confere(h, {
                   {1, 1, "0"},
                   {2, 2, "1"},
                   {3, 9, "REMESSA"},
                   {10, 11, "01"},
                   {12, 26, "COBRANCA       "},
                   {27, 46, "00000000000004567890"},
                   {47, 76, "CARTÓRIO DO 1º OFÍCIO DE PROTE"},
                   {77, 79, "237"},
                   {80, 94, "BRADESCO       "},
                   {95, 100, "161226"},
                   {101, 108, "        "},
                   {109, 110, "MX"},
                   {111, 117, "6121602"},
                   {118, 394, qPrintable(b(277))},
                   {395, 400, "000001"},
               });
  }

  // Another bank leaves 80-94 blank and every later field in place.
  void headerOfOtherBanks_data() {
    QTest::addColumn<QString>("banco");
    QTest::addColumn<QString>("nome");
    // A second bank with a name of its own, which fills the 15 columns exactly.
    QTest::newRow("001") << "001" << "BANCO DO BRASIL";
    QTest::newRow("341") << "341" << b(15);
    // An empty bank code becomes 000 rather than blanks, so the three columns stay numeric.
    QTest::newRow("empty") << "" << b(15);
  }
  void headerOfOtherBanks() {
    QFETCH(QString, banco);
    QFETCH(QString, nome);
    BoletoRemessaCedente c = cedente();
    c.banco = banco;
    const QString h = BoletoRemessa::Header(c, kHoje, QStringLiteral("6121602"));
    QCOMPARE(h.size(), 400);
    QCOMPARE(h.mid(76, 3), banco.isEmpty() ? QStringLiteral("000") : banco);
    QCOMPARE(h.mid(79, 15), nome);
    QCOMPARE(h.mid(94, 6), QStringLiteral("161226"));
    QCOMPARE(h.mid(108, 9), QStringLiteral("MX6121602"));
    QCOMPARE(h.right(6), QStringLiteral("000001"));
  }

  void detailColumnsOfACpfPayer() {
    const QString d = BoletoRemessa::Detalhe(cedente(), fixture()[0], false, 2);
    // Amounts are in cents without a separator, so 1234.56 fills 127-139 as 0000000123456. The
    // CPF's 11 digits are padded on the left to 14, and the payer's name keeps its case, unlike
    // the issuer's in the header.
    confere(d, {
                   {1, 1, "1"},
                   {2, 6, "00000"},
                   {7, 7, " "},
                   {8, 19, "000000000000"},
                   {20, 20, " "},
                   {21, 21, "0"},
                   {22, 24, "019"},
                   {25, 29, "01234"},
                   {30, 36, "0056789"},
                   {37, 37, "0"},
                   {38, 62, "00000000002              "},
                   {63, 65, "000"},
                   {66, 70, "00000"},
                   {71, 71, "0"},
                   {72, 81, "0000000002"},
                   {82, 82, "8"},
                   {83, 92, "0000000000"},
                   {93, 93, "2"},
                   {94, 105, "            "},
                   {106, 106, "0"},
                   {107, 108, "  "},
                   {109, 110, "01"},
                   {111, 120, "          "},
                   {121, 126, "181226"},
                   {127, 139, "0000000123456"},
                   {140, 147, "00000000"},
                   {148, 149, "12"},
                   {150, 150, "N"},
                   {151, 156, "021126"},
                   {157, 218, qPrintable(z(62))},
                   {219, 220, "01"},
                   {221, 234, "00012345678909"},
                   {235, 274, "000002-José da Silva Araújo             "},
                   {275, 314, "RUA DAS FLORES, 10 CENTRO FORTALEZA CE  "},
                   {315, 326, "            "},
                   {327, 334, "60115170"},
                   {335, 394, qPrintable(b(60))},
                   {395, 400, "000002"},
               });
  }

  // Long name and address cut to their fields; a changed due date is "06";
  // the amount rounded half away from zero.
  void detailColumnsOfACnpjPayer() {
    const QString d = BoletoRemessa::Detalhe(cedente(), fixture()[2], false, 3);
    QCOMPARE(d.size(), 400);
    // Ten digits of the title number followed by its check digit, here P because number 1 leaves
    // remainder 1.
    QCOMPARE(d.mid(71, 11), QStringLiteral("0000000001P"));
    QCOMPARE(d.mid(108, 2), QStringLiteral("06"));
    QCOMPARE(d.mid(126, 13), QStringLiteral("0000000001001"));
    QCOMPARE(d.mid(218, 16), QStringLiteral("0212345678000195"));
    // The number and hyphen take 7 of the 40 columns, leaving 33 for the name, which is cut after
    // "ALIMENTOS E".
    QCOMPARE(d.mid(234, 40), QStringLiteral("000001-COMERCIAL NORDESTE DE ALIMENTOS E"));
    QCOMPARE(d.mid(274, 40), QString::fromUtf8("AV. DOM LUÍS, 1200 SALA 1501 ALDEOTA FOR"));
    // The rest of the long address does not run on into the next field.
    QCOMPARE(d.mid(314, 12), b(12));
    QCOMPARE(d.mid(326, 8), QStringLiteral("63010000"));
    QCOMPARE(d.right(6), QStringLiteral("000003"));
  }

  // A missing document gives kind 98 and 14 zeros, and a missing postal code 8 zeros. Title number
  // 6 brings the check digit 0 of the remainder 0 case.
  void detailWithoutDocument() {
    const QString d = BoletoRemessa::Detalhe(cedente(), fixture()[3], false, 4);
    QCOMPARE(d.mid(81, 1), QStringLiteral("0"));
    QCOMPARE(d.mid(126, 13), QStringLiteral("0000009876540"));
    QCOMPARE(d.mid(218, 16), QStringLiteral("98") + z(14));
    QCOMPARE(d.mid(326, 8), z(8));
  }

  void correctionFileMarksEveryDetail() {
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(cedente(), fixture(), kHoje, 1, true);
    const QList<QByteArray> linhas = linhasDe(a.bytes);
    QCOMPARE(a.incluidos.size(), 3);
    for (int i = 1; i <= 3; ++i) QCOMPARE(linhas[i].mid(108, 2), QByteArray("31"));
  }

  void trailerColumns() {
    // The argument is the trailer's own line number, which equals the number of lines in the file.
    confere(BoletoRemessa::Trailer(5), {{1, 1, "9"}, {2, 394, qPrintable(b(393))}, {395, 400, "000005"}});
  }

  // Settings that cannot be read leave every title out: the file holds the
  // header and the trailer, numbered 1 and 2.
  void unusableSettingLeavesTitlesOut_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::newRow("wallet not numeric") << "carteira" << "1A";
    QTest::newRow("wallet empty") << "carteira" << "";
    // Six digits cannot go into the five agency columns, and cutting them would name another
    // agency.
    QTest::newRow("agency too long") << "agencia" << "123456";
    // Punctuation is refused here, whereas the payer's document may be masked.
    QTest::newRow("account not numeric") << "conta" << "56.789";
    QTest::newRow("prefix of two digits") << "prefixo" << "12";
  }
  void unusableSettingLeavesTitlesOut() {
    // The name in campo picks the setting to replace. A misspelt one would leave the issuer
    // usable, and the check for no included titles would fail.
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    BoletoRemessaCedente c = cedente();
    if (campo == u"carteira") c.carteira = valor;
    if (campo == u"agencia") c.agencia = valor;
    if (campo == u"conta") c.conta = valor;
    if (campo == u"prefixo") c.prefixo = valor;
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(c, fixture(), kHoje, 1, false);
    QVERIFY(a.incluidos.isEmpty());
    // One message for each of the four titles, including the one that lacks an issue date anyway.
    QCOMPARE(a.mensagens.size(), 4);
    const QList<QByteArray> linhas = linhasDe(a.bytes);
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[1], QByteArray("9") + QByteArray(393, ' ') + QByteArray("000002"));
  }

  // An amount too wide for its 13 digits or below zero is refused, not cut.
  void amountThatDoesNotFit() {
    BoletoRemessaTitulo t = titulo(1, 1);
    // Twelve digits of reais plus two of cents make 14, one more than the field holds. The value
    // below, with eleven digits, is the largest whole amount that fits.
    t.vrTotal = Money::fromInteger(100000000000LL);
    QVERIFY_THROWS_EXCEPTION(EBoletoRemessa, BoletoRemessa::Detalhe(cedente(), t, false, 2));
    t.vrTotal = Money::fromInteger(99999999999LL);
    QCOMPARE(BoletoRemessa::Detalhe(cedente(), t, false, 2).mid(126, 13), QStringLiteral("9999999999900"));
    t.vrTotal = -Money::fromInteger(1);
    QVERIFY_THROWS_EXCEPTION(EBoletoRemessa, BoletoRemessa::Detalhe(cedente(), t, false, 2));
  }

  // A boleto the bank could not register as meant (nothing to pay, a
  // character the file's code page lacks) is left out with its message.
  void titlesTheFileCannotCarryAreLeftOut_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("R$ 0,00") << "valor" << "0" << "O valor do boleto é R$ 0,00.";
    // Zero is judged after rounding to cents, so 0.004 is refused like a plain zero.
    QTest::newRow("rounds to R$ 0,00") << "valor" << "0.004" << "O valor do boleto é R$ 0,00.";
    // The column in the message is that of the whole line: the name field starts at 235 and
    // "000007-" takes seven columns, so the first letter of the name is at 242.
    QTest::newRow("name outside Windows-1252") << "nome" << "ŁUKASZ NOWAK" << "O caractere \"Ł\" (coluna 242)";
    // The address starts at column 275 and the arrow is its fifth character, hence 279.
    QTest::newRow("address outside Windows-1252") << "endereco" << "RUA → 10" << "O caractere \"→\" (coluna 279)";
  }
  void titlesTheFileCannotCarryAreLeftOut() {
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, mensagem);
    BoletoRemessaTitulo t = titulo(15, 7);
    if (campo == u"valor") t.vrTotal = *Money::parseDecimal(valor);
    if (campo == u"nome") t.devNome = valor;
    if (campo == u"endereco") t.devEnd = valor;
    // The valid title placed first shows that a refused one does not stop the file; header, one
    // detail and trailer remain.
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(cedente(), {titulo(11, 2), t}, kHoje, 1, false);
    QCOMPARE(a.incluidos, QList<int>{titulo(11, 2).id});
    QCOMPARE(a.mensagens.size(), 1);
    QVERIFY2(a.mensagens[0].contains(mensagem), qPrintable(a.mensagens[0]));
    QCOMPARE(linhasDe(a.bytes).size(), 3);
    // A question mark is the usual substitute for a character that cannot be encoded, and none of
    // the texts used here contains one.
    QVERIFY(!a.bytes.contains('?'));
  }

  // Accents go out in Windows-1252, one byte each.
  void bytesInWindows1252() {
    const BoletoRemessaArquivo a = BoletoRemessa::Gerar(cedente(), fixture(), kHoje, 2, false);
    const QByteArray header = a.bytes.left(400);
    // Because a character takes exactly one byte, byte positions equal columns. The name starts at
    // column 47, and its Ó is the single byte D3.
    QCOMPARE(header.mid(46, 8), QByteArray("CART\xD3RIO"));
    // The second line starts at byte 402, after the 400 columns and the CR LF of the header.
    // Decoding it must give back the detail text unchanged.
    QCOMPARE(Cp1252::decode(a.bytes.mid(402, 400)), BoletoRemessa::Detalhe(cedente(), fixture()[0], false, 2));
  }
};

QTEST_GUILESS_MAIN(TestBoletoRemessa)
#include "tst_BoletoRemessa.moc"
