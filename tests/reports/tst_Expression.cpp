// Expressions inside text objects and the designer's formatting functions.
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "reports/engine/DelphiFormat.h"
#include "reports/engine/Expression.h"

namespace {

// Checks the expression engine by parsing small texts and rendering them against a fixed scope
// held in memory, with no database. The scope answers fields, variables, page numbers, totals and
// one registered function, and the engine calls back into it while it evaluates. Most tests are
// tables: a _data slot fills the rows and the slot of the same name runs once per row with a new
// scope. Success rows compare the whole rendered text. Failure rows expect an Exception, and a
// second table pins what its message says and how long it may grow.
class Scope : public ExpressionScope {
 public:
  // Keys are "data set.field" in lower case, because field() lowers the name before it looks it
  // up. A key with a capital letter here would not be found.
  QHash<QString, QVariant> fields{
      {QStringLiteral("cadastro.razão social"), QStringLiteral("Cartório do 1º Ofício")},
      {QStringLiteral("atos.valor"), 1234.5},
      {QStringLiteral("atos.qtd"), qlonglong(3)},
      {QStringLiteral("atos.data"), QDate(2024, 3, 5)},
      {QStringLiteral("atos.nulo"), QVariant()},
      {QStringLiteral("atos.nome"), QStringLiteral("  maria da silva  ")},
      {QStringLiteral("atos.texto"), QStringLiteral("12,5")},
      {QStringLiteral("título x.campo"), QStringLiteral("valor do título")},
  };
  QHash<QString, QVariant> vars{{QStringLiteral("protocolo"), QStringLiteral("123")},
                                {QStringLiteral("data inicial"), QStringLiteral("01/02/2024")},
                                {QStringLiteral("data final"), QDate(2024, 3, 5)}};
  QStringList calls;
  // The return value says whether the field exists, not whether it holds something. atos.nulo
  // returns true with an empty QVariant and renders as a null, while an unknown name returns false
  // and ends in an error.
  bool field(const QString& ds, const QString& f, QVariant& v) const override {
    const QString key = (ds + QLatin1Char('.') + f).toLower();
    if (!fields.contains(key)) return false;
    v = fields.value(key);
    return true;
  }
  bool variable(const QString& name, QVariant& v) const override {
    if (!vars.contains(name.toLower())) return false;
    v = vars.value(name.toLower());
    return true;
  }
  // Page gives 2, TotalPages gives 7 and whatever else is asked gives 4, which is what the Line#
  // row expects.
  QVariant special(SpecialValue w) const override {
    return w == SpecialValue::Page ? 2 : w == SpecialValue::TotalPages ? 7 : 4;
  }
  // Fixed answers, whatever the argument or band. The rows using SUM and COUNT therefore prove the
  // call is routed here, not that anything is added up.
  QVariant aggregate(const AggregateCall& c) const override {
    return c.kind == AggregateCall::Count ? QVariant(11) : QVariant(99.5);
  }
  // Returning false tells the engine the name is not registered here, which is how NaoExiste comes
  // to print "erro". args.value(0) yields an empty value instead of asserting when the call has no
  // argument.
  bool userFunction(const QString& name, const QVariantList& args, QVariant& result) const override {
    if (name.compare(QLatin1String("Ordinal"), Qt::CaseInsensitive) != 0) return false;
    result = QStringLiteral("ORDINAL(%1)").arg(args.value(0).toString());
    return true;
  }
};

}  // namespace

class tst_Expression : public QObject {
  Q_OBJECT

 private slots:
  void textObjects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Sem expressão" << "Sem expressão";
    QTest::newRow("awkward field") << "Oficial: [Cadastro.\"Razão Social\"]." << "Oficial: Cartório do 1º Ofício.";
    QTest::newRow("field case") << "[ATOS.\"QTD\"]" << "3";
    QTest::newRow("angle field") << "[<Atos.\"qtd\"> * 2]" << "6";
    QTest::newRow("variable") << "Prot. [Protocolo]" << "Prot. 123";
    QTest::newRow("variable with blank") << "[Data Inicial]" << "01/02/2024";
    QTest::newRow("angle variable") << "[<Data Inicial> + ' a']" << "01/02/2024 a";
    // 3 * 4 is 12 and 10 / 4 is 2.5, so "/" divides as float even between integers. The result
    // prints with a decimal comma.
    QTest::newRow("arithmetic") << "[(1 + 2) * 4 - 10 / 4]" << "9,5";
    QTest::newRow("div mod") << "[17 div 5]-[17 mod 5]" << "3-2";
    // The minus belongs to the field alone: -3 + 1 is -2. Applied to the whole sum it would give
    // -4.
    QTest::newRow("unary") << "[-<Atos.\"qtd\"> + 1]" << "-2";
    QTest::newRow("float sum") << "[<Atos.\"valor\"> + 0.25]" << "1234,75";
    QTest::newRow("strings") << "['it''s' + ' ' + 'ok']" << "it's ok";
    // #45 is the character with code 45, a hyphen, joined to the strings on either side without a
    // plus sign.
    QTest::newRow("char codes") << "['a'#45'b']" << "a-b";
    QTest::newRow("comparison") << "[IIF(<Atos.\"qtd\"> >= 3, 'muitos', 'poucos')]" << "muitos";
    QTest::newRow("iif nested and") << "[IIF((1 < 2) and not (2 = 3), 'sim', 'não')]" << "sim";
    QTest::newRow("null compares as zero") << "[IIF(<Atos.\"nulo\"> = 0, 'zero', 'x')]" << "zero";
    QTest::newRow("string compare") << "[IIF('abc' < 'abd', 1, 0)]" << "1";
    QTest::newRow("page") << "Página [Page#] de [TotalPages#]" << "Página 2 de 7";
    QTest::newRow("line") << "[Line#]." << "4.";
    QTest::newRow("sum count") << "[SUM(<Atos.\"valor\">, MasterData1)] / [COUNT(MasterData1)]" << "99,5 / 11";
    QTest::newRow("format number") << "[<Atos.\"valor\"> #n%2.2n]" << "1.234,50";
    QTest::newRow("format date") << "[<Atos.\"data\"> #ddd/mm/yyyy]" << "05/03/2024";
    QTest::newRow("formatfloat") << "[FormatFloat('#,##0.00', 1234567.891)]" << "1.234.567,89";
    QTest::newRow("formatfloat zeros") << "[FormatFloat('00000', 42)]" << "00042";
    // Sections are split by semicolons: positive, negative, zero. -2.25 takes the second one and
    // rounds its half away from zero to 2,3. The parentheses replace the minus sign.
    QTest::newRow("formatfloat sections") << "[FormatFloat('0.0;(0.0);zero', -2.25)]|[FormatFloat('0.0;(0.0);\"zero\"', 0)]"
                                          << "(2,3)|zero";
    // With a single section the negative number uses the same pattern and gets its sign in front.
    QTest::newRow("formatfloat negative") << "[FormatFloat('#,##0.00', -1500)]" << "-1.500,00";
    // The quotes keep "de" as literal text. Unquoted, its d would be read as a day code.
    QTest::newRow("formatdatetime") << "[FormatDateTime('dd \"de\" mmmm \"de\" yyyy', <Atos.\"data\">)]"
                                    << "05 de março de 2024";
    QTest::newRow("formatdatetime short") << "[FormatDateTime('ddd d/m/yy', <Atos.\"data\">)]" << "ter 5/3/24";
    // One argument serves all four specifiers. %8.2f pads on the left to eight places, %-4d cuts
    // 3.14159 to 3 and pads on the right, and %m adds the currency sign.
    QTest::newRow("format") << "[Format('%8.2f|%-4d|%s|%m', 3.14159)]" << "    3,14|3   |3,14159|R$ 3,14";
    // Positions count from 1: the d of Ledrano is the third letter, so four letters from there are
    // "dran". A start past the end gives an empty string, not an error.
    QTest::newRow("copy pos") << "[Copy('Ledrano', 3, 4)]-[Pos('dr', 'Ledrano')]-[Copy('abc', 5, 2)]" << "dran-3-";
    QTest::newRow("trim upper") << "[UpperCase(Trim(<Atos.\"nome\">))]" << "MARIA DA SILVA";
    // Length counts characters: 'ação' is 4, although it takes six bytes in UTF-8.
    QTest::newRow("functions any case") << "[uppercase('a')][LOWERCASE('B')][length('ação')]" << "Ab4";
    QTest::newRow("inttostr") << "[IntToStr(7) + 'x']" << "7x";
    QTest::newRow("strtofloat") << "[StrToFloat(<Atos.\"texto\">) * 2]" << "25";
    QTest::newRow("registered function") << "[ordinal(21)]" << "ORDINAL(21)";
    // An unknown function prints the word "erro" in the text, unlike an unknown field or name,
    // which throws (see errorsAreReported_data).
    QTest::newRow("unknown function") << "[NaoExiste(1)]" << "erro";
    // Without a closing bracket the rest is ordinary text, so the tail is printed as typed and
    // nothing is evaluated.
    QTest::newRow("unclosed bracket") << "valor [1 + 2" << "valor [1 + 2";
    QTest::newRow("bracket inside string") << "[IIF(1 = 1, '[x]', 'y')]" << "[x]";
    QTest::newRow("date") << "[IIF(Date = Date, 'ok', '')]" << "ok";
    QTest::newRow("variable with blank and format") << "[Data Final #dmmmm yyyy] até [Data Final]"
                                                    << "março 2024 até 05/03/2024";
    // A null date empties the whole result, including the quoted literal. The bar after it shows
    // that the rest of the text still prints.
    QTest::newRow("null date with month name") << "[FormatDateTime('dd \"de\" mmmm', <Atos.\"nulo\">)]|" << "|";
    QTest::newRow("null date digits") << "[FormatDateTime('dd/mm/yyyy', <Atos.\"nulo\">)]|[<Atos.\"nulo\"> #ddd/mm/yyyy]|"
                                      << "||";
    // Subtracting a number from a date moves it by days and the result still formats as a date.
    QTest::newRow("date less a day") << "[FormatDateTime('dd/mm/yyyy', <Atos.\"data\"> - 1)]|[DateToStr(<Atos.\"data\"> - 1)]"
                                     << "04/03/2024|04/03/2024";
    // A plain number is taken as a day count from 30 December 1899, so 45356 is 5 March 2024.
    QTest::newRow("day number") << "[FormatDateTime('d mmm yyyy', 45356)]" << "5 mar 2024";
    // Both results lie just past the largest 64-bit integer. If the sum or the negation wrapped
    // round it would be negative and the comparison would print False.
    QTest::newRow("integer overflow goes on as float") << "[9223372036854775807 + 1 > 0]|[-(-9223372036854775807 - 1) > 0]"
                                                       << "True|True";
    // The least 64-bit integer divided by -1 is two to the 63, which no signed 64-bit integer
    // holds. Done as a machine division it can stop the process.
    QTest::newRow("least integer div -1") << "[(-9223372036854775807 - 1) div -1 > 0]|[7 mod -1]" << "True|0";
    // The width is cut to 1024 characters. A precision on a string is an upper limit, so 'abc'
    // keeps its three letters.
    QTest::newRow("bounded width") << "[Length(Format('%999999999d', 1))]|[Length(Format('%.999999999s', 'abc'))]"
                                   << "1024|3";
    // Converting a double outside the integer range is undefined in C++, so start and count have
    // to be bounded before conversion. The first call yields nothing, the second everything from
    // the b on.
    QTest::newRow("copy with huge count") << "[Copy('abc', 1e300, -1e300)][Copy('abc', 2, 1e300)]" << "bc";
    // These values must stay integers all the way: a double cannot hold 9223372036854775807 and
    // would round it up by one.
    QTest::newRow("inttostr at the integer limits") << "[IntToStr(9223372036854775807)]|[IntToStr(-9223372036854775807 - 1)]"
                                                    << "9223372036854775807|-9223372036854775808";
    // The fraction is cut towards zero, so -2.9 gives -2, not -3. Doubles of the second value's
    // size lie 1024 apart, which is why the digits differ from those typed.
    QTest::newRow("inttostr of a fraction") << "[IntToStr(-2.9)]|[IntToStr(9.2233720368547e18)]" << "-2|9223372036854700032";
    // The designer inserts a field as [Data set."field"]; data set titles may hold blanks.
    QTest::newRow("bracket field of a data set with a blank") << "[Título X.\"campo\"]|[<Título X.\"campo\">]"
                                                              << "valor do título|valor do título";
    QTest::newRow("variable with blanks") << "[Data inicial]" << "01/02/2024";
  }
  void textObjects() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Scope scope;
    QCOMPARE(TextExpression::parse(text).render(scope), expected);
  }

  void displayFormatOfTheObject_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numeric") << "fkNumeric" << "%2.2n" << "R$ [Atos.\"valor\"]" << "R$ 1.234,50";
    // The field holds the integer 3. A numeric pattern still gives it the three decimals asked
    // for.
    QTest::newRow("numeric pattern") << "fkNumeric" << "#,##0.000" << "[Atos.\"qtd\"]" << "3,000";
    QTest::newRow("date") << "fkDateTime" << "dd/mm/yyyy" << "[Atos.\"data\"]" << "05/03/2024";
    // The text for false comes first and the one for true second.
    QTest::newRow("bool") << "fkBoolean" << "Não,Sim" << "[1 = 1]/[1 = 2]" << "Sim/Não";
    // A value that is not a number passes through a numeric format untouched, outer blanks
    // included.
    QTest::newRow("text stays") << "fkNumeric" << "%2.2n" << "[Atos.\"nome\"]" << "  maria da silva  ";
  }
  void displayFormatOfTheObject() {
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Scope scope;
    DisplayFormatSpec f{kind, format};
    QCOMPARE(TextExpression::parse(text).render(scope, f), expected);
  }

  // Each of these must throw, whether parse or render finds the fault. The generated rows use
  // thousands of levels or terms, enough to exhaust the stack of a parser that recursed without a
  // limit.
  void errorsAreReported_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown field") << "[Atos.\"nada\"]";
    QTest::newRow("syntax") << "[1 + * 2]";
    QTest::newRow("unknown name") << "[SemNome]";
    QTest::newRow("division by zero") << "[1 / 0]";
    QTest::newRow("not a number") << "[StrToFloat('abc')]";
    QTest::newRow("integer division out of range") << "[1e300 div -1]";
    QTest::newRow("modulo out of range") << "[5 mod 1e300]";
    // The code is far above 1114111, the last one Unicode defines.
    QTest::newRow("huge char code") << "['a'#99999999999]";
    QTest::newRow("nested too deep") << "[" + QString(10000, QLatin1Char('(')) + "1" + QString(10000, QLatin1Char(')')) + "]";
    QTest::newRow("chain too long") << "[1" + QStringLiteral(" + 1").repeated(50000) + "]";
    QTest::newRow("unary chain") << "[" + QString(50000, QLatin1Char('-')) + "1]";
    QTest::newRow("nested calls") << "[" + QStringLiteral("Trim(").repeated(5000) + "'a'" + QString(5000, QLatin1Char(')')) + "]";
  }
  void errorsAreReported() {
    QFETCH(QString, text);
    Scope scope;
    QVERIFY_THROWS_EXCEPTION(Exception, TextExpression::parse(text).render(scope));
  }

  // What is wrong and where, the expression quoted but never whole when long.
  void errorMessagesNameTheFaultAndWhere_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Positions count from 1 inside the brackets: in "1 + * 2" the asterisk is the fifth
    // character.
    QTest::newRow("syntax") << "[1 + * 2]" << "Erro na expressão \"1 + * 2\": caractere \"*\" inesperado na posição 5";
    QTest::newRow("missing bracket") << "[(1 + 2]" << "Erro na expressão \"(1 + 2\": falta \")\" na posição 7";
    QTest::newRow("unknown name") << "[SemNome]" << "Identificador desconhecido: SemNome";
    QTest::newRow("unknown name with blanks") << "[Nome do Cliente]" << "Identificador desconhecido: Nome do Cliente";
    QTest::newRow("nested too deep") << "[" + QString(10000, QLatin1Char('(')) + "1" + QString(10000, QLatin1Char(')')) + "]"
                                     << "expressão aninhada demais na posição";
    QTest::newRow("chain too long") << "[1" + QStringLiteral(" + 1").repeated(50000) + "]" << "expressão longa demais na posição";
    // 500 times four characters is 2000, so the end of the text is position 2001.
    QTest::newRow("long broken expression") << "[" + QStringLiteral("1 + ").repeated(500) + "]"
                                            << "fim inesperado na posição 2001";
    // Here the limit on the chain is met before the broken end, so that is the fault reported. The
    // ellipsis shows the quoted expression was cut.
    QTest::newRow("very long broken expression") << "[" + QStringLiteral("1 + ").repeated(100000) + "]"
                                                 << "…\": expressão longa demais na posição";
    QTest::newRow("inttostr past the 64 bits") << "[IntToStr(1e300)]" << "IntToStr: 1E+300 não é um inteiro de 64 bits";
    // Two to the 63 is the first value out of range, one more than the largest that the table
    // above accepts.
    QTest::newRow("inttostr of two to the 63") << "[IntToStr(9223372036854775807 + 1)]" << "não é um inteiro de 64 bits";
    QTest::newRow("inttostr of infinity") << "[IntToStr(1e308 * 10)]" << "IntToStr: inf não é um inteiro de 64 bits";
    QTest::newRow("inttostr of nan") << "[IntToStr(1e308 * 10 - 1e308 * 10)]" << "não é um inteiro de 64 bits";
  }
  void errorMessagesNameTheFaultAndWhere() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    Scope scope;
    try {
      TextExpression::parse(text).render(scope);
      QFAIL("no error");
    } catch (const Exception& e) {
      // A row may give just a fragment of the message. The actual message is printed when the
      // comparison fails.
      QVERIFY2(e.message().contains(message), qPrintable(e.message()));
      QVERIFY2(e.message().size() < 300, qPrintable(QString::number(e.message().size())));
    }
  }

  void formatWidthIsBounded() {
    // A template asking for a billion blanks gets a bounded field, not gigabytes.
    Scope scope;
    const QString out = TextExpression::parse(QStringLiteral("[1 #n%999999999d]")).render(scope);
    QCOMPARE(out.size(), 1024);
    QVERIFY(out.endsWith(QLatin1Char('1')));
    // Two characters for "1," and 64 decimals: the precision has a limit of its own, well below
    // that of the width.
    QCOMPARE(DelphiFormat::format(QStringLiteral("%.99999f"), 1.5).size(), 2 + 64);
  }

  void aggregatesAndSpecialsAreFound() {
    const TextExpression t = TextExpression::parse("[SUM(<Atos.\"valor\"> * 2)] [COUNT(Detalhe)] [TotalPages#]");
    const auto aggs = t.aggregates();
    QCOMPARE(aggs.size(), size_t(2));
    QCOMPARE(aggs[0]->kind, AggregateCall::Sum);
    QVERIFY(aggs[0]->band.isEmpty());
    QCOMPARE(aggs[1]->kind, AggregateCall::Count);
    QCOMPARE(aggs[1]->band, QStringLiteral("Detalhe"));
    QVERIFY(t.uses(SpecialValue::TotalPages));
    QVERIFY(!t.uses(SpecialValue::Page));
    Scope scope;
    // 1234.5 * 2 is 2469. The argument is evaluated directly, so this is the value for one row and
    // not the fixed 99.5 the scope returns for a total.
    QCOMPARE(Expression::evaluate(*aggs[0]->argument, scope).toDouble(), 2469.0);
  }
};

// Runs without a graphical session. The moc file is included below because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(tst_Expression)
#include "tst_Expression.moc"
