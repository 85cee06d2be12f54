// The fee record of one act against a fixture catalogue: band selection, the
// surcharges, the rates, deductions and rounding to the cent, and a peer
// check in exact rational arithmetic over random acts.
#include <gmpxx.h>

#include <QRandomGenerator>
#include <QtTest>
#include <map>
#include <optional>

#include "cashier/fees/Model_Caixa_Ato.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/entity/TDBContainerFactory.h"

namespace {
// The parse result is dereferenced unchecked, so the text must be a valid decimal.
Money m(const char* text) { return *Money::parseDecimal(QString::fromLatin1(text)); }

// Every fixture row is valid today unless it says otherwise.
struct Act {
  // Rows are written as positional brace lists, so the order of these fields is the order of the
  // fixture's columns. The two dates come last because they have defaults and most rows leave them
  // out; a field added before them shifts every row below.
  int codigo;
  QString referencia;
  QString emol, ferm, ferc, faadep, iss, frmmp;
  QString ini, fin, intervalo, valor, maximo;
  QString de = QStringLiteral("2000-01-01"), ate = QStringLiteral("2099-12-31");
};

// %1 stands three times in the statement and one arg() fills all three. The next calls fill %2 to
// %9 and %10 to %15 in ascending order, so the argument order must follow the column list. Numbers
// go in as bare decimal text, which lets the database store exactly the digits written in the
// fixture.
void insert(DbConnection& db, const Act& a) {
  db.exec(QStringLiteral("insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, descricao, "
                         "descricao_abreviada, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, "
                         "aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, "
                         "acrescimo_valor, acrescimo_maximo) values (%1, '%2', 'CE', '%3', '%4', 'ATO %1', 'ATO %1', "
                         "%5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15)")
              .arg(a.codigo)
              .arg(a.referencia, a.de, a.ate, a.emol, a.ferm, a.ferc, a.faadep, a.iss)
              .arg(a.frmmp, a.ini, a.fin, a.intervalo, a.valor, a.maximo));
}

// ---- the peer: exact rationals from the row's decimal text
mpq_class q(const QString& decimal) {
  // "123.4500" or "-0.5" as an exact fraction.
  QString t = decimal.trimmed();
  // The sign comes off first and is put back at the end, because the digits before and after the
  // point are joined into one integer. "-0.5" becomes the digits "05" over 10, that is 1/2, then
  // -1/2.
  bool neg = t.startsWith(u'-');
  if (neg) t = t.mid(1);
  const int dot = t.indexOf(u'.');
  QString whole = dot < 0 ? t : t.left(dot), frac = dot < 0 ? QString() : t.mid(dot + 1);
  // Base 10 is stated because GMP's default base would read a leading zero as octal, and joined
  // digits such as "05" often start with one.
  mpz_class n((whole + frac).toStdString(), 10);
  mpz_class d = 1;
  // One factor of ten for each digit after the point: "123.4500" is 1234500/10000, reduced to
  // 2469/20. Text without a point keeps the denominator 1.
  for (int i = 0; i < frac.size(); ++i) d *= 10;
  mpq_class r(n, d);
  // GMP expects fractions in lowest terms; comparisons of unreduced ones can give wrong answers.
  r.canonicalize();
  return neg ? mpq_class(-r) : r;
}
// Works on the absolute value: add half a cent, then take the floor. 1.005 gives 100.5 + 0.5 =
// 101, so 1.01; 1.0045 gives 100.95, floor 100, so 1.00.
mpq_class cents(const mpq_class& x) {
  // halves away from zero
  mpq_class a = abs(x) * 100 + mpq_class(1, 2);
  mpz_class f;
  mpz_fdiv_q(f.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
  mpq_class r(f, 100);
  r.canonicalize();
  // Restoring the sign after the floor makes -1.005 come out as -1.01, the mirror of the positive
  // case.
  return x < 0 ? mpq_class(-r) : r;
}
// Money counts ten-thousandths, hence the denominator 10000. The units pass through text, so the
// conversion does not depend on the width of the integer types GMP accepts.
mpq_class q(Money v) {
  mpq_class r(mpz_class(std::to_string(v.units()), 10), 10000);
  r.canonicalize();
  return r;
}

// The band limits are kept twice: as fractions for comparing, and as the database's text so that
// the random test can turn an exact edge back into a Money.
struct PeerRow {
  int id = 0, codigo = 0;
  QString ref, iniText, finText;
  mpq_class emol, ferm, ferc, faadep, iss, frmmp, ini, fin, intervalo, valor, maximo;
};

// Follows the record setter by setter rather than pricing an act in one go, since the result
// depends on what was loaded before. It points at the caller's rows, which must outlive it and
// must not change meanwhile.
struct PeerRecord {
  const std::vector<PeerRow>* rows;
  PeerRow row;  // zeros before any row was loaded
  int codigo = 0, aux = 0;
  mpq_class doc = 0, e = 0, f = 0, s = 0, fa = 0, fr = 0, is = 0;

  // The code does not pick the row itself. Its row with the lowest id gives the reference, and
  // then all rows of that reference compete for the value. Code 3001 with 150 leads to R3 and
  // there to the row of 3002. No dates are looked at, which fits the random acts because they all
  // keep the default validity.
  std::optional<PeerRow> find(int code, const mpq_class& v) const {
    const PeerRow* first = nullptr;
    for (const PeerRow& r : *rows)
      if (r.codigo == code && (!first || r.id < first->id)) first = &r;
    if (!first) return std::nullopt;
    const PeerRow* best = nullptr;
    int count = 0;
    for (const PeerRow& r : *rows) {
      // Both limits belong to the band. With R3, 100 fits the first two bands, while 200.005 lies
      // after 200 and before 200.01 and fits none.
      if (r.ref != first->ref || v < r.ini || v > r.fin) continue;
      ++count;
      // On a shared edge the band with the lower start wins, then the lower id, so the choice
      // never depends on the order of the rows: 100 goes to the band from 0, not to the one from
      // 100.
      if (!best || r.ini < best->ini || (r.ini == best->ini && r.id < best->id)) best = &r;
    }
    if (!best) return std::nullopt;
    return *best;
  }
  // Code 0 means no act and is not searched. The search uses doc, so a caller changing the value
  // must store it before calling this.
  void load(int code) {
    std::optional<PeerRow> r = code ? find(code, doc) : std::nullopt;
    if (r) {
      row = *r;
      codigo = r->codigo;
    } else {
      // Just the code is cleared; row keeps the last one found. That is why 3001 with 200.005 ends
      // with code 0 and still an emolument of 5.00.
      codigo = 0;
    }
  }
  // Everything is derived afresh from row, doc and aux, so calling it again changes nothing. A
  // surcharge per step of 0 or less gives none, and a step of 0 or less makes it a price per
  // auxiliary unit, to which the ceiling does not apply.
  void compute() {
    mpq_class a = 0;
    if (row.valor <= 0) a = 0;
    else if (row.intervalo <= 0) a = row.valor * aux;
    else {
      // Steps are proportional, not whole: 1500 over a step of 1000 at 10 gives 15, so 20 becomes
      // 35. The distance counts from the start of the band, not from 0.
      a = (doc - row.ini) / row.intervalo * row.valor;
      if (a > row.maximo) a = row.maximo;
    }
    // A twentieth of the surcharge goes on top of the row's FERMOJU: 15 adds 0.75 to 2 and gives
    // 2.75. A value below the band's start makes the surcharge negative; it then lowers the
    // emolument but not this amount.
    const mpq_class fer = a > 0 ? mpq_class(a / 20) : mpq_class(0);
    const mpq_class em = row.emol + a;
    // Rounding happens once per amount, at the end. The rates below use em and not e: for 1234.56
    // on act 2001 em is 32.3456, and 5% of it is 1.61728, so 1.62.
    e = cents(em);
    f = cents(row.ferm + fer);
    s = cents(row.ferc);
    fa = cents(row.faadep * em);
    fr = cents(row.frmmp * em);
    is = cents(row.iss * em);
  }
  // Setting the code already held is a no-op, so a row changed in the meantime is not read again.
  // After a failed load the held code is 0, so asking for the missing code again searches again.
  void setCodigo(int c) {
    if (c == codigo) return;
    load(c);
    compute();
  }
  // The units play no part in choosing a band, so the row stays and just the amounts are
  // recomputed.
  void setAux(int a) {
    aux = a;
    compute();
  }
  // Act 8001 with 150: the emolument is 0, so 150 becomes row.emol and doc returns to 0. A
  // following 200 finds the emolument at 150, the reload brings back the row's 0, and 200 stays as
  // doc.
  void setDocumento(const mpq_class& v) {
    if (v == doc) return;
    // Must be read before the reload, because the test below is about the emolument as it stood
    // when the value arrived. It is the rounded amount, so a fee under half a cent counts as 0
    // too.
    const mpq_class before = e;
    doc = v;
    load(codigo);
    if (before == 0) {
      row.emol = v;
      doc = 0;
    }
    compute();
  }
};
}  // namespace

// The tests share one catalogue, loaded once, and Qt Test runs them in the order of declaration. A
// test that alters a row therefore has to put it back for those after it.
class TestFeeRecord : public QObject {
  Q_OBJECT
  DbConnection db_{QStringLiteral("fees")};

  // Empties the table first, so it can be called again to restore the catalogue after a test has
  // replaced it.
  void fixture() {
    db_.exec(QStringLiteral("delete from caixa_atos"));
    // code, ref, emol, ferm, ferc, faadep, iss, frmmp, band from, to, step, per step, ceiling
    const QList<Act> acts{
        {1001, "R1", "10", "1", "2.5", "0.05", "0.05", "0.03", "0", "9999999999.99", "0", "0", "0"},
        // the stepped surcharge: 10,00 per 1.000,00 of value, at most 50,00
        {2001, "R2", "20", "2", "0", "0.05", "0.02", "0.03", "0", "9999999999.99", "1000", "10", "50"},
        // three bands of one act, each with its own code; 100 ends one band and starts the next
        {3001, "R3", "5", "0.5", "0", "0", "0", "0", "0", "100", "0", "0", "0"},
        {3002, "R3", "8", "0.8", "0", "0", "0", "0", "100", "200", "0", "0", "0"},
        {3003, "R3", "12", "1.2", "0", "0", "0", "0", "200.01", "300", "0", "0", "0"},
        // per auxiliary unit
        {4001, "R4", "7", "0", "0", "0.1", "0", "0", "0", "9999999999.99", "0", "3", "5"},
        // a stepped surcharge with a ceiling of 0 gives none
        {5001, "R5", "9", "0.9", "0", "0", "0", "0", "0", "9999999999.99", "100", "10", "0"},
        // half cents
        {6001, "R6", "1.005", "0.125", "2.675", "0", "0", "0", "0", "9999999999.99", "0", "0", "0"},
        // rates on the unrounded emolument: 10% of 10,045 is 1,0045 (1,00, not 1,01)
        {7001, "R7", "10.045", "0", "0", "0.1", "0.1", "0.1", "0", "9999999999.99", "0", "0", "0"},
        // an act whose emolument is the typed value
        {8001, "R8", "0", "0", "0", "0.05", "0.05", "0.03", "0", "9999999999.99", "0", "0", "0"},
        // one real per real of value, no practical ceiling
        {9001, "R9", "1", "0", "0", "0", "0", "0", "0", "9999999999.99", "1", "1", "999999999"},
        // a band that starts above 0: the code alone finds nothing
        {9101, "R91", "4", "0", "0", "0", "0", "0", "500", "600", "0", "0", "0"},
        {1101, "R11", "3", "0", "0", "0", "0", "0", "0", "9999999999.99", "0", "0", "0", "2000-01-01", "2001-12-31"},
    };
    for (const Act& a : acts) insert(db_, a);
  }

 private slots:
  void initTestCase() {
    // The connection is open before the factory gets it, and the fixture comes last because it
    // writes through it. TCaixaAto::New() takes no connection argument, so this must be done
    // before the first record is made.
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    TDBContainerFactory::SetConnection(&db_);
    fixture();
  }
  void cleanupTestCase() {
    // Undone in reverse: the factory lets go of the connection before it closes, and the schema is
    // dropped once nothing here uses it.
    TDBContainerFactory::SetConnection(nullptr);
    db_.close();
    TestDatabase::dropSchema();
  }

  void amountsOfTheCatalogue_data() {
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<int>("aux");
    QTest::addColumn<int>("codigoFinal");
    QTest::addColumn<QStringList>("amounts");  // emolument, FERMOJU, seal, FAADEP, FRMMP, ISS
    auto row = [](const char* name, int c, const char* d, int aux, int cf, QStringList a) {
      QTest::newRow(name) << c << QString::fromLatin1(d) << aux << cf << a;
    };
    row("fixed act", 1001, "0", 0, 1001, {"10.00", "1.00", "2.50", "0.50", "0.30", "0.50"});
    row("step: 1.500,00 is 1,5 steps", 2001, "1500", 0, 2001, {"35.00", "2.75", "0.00", "1.75", "1.05", "0.70"});
    row("step: fraction of a step", 2001, "1234.56", 0, 2001, {"32.35", "2.62", "0.00", "1.62", "0.97", "0.65"});
    row("step: ceiling", 2001, "10000", 0, 2001, {"70.00", "4.50", "0.00", "3.50", "2.10", "1.40"});
    // The ceiling is not reached here: 4999.99 gives a surcharge of 49.9999 and an emolument of
    // 69.9999, which rounds to the same amounts as the capped 50.
    row("step: just under the ceiling", 2001, "4999.99", 0, 2001, {"70.00", "4.50", "0.00", "3.50", "2.10", "1.40"});
    row("step: R$ 100.000.000,00", 2001, "100000000", 0, 2001, {"70.00", "4.50", "0.00", "3.50", "2.10", "1.40"});
    row("band start is inclusive", 3001, "0.01", 0, 3001, {"5.00", "0.50", "0.00", "0.00", "0.00", "0.00"});
    row("edge of two bands: the lower wins", 3001, "100", 0, 3001, {"5.00", "0.50", "0.00", "0.00", "0.00", "0.00"});
    row("value switches to its band's code", 3001, "150", 0, 3002, {"8.00", "0.80", "0.00", "0.00", "0.00", "0.00"});
    row("band end is inclusive", 3001, "200", 0, 3002, {"8.00", "0.80", "0.00", "0.00", "0.00", "0.00"});
    // The value fits no band, so the code falls to 0 while the amounts remain those of 3001,
    // loaded by the code before the value came.
    row("value between bands: no row", 3001, "200.005", 0, 0, {"5.00", "0.50", "0.00", "0.00", "0.00", "0.00"});
    row("start of the last band", 3001, "200.01", 0, 3003, {"12.00", "1.20", "0.00", "0.00", "0.00", "0.00"});
    row("end of the last band", 3001, "300", 0, 3003, {"12.00", "1.20", "0.00", "0.00", "0.00", "0.00"});
    row("above every band", 3001, "300.01", 0, 0, {"5.00", "0.50", "0.00", "0.00", "0.00", "0.00"});
    // The code is looked up while the value is still 0, and among the bands of R3 just the first
    // holds 0.
    row("a later band's code starts in the first band", 3003, "0", 0, 3001, {"5.00", "0.50", "0.00", "0.00", "0.00", "0.00"});
    // 4 units at 3 give 12 although the row's ceiling is 5: 7 + 12 = 19, a twentieth of 12 is
    // 0.60, and 10% of 19 is 1.90.
    row("per unit, no ceiling", 4001, "0", 4, 4001, {"19.00", "0.60", "0.00", "1.90", "0.00", "0.00"});
    row("per unit, zero units", 4001, "0", 0, 4001, {"7.00", "0.00", "0.00", "0.70", "0.00", "0.00"});
    row("ceiling of 0", 5001, "5000", 0, 5001, {"9.00", "0.90", "0.00", "0.00", "0.00", "0.00"});
    // These decimals have no exact binary form; 2.675 as a double lies just below the half cent
    // and would round down to 2.67.
    row("half cents away from zero", 6001, "0", 0, 6001, {"1.01", "0.13", "2.68", "0.00", "0.00", "0.00"});
    row("rates on the unrounded emolument", 7001, "0", 0, 7001, {"10.05", "0.00", "0.00", "1.00", "1.00", "1.00"});
    row("typed value as emolument", 8001, "100000000", 0, 8001,
        {"100000000.00", "0.00", "0.00", "5000000.00", "3000000.00", "5000000.00"});
    row("one real per real of value", 9001, "100000000", 0, 9001,
        {"100000001.00", "5000000.00", "0.00", "0.00", "0.00", "0.00"});
    // Setting the code searches at value 0, outside 500 to 600, so nothing was ever loaded and all
    // amounts are 0.
    row("band above 0: code alone unknown", 9101, "0", 0, 0, {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"});
    row("period over", 1101, "0", 0, 0, {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"});
    row("unknown code", 424242, "0", 0, 0, {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"});
  }
  void amountsOfTheCatalogue() {
    QFETCH(int, codigo);
    QFETCH(QString, documento);
    QFETCH(int, aux);
    QFETCH(int, codigoFinal);
    QFETCH(QStringList, amounts);
    const ICaixaAtoPtr ato = TCaixaAto::New();
    // The order matters: the code first loads its row at value 0, and the value then moves to
    // another band or becomes the emolument.
    ato->SetCodigo(codigo).SetAux(aux).SetDOCUMENTO(*Money::parseDecimal(documento));
    QCOMPARE(ato->GetCodigo(), codigoFinal);
    const QStringList got{ato->GetEMOLUMENTO().toDecimalText(4), ato->GetFERMOJU().toDecimalText(4),
                          ato->GetSELO().toDecimalText(4),       ato->GetFAADEP().toDecimalText(4),
                          ato->GetFRMMP().toDecimalText(4),      ato->GetISS().toDecimalText(4)};
    QStringList want;
    // Compared with four decimals, so an amount left unrounded shows up: 10.0450 would not pass
    // for 10.05.
    for (const QString& a : amounts) want << a + QStringLiteral("00");
    QCOMPARE(got, want);
  }

  void theRecordKeepsItsState() {
    const ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(ato->GetCodigo(), 0);
    QVERIFY(ato->GetSASE(nullptr) == nullptr);
    ato->SetCodigo(1001);
    QCOMPARE(ato->GetDescricao(), QStringLiteral("ATO 1001"));
    // The same code again: nothing reloads, the description typed stays.
    ato->SetDescricao(QStringLiteral("OUTRA"));
    // The table is changed behind the record. A reload would show as 99 and as the description
    // "ATO 1001" in the checks below.
    db_.exec(QStringLiteral("update caixa_atos set valor_emolumento = 99 where codigo = 1001"));
    ato->SetCodigo(1001);
    QCOMPARE(ato->GetEMOLUMENTO(), m("10"));
    QCOMPARE(ato->GetDescricao(), QStringLiteral("OUTRA"));
    // Puts the catalogue's value back for later users of act 1001.
    db_.exec(QStringLiteral("update caixa_atos set valor_emolumento = 10 where codigo = 1001"));
    // Deductions: the amount stays, the difference is kept.
    ato->SetEMOLUMENTO(ato->GetEMOLUMENTO() * 0.9);
    // 10 times 0.9 is 9: the setter leaves the amount at 10 and books the missing 1 as the
    // deduction.
    QCOMPARE(ato->GetEMOLUMENTO(), m("10"));
    QCOMPARE(ato->GetDLegalEMOLUMENTOS(), m("1"));
    ato->SetISS(m("0.1234"));
    // 0.50 - 0.1234 = 0.3766, so a deduction keeps its four decimals and is not rounded to the
    // cent.
    QCOMPARE(ato->GetDLegalISS(), m("0.3766"));
    QCOMPARE(ato->GetDLegalFERMOJU(), Money());
    // Several setters computed once at the end.
    ato->BeginUpdate();
    ato->SetCodigo(2001);
    // Read inside the update, after the code was set, so the check after the next setter shows
    // that getters stand still until EndUpdate().
    const Money before = ato->GetEMOLUMENTO();
    ato->SetDOCUMENTO(m("1500"));
    QCOMPARE(ato->GetEMOLUMENTO(), before);
    ato->EndUpdate();
    QCOMPARE(ato->GetEMOLUMENTO(), m("35"));
    QCOMPARE(ato->Getacrescimo_Intervalo(), m("1000"));
    QCOMPARE(ato->Getacrescimo_valor(), m("10"));
    // Clearing: every getter gives 0 or empty.
    ato->SetCodigo(0);
    QCOMPARE(ato->GetCodigo(), 0);
    QCOMPARE(ato->GetDescricao(), QString());
    QCOMPARE(ato->GetEMOLUMENTO() + ato->GetFERMOJU() + ato->GetSELO() + ato->GetFAADEP() + ato->GetFRMMP() + ato->GetISS(), Money());
    QCOMPARE(ato->GetDLegalEMOLUMENTOS() + ato->GetDLegalISS(), Money());
    QCOMPARE(ato->GetDOCUMENTO(), Money());
    QCOMPARE(ato->Getacrescimo_Final(), Money());
  }

  // The typed value becomes the emolument only while the emolument is 0.
  void typedValueIsTakenOnce() {
    const ICaixaAtoPtr ato = TCaixaAto::New();
    ato->SetCodigo(8001).SetDOCUMENTO(m("150"));
    QCOMPARE(ato->GetEMOLUMENTO(), m("150"));
    QCOMPARE(ato->GetDOCUMENTO(), Money());
    ato->SetDOCUMENTO(m("200"));
    // The first value had made the emolument 150, so the second is not taken: the row's own 0
    // returns and 200 stays as the document value.
    QCOMPARE(ato->GetEMOLUMENTO(), Money());
    QCOMPARE(ato->GetDOCUMENTO(), m("200"));
  }

  void rounding_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cents");
    QTest::newRow("1.005") << "1.005" << "1.01";
    QTest::newRow("2.675") << "2.675" << "2.68";
    QTest::newRow("0.125") << "0.125" << "0.13";
    QTest::newRow("0.0049") << "0.0049" << "0.00";
    QTest::newRow("-1.005") << "-1.005" << "-1.01";
    // A negative amount under half a cent must become a plain 0.00, without a minus sign.
    QTest::newRow("-0.0049") << "-0.0049" << "0.00";
    QTest::newRow("100 million") << "100000000.0050" << "100000000.01";
  }
  void rounding() {
    QFETCH(QString, value);
    QFETCH(QString, cents);
    // The input goes in as ten-thousandths, 1.005 as 10050, so no floating point is involved on
    // the way.
    QCOMPARE(RoundToCents(Money::parseDecimal(value)->units(), 1).toDecimalText(2), cents);
  }

  // 10,000 random acts priced by the record and by exact rationals from the row.
  void peerCheckOverRandomActs() {
    db_.exec(QStringLiteral("delete from caixa_atos"));
    // The fixed seed gives the same acts on each run, so a reported mismatch can be reproduced.
    QRandomGenerator rnd(20261216);
    auto dec = [&](qint64 maxUnits) { return Money::fromUnits(rnd.bounded(maxUnits + 1)).toDecimalText(4); };
    int code = 100;
    for (int ref = 0; ref < 40; ++ref) {
      const int bands = 1 + rnd.bounded(3);
      qint64 start = 0;
      for (int b = 0; b < bands; ++b) {
        // The last band ends at 9999999999.99, so large values still find a row. Earlier bands are
        // 0.0001 to 20,000.00 wide, which places their edges off whole cents as well.
        const qint64 end = b == bands - 1 ? Q_INT64_C(99999999999900) : start + 1 + rnd.bounded(Q_INT64_C(200000000));
        // A brace list is evaluated left to right, which keeps the random draws in a fixed order.
        // The emolument is at least 0.0001 and rates reach 0.2. Zeros are mixed in on purpose: a
        // step of 0 gives the price per unit, and a price or ceiling of 0 removes the surcharge.
        Act a{code++, QStringLiteral("P%1").arg(ref), Money::fromUnits(1 + rnd.bounded(50000000)).toDecimalText(4),
              dec(5000000), dec(500000), dec(2000), dec(2000), dec(2000),
              Money::fromUnits(start).toDecimalText(4), Money::fromUnits(end).toDecimalText(4),
              rnd.bounded(4) == 0 ? QStringLiteral("0") : Money::fromUnits(1 + rnd.bounded(100000000)).toDecimalText(4),
              rnd.bounded(5) == 0 ? QStringLiteral("0") : dec(1000000), dec(rnd.bounded(3) == 0 ? 0 : 100000000)};
        insert(db_, a);
        // Contiguous bands share their edge now and then, else leave a cent between.
        start = end + (rnd.bounded(2) ? 0 : 100);
      }
    }
    std::vector<PeerRow> rows;
    // The peer works from what the database stored, including the ids that settle ties, and not
    // from the texts generated above.
    const DbResult r = db_.query(QStringLiteral(
        "select id, codigo, referencia, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss, "
        "aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, acrescimo_valor, acrescimo_maximo "
        "from caixa_atos"));
    for (int i = 0; i < r.rowCount(); ++i) {
      PeerRow p;
      p.id = r.text(i, 0).toInt();
      p.codigo = r.text(i, 1).toInt();
      p.ref = r.text(i, 2);
      p.iniText = r.text(i, 9);
      p.finText = r.text(i, 10);
      // This order must match the select list from its fourth column on; ISS comes before FRMMP
      // there.
      mpq_class* cols[] = {&p.emol, &p.ferm, &p.ferc, &p.faadep, &p.iss, &p.frmmp, &p.ini, &p.fin, &p.intervalo, &p.valor, &p.maximo};
      for (int c = 0; c < 11; ++c) *cols[c] = q(r.text(i, 3 + c));
      rows.push_back(p);
    }
    int switched = 0, capped = 0;
    for (int n = 0; n < 10000; ++n) {
      // The reference, like the peer's pointer to rows, stays valid because rows no longer grows.
      const PeerRow& pick = rows[rnd.bounded(int(rows.size()))];
      // Values inside the row's band, on its edges, or anywhere up to 100 million.
      Money v;
      // Dividing by 100 and multiplying again cuts the units to whole cents. Half of the draws
      // stay below 80,000, near the edges of the narrow bands, which values up to 100 million
      // would seldom meet.
      switch (rnd.bounded(4)) {
        case 0: v = Money::fromUnits(rnd.bounded(Q_INT64_C(1000000000000)) / 100 * 100); break;
        case 1: v = *Money::parseDecimal(rnd.bounded(2) ? pick.iniText : pick.finText); break;
        default: v = Money::fromUnits(rnd.bounded(Q_INT64_C(800000000)) / 100 * 100); break;
      }
      const int aux = rnd.bounded(30);
      PeerRecord peer{&rows};
      // Same setters in the same order as for the record below; another order could load another
      // row.
      peer.setCodigo(pick.codigo);
      peer.setAux(aux);
      peer.setDocumento(q(v));
      const ICaixaAtoPtr ato = TCaixaAto::New();
      ato->SetCodigo(pick.codigo).SetAux(aux).SetDOCUMENTO(v);
      if (peer.codigo != pick.codigo) ++switched;
      // Repeats the surcharge before the ceiling, to count the acts where the ceiling really cut
      // it.
      if (peer.row.intervalo > 0 && peer.row.valor > 0 && (peer.doc - peer.row.ini) / peer.row.intervalo * peer.row.valor > peer.row.maximo) ++capped;
      const QString where = QStringLiteral("act %1 value %2 aux %3").arg(pick.codigo).arg(v.toDecimalText(4)).arg(aux);
      QVERIFY2(ato->GetCodigo() == peer.codigo, qPrintable(where));
      const std::pair<Money, mpq_class*> pairs[] = {{ato->GetEMOLUMENTO(), &peer.e}, {ato->GetFERMOJU(), &peer.f},
                                                    {ato->GetSELO(), &peer.s},       {ato->GetFAADEP(), &peer.fa},
                                                    {ato->GetFRMMP(), &peer.fr},     {ato->GetISS(), &peer.is}};
      for (const auto& [got, want] : pairs)
        QVERIFY2(q(got) == *want, qPrintable(where + QStringLiteral(": ") + got.toDecimalText(4) + QStringLiteral(" != ") +
                                             QString::fromStdString(want->get_str())));
    }
    // The random acts went through every path.
    QVERIFY(switched > 100);
    // Without these counts the comparison could pass while hardly ever switching a band or
    // reaching a ceiling.
    QVERIFY(capped > 100);
    fixture();
  }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestFeeRecord)
#include "tst_FeeRecord.moc"
