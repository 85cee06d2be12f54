// The pager reads pages of a list without walking LIMIT's offset: neighbour
// pages by keyset, pages past the middle from the end. Whatever it sends, the
// rows shown must be the rows of the plain page statement, for any order,
// page and filter, with repeated values and NULLs in the order column; and
// the statements of every list must be served by indexes.
#include <QRandomGenerator>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/ListCatalog.h"
#include "core/controller/ListPager.h"
#include "core/db/DbConnection.h"

namespace {
const QString kTpl = QStringLiteral("select id, numero, nome, data, tipo, protocolo from tb_pg_lista <%WHERE%> <%LIMIT%>");
// The same list with a column computed by a subquery of its own, as the
// protest register's deadline: its bare names in a keyset condition still
// mean the list's table.
const QString kTplComputed = QStringLiteral(
    "select id, numero, nome, data, tipo, protocolo, (select count(*) from tb_pg_lista b where b.nome = tb_pg_lista.nome "
    "and b.data <=> tb_pg_lista.data) as \"iguais\" from tb_pg_lista <%WHERE%> <%LIMIT%>");

// The plans are looked at on a table large enough for the optimizer to
// prefer a full scan and a sort where no index serves the order.
ListCatalog::RegisterList planList() {
  return {QStringLiteral("tb_pg_plano"), QStringLiteral("select * from tb_pg_plano <%WHERE%> <%LIMIT%>"),
          {QStringLiteral("nome"), QStringLiteral("data"), QStringLiteral("numero")}, {QStringLiteral("nome")}, true,
          {QStringLiteral("data")}};
}
}  // namespace

class tst_ListPager : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void keysetConditionFollowsTheServersOrder();
  void keysetOnlyWhereBareNamesMeanTheTable_data();
  void keysetOnlyWhereBareNamesMeanTheTable();
  void everyPlanShowsThePlainStatementsRows_data();
  void everyPlanShowsThePlainStatementsRows();
  void keysetPagesCrossTheNullsAsThePlainStatement_data();
  void keysetPagesCrossTheNullsAsThePlainStatement();
  void pageStatementsAreServedByIndexes();

 private:
  QList<int> ids(const QString& sql, bool reverse);
  ListPager::Boundary boundary(const QString& sql, int row, const QString& column);
  DbConnection db_;
};

void tst_ListPager::initTestCase() {
  db_.setParams(TestDatabase::freshSchema());
  db_.open();
  db_.exec(QStringLiteral(
      "create table tb_pg_lista (id int not null auto_increment primary key, numero int not null, "
      "nome varchar(60) null, data date null, tipo char(1) not null, protocolo varchar(12) null, "
      "key ix_nome (nome, numero desc), key ix_data (data, numero desc), key ix_numero (numero), "
      "key ix_tipo_nome (tipo, nome, numero desc)) engine=InnoDB"));
  // Numbers unique (the tie-break), names, dates and protocols (an order
  // read descending, nulls last) often repeated or null.
  QRandomGenerator rnd(7);
  QStringList values;
  for (int i = 1; i <= 1500; ++i) {
    const int n = int(rnd.bounded(40));
    const QString nome = n == 0 ? QStringLiteral("null")
                                : QStringLiteral("'%1 %2'").arg(QChar(u'A' + n % 6)).arg(n, 2, 10, QLatin1Char('0'));
    const int d = int(rnd.bounded(30));
    const QString data = d == 0 ? QStringLiteral("null") : QStringLiteral("'2024-01-%1'").arg(d, 2, 10, QLatin1Char('0'));
    const QString protocolo = i % 4 == 1 ? QStringLiteral("null") : QStringLiteral("'P%1'").arg(i * 11 % 37, 2, 10, QLatin1Char('0'));
    values << QStringLiteral("(%1, %2, %3, '%4', %5)")
                  .arg(i * 7 % 1501 + 1)
                  .arg(nome, data)
                  .arg(QChar(u'A' + int(rnd.bounded(3))))
                  .arg(protocolo);
  }
  db_.exec(QStringLiteral("insert into tb_pg_lista (numero, nome, data, tipo, protocolo) values ") + values.join(u','));
  db_.exec(QStringLiteral("analyze table tb_pg_lista"));
  db_.exec(QStringLiteral(
      "create table tb_pg_plano (id int not null auto_increment primary key, numero int not null, "
      "nome varchar(60) null, data date null, tipo char(1) not null, "
      "key ix_nome (nome, numero desc), key ix_data (data, numero desc), key ix_numero (numero)) engine=InnoDB;"
      "insert into tb_pg_plano (numero, nome, data, tipo) select seq, concat('NOME ', (seq * 7919) % 20011), "
      "if(seq % 4 = 0, '2024-01-01' + interval (seq % 900) day, null), 'A' from seq_1_to_100000;"
      "analyze table tb_pg_plano"));
}

void tst_ListPager::cleanupTestCase() { TestDatabase::dropSchema(); }

QList<int> tst_ListPager::ids(const QString& sql, bool reverse) {
  const DbResult r = db_.query(sql);
  QList<int> out;
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0).toInt();
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

ListPager::Boundary tst_ListPager::boundary(const QString& sql, int row, const QString& column) {
  const DbResult r = db_.query(sql);
  ListPager::Boundary b;
  for (const ListPager::Key& k : ListPager::TotalOrder(column, true)) {
    const int c = r.columnIndex(k.column.toLower());
    if (r.isNull(row, c)) b << std::nullopt;
    else if (k.column.compare(QLatin1String("nome"), Qt::CaseInsensitive) == 0 ||
             k.column.compare(QLatin1String("data"), Qt::CaseInsensitive) == 0 ||
             k.column.compare(QLatin1String("protocolo"), Qt::CaseInsensitive) == 0)
      b << db_.quote(r.text(row, c));
    else b << r.text(row, c);
  }
  return b;
}

void tst_ListPager::keysetConditionFollowsTheServersOrder() {
  using ListPager::Key;
  const QList<Key> keys = {{QStringLiteral("nome"), false}, {QStringLiteral("NUMERO"), true}, {QStringLiteral("ID"), false}};
  QCOMPARE(ListPager::After(keys, {QStringLiteral("'B'"), QStringLiteral("9"), QStringLiteral("4")}),
           QStringLiteral("nome > 'B' OR (nome = 'B' AND (NUMERO < 9 OR NUMERO IS NULL)) OR "
                          "(nome = 'B' AND NUMERO = 9 AND ID > 4)"));
  // After a null name come all names; in descending order nothing comes after null.
  QCOMPARE(ListPager::After(keys, {std::nullopt, std::nullopt, QStringLiteral("4")}),
           QStringLiteral("nome IS NOT NULL OR (nome IS NULL AND NUMERO IS NULL AND ID > 4)"));
  QCOMPARE(ListPager::OrderText(ListPager::Reversed(ListPager::TotalOrder(QStringLiteral("numero"), true))),
           QStringLiteral("ORDER BY numero, ID"));
}

void tst_ListPager::keysetOnlyWhereBareNamesMeanTheTable_data() {
  QTest::addColumn<QString>("tpl");
  QTest::addColumn<QString>("column");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("one table") << kTpl << "nome" << true;
  QTest::newRow("computed column") << kTplComputed << "data" << true;
  QTest::newRow("by the computed column") << kTplComputed << "iguais" << false;
  QTest::newRow("unquoted alias") << "select *, (select 1) as extra from t <%WHERE%>"
                                  << "extra" << false;
  QTest::newRow("parenthesis in a text") << "select *, concat(nome, ')') as n2 from t <%WHERE%>" << "nome" << true;
  QTest::newRow("join") << "select t.* from t join u on u.id = t.id <%WHERE%>" << "nome" << false;
  QTest::newRow("two tables") << "select * from t, u <%WHERE%>" << "nome" << false;
  QTest::newRow("derived table") << "select * from (select * from t) x <%WHERE%>" << "nome" << false;
  QTest::newRow("union") << "select * from t union select * from u <%WHERE%>" << "nome" << false;
  QTest::newRow("grouped") << "select nome, count(*) from t <%WHERE%> group by nome" << "nome" << false;
}

void tst_ListPager::keysetOnlyWhereBareNamesMeanTheTable() {
  QFETCH(QString, tpl);
  QFETCH(QString, column);
  QFETCH(bool, allowed);
  QCOMPARE(ListPager::KeysetAllowed(tpl, column), allowed);
}

void tst_ListPager::everyPlanShowsThePlainStatementsRows_data() {
  QTest::addColumn<quint32>("seed");
  QTest::addColumn<QString>("tpl");
  for (quint32 s = 1; s <= 12; ++s) QTest::newRow(qPrintable(QStringLiteral("walk %1").arg(s))) << s << kTpl;
  for (quint32 s = 13; s <= 16; ++s)
    QTest::newRow(qPrintable(QStringLiteral("walk %1, computed column").arg(s))) << s << kTplComputed;
}

void tst_ListPager::everyPlanShowsThePlainStatementsRows() {
  QFETCH(quint32, seed);
  QFETCH(QString, tpl);
  QVERIFY(ListPager::KeysetAllowed(tpl, QStringLiteral("nome")));
  QRandomGenerator rnd(seed);
  const QStringList columns = {QStringLiteral("nome"), QStringLiteral("data"), QStringLiteral("numero"), QStringLiteral("id")};
  const QStringList filters = {QString(), QStringLiteral("WHERE 1 AND nome LIKE 'B%'"),
                               QStringLiteral("WHERE (tipo = 'A') "), QStringLiteral("WHERE 1=1 AND tipo = 'C' OR tipo = 'B'")};
  const QList<int> pageSizes = {7, 50, 100};
  int methodsSeen[4] = {0, 0, 0, 0};
  for (int walk = 0; walk < 6; ++walk) {
    ListPager::Request r;
    r.column = columns[int(rnd.bounded(columns.size()))];
    r.filter = filters[int(rnd.bounded(filters.size()))];
    r.hasNumero = true;
    r.limite = pageSizes[int(rnd.bounded(pageSizes.size()))];
    r.floor = r.column == QLatin1String("data") ? QStringLiteral("'0000-00-00'") : QString();
    r.total = db_.query(QStringLiteral("select count(*) from tb_pg_lista ") + r.filter).text(0, 0).toInt();
    const int pages = (r.total + r.limite - 1) / r.limite;
    QString shownSql;
    bool shownReversed = false;
    for (int step = 0; step < 12 && pages > 0; ++step) {
      // Mostly the neighbours, sometimes a jump, as the page buttons go.
      const int current = r.shownMin < 0 ? 0 : r.shownMin / r.limite;
      int page;
      switch (rnd.bounded(5)) {
        case 0: page = current + 1; break;
        case 1: page = current - 1; break;
        case 2: page = pages - 1; break;
        case 3: page = current + int(rnd.bounded(9)) - 4; break;
        default: page = int(rnd.bounded(pages)); break;
      }
      page = std::clamp(page, 0, pages - 1);
      r.limitMin = page * r.limite;
      if (!shownSql.isEmpty()) {
        const int n = ids(shownSql, false).size();
        r.shownRows = n;
        r.shownFirst = boundary(shownSql, shownReversed ? n - 1 : 0, r.column);
        r.shownLast = boundary(shownSql, shownReversed ? 0 : n - 1, r.column);
      }
      const ListPager::Plan plain = ListPager::PlainPlan(r);
      const ListPager::Plan plan = ListPager::PlanFor(r);
      ++methodsSeen[int(plan.method)];
      const QString plainSql = ControlesSQL::FillTemplate(tpl, plain.where, plain.limit);
      const QString planSql = ControlesSQL::FillTemplate(tpl, plan.where, plan.limit);
      const QList<int> want = ids(plainSql, false);
      QVERIFY2(!want.isEmpty(), qPrintable(plainSql));
      QCOMPARE(ids(planSql, plan.reverseRows), want);
      shownSql = planSql;
      shownReversed = plan.reverseRows;
      r.shownMin = r.limitMin;
    }
  }
  // Every way of reading is exercised across the walks.
  QVERIFY(methodsSeen[int(ListPager::Method::KeysetNext)] + methodsSeen[int(ListPager::Method::KeysetPrior)] > 0);
}

void tst_ListPager::keysetPagesCrossTheNullsAsThePlainStatement_data() {
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<bool>("forwards");
  // A date's nulls are read beside an empty range below its least value; a
  // protocol (descending) has its nulls last, where a next page stays among them.
  for (const char* c : {"nome", "data", "protocolo"})
    for (const bool f : {true, false}) {
      const QString dir = f ? QStringLiteral("next") : QStringLiteral("prior");
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c), dir))) << QString::fromLatin1(c) << QString() << f;
      QTest::newRow(qPrintable(QStringLiteral("%1, %2, type A").arg(QLatin1String(c), dir)))
          << QString::fromLatin1(c) << QStringLiteral("WHERE (tipo = 'A') ") << f;
    }
}

void tst_ListPager::keysetPagesCrossTheNullsAsThePlainStatement() {
  // Every page in turn, one step from the one shown: the pages inside the
  // block of nulls, the one where it ends among repeated values, and beyond.
  QFETCH(QString, column);
  QFETCH(QString, filter);
  QFETCH(bool, forwards);
  ListPager::Request r;
  r.column = column;
  r.filter = filter;
  r.hasNumero = true;
  r.limite = 4;  // small pages: several of them inside the nulls of one type
  if (column == QLatin1String("data")) r.floor = QStringLiteral("'0000-00-00'");
  r.total = db_.query(QStringLiteral("select count(*) from tb_pg_lista ") + filter).text(0, 0).toInt();
  const int pages = (r.total + r.limite - 1) / r.limite;
  QVERIFY(pages > 10);
  int keysets = 0, nullBoundaries = 0;
  for (int page = 0; page + 1 < pages; ++page) {
    const int shown = forwards ? page : pages - 1 - page;
    ListPager::Request s = r;
    s.limitMin = shown * r.limite;
    const ListPager::Plan plainShown = ListPager::PlainPlan(s);
    const QString shownSql = ControlesSQL::FillTemplate(kTpl, plainShown.where, plainShown.limit);
    const int n = ids(shownSql, false).size();
    r.shownMin = s.limitMin;
    r.shownRows = n;
    r.shownFirst = boundary(shownSql, 0, column);
    r.shownLast = boundary(shownSql, n - 1, column);
    r.limitMin = (forwards ? shown + 1 : shown - 1) * r.limite;
    const ListPager::Plan plan = ListPager::PlanFor(r);
    const ListPager::Plan plain = ListPager::PlainPlan(r);
    const bool keyset = plan.method == ListPager::Method::KeysetNext || plan.method == ListPager::Method::KeysetPrior;
    keysets += keyset ? 1 : 0;
    const ListPager::Boundary& edge = forwards ? *r.shownLast : *r.shownFirst;
    nullBoundaries += keyset && !edge.first() ? 1 : 0;
    const QString planSql = ControlesSQL::FillTemplate(kTpl, plan.where, plan.limit);
    QCOMPARE(ids(planSql, plan.reverseRows), ids(ControlesSQL::FillTemplate(kTpl, plain.where, plain.limit), false));
  }
  QVERIFY(keysets > 0);
  QVERIFY(nullBoundaries > 0);
}

void tst_ListPager::pageStatementsAreServedByIndexes() {
  // The fixture's list has the indexes the program's lists need: every statement
  // the pager sends for it goes through one.
  QList<ListCatalog::RegisterList> lists = ListCatalog::Registered();
  lists.prepend(planList());
  for (const ListCatalog::RegisterList& list : lists)
    for (const ListCatalog::Statement& s : ListCatalog::PageStatements(list, 100, 100000))
      QVERIFY2(ListCatalog::PlanProblems(db_, s).isEmpty(),
               qPrintable(s.list + QStringLiteral(": ") + ListCatalog::PlanProblems(db_, s) + QStringLiteral("\n") + s.sql));
  // Without its index the name order is sorted whole: the check sees it.
  db_.exec(QStringLiteral("alter table tb_pg_plano drop index ix_nome"));
  const QList<ListCatalog::Statement> st = ListCatalog::PageStatements(planList(), 100, 100000);
  QVERIFY(ListCatalog::PlanProblems(db_, st.first()).contains(QLatin1String("filesort")));
  db_.exec(QStringLiteral("alter table tb_pg_plano add key ix_nome (nome, numero desc)"));
  // A seek the server cannot turn into a range (here a text that is no date)
  // walks the index from its start, through the nulls: the check sees it.
  ListCatalog::RegisterList dates = planList();
  dates.orderColumns = {QStringLiteral("data")};
  dates.searchColumns.clear();
  dates.dateColumns.clear();
  bool walked = false;
  for (const ListCatalog::Statement& s : ListCatalog::PageStatements(dates, 100, 100000))
    if (s.seek && s.list.endsWith(QLatin1String("next page")))
      walked = ListCatalog::PlanProblems(db_, s).contains(QLatin1String("walked from its start"));
  QVERIFY(walked);
}

QTEST_GUILESS_MAIN(tst_ListPager)
#include "tst_ListPager.moc"
