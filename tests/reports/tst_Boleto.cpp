// Boleto fields: barcode, digitable line and each bank's bank number, checked
// against the published rules recomputed here, and the printed bars read back
// by a barcode reader.
#include <QtTest>

#include "reports/boleto/Boleto.h"
#include "reports/engine/PreparedReport.h"
#include "reports/output/ReportRenderer.h"

namespace {

// --- The published rules, written out again for the checks ----------------

// Modulo 10 of the digitable line's fields: weights 2,1,2,1… from the right,
// two-digit products summed digit by digit.
int checkMod10(const QString& s) {
  int total = 0;
  // Expects digits only, since digitValue gives -1 for other characters. An empty string ends with
  // a total of 0 and a check digit of 0.
  for (int k = 0; k < s.size(); ++k) {
    const int digit = s[s.size() - 1 - k].digitValue();
    const int product = digit * (k % 2 == 0 ? 2 : 1);
    // A two-digit product lies between 10 and 18, where subtracting 9 equals adding its digits: 7
    // × 2 = 14 gives 5.
    total += product >= 10 ? product - 9 : product;
  }
  // Rounds up to a multiple of ten, leaving exact multiples alone: 23 goes to 30 and gives 7, 20
  // stays 20 and gives 0, so a result of 10 cannot occur.
  const int next10 = (total + 9) / 10 * 10;
  return next10 - total;
}

// Sum of the digits with the weights given from the right, repeated.
int weightedSum(const QString& s, const QList<int>& weights) {
  int total = 0;
  // The weights start over when they run out, so the list must not be empty. With 2 to 9, the
  // ninth digit from the right has weight 2 again.
  for (int k = 0; k < s.size(); ++k) total += s[s.size() - 1 - k].digitValue() * weights[k % weights.size()];
  return total;
}
const QList<int> k2to9 = {2, 3, 4, 5, 6, 7, 8, 9};

// General check digit of the barcode (position 5).
int checkGeneral(const QString& barcode) {
  // The check digit at index 4 is taken out first, because it is computed over the other 43
  // digits.
  const QString without = barcode.left(4) + barcode.mid(5);
  // The remainder is 0 to 10, so d is 1 to 11. Remainders 0 and 1 give 11 and 10, which do not fit
  // one digit and become 1.
  const int d = 11 - weightedSum(without, k2to9) % 11;
  return (d == 0 || d == 10 || d == 11) ? 1 : d;
}

// Due-date factor: days since 07/10/1997; 22/02/2025 starts again at 1000.
int checkFactor(const QDate& d) {
  const QDate rollOver(2025, 2, 22);
  // There is no lower limit here: a date before 03/07/2000 gives a number under 1000, so callers
  // pass dates from the first cycle onwards.
  if (d < rollOver) return int(QDate(1997, 10, 7).daysTo(d));
  // A cycle holds the 9000 values 1000 to 9999. 13/10/2049 is 8999 days after the roll-over and
  // gives 9999; one day later the modulo is 0 and the factor is 1000 again.
  return 1000 + int(rollOver.daysTo(d)) % 9000;
}

// Reads the barcode back out of a printed digitable line.
QString barcodeFromLine(const QString& line) {
  QString digits = line;
  digits.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
  // The empty string returned for a wrong length cannot equal a barcode, so the comparison in the
  // caller fails.
  if (digits.size() != 47) return QString();
  // Without separators, indexes 9, 20 and 31 hold the fields' check digits and are skipped. Index
  // 32 is the general digit and 33 to 46 are factor and amount, which the barcode has before the
  // 25 digits spread over the three fields: 4 + 1 + 14 + 5 + 10 + 10 = 44.
  return digits.left(4) + digits.mid(32, 1) + digits.mid(33, 14) + digits.mid(4, 5) + digits.mid(10, 10) +
         digits.mid(21, 10);
}

// Holds what the bank tests share; each test adds its own agency, account, wallet and number. The
// due date is 21 days after the roll-over, so its factor is 1021.
BoletoDados titulo(const QString& banco) {
  BoletoDados d;
  d.codigoBanco = banco;
  d.dataDocumento = QDate(2025, 3, 1);
  d.vencimento = QDate(2025, 3, 15);
  // Units are ten-thousandths. The third decimal is there on purpose for the checks: the barcode
  // must carry the rounded 12346 cents.
  d.valor = Money::fromUnits(1234560);  // 123,456
  return d;
}

QString runZbar(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), file});
  // Also reached when zbarimg cannot be started, so the program has to be on the PATH. The text
  // returned differs from the expected output and shows up in the failed comparison.
  if (!p.waitForFinished(60000)) return QStringLiteral("(zbarimg did not finish)");
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

// Qt Test runs the private slots as tests, feeding each one from the slot of the same name ending
// in _data where there is one. checkCommon stays outside the slots so that it is not run by
// itself. dir_ receives the rendered images and is removed with the object.
class tst_Boleto : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Everything that holds for every bank's boleto.
  void checkCommon(const BoletoCampos& c, const BoletoDados& d) {
    // Length and digits come first because the checks below cut the string at fixed positions. A
    // failing QCOMPARE returns from this helper only; the test is marked as failed, but the
    // calling slot carries on.
    QCOMPARE(c.codigoBarras.size(), 44);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{44}$")).match(c.codigoBarras).hasMatch());
    QCOMPARE(c.codigoBarras.left(3), d.codigoBanco);
    QCOMPARE(c.codigoBarras.mid(3, 1), QStringLiteral("9"));
    QCOMPARE(c.codigoBarras.mid(4, 1).toInt(), checkGeneral(c.codigoBarras));
    QCOMPARE(c.codigoBarras.mid(5, 4).toInt(), checkFactor(d.vencimento));
    // The amount is rounded to two decimals before the division, so 123.456 is compared as 12346
    // cents and not as the truncated 12345.
    QCOMPARE(c.codigoBarras.mid(9, 10).toLongLong(), d.valor.rounded(2).units() / 100);
    // Line: 5 groups, three fields with their modulo-10 digit.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{5}\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d \\d{14}$"))
                 .match(c.linhaDigitavel)
                 .hasMatch(),
             qPrintable(c.linhaDigitavel));
    QString digits = c.linhaDigitavel;
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    QCOMPARE(digits.size(), 47);
    // Each field's digit follows its data: 9 digits in the first field, 10 in the second and
    // third.
    QCOMPARE(digits.mid(9, 1).toInt(), checkMod10(digits.left(9)));
    QCOMPARE(digits.mid(20, 1).toInt(), checkMod10(digits.mid(10, 10)));
    QCOMPARE(digits.mid(31, 1).toInt(), checkMod10(digits.mid(21, 10)));
    // Rebuilding the barcode from the line proves that both carry the same data, which correct
    // check digits alone would not show.
    QCOMPARE(barcodeFromLine(c.linhaDigitavel), c.codigoBarras);
  }

 private slots:
  // Covers both ends of the cycles, where an error of one day would show.
  void dueDateFactor_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("factor");
    QTest::newRow("first of the first cycle") << QDate(2000, 7, 3) << 1000;
    QTest::newRow("FEBRABAN example") << QDate(2000, 7, 4) << 1001;
    QTest::newRow("last before roll-over") << QDate(2025, 2, 21) << 9999;
    QTest::newRow("roll-over") << QDate(2025, 2, 22) << 1000;
    QTest::newRow("day after") << QDate(2025, 2, 23) << 1001;
    QTest::newRow("next roll-over") << QDate(2049, 10, 13) << 9999;
    QTest::newRow("after next") << QDate(2049, 10, 14) << 1000;
  }
  void dueDateFactor() {
    QFETCH(QDate, date);
    QFETCH(int, factor);
    QCOMPARE(Boleto::fatorVencimento(date), factor);
    // The local rule is held to the same table, since checkCommon relies on it for the other due
    // dates.
    QCOMPARE(checkFactor(date), factor);
  }

  void dueDateOutsideAnyCycleIsRefused() {
    // This date is 999 days after the base date, one short of the lowest factor. The null date
    // below must be refused in the same way.
    QVERIFY_THROWS_EXCEPTION(EBoleto, Boleto::fatorVencimento(QDate(2000, 7, 2)));
    QVERIFY_THROWS_EXCEPTION(EBoleto, Boleto::fatorVencimento(QDate()));
  }

  // The expected digits can be worked out with weights 2, 3, 4 from the right, modulo 11: 237 sums
  // to 31, remainder 9, digit 2. 104 sums to 12, remainder 1, and the resulting 10 is printed as
  // 0.
  void bankNumbers_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("printed");
    QTest::newRow("BB") << "001" << "001-9";
    QTest::newRow("Santander") << "033" << "033-7";
    QTest::newRow("Caixa") << "104" << "104-0";
    QTest::newRow("Bradesco") << "237" << "237-2";
    QTest::newRow("Itaú") << "341" << "341-7";
  }
  void bankNumbers() {
    QFETCH(QString, code);
    QFETCH(QString, printed);
    QCOMPARE(Boleto::numeroComDigito(code), printed);
  }

  // The bank's manual: wallet 19, bank numbers …02, …01 and …06.
  void bradescoBankNumber_data() {
    // The digit covers wallet and number, with weights 2 to 7 from the right. Wallet 19
    // contributes 65, so number 2 gives 69, remainder 3, digit 8; number 1 gives 67, remainder 1,
    // printed as P; number 6 gives 77, remainder 0.
    QTest::addColumn<QString>("nossoNumero");
    QTest::addColumn<QString>("printed");
    QTest::newRow("digit 8") << "00000000002" << "19/00000000002-8";
    QTest::newRow("remainder 1 gives P") << "00000000001" << "19/00000000001-P";
    QTest::newRow("remainder 0 gives 0") << "00000000006" << "19/00000000006-0";
  }
  void bradescoBankNumber() {
    QFETCH(QString, nossoNumero);
    QFETCH(QString, printed);
    BoletoDados d = titulo(QStringLiteral("237"));
    d.agencia = QStringLiteral("1172");
    d.carteira = QStringLiteral("19");
    d.contaCorrente = QStringLiteral("0403005");
    d.nossoNumero = nossoNumero;
    const BoletoCampos c = Boleto::Preparar(d);
    QCOMPARE(c.nossoNumero, printed);
    checkCommon(c, d);
    // The 25 digits from index 19 on are laid out by each bank. Here they are agency 4, wallet 2,
    // number 11, account 7 and a closing zero.
    QCOMPARE(c.codigoBarras.mid(19), QStringLiteral("1172") + "19" + nossoNumero + "0403005" + "0");
    QCOMPARE(c.bancoNumero, QStringLiteral("237-2"));
  }

  // The bank's manual: agency/account 0057/12345-7, wallet/number 110/12345678-8.
  void itauManualExample() {
    BoletoDados d = titulo(QStringLiteral("341"));
    d.agencia = QStringLiteral("0057");
    d.contaCorrente = QStringLiteral("12345");
    d.digitoContaCorrente = QStringLiteral("7");
    d.carteira = QStringLiteral("110");
    d.nossoNumero = QStringLiteral("12345678");
    const BoletoCampos c = Boleto::Preparar(d);
    QCOMPARE(c.nossoNumero, QStringLiteral("110/12345678-8"));
    checkCommon(c, d);
    // Wallet, number and its digit, agency, account and its digit, then three zeros. The number's
    // digit 8 comes from modulo 10 over agency, account, wallet and number, whose total is 72.
    QCOMPARE(c.codigoBarras.mid(19), QStringLiteral("110123456788005712345") + "7" + "000");
  }

  void itauWalletsWithoutAccount() {
    BoletoDados d = titulo(QStringLiteral("341"));
    d.agencia = QStringLiteral("0057");
    d.contaCorrente = QStringLiteral("12345");
    d.carteira = QStringLiteral("126");
    d.nossoNumero = QStringLiteral("12345678");
    const BoletoCampos c = Boleto::Preparar(d);
    // For this wallet the digit covers wallet and number alone: the total is 45, so the digit is
    // 5. Including agency and account would give 4, so the test tells the two rules apart.
    QCOMPARE(c.nossoNumero, QStringLiteral("126/12345678-") + QString::number(checkMod10("12612345678")));
    checkCommon(c, d);
  }

  // The sequence is zero-padded after the agreement to 11 digits, or to 17 for a 7-digit
  // agreement. A number that already contains the agreement must not get it a second time.
  void bancoDoBrasil_data() {
    QTest::addColumn<QString>("convenio");
    QTest::addColumn<QString>("nossoNumero");
    QTest::addColumn<QString>("fullNumber");  // agreement and sequence
    QTest::newRow("4-digit agreement") << "1234" << "567" << "12340000567";
    QTest::newRow("6-digit agreement") << "123456" << "789" << "12345600789";
    QTest::newRow("6-digit, number with agreement") << "123456" << "12345600789" << "12345600789";
    QTest::newRow("7-digit agreement") << "1234567" << "42" << "12345670000000042";
  }
  void bancoDoBrasil() {
    QFETCH(QString, convenio);
    QFETCH(QString, nossoNumero);
    QFETCH(QString, fullNumber);
    BoletoDados d = titulo(QStringLiteral("001"));
    d.convenio = convenio;
    d.agencia = QStringLiteral("3064");
    d.contaCorrente = QStringLiteral("00012345");
    d.carteira = QStringLiteral("18");
    d.nossoNumero = nossoNumero;
    const BoletoCampos c = Boleto::Preparar(d);
    checkCommon(c, d);
    // The 17-digit number leaves no room for agency and account in the 25 digits: six zeros, the
    // number and the wallet fill them, and the number is printed without a check digit.
    if (convenio.size() == 7) {
      QCOMPARE(c.codigoBarras.mid(19), QStringLiteral("000000") + fullNumber + "18");
      QCOMPARE(c.nossoNumero, fullNumber);
    } else {
      QCOMPARE(c.codigoBarras.mid(19), fullNumber + "3064" + "00012345" + "18");
      // Weights 9..2 from the right; the remainder is the digit, 10 printed as X.
      const int r = weightedSum(fullNumber, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
      // Here the remainder itself is the digit, not 11 minus it: 12340000567 sums to 204,
      // remainder 6, and prints as 12340000567-6.
      QCOMPARE(c.nossoNumero, fullNumber + "-" + (r == 10 ? QStringLiteral("X") : QString::number(r)));
    }
  }

  void santander() {
    BoletoDados d = titulo(QStringLiteral("033"));
    d.codigoCedente = QStringLiteral("1234567");
    d.carteira = QStringLiteral("101");
    d.nossoNumero = QStringLiteral("123456789012");
    const BoletoCampos c = Boleto::Preparar(d);
    checkCommon(c, d);
    const int r = weightedSum(QStringLiteral("123456789012"), k2to9) % 11;
    // Remainders 0 and 1 would give 11 and 10, so both become 0. This number sums to 272,
    // remainder 8, digit 3.
    const int dv = r == 10 ? 1 : (r == 0 || r == 1) ? 0 : 11 - r;
    QCOMPARE(c.nossoNumero, QStringLiteral("123456789012-") + QString::number(dv));
    QCOMPARE(c.codigoBarras.mid(19), QStringLiteral("9") + "1234567" + "123456789012" + QString::number(dv) + "0" + "101");
  }

  // Wallet RG puts 14 before the number and SR puts 24, with the rest zero-padded to 15 digits. A
  // number that already has 17 digits is kept unchanged.
  void caixa_data() {
    QTest::addColumn<QString>("carteira");
    QTest::addColumn<QString>("nossoNumero");
    QTest::addColumn<QString>("full");
    QTest::newRow("registered") << "RG" << "222333777777777" << "14222333777777777";
    QTest::newRow("unregistered") << "SR" << "1" << "24000000000000001";
    QTest::newRow("17 digits as given") << "RG" << "14000000000012345" << "14000000000012345";
  }
  void caixa() {
    QFETCH(QString, carteira);
    QFETCH(QString, nossoNumero);
    QFETCH(QString, full);
    BoletoDados d = titulo(QStringLiteral("104"));
    d.codigoCedente = QStringLiteral("005507");
    d.carteira = carteira;
    d.nossoNumero = nossoNumero;
    const BoletoCampos c = Boleto::Preparar(d);
    checkCommon(c, d);
    auto dv = [](const QString& s) {
      const int v = 11 - weightedSum(s, k2to9) % 11;
      // The values 10 and 11 become 0 here, whereas the barcode's general digit turns them into 1.
      return QString::number(v > 9 ? 0 : v);
    };
    // The number is split up, with its two leading digits placed between the blocks:
    // 14222333777777777 gives 222, 1, 333, 4, 777777777 after the beneficiary code and its digit
    // 7. That makes 24 digits; the digit over all of them is the 25th.
    const QString campo = QStringLiteral("005507") + dv("005507") + full.mid(2, 3) + full.mid(0, 1) + full.mid(5, 3) +
                          full.mid(1, 1) + full.mid(8, 9);
    QCOMPARE(c.codigoBarras.mid(19), campo + dv(campo));
    QCOMPARE(c.nossoNumero, full + "-" + dv(full));
  }

  // Every bank's printed bars decode back to the barcode's digits at 300 dpi.
  void barsDecodeWithZbar_data() {
    QTest::addColumn<QString>("banco");
    // The rows come from the library's own list, so a newly supported bank is tested here without
    // a change, provided the fields set below suit it.
    for (const QString& b : Boleto::bancosSuportados()) QTest::newRow(qPrintable(b)) << b;
  }
  void barsDecodeWithZbar() {
    QFETCH(QString, banco);
    BoletoDados d = titulo(banco);
    d.agencia = QStringLiteral("1234");
    d.contaCorrente = QStringLiteral("12345");
    d.convenio = QStringLiteral("1234567");
    d.codigoCedente = QStringLiteral("123456");
    // The wallet is the one field that has to vary by bank: letters for 104, three digits for 033
    // and 341, two digits for the others.
    d.carteira = banco == QLatin1String("104") ? QStringLiteral("RG") : QStringLiteral("18");
    if (banco == QLatin1String("033") || banco == QLatin1String("341")) d.carteira = QStringLiteral("101");
    d.nossoNumero = QStringLiteral("4711");
    const BoletoCampos c = Boleto::Preparar(d);
    checkCommon(c, d);

    // 103 mm by 13 mm, the boleto's printed size, with white margins around.
    PreparedPage page;
    // The bars start 10 mm from the left and 8 mm from the top, which leaves 17 mm free on the
    // right and 9 mm below. A reader needs blank space beside the bars to find where they start
    // and end.
    page.widthMm = 130;
    page.heightMm = 30;
    PreparedItem bars;
    bars.kind = PreparedItem::Barcode;
    // Interleaved 2 of 5 encodes digits in pairs, which the barcode's even length of 44 allows.
    bars.barType = QStringLiteral("bcCode_2_5_interleaved");
    bars.code = c.codigoBarras;
    bars.rect = QRectF(10 * kUnitsPerMm, 8 * kUnitsPerMm, 103 * kUnitsPerMm, 13 * kUnitsPerMm);
    page.items.append(bars);
    const QString file = dir_.filePath(banco + QStringLiteral(".png"));
    QVERIFY(ReportRenderer::renderPage(page, 300).save(file));
    // zbarimg prints the symbology name before the data, so this also checks that the bars were
    // recognised as interleaved 2 of 5.
    QCOMPARE(runZbar(file), QStringLiteral("I2/5:") + c.codigoBarras);
  }

  void rowFieldsFillTheBoleto() {
    const QHash<QString, QVariant> row = {
        {QStringLiteral("b_PRTBLTCBC"), QStringLiteral("237")},
        {QStringLiteral("b_PRTBLTAGN"), QStringLiteral("1172")},
        {QStringLiteral("b_PRTBLTCCN"), QStringLiteral("403005")},
        {QStringLiteral("b_PRTBLTCCD"), QStringLiteral("27")},
        {QStringLiteral("b_PRTBLTCRT"), QStringLiteral("19")},
        {QStringLiteral("b_DTDOC"), QDate(2025, 3, 1)},
        {QStringLiteral("b_VALOR"), 98.7},
        {QStringLiteral("b_N_NUM"), QStringLiteral("2")},
        // Not a date to the query: "yyyy-mm-dd" text.
        {QStringLiteral("b_DTVNC"), QStringLiteral("2025-03-10")},
    };
    // A name not in the row gives an invalid QVariant, so fields left out above reach the code as
    // missing values.
    auto reader = [&](const QString& name) { return row.value(name); };
    const BoletoDados d = Boleto::dadosDaLinha(reader);
    // The date given as text must arrive as a real date.
    QCOMPARE(d.vencimento, QDate(2025, 3, 10));
    // Only the first character of "27" is kept as the account's digit.
    QCOMPARE(d.digitoContaCorrente, QStringLiteral("2"));
    QCOMPARE(d.valor, Money::fromUnits(987000));
    // Takes the raw row again through the same reader, and so covers reading and calculating
    // together; the short number 2 comes out padded to 11 digits.
    const Boleto::ResultadoLinha r = Boleto::calcularLinha(reader);
    QVERIFY2(r.ok, qPrintable(r.mensagem));
    QCOMPARE(r.campos.nossoNumero, QStringLiteral("19/00000000002-8"));
    QCOMPARE(r.campos.codigoBarras.mid(5, 4).toInt(), checkFactor(QDate(2025, 3, 10)));
    QCOMPARE(r.campos.codigoBarras.mid(9, 10), QStringLiteral("0000009870"));
    QCOMPARE(r.campos.bancoNumero, QStringLiteral("237-2"));
    QCOMPARE(r.campos.bancoNome, QStringLiteral("Banco Bradesco S.A."));
  }

  // Each case spoils one field of a row that is otherwise complete, so the message can come from
  // that field alone. The expected texts include the exception's class name and the carriage
  // return between the two parts.
  void rowThatCannotMakeABoletoGetsItsMessage_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown bank") << "b_PRTBLTCBC" << QVariant(QStringLiteral("999"))
                                  << "Classe: EBoleto\rMensagem: Banco não suportado: \"999\"";
    QTest::newRow("no due date") << "b_DTVNC" << QVariant() << "Classe: EBoleto\rMensagem: Data de vencimento inválida";
    QTest::newRow("agency too long") << "b_PRTBLTAGN" << QVariant(QStringLiteral("12345"))
                                     << "Classe: EBoleto\rMensagem: Agência inválido(a): \"12345\" tem mais de 4 dígitos";
    QTest::newRow("letters in the number") << "b_N_NUM" << QVariant(QStringLiteral("12A"))
                                           << "Classe: EBoleto\rMensagem: Nosso número inválido(a): \"12A\" deve ter só dígitos";
    QTest::newRow("negative amount") << "b_VALOR" << QVariant(-1.0) << "Classe: EBoleto\rMensagem: Valor do boleto negativo";
    // The barcode has ten digits for cents, at most 99,999,999.99. This amount is one cent more
    // and would need eleven.
    QTest::newRow("amount too large") << "b_VALOR" << QVariant(100000000.0)
                                      << "Classe: EBoleto\rMensagem: Valor do boleto acima do que o código de barras comporta";
  }
  void rowThatCannotMakeABoletoGetsItsMessage() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    QHash<QString, QVariant> row = {
        {QStringLiteral("b_PRTBLTCBC"), QStringLiteral("237")}, {QStringLiteral("b_PRTBLTAGN"), QStringLiteral("1172")},
        {QStringLiteral("b_PRTBLTCCN"), QStringLiteral("403005")}, {QStringLiteral("b_PRTBLTCRT"), QStringLiteral("19")},
        {QStringLiteral("b_VALOR"), 10.0}, {QStringLiteral("b_N_NUM"), QStringLiteral("2")},
        {QStringLiteral("b_DTVNC"), QDate(2025, 3, 10)},
    };
    // Replaces the good value, or blanks it when the case supplies an empty QVariant.
    row[field] = value;
    const Boleto::ResultadoLinha r = Boleto::calcularLinha([&](const QString& n) { return row.value(n); });
    QVERIFY(!r.ok);
    QCOMPARE(r.mensagem, message);
    // A refused row must not leave half-filled fields behind that could be printed beside the
    // message.
    QVERIFY(r.campos.codigoBarras.isEmpty() && r.campos.linhaDigitavel.isEmpty() && r.campos.nossoNumero.isEmpty());
  }

  void amountRoundsToCents() {
    BoletoDados d = titulo(QStringLiteral("237"));
    d.agencia = QStringLiteral("1");
    d.contaCorrente = QStringLiteral("1");
    d.carteira = QStringLiteral("9");
    d.nossoNumero = QStringLiteral("1");
    // 1.2345 rounds down to 123 cents, while the amount in titulo rounds up, so both directions
    // are covered.
    d.valor = Money::fromUnits(12345);  // 1,2345
    QCOMPARE(Boleto::Preparar(d).codigoBarras.mid(9, 10), QStringLiteral("0000000123"));
    // A zero amount is accepted and fills its ten positions with zeros, unlike the negative one
    // refused above.
    d.valor = Money();
    QCOMPARE(Boleto::Preparar(d).codigoBarras.mid(9, 10), QStringLiteral("0000000000"));
  }
};

// Supplies main and runs the slots. As the Q_OBJECT class is defined in a .cpp, the generated moc
// code has to be included after it, or the class's meta-object would be undefined at link time.
QTEST_MAIN(tst_Boleto)
#include "tst_Boleto.moc"
