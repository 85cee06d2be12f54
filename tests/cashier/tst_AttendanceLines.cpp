// The desk's act lines without a window: equal lines grouped with every
// member carrying the group's key, the three discount kinds, the detail text
// and the client checks.
#include <QtTest>
#include <algorithm>

#include "cashier/attendance/AttendanceLines.h"

using namespace Attendance;

namespace {
// Dereferences the parse result directly, so the text must be a valid decimal written with a
// point, such as "2.50".
Money m(const char* text) { return *Money::parseDecimal(QString::fromLatin1(text)); }

// Builds a line whose charges are filled by position: emolument, FERMOJU, seal, then three fixed
// small ones adding up to 1.30. With the defaults, an emolument of 50 therefore totals 54.80, the
// figure the detail text test expects. The seal sits at the index the tests call Ferc.
Line act(const char* codigo, const char* emol, const char* ferm = "1.00", const char* selo = "2.50") {
  Line l;
  l.codigo = QString::fromLatin1(codigo);
  l.descricao = QStringLiteral("ATO ") + l.codigo;
  l.valor = {m(emol), m(ferm), m(selo), m("0.50"), m("0.30"), m("0.50")};
  return l;
}

// Gives k1, k2 and so on. The count is held by a shared pointer because std::function copies its
// callable, and copies must go on with one sequence rather than repeat keys. A fresh call to
// counter() starts again at k1.
std::function<QString()> counter() {
  auto n = std::make_shared<int>(0);
  return [n] { return QStringLiteral("k%1").arg(++*n); };
}
}  // namespace

// Qt Test runs the private slots as tests. Where a slot has a twin ending in _data, the twin fills
// the table first and the test then runs once per row, reading the row with QFETCH.
class TestAttendanceLines : public QObject {
  Q_OBJECT
 private slots:
  void equalLinesMakeOneGroupWhoseKeyEveryMemberCarries() {
    // Added in the order a clerk might: the same act three times around others.
    std::vector<Line> lines{act("1001", "10"), act("2001", "20"), act("1001", "10"), act("1001", "10"),
                            act("1001", "11")};
    // regroup also changes its argument: it writes the group keys into the lines and leaves them
    // sorted, so equal acts end up side by side. Both effects are relied on below.
    const std::vector<Group> g = regroup(lines, counter());
    QCOMPARE(int(g.size()), 3);
    QCOMPARE(g[0].first.codigo, QStringLiteral("1001"));
    QCOMPARE(g[0].qtde, 3);
    QCOMPARE(g[0].total(), act("1001", "10").total() * 3);
    // Within one code the smaller emolument comes first, so the act at 11 follows the group at 10
    // and precedes code 2001.
    QCOMPARE(g[1].first.valor[Emolumento], m("11"));
    QCOMPARE(g[2].first.codigo, QStringLiteral("2001"));
    int members = 0;
    for (const Line& l : lines)
      if (l.chave == g[0].chave) ++members;
    QCOMPARE(members, 3);
    // A discount on one member splits it off at the next grouping.
    lines[1].desc = m("1");
    // After the first sort, index 1 is the second of the three equal 1001 acts, not the 2001 added
    // there. The three split into 2 and 1, and the sum is checked so that either may come first.
    const std::vector<Group> again = regroup(lines, counter());
    QCOMPARE(int(again.size()), 4);
    QCOMPARE(again[0].qtde + again[1].qtde, 3);
  }

  // Compared as text, 10001 would come first and 999 last.
  void codesOrderAsNumbers() {
    std::vector<Line> lines{act("10001", "1"), act("999", "1"), act("2001", "1")};
    const std::vector<Group> g = regroup(lines, counter());
    QCOMPARE(g[0].first.codigo, QStringLiteral("999"));
    QCOMPARE(g[2].first.codigo, QStringLiteral("10001"));
  }

  // Lines added one at a time land where regrouping the whole attendance puts
  // them, in the same groups; the groups already there keep their keys.
  void addingALineMatchesRegrouping_data() {
    QTest::addColumn<QStringList>("added");  // code:emolument:copies
    QTest::newRow("into an empty attendance") << QStringList{"1001:10:1"};
    QTest::newRow("same act again") << QStringList{"1001:10:1", "1001:10:2", "1001:10:1"};
    QTest::newRow("before, between and after") << QStringList{"2001:20:1", "999:5:1", "1500:7:3", "10001:1:1", "1500:7:1"};
    QTest::newRow("same code, other charge") << QStringList{"1001:10:1", "1001:11:1", "1001:9:2", "1001:10:1"};
    QTest::newRow("codes that are not numbers") << QStringList{"B:1:1", "1001:1:1", "A:1:1", "B:1:1", "A:2:1"};
    // A leading d is not part of the code: it marks a line carrying a discount of 1, which must
    // stay in a group apart from the undiscounted act.
    QTest::newRow("a discounted line already there") << QStringList{"1001:10:1", "d1001:10:1", "1001:10:1", "d1001:10:1"};
  }
  void addingALineMatchesRegrouping() {
    QFETCH(QStringList, added);
    // lines and groups are carried from step to step by insertLine alone, while reference takes
    // the same lines at its end and is regrouped whole at each step.
    std::vector<Line> lines, reference;
    std::vector<Group> groups;
    // One counter serves the whole row, so a new group cannot repeat an earlier key. The expected
    // groups draw from their own counter, which is why their keys are never compared with these.
    auto keys = counter();
    for (const QString& a : added) {
      const QStringList f = a.split(u':');
      QString code = f[0];
      const bool discounted = code.startsWith(u'd');
      if (discounted) code.remove(0, 1);
      Line l = act(code.toLatin1().constData(), f[1].toLatin1().constData());
      if (discounted) l.desc = m("1");
      const int copies = f[2].toInt();
      std::vector<QString> before;
      for (const Group& g : groups) before.push_back(g.chave);
      const Placed at = insertLine(lines, groups, l, copies, keys);
      for (int i = 0; i < copies; ++i) reference.push_back(l);
      const std::vector<Group> expected = regroup(reference, counter());
      QCOMPARE(lines.size(), reference.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        QVERIFY(lines[i].sameCharge(reference[i]));
        // The group is looked up by charge, not by key; a lookup by key would make the comparison
        // of keys prove nothing.
        QCOMPARE(lines[i].chave, groups[std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                                             return g.first.sameCharge(lines[i]);
                                           }) - groups.begin()].chave);
      }
      QCOMPARE(groups.size(), expected.size());
      for (size_t g = 0; g < groups.size(); ++g) {
        QVERIFY(groups[g].first.sameCharge(expected[g].first));
        QCOMPARE(groups[g].qtde, expected[g].qtde);
      }
      QVERIFY(lines[at.line].sameCharge(l));
      QVERIFY(groups[at.group].first.sameCharge(l));
      QCOMPARE(int(groups.size()), int(before.size()) + (at.newGroup ? 1 : 0));
      // Only a group reported as new may have a key missing from the snapshot taken before the
      // insertion.
      for (const Group& g : groups)
        if (&g != &groups[at.group] || !at.newGroup)
          QVERIFY(std::find(before.begin(), before.end(), g.chave) != before.end());
    }
  }

  void discounts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("descBefore");
    QTest::addColumn<QString>("dlegalSeloBefore");
    QTest::addColumn<QString>("dlEmol");
    QTest::addColumn<QString>("dlFerm");
    QTest::addColumn<QString>("dlSelo");
    QTest::addColumn<QString>("desc");
    // Emolument 50, FERMOJU 1, seal 2,50.
    QTest::newRow("office 10 % of 50") << int(DiscountKind::Office) << 10 << "0" << "0" << "0" << "0" << "0" << "5";
    QTest::newRow("legal emolument 30 %") << int(DiscountKind::LegalEmolumento) << 30 << "0" << "0" << "15" << "0" << "0" << "0";
    QTest::newRow("legal total 100 % takes the seal") << int(DiscountKind::LegalTotal) << 100 << "0" << "0" << "50" << "1" << "2.5" << "0";
    // Only 100 % touches the seal. At 99 % the 0.70 already taken off it stays as it was.
    QTest::newRow("legal total 99 % leaves the seal") << int(DiscountKind::LegalTotal) << 99 << "0" << "0.7" << "49.5" << "0.99" << "0.7" << "0";
    // 80 % of 50 takes 40 and leaves 10, so the earlier office discount of 20 is cut to 10.
    QTest::newRow("legal total clamps the office discount") << int(DiscountKind::LegalTotal) << 80 << "20" << "0" << "40" << "0.8" << "0" << "10";
    QTest::newRow("legal total 100 % leaves no discount") << int(DiscountKind::LegalTotal) << 100 << "5" << "0" << "50" << "1" << "2.5" << "0";
    QTest::newRow("zero percent clears a discount") << int(DiscountKind::Office) << 0 << "5" << "0" << "0" << "0" << "0" << "0";
    QTest::newRow("a third") << int(DiscountKind::Office) << 33 << "0" << "0" << "0" << "0" << "0" << "16.5";
  }
  void discounts() {
    QFETCH(int, kind);
    QFETCH(int, percent);
    Line l = act("1001", "50");
    QFETCH(QString, descBefore);
    QFETCH(QString, dlegalSeloBefore);
    l.desc = *Money::parseDecimal(descBefore);
    l.dlegal[Ferc] = *Money::parseDecimal(dlegalSeloBefore);
    // The kind travels through the table as an int and is cast back here.
    applyDiscount(l, DiscountKind(kind), percent);
    QFETCH(QString, dlEmol);
    QFETCH(QString, dlFerm);
    QFETCH(QString, dlSelo);
    QFETCH(QString, desc);
    QCOMPARE(l.dlegal[Emolumento], *Money::parseDecimal(dlEmol));
    QCOMPARE(l.dlegal[Fermoju], *Money::parseDecimal(dlFerm));
    QCOMPARE(l.dlegal[Ferc], *Money::parseDecimal(dlSelo));
    QCOMPARE(l.desc, *Money::parseDecimal(desc));
    // Never more taken off the emolument than it is.
    QVERIFY(l.dlegal[Emolumento] + l.desc <= l.valor[Emolumento]);
  }

  void percentOfRoundsToTheCentHalvesAwayFromZero_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("15 % of 4,50 is 0,675") << "4.50" << 15 << "0.68";
    QTest::newRow("a negative half goes down") << "-4.50" << 15 << "-0.68";
    QTest::newRow("below half a cent") << "0.04" << 10 << "0";
    QTest::newRow("exactly half a cent") << "0.05" << 10 << "0.01";
    QTest::newRow("sub-cent amount") << "0.0149" << 100 << "0.01";
    // The exact result is 0.4445, which rounds to 0.44. Rounding in two steps, first to 0.445,
    // would give 0.45.
    QTest::newRow("7 % of 6,35") << "6.35" << 7 << "0.44";
    // In ten-thousandths this is the largest signed 64-bit integer, so multiplying it by the
    // percentage in 64 bits would overflow before the division by 100.
    QTest::newRow("the largest amount") << "922337203685477.5807" << 100 << "922337203685477.58";
  }
  void percentOfRoundsToTheCentHalvesAwayFromZero() {
    QFETCH(QString, amount);
    QFETCH(int, percent);
    QFETCH(QString, expected);
    QCOMPARE(percentOf(*Money::parseDecimal(amount), percent), *Money::parseDecimal(expected));
  }

  void detailTextShowsTheNetAmountsAndThePercentageLeft() {
    Line l = act("1001", "50");
    QCOMPARE(detailText(l), QStringLiteral("CÓDIGO: 001001; EMOL: R$ 50,00; ISS: R$ 0,50; FERM: R$ 1,00; SELO: R$ 2,50; "
                                           "FAADEP: R$ 0,50; FRMMP: R$ 0,30; TOTAL: R$ 54,80"));
    applyDiscount(l, DiscountKind::Office, 10);
    // The office discount takes 5 off the emolument, so 45 of 50 remains, shown as 90%, and the
    // total falls from 54,80 to 49,80.
    QCOMPARE(detailText(l), QStringLiteral("CÓDIGO: 001001(90%); EMOL: R$ 45,00; ISS: R$ 0,50; FERM: R$ 1,00; SELO: R$ 2,50; "
                                           "FAADEP: R$ 0,50; FRMMP: R$ 0,30; TOTAL: R$ 49,80"));
    Line gratis = act("1002", "0");
    gratis.desc = m("1");  // no emolument to take a percentage of
    // The net emolument is 0 less 1, with the minus sign before the currency symbol and no
    // percentage after the code.
    QVERIFY(detailText(gratis).startsWith(QStringLiteral("CÓDIGO: 001002; EMOL: -R$ 1,00")));
  }

  // An empty message means the client is accepted.
  void clientChecks_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid CPF") << "ANA" << "52998224725" << "";
    QTest::newRow("valid CNPJ masked") << "ACME" << "11.222.333/0001-81" << "";
    QTest::newRow("blank name") << "  " << "52998224725" << "Nome de cliente inválido.";
    QTest::newRow("bad check digits") << "ANA" << "52998224724" << "Documento de cliente inválido.";
    // Eleven ones satisfy the CPF check digit sums, so repeated digits need a rejection of their
    // own, with or without the mask.
    QTest::newRow("all ones, valid digits") << "ANA" << "111.111.111-11" << "Documento de cliente inválido.";
    QTest::newRow("all ones unmasked") << "ANA" << "11111111111" << "Documento de cliente inválido.";
    QTest::newRow("empty document") << "ANA" << "" << "Documento de cliente inválido.";
  }
  void clientChecks() {
    QFETCH(QString, nome);
    QFETCH(QString, documento);
    QFETCH(QString, message);
    QCOMPARE(validate(nome, documento), message);
  }
};

// No application object is created, so the code under test must work without an event loop.
QTEST_APPLESS_MAIN(TestAttendanceLines)
#include "tst_AttendanceLines.moc"
