// The paged search form: filters, count and page statements, the pager's
// buttons, title sorting, keys, and the user's column layout in the database.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "common/SearchFormHost.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/ModalDialog.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/SearchSql.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/editor/sist_KernelPQ_Cfg_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/grid/GridLayoutStore.h"
#include "core/kernel/UiHooks.h"

namespace {
// The test's register window over tb_busca (or a table like it).
struct Host : SearchFormHost {
  // The order of these fields fixes the column positions used in the tests: id 0, numero 1, nome
  // 2, cpf_cnpj 3, dt 4. The hidden field interno is not offered as a column. Pass withNumero as
  // false for a table that lacks that column, because the page statement then must not sort by it.
  explicit Host(const QString& table = QStringLiteral("tb_busca"), bool withNumero = true)
      : SearchFormHost(QStringLiteral("frmBusca"), table, [withNumero](TClientDataSet& d) {
          d.addField(QStringLiteral("id"), FieldType::AutoInc)->DisplayLabel = QStringLiteral("Código");
          if (withNumero) d.addField(QStringLiteral("numero"), FieldType::Integer)->DisplayLabel = QStringLiteral("Número");
          d.addField(QStringLiteral("nome"), FieldType::String)->DisplayLabel = QStringLiteral("Nome");
          d.addField(QStringLiteral("cpf_cnpj"), FieldType::String);
          d.addField(QStringLiteral("dt"), FieldType::Date)->DisplayLabel = QStringLiteral("Data");
          d.addField(QStringLiteral("interno"), FieldType::String)->Visible = false;
        }) {}
  // Writes the buttons in the notation of pagerButtons_data, with "-" after a disabled one, so the
  // live form and the pure calculation can be compared with the same strings.
  QString buttons() const {
    QStringList out;
    for (QPushButton* b : pq->btP) out << b->text() + (b->isEnabled() ? QString() : QStringLiteral("-"));
    return out.join(u' ');
  }
};

int count(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0).toInt(); }
}  // namespace

// The tests share one schema, one data module and the rows inserted by initTestCase, and none of
// them changes the rows of the searched tables. Saved layouts and caught errors are cleared before
// each test. Each test builds its own Host, so form state such as the sort, the page and the
// columns does not carry over.
class TestSearchForm : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void filters_data();
  void filters();
  void countAndPageStatements();
  void limitLineReplacement();
  void pagerButtons_data();
  void pagerButtons();
  void titleClickSort();
  void searchFillsThePageAndPagerMoves();
  void searchesOnIntegerAndDateColumns();
  void tableWithoutNumeroPages();
  void hostHandlersReplaceTheStatements();
  void failingCountKeepsThePreviousRows();
  void keysOfTheGridAndTheSearchBox();
  void titleSortMarksAndSearchClearsThem();
  void doubleClickViewsTheRecord();
  void layoutIsStoredPerUserAndLoadedByExactKey();
  void corruptLayoutFallsBackToSearchFields();

 private:
  // Declared before the module that is started from the ini file in it, so the directory is
  // destroyed after the module.
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  // Messages that would have gone to the error box. A test can check that nothing was reported,
  // and no box blocks the run.
  QStringList errors_;
};

void TestSearchForm::initTestCase() {
  const DbParams p = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), p));
  // Saved layouts are keyed by this number; the layout tests look for it in the indice column.
  dm_->UsuarioID = 3;
  DbConnection& db = dm_->DATABASE;
  db.exec(QStringLiteral(
      "CREATE TABLE tb_busca (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), numero INT, nome VARCHAR(60), "
      "cpf_cnpj VARCHAR(18), dt DATE);"
      "CREATE TABLE tb_sem_numero (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(60), cpf_cnpj VARCHAR(18), dt DATE);"));
  QStringList values;
  // Row i has numero i, the unpadded name "NOME i" and the day i % 28 + 1. Row 14 therefore falls
  // on 2024-01-15, as do 42, 70 and so on up to 238. Only row 42 has a document number. The totals
  // and page limits expected further down depend on these formulas.
  for (int i = 1; i <= 250; ++i)
    values << QStringLiteral("(%1, 'NOME %1', %2, '2024-01-%3')")
                  .arg(i)
                  .arg(i == 42 ? QStringLiteral("'529.982.247-25'") : QStringLiteral("NULL"))
                  .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
  db.exec(QStringLiteral("INSERT INTO tb_busca (numero, nome, cpf_cnpj, dt) VALUES ") + values.join(u','));
  db.exec(QStringLiteral("INSERT INTO tb_sem_numero (nome) VALUES ('ANA'), ('ANDRE'), ('BIA')"));
  // The handler captures this object, so cleanupTestCase removes it before the object goes away.
  UiHooks::setExceptionBox([this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
}

void TestSearchForm::cleanupTestCase() {
  UiHooks::setExceptionBox(nullptr);
  // The module holds the database connection, so it is destroyed before its schema is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

// Sets the page size that the expected limits and button captions assume, and removes saved
// layouts so that each form starts with the columns of its search fields.
void TestSearchForm::init() {
  errors_.clear();
  dm_->LIMITE = 100;
  dm_->DATABASE.exec(QStringLiteral("DELETE FROM sistema_usuarios_config"));
}

void TestSearchForm::filters_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("button");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("filter");  // "-" abandons the search
  const int text = int(FieldType::String), integer = int(FieldType::Integer);
  // Blanks count as empty. With the button an empty box means every row, written as the neutral
  // condition 1=1; with Enter it means no search at all.
  QTest::newRow("empty box by button") << "  " << true << text << "nome" << "1=1";
  QTest::newRow("empty box by Enter") << "" << false << text << "nome" << "-";
  QTest::newRow("prefix") << "abc" << false << text << "nome" << "nome LIKE 'abc%'";
  // An asterisk becomes % and also switches off the automatic % at the end, so "*abc" matches
  // names ending in abc, while plain "abc" matches those beginning with it.
  QTest::newRow("asterisk anywhere") << "*abc" << false << text << "nome" << "nome LIKE '%abc'";
  QTest::newRow("asterisk inside") << "a*b" << true << text << "nome" << "nome LIKE 'a%b'";
  QTest::newRow("quote escaped") << "D'A" << false << text << "nome" << "nome LIKE 'D\\'A%'";
  // The % stays in the text but does not work as a wildcard with "=". MySQL turns '12%' into the
  // number 12 for the comparison, so 12 is found and 120 is not.
  QTest::newRow("integer") << "12" << false << integer << "numero" << "numero = '12%'";
  QTest::newRow("small integer") << "7" << false << int(FieldType::SmallInt) << "qtd" << "qtd = '7%'";
  // The rule goes by the column name, in any case and with a prefix such as q_. Digits that form a
  // valid number get the punctuation used in the stored values, and no % follows because the
  // number is complete.
  QTest::newRow("cpf formatted") << "52998224725" << false << text << "q_cpf_cnpj" << "q_cpf_cnpj LIKE '529.982.247-25'";
  QTest::newRow("cnpj formatted") << "11222333000181" << false << text << "CPF_CNPJ" << "CPF_CNPJ LIKE '11.222.333/0001-81'";
  // Text that is not a valid number is searched unformatted, and it gets no % either, unlike other
  // text columns.
  QTest::newRow("invalid cpf as typed") << "1234" << false << text << "cpf_cnpj" << "cpf_cnpj LIKE '1234'";
  QTest::newRow("date") << "15/01/2024" << false << int(FieldType::Date) << "dt" << "dt LIKE '2024-01-15'";
  // A date column holds just the day, while a date and time needs the trailing % to match any hour
  // of it.
  QTest::newRow("date and time") << "15/01/2024" << false << int(FieldType::DateTime) << "momento"
                                 << "momento LIKE '2024-01-15%'";
}

void TestSearchForm::filters() {
  QFETCH(QString, typed);
  QFETCH(bool, button);
  QFETCH(int, type);
  QFETCH(QString, column);
  QFETCH(QString, filter);
  TClientDataSet ds;
  TDataField* f = ds.addField(column, FieldType(type));
  const auto got = SearchSql::filter(typed, button, f, dm_->DATABASE);
  // An abandoned search comes back as an empty optional and not as an empty string; "-" stands for
  // it in the data rows.
  QCOMPARE(got.value_or(QStringLiteral("-")), filter);
}

void TestSearchForm::countAndPageStatements() {
  QCOMPARE(SearchSql::countStatement(QStringLiteral("tb_busca"), QStringLiteral("nome LIKE 'A%'")),
           QStringLiteral("SELECT COUNT(ID) \rFROM tb_busca\rWHERE 1 AND nome LIKE 'A%'"));
  // Many rows can share a name, so NUMERO DESC is added to settle their order; without it the same
  // row could appear on two pages. The true argument says that the table has that column. The
  // limit is offset first, then page size.
  QCOMPARE(SearchSql::pageStatement(QStringLiteral("tb_busca"), QStringLiteral("1=1"), SearchSql::order(QStringLiteral("nome")),
                                    true, 200, 100),
           QStringLiteral("SELECT * \rFROM tb_busca\rWHERE 1 AND 1=1\rORDER BY nome, NUMERO DESC\rLIMIT 200,100"));
  // Sorting by the number itself runs downwards and needs no second key.
  QCOMPARE(SearchSql::pageStatement(QStringLiteral("tb_x"), QStringLiteral("1=1"), SearchSql::order(QStringLiteral("NÚMERO")),
                                    false, 0, 100),
           QStringLiteral("SELECT * \rFROM tb_x\rWHERE 1 AND 1=1\rORDER BY NÚMERO DESC\rLIMIT 0,100"));
  QCOMPARE(SearchSql::order(QStringLiteral("protocolo")), QStringLiteral("protocolo DESC"));
  // The descending rule applies to the whole column name: numero_livro merely begins like numero
  // and stays ascending.
  QCOMPARE(SearchSql::order(QStringLiteral("numero_livro")), QStringLiteral("numero_livro"));
}

void TestSearchForm::limitLineReplacement() {
  // The match ignores case, line feeds come back as carriage returns, and the lines after the
  // limit are kept.
  QCOMPARE(SearchSql::withLimit(QStringLiteral("select *\nfrom t\nlimit 0,100\n-- fim"), 300, 100).value_or(QString()),
           QStringLiteral("select *\rfrom t\rLIMIT 300,100\r-- fim"));
  // Only the last such line, and never the first line.
  QCOMPARE(SearchSql::withLimit(QStringLiteral("select * from t limit 5\rwhere a in (select b limit 1)\rLIMIT 0,100"), 100, 100)
               .value_or(QString()),
           QStringLiteral("select * from t limit 5\rwhere a in (select b limit 1)\rLIMIT 100,100"));
  // A statement written on one line has no limit line to replace, and the empty result tells the
  // caller that it cannot be paged this way.
  QVERIFY(!SearchSql::withLimit(QStringLiteral("select * from t LIMIT 0,100"), 100, 100).has_value());
}

void TestSearchForm::pagerButtons_data() {
  QTest::addColumn<int>("total");
  QTest::addColumn<int>("first");
  QTest::addColumn<QString>("buttons");  // "-" marks a disabled button
  QTest::addColumn<int>("width");
  // The first button is page 1, the last carries the number of pages, and the three between them
  // move with the current page. The current page is first / 100 + 1, so a first row of 300 is page
  // 4, shown disabled between 03 and 05.
  QTest::newRow("1000 page 1") << 1000 << 0 << "01- 02 03 04 10" << 30;
  QTest::newRow("1000 page 4") << 1000 << 300 << "01 03 04- 05 10" << 30;
  QTest::newRow("1000 page 6") << 1000 << 500 << "01 05 06- 07 10" << 30;
  // On the last page the middle buttons stay below it, giving 07 08 09, and the last button is
  // itself the current page.
  QTest::newRow("1000 page 10") << 1000 << 900 << "01 07 08 09 10-" << 30;
  // 250 rows make three pages, the last one partly filled. The middle buttons still read 02 03 04,
  // with 04 disabled because it lies past the end, and the last button repeats 03 and is disabled
  // too.
  QTest::newRow("250 page 1") << 250 << 0 << "01- 02 03 04- 03-" << 30;
  QTest::newRow("250 page 3") << 250 << 200 << "01 02 03- 04- 03-" << 30;
  QTest::newRow("150 page 1") << 150 << 0 << "01- 02 03- 04- 02-" << 30;
  // Exactly one full page leaves nowhere to go: each button is disabled and the captions simply
  // run from 01 to 05, just as with no rows.
  QTest::newRow("100 rows") << 100 << 0 << "01- 02- 03- 04- 05-" << 30;
  QTest::newRow("no rows") << 0 << 0 << "01- 02- 03- 04- 05-" << 30;
  QTest::newRow("999 pages") << 99900 << 0 << "01- 02 03 04 999" << 30;
  // Captions of up to three digits fit in 30; each further digit adds 5, so 1000 needs 35 and
  // 10000 needs 40.
  QTest::newRow("1000 pages") << 100000 << 0 << "01- 02 03 04 1000" << 35;
  QTest::newRow("10000 pages") << 1000000 << 0 << "01- 02 03 04 10000" << 40;
}

void TestSearchForm::pagerButtons() {
  QFETCH(int, total);
  QFETCH(int, first);
  const SearchSql::Pager p = SearchSql::pager(total, first, 100);
  QStringList out;
  for (int i = 0; i < 5; ++i) out << p.captions[size_t(i)] + (p.enabled[size_t(i)] ? QString() : QStringLiteral("-"));
  QTEST(out.join(u' '), "buttons");
  QTEST(p.buttonWidth, "width");
  // The panel holds five equal buttons and 2 more for its edges: 152 at the normal width of 30.
  QCOMPARE(p.panelWidth, 5 * p.buttonWidth + 2);
}

void TestSearchForm::titleClickSort() {
  using SearchSql::titleClick;
  // Repeated clicks on one title go from ascending to descending to unsorted, each call taking the
  // keys that the previous one returned.
  QList<SortKey> k = titleClick({}, QStringLiteral("nome"), false);
  QCOMPARE(k, QList<SortKey>({{QStringLiteral("nome"), false}}));
  k = titleClick(k, QStringLiteral("nome"), false);
  QCOMPARE(k, QList<SortKey>({{QStringLiteral("nome"), true}}));
  QVERIFY(titleClick(k, QStringLiteral("nome"), false).isEmpty());
  // Ctrl adds a minor key and removes only its own descending entry.
  k = titleClick({{QStringLiteral("nome"), false}}, QStringLiteral("dt"), true);
  QCOMPARE(k, QList<SortKey>({{QStringLiteral("nome"), false}, {QStringLiteral("dt"), false}}));
  // The inner click turns dt descending and the outer one removes it, leaving nome untouched as
  // the major key.
  k = titleClick(titleClick(k, QStringLiteral("dt"), true), QStringLiteral("dt"), true);
  QCOMPARE(k, QList<SortKey>({{QStringLiteral("nome"), false}}));
  // Without Ctrl another column replaces the sort.
  QCOMPARE(titleClick(k, QStringLiteral("dt"), false), QList<SortKey>({{QStringLiteral("dt"), false}}));
  QVERIFY(SearchSql::typedIntoSearch(u'A'));
  QVERIFY(SearchSql::typedIntoSearch(QChar(0xE9)));  // é
  // Quotes and the letters ç, Ç, ñ and Ñ are refused although they are printable, so a test for
  // letters alone would not be enough.
  for (char16_t c : {u'"', u'\'', char16_t(0xE7), char16_t(0xC7), char16_t(0xF1), char16_t(0xD1)})
    QVERIFY(!SearchSql::typedIntoSearch(QChar(c)));
}

void TestSearchForm::searchFillsThePageAndPagerMoves() {
  Host h;
  h.selectColumn(QStringLiteral("nome"));
  // The sender decides what an empty box means: the search panel asks for every row, while nullptr
  // stands for Enter and would abandon the search.
  h.pq->PnPesquisarClick(h.pq->PnPesquisar);  // empty box by the button: every row
  // The total comes from the count statement, while the dataset holds one page of it.
  QCOMPARE(h.pq->LimitTOTAL, 250);
  QCOMPARE(h.ds->recordCount(), 100);
  QCOMPARE(h.buttons(), QStringLiteral("01- 02 03 04- 03-"));
  // Ordered by the column, then by number downwards.
  h.ds->first();
  // Names sort as text, so NOME 1 is followed by NOME 10 and NOME 100, not by NOME 2.
  QCOMPARE(h.ds->fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("NOME 1"));

  h.pq->btP[2]->click();
  QCOMPARE(h.pq->LimitMIN, 200);
  QCOMPARE(h.ds->recordCount(), 50);
  // The page two pages on continues after the last row shown, with the rows of the plain statement.
  QVERIFY2(h.pq->Qry->sql().endsWith(QStringLiteral("\rLIMIT 100,100")), qPrintable(h.pq->Qry->sql()));
  // NOME 189 is the last row of page 1 in text order: NOME 1 is row 1, and each of the nine groups
  // from 10 to 18 adds 11 rows (NOME 10 with 100 to 109, and so on), which makes 100. Starting
  // after it, page 3 has only the 100 rows of page 2 to skip, hence LIMIT 100,100 and not 200,100.
  QVERIFY(h.pq->Qry->sql().contains(QStringLiteral("nome > 'NOME 189'")));
  {
    const DbResult want = h.pq->Qry->connection().query(
        QStringLiteral("SELECT id FROM tb_busca ORDER BY nome, NUMERO DESC LIMIT 200,100"));
    QCOMPARE(want.rowCount(), 50);
    // Compares row by row, since an equal count would not show a shifted page. Record numbers
    // start at 1 and result rows at 0.
    for (int r = 0; r < want.rowCount(); ++r) {
      h.ds->setRecNo(r + 1);
      QCOMPARE(h.ds->fieldByName(QStringLiteral("id"))->asInteger(), want.text(r, 0).toInt());
    }
  }
  QCOMPARE(h.buttons(), QStringLiteral("01 02 03- 04- 03-"));
  h.pq->btP[0]->click();
  QCOMPARE(h.pq->LimitMIN, 0);
  QCOMPARE(h.ds->recordCount(), 100);
  // After a title click every page filled keeps that order.
  const int numeroCol = h.column(QStringLiteral("numero"));
  // A title click sorts the rows already loaded; it does not change which rows the server puts on
  // a page.
  h.pq->DBGridTitleClick(numeroCol, false);
  h.pq->btP[1]->click();
  QCOMPARE(h.pq->LimitMIN, 100);
  {
    QList<int> want;
    const DbResult page = h.pq->Qry->connection().query(
        QStringLiteral("SELECT numero FROM tb_busca ORDER BY nome, NUMERO DESC LIMIT 100,100"));
    for (int r = 0; r < page.rowCount(); ++r) want << page.text(r, 0).toInt();
    // Page 2 is still cut by name, and its numbers are then sorted, because that is the order the
    // title click left on the grid.
    std::sort(want.begin(), want.end());
    QList<int> got;
    for (h.ds->first(); !h.ds->eof(); h.ds->next()) got << h.ds->fieldByName(QStringLiteral("numero"))->asInteger();
    QCOMPARE(got, want);
  }
  // The first of these clicks makes the sort descending and the second removes it, so the checks
  // after them start unsorted.
  h.pq->DBGridTitleClick(numeroCol, false);
  h.pq->DBGridTitleClick(numeroCol, false);
  QVERIFY(h.ds->sortKeys().isEmpty());
  h.pq->btP[0]->click();

  h.pq->EditBusca->setText(QStringLiteral("NOME 2*"));
  h.pq->PnPesquisarClick(nullptr);
  QCOMPARE(h.pq->LimitTOTAL, 62);  // 2, 20-29, 200-250
  QCOMPARE(h.ds->recordCount(), 62);
  QCOMPARE(h.buttons(), QStringLiteral("01- 02- 03- 04- 05-"));

  h.selectColumn(QStringLiteral("cpf_cnpj"));
  h.pq->EditBusca->setText(QStringLiteral("52998224725"));
  h.pq->PnPesquisarClick(nullptr);
  QCOMPARE(h.ds->recordCount(), 1);
  QCOMPARE(h.ds->fieldByName(QStringLiteral("numero"))->asInteger(), 42);
}

void TestSearchForm::searchesOnIntegerAndDateColumns() {
  Host h;
  h.selectColumn(QStringLiteral("numero"));
  h.pq->EditBusca->setText(QStringLiteral("15"));
  h.pq->PnPesquisarClick(nullptr);
  QCOMPARE(h.pq->LimitTOTAL, 1);  // 15, not 150
  QCOMPARE(h.ds->fieldByName(QStringLiteral("numero"))->asInteger(), 15);

  h.selectColumn(QStringLiteral("dt"));
  // The typed date is day first. The expected total is asked of the database, and the check for
  // more than zero keeps two empty results from passing as equal.
  h.pq->EditBusca->setText(QStringLiteral("15/01/2024"));
  h.pq->PnPesquisarClick(nullptr);
  QCOMPARE(h.pq->LimitTOTAL, count(dm_->DATABASE, QStringLiteral("SELECT COUNT(*) FROM tb_busca WHERE dt = '2024-01-15'")));
  QVERIFY(h.pq->LimitTOTAL > 0);
  for (h.ds->first(); !h.ds->eof(); h.ds->next())
    QCOMPARE(h.ds->fieldByName(QStringLiteral("dt"))->asDate(), QDate(2024, 1, 15));

  // An empty prepared text abandons the search and keeps the rows.
  const int before = h.ds->recordCount();
  h.pq->EditBusca->clear();
  h.pq->PnPesquisarClick(nullptr);
  QCOMPARE(h.ds->recordCount(), before);
}

void TestSearchForm::tableWithoutNumeroPages() {
  Host h(QStringLiteral("tb_sem_numero"), false);
  h.selectColumn(QStringLiteral("nome"));
  h.pq->EditBusca->setText(QStringLiteral("AN"));
  h.pq->PnPesquisarClick(nullptr);
  QVERIFY(errors_.isEmpty());
  // The table has no such column, so a leftover second sort key would make the server reject the
  // page statement.
  QVERIFY(!h.pq->Qry->sql().contains(QStringLiteral("NUMERO")));
  QCOMPARE(h.ds->recordCount(), 2);
}

void TestSearchForm::hostHandlersReplaceTheStatements() {
  Host h;
  QStringList calls;
  // A handler replaces the whole step: it must set the statement and also open the query, because
  // the form reads the result straight afterwards.
  h.pq->CarregarQryCount = [&](TQryCONSULTA& q, const QString& t, const QString& f) {
    calls << QStringLiteral("count ") + t + u' ' + f;
    q.setSQL(QStringLiteral("SELECT 3"));
    q.open();
  };
  h.pq->CarregarQry = [&](TQryCONSULTA& q, const QString& t, const QString& f, const QString& o, int first) {
    calls << QStringLiteral("page %1 %2 %3 %4").arg(t, f, o).arg(first);
    // The LIMIT shares the first line: the page buttons cannot reload it.
    q.setSQL(QStringLiteral("SELECT * FROM tb_busca WHERE numero <= 3 ORDER BY numero DESC LIMIT 0,100"));
    q.open();
  };
  h.selectColumn(QStringLiteral("numero"));
  h.pq->EditBusca->setText(QStringLiteral("3"));
  h.pq->PnPesquisarClick(nullptr);
  // Fixes the order, count before page, and what the handlers receive: the prepared filter, the
  // sort expression and the offset of the first row.
  QCOMPARE(calls, QStringList({QStringLiteral("count tb_busca numero = '3%'"),
                               QStringLiteral("page tb_busca numero = '3%' numero DESC 0")}));
  // The total is whatever the count handler selected, here the constant 3.
  QCOMPARE(h.pq->LimitTOTAL, 3);
  QCOMPARE(h.ds->recordCount(), 3);
  // Called directly because three rows fill less than a page, which leaves the buttons disabled,
  // and a disabled button ignores click(). The statement has no separate limit line, so the query
  // and its rows must stay as they were.
  h.pq->btP1Click(1);
  QCOMPARE(h.ds->recordCount(), 3);
  QCOMPARE(h.pq->Qry->sql(), QStringLiteral("SELECT * FROM tb_busca WHERE numero <= 3 ORDER BY numero DESC LIMIT 0,100"));
}

void TestSearchForm::failingCountKeepsThePreviousRows() {
  Host h;
  h.selectColumn(QStringLiteral("nome"));
  h.pq->PnPesquisarClick(h.pq->PnPesquisar);
  QCOMPARE(h.ds->recordCount(), 100);
  // The count runs before the page is loaded, so an error in it must leave the 100 rows of the
  // first search on the grid.
  h.pq->CarregarQryCount = [](TQryCONSULTA& q, const QString&, const QString&) {
    q.setSQL(QStringLiteral("SELECT COUNT(ID) FROM tabela_que_nao_existe"));
    q.open();
  };
  // Through the search button the error reaches the error box.
  QTest::mouseClick(h.pq->Image2, Qt::LeftButton);
  QCOMPARE(errors_.size(), 1);
  QCOMPARE(h.ds->recordCount(), 100);
}

void TestSearchForm::keysOfTheGridAndTheSearchBox() {
  Host h;
  h.selectColumn(QStringLiteral("nome"));
  h.pq->PnPesquisarClick(h.pq->PnPesquisar);
  // Keys typed on the grid go into the search box in capitals. The ç and the apostrophe are
  // dropped on the way, so "no", "ç" and "me 1'" together give "NOME 1".
  QTest::keyClicks(h.pq->DBGrid, QStringLiteral("no"));
  QTest::keyClick(h.pq->DBGrid, Qt::Key_Ccedilla, Qt::NoModifier);
  QTest::keyClicks(h.pq->DBGrid, QStringLiteral("me 1'"));
  QCOMPARE(h.pq->EditBusca->text(), QStringLiteral("NOME 1"));
  QTest::keyClick(h.pq->DBGrid, Qt::Key_Backspace);
  QCOMPARE(h.pq->EditBusca->text(), QStringLiteral("NOME "));
  QTest::keyClicks(h.pq->DBGrid, QStringLiteral("7"));
  // Return on the grid searches with the box's text, with no need to move the focus there first.
  QTest::keyClick(h.pq->DBGrid, Qt::Key_Return);
  QCOMPARE(h.pq->LimitTOTAL, 11);  // a prefix: NOME 7 and 70-79
  // Unlike Backspace, which takes one character, Delete empties the box.
  QTest::keyClick(h.pq->DBGrid, Qt::Key_Delete);
  QVERIFY(h.pq->EditBusca->text().isEmpty());

  h.pq->PnPesquisarClick(h.pq->PnPesquisar);
  const int nome = h.pq->DBGrid->selectedIndex();
  // With Alt, the arrow keys in the search box steer the grid: left and right change the search
  // column, up and down the record. At column 0, Alt+Left does nothing and does not wrap round.
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Right, Qt::AltModifier);
  QCOMPARE(h.pq->DBGrid->selectedIndex(), nome + 1);
  h.pq->DBGrid->setSelectedIndex(0);
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(h.pq->DBGrid->selectedIndex(), 0);
  h.ds->first();
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Down, Qt::AltModifier);
  QCOMPARE(h.ds->recNo(), 2);
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Up, Qt::AltModifier);
  QCOMPARE(h.ds->recNo(), 1);
  // Alt+Right skips hidden columns and stops at the last visible one.
  h.pq->DBGrid->setColumnVisible(h.pq->DBGrid->columns().size() - 2, false);
  // With five columns, number 3 is now hidden and the selection starts at 2, so one step must land
  // on 4 and the next must stay there.
  h.pq->DBGrid->setSelectedIndex(h.pq->DBGrid->columns().size() - 3);
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Right, Qt::AltModifier);
  QCOMPARE(h.pq->DBGrid->selectedIndex(), h.pq->DBGrid->columns().size() - 1);
  QTest::keyClick(h.pq->EditBusca, Qt::Key_Right, Qt::AltModifier);
  QCOMPARE(h.pq->DBGrid->selectedIndex(), h.pq->DBGrid->columns().size() - 1);
}

void TestSearchForm::titleSortMarksAndSearchClearsThem() {
  Host h;
  h.selectColumn(QStringLiteral("nome"));
  h.pq->PnPesquisarClick(h.pq->PnPesquisar);
  // Positions among the columns built from Host's fields; adding or moving a field there changes
  // them.
  const int dt = 4, numero = 1;
  h.pq->DBGridTitleClick(dt, false);
  h.pq->DBGridTitleClick(numero, true);
  // The plain click sets the major key and the Ctrl click adds a minor one, so the order of this
  // list matters.
  QCOMPARE(h.ds->sortKeys(), QList<SortKey>({{QStringLiteral("dt"), false}, {QStringLiteral("numero"), false}}));
  QVERIFY(h.ds->indexName().startsWith(QStringLiteral("result_order")));
  QVERIFY(h.pq->DBGrid->columns()[dt].titleBold);
  QVERIFY(h.pq->DBGrid->columns()[numero].titleBold);
  QVERIFY(!h.pq->DBGrid->columns()[0].titleBold);
  h.ds->first();
  const QDate firstDate = h.ds->fieldByName(QStringLiteral("dt"))->asDate();
  const int firstNumero = h.ds->fieldByName(QStringLiteral("numero"))->asInteger();
  h.ds->next();
  QVERIFY(h.ds->fieldByName(QStringLiteral("dt"))->asDate() >= firstDate);
  // The rows that share the first date are ordered by number. This page does contain such rows:
  // 112, 140 and 168 are multiples of 28 and all fall on 2024-01-01.
  if (h.ds->fieldByName(QStringLiteral("dt"))->asDate() == firstDate)
    QVERIFY(h.ds->fieldByName(QStringLiteral("numero"))->asInteger() > firstNumero);

  h.pq->PnPesquisarClick(h.pq->PnPesquisar);
  // A new search brings rows in the server's order, so a title left bold would claim a sort that
  // no longer holds.
  for (const TColumn& c : h.pq->DBGrid->columns()) QVERIFY(!c.titleBold);

  // A single row is not sorted.
  h.ds->setSort({});
  // The prefix matches just one row. The sort was emptied first, so a key found at the end could
  // only come from the click.
  h.pq->EditBusca->setText(QStringLiteral("NOME 250"));
  h.pq->PnPesquisarClick(nullptr);
  h.pq->DBGridTitleClick(dt, false);
  QVERIFY(h.ds->sortKeys().isEmpty());
}

void TestSearchForm::doubleClickViewsTheRecord() {
  Host h;
  // Hidden beforehand so that a later visible state can only come from the double click.
  h.cadastro.hide();
  h.pq->DBGridDblClick();  // no rows: nothing
  QVERIFY(h.cadastro.isHidden());
  h.selectColumn(QStringLiteral("numero"));
  h.pq->EditBusca->setText(QStringLiteral("42"));
  h.pq->PnPesquisarClick(nullptr);
  // Viewing swaps the search window for the register window, on the same record and read-only, and
  // offers the button to go back.
  h.pq->DBGridDblClick();
  QVERIFY(!h.cadastro.isHidden());
  QVERIFY(h.consulta.isHidden());
  QVERIFY(h.ds->readOnly());
  QCOMPARE(h.ds->fieldByName(QStringLiteral("numero"))->asInteger(), 42);
  QVERIFY(!h.bar.Ct_Voltar_Pn->isHidden());
}

void TestSearchForm::layoutIsStoredPerUserAndLoadedByExactKey() {
  DbConnection& db = dm_->DATABASE;
  // A key that only a LIKE lookup would take for this window's.
  db.exec(QStringLiteral("INSERT INTO sistema_usuarios_config (indice, dado, valor) VALUES (3, 'dbgridXfrmBusca', ") +
          StreamToSQLBinary(GridColumns::toBytes({{QStringLiteral("nome"), QStringLiteral("ERRADO"), 50}})) + u')');
  {
    Host h;
    QCOMPARE(h.pq->DBGrid->columns().size(), 5);  // the search fields: "interno" is not offered
    QCOMPARE(h.pq->DBGrid->columns()[0].title, QStringLiteral("Código"));
    // Stands in for running the dialog modally, which would wait for a user. The runner receives
    // the dialog, works its controls and returns the result that the form would have got.
    ModalDialog::setRunner([&](QDialog& d) {
      auto& cfg = static_cast<Tsist_KernelPQ_Cfg&>(d);
      // QCOMPARE and QVERIFY leave by a plain return, which does not compile in a function that
      // returns a value. The small inner functions return nothing, so the macros can be used; a
      // failure leaves the inner one only.
      [&] {
        QCOMPARE(cfg.CheckListBox1->count(), 5);
        QCOMPARE(cfg.CheckListBox1->item(2)->text(), QStringLiteral("Nome"));
      }();
      // The grid follows the check box at once, before the dialog is confirmed; confirming is what
      // stores the layout.
      cfg.CheckListBox1->item(3)->setCheckState(Qt::Unchecked);
      [&] { QVERIFY(h.pq->DBGrid->isColumnHidden(3)); }();
      cfg.form_btConfirmar->click();
      return cfg.result();
    });
    h.pq->pnConfigurarClick();
    h.pq->pnConfigurarClick();  // twice: still one row
    ModalDialog::setRunner(nullptr);
  }
  QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM sistema_usuarios_config WHERE indice = 3 AND dado = 'dbgrid_frmBusca'")), 1);
  {
    // A new form has no memory of the earlier one, so the hidden column must come from the stored
    // layout.
    Host h;
    QCOMPARE(h.pq->DBGrid->columns().size(), 5);
    QVERIFY(!h.pq->DBGrid->columns()[3].visible);
    QVERIFY(h.pq->DBGrid->isColumnHidden(3));
    QCOMPARE(h.pq->DBGrid->columns()[2].title, QStringLiteral("Nome"));
  }
  // Another user does not see it; wide columns are narrowed to 200.
  dm_->UsuarioID = 4;
  db.exec(QStringLiteral("INSERT INTO sistema_usuarios_config (indice, dado, valor) VALUES (4, 'dbgrid_frmBusca', ") +
          StreamToSQLBinary(GridColumns::toBytes({{QStringLiteral("nome"), QStringLiteral("Nome"), 640}})) + u')');
  {
    Host h;
    // The stored layout decides which columns exist: with one column saved, one is shown and not
    // the five search fields.
    QCOMPARE(h.pq->DBGrid->columns().size(), 1);
    QCOMPARE(h.pq->DBGrid->columns()[0].width, 200);
  }
  // Back to the user whose layout was saved above, which the cancel check below relies on.
  dm_->UsuarioID = 3;
  // Cancel stores nothing; the hidden column stays hidden while the form is open.
  {
    Host h;
    ModalDialog::setRunner([](QDialog& d) {
      auto& cfg = static_cast<Tsist_KernelPQ_Cfg&>(d);
      cfg.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
      cfg.form_btCancelar->click();
      return cfg.result();
    });
    h.pq->pnConfigurarClick();
    ModalDialog::setRunner(nullptr);
    QVERIFY(h.pq->DBGrid->isColumnHidden(0));
  }
  {
    // Column 0 is visible again in a new form, which shows that the cancelled change never reached
    // the database.
    Host h;
    QVERIFY(!h.pq->DBGrid->isColumnHidden(0));
  }
}

// The stored value cannot be read as a list of columns. The form must then open as if nothing were
// saved, and without reporting an error.
void TestSearchForm::corruptLayoutFallsBackToSearchFields() {
  dm_->DATABASE.exec(QStringLiteral("INSERT INTO sistema_usuarios_config (indice, dado, valor) VALUES (3, 'dbgrid_frmBusca', "
                                    "_binary 0x545046300B54444247726964436F6C756D6E73)"));
  Host h;
  QCOMPARE(h.pq->DBGrid->columns().size(), 5);
  QCOMPARE(h.pq->DBGrid->columns()[1].fieldName, QStringLiteral("numero"));
  QVERIFY(errors_.isEmpty());
  // Reload rebuilds the columns and the list from the search fields.
  h.pq->DBGrid->setColumns({{QStringLiteral("nome"), QStringLiteral("Nome"), 80}});
  Tsist_KernelPQ_Cfg cfg;
  // The dialog reads and changes the grid through this pointer, so it is set before fill().
  cfg.KernelPQ = h.pq;
  cfg.fill();
  QCOMPARE(cfg.CheckListBox1->count(), 1);
  // The list had one entry, matching the reduced grid. Both must return to five, since a list out
  // of step with the grid would hide the wrong column.
  cfg.form_btReload->click();
  QCOMPARE(cfg.CheckListBox1->count(), 5);
  QCOMPARE(h.pq->DBGrid->columns().size(), 5);
}

// These tests create real widgets, so they need a full application object.
QTEST_MAIN(TestSearchForm)
#include "tst_SearchForm.moc"
