// Discounts on the desk and every figure that follows from them, on the real
// server: for a thousand random fee and discount combinations the amount the
// grid shows for each group, the receipt's line of that act, the stored debit
// and the amount that settles the payment are the same number of cents.
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "CashierFixture.h"
#include "SourceTree.h"
#include "TestDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/attendance/Payment.h"
#include "core/LoginFixture.h"
#include "core/db/DbConnection.h"
#include "core/kernel/NumberText.h"

using namespace CashierFixture;
using namespace Attendance;

namespace {
Money cents(QRandomGenerator& r, int max) { return Money::fromUnits(int64_t(r.bounded(max + 1)) * 100); }

// What a grid cell or a receipt line shows, read back as an amount.
Money shown(Money m) { return *Money::parseBrazilian(FormatMoney(m)); }

SaveRequest request() {
  SaveRequest r;
  r.usuarioId = 1;
  r.hoje = QDate::currentDate();
  r.header = Header{QDate::currentDate(), QStringLiteral("CLIENTE"), QStringLiteral("52998224725"), QString()};
  return r;
}
}  // namespace

class TestAttendanceCents : public QObject, Desk {
  Q_OBJECT
  QString receiptSql_;
  int caixa_ = 0;

  // The receipt's act lines of the attendance: code → amount it prints.
  QMap<QString, Money> receipt(int id) {
    QMap<QString, Money> out;
    QString sql = receiptSql_;
    const DbResult r = db().query(sql.replace(QStringLiteral("PRM001"), QString::number(id)));
    for (int i = 0; i < r.rowCount(); ++i) out.insert(r.text(i, 0), *Money::parseDecimal(r.text(i, 4)));
    return out;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    QVERIFY(db().isConnected());
    QFile f(SourceTree::path("/cashier/report_definitions/1109_recibo_atendimento/dados/02_atos.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    receiptSql_ = QString::fromUtf8(f.readAll());
    caixa_ = CashRegister::open(db(), 1, Money());
    QVERIFY(caixa_ > 0);
  }
  void cleanupTestCase() { dropDesk(); }

  void randomDiscountsAgreeToTheCentEverywhere() {
    const quint32 seed = 20261217;
    QRandomGenerator rnd(seed);
    const QStringList kinds = discountChoices();
    int combinations = 0;
    for (int atd = 0; atd < 100; ++atd) {
      std::vector<Line> lines;
      for (int c = 0; c < 10; ++c, ++combinations) {
        Line l;
        l.codigo = QString::number(1000 + c);
        l.descricao = QStringLiteral("ATO ") + l.codigo;
        l.valor = {cents(rnd, 50000), cents(rnd, 3000), cents(rnd, 1500), cents(rnd, 800), cents(rnd, 500),
                   cents(rnd, 800)};
        l.dlegal[Ferc] = rnd.bounded(4) == 0 ? l.valor[Ferc] : Money();
        if (rnd.bounded(3) == 0) applyDiscount(l, DiscountKind::Office, rnd.bounded(101));
        applyDiscount(l, discountKindOf(kinds[rnd.bounded(kinds.size())]), rnd.bounded(101));
        const int qtde = 1 + rnd.bounded(4);
        for (int q = 0; q < qtde; ++q) lines.push_back(l);
      }
      int key = 0;
      const std::vector<Group> groups = regroup(lines, [&] { return QString::number(++key); });
      QCOMPARE(int(groups.size()), 10);
      const SaveResult s = save(db(), request(), lines);
      const QMap<QString, Money> onReceipt = receipt(s.id);
      Money grid;
      for (const Group& g : groups) {
        const QString what = QStringLiteral("seed %1, attendance %2, act %3").arg(seed).arg(atd).arg(g.first.codigo);
        QVERIFY2(g.first.desc == shown(g.first.desc), qPrintable(what));
        for (const Money& d : g.first.dlegal) QVERIFY2(d == shown(d), qPrintable(what));
        QCOMPARE(onReceipt.value(QStringLiteral("00") + g.first.codigo), shown(g.total()));
        grid += shown(g.total());
      }
      // The stored debit is exactly what the grid adds up to, not a fraction of a cent apart.
      const Money debit = *Money::parseDecimal(scalar(
          QStringLiteral("select sum(valor_emolumento + valor_fermoju + valor_ferc + valor_faadep + valor_frmmp + valor_iss"
                         " - dlegal_emolumento - dlegal_fermoju - dlegal_ferc - dlegal_faadep - dlegal_frmmp - dlegal_iss"
                         " - ato_valor_desc) from caixa_mov_itens where indice = %1").arg(s.id)));
      QCOMPARE(debit, grid);
      QCOMPARE(shown(sum(lines)), grid);
      // Paying what the grid shows settles it; a cent less is still owed.
      Payment::Line p;
      p.forma = QStringLiteral("DINHEIRO");
      p.destino = QStringLiteral("CAIXA");
      p.data = p.vencimento = QDate::currentDate();
      p.valor = grid - Money::fromUnits(100);
      if (grid > Money::fromUnits(100)) {
        QCOMPARE(Payment::checkLine(p.forma, p.destino, p.valor, Money(), debit), QString());
        QCOMPARE(Payment::record(db(), s.id, caixa_, {p}), 4);
        p.valor = Money::fromUnits(100);
        QCOMPARE(Payment::checkLine(p.forma, p.destino, p.valor, grid - Money::fromUnits(100), debit), QString());
        QCOMPARE(Payment::record(db(), s.id, caixa_, {p}), 3);
      }
    }
    QCOMPARE(combinations, 1000);
  }
};

QTEST_MAIN(TestAttendanceCents)
#include "tst_AttendanceCents.moc"
