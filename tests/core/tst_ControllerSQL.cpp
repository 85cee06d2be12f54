// The register-form controller's statements and decisions as values: list
// and search SQL, the page bar, the button rules, and how typed texts of the
// modules' register fields reach SQL.
#include <QtTest>

#include "core/controller/ControlesSQL.h"

using namespace ControlesSQL;

namespace {
// The quoting the connection does, without one.
QString q(const QString& t) {
  QString s = t;
  // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
  // before a quote would itself be doubled, and the quote would then end the literal. D'ABC
  // becomes 'D\'ABC'.
  s.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + s + u'\'';
}
// There is no limit marker here, so the limit is appended after the text. The blank behind the
// where marker stays in the result, which explains the space before \rLIMIT in the expected
// statements.
const QString kTpl = QStringLiteral("select * from tb_rtd_titulos <%WHERE%> ");
}  // namespace

// The tested functions take values and return texts or structures, so no connection is needed; the
// quoting is handed to them as the function q. Expected statements are compared exactly, including
// blanks and the \r that separates their lines, because ReplaceLimitLine() finds the limit by its
// line.
class tst_ControllerSQL : public QObject {
  Q_OBJECT
 private slots:
  void listingBuildsFilterOrderAndLimit_data();
  void listingBuildsFilterOrderAndLimit();
  void listingCountRunsOverTheTemplate();
  void searchConditions_data();
  void searchConditions();
  void searchCountOnTableOrTemplate();
  void emptyListAndSavedRowStatements();
  void pageLineIsReplaced();
  void templateMarkersAreFilledOnceFromTheTemplate_data();
  void templateMarkersAreFilledOnceFromTheTemplate();
  void pageBar_data();
  void pageBar();
  void buttonRules();
  void typedTextsOfModuleFields_data();
  void typedTextsOfModuleFields();
  void searchBoxCharacters();
};

void tst_ControllerSQL::listingBuildsFilterOrderAndLimit_data() {
  QTest::addColumn<QString>("tpl");
  QTest::addColumn<QString>("auxColumn");
  QTest::addColumn<QString>("auxItem");
  QTest::addColumn<QString>("perm");
  QTest::addColumn<QString>("column");
  QTest::addColumn<bool>("numero");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain, appended limit")
      << kTpl << "" << "" << "" << "nome" << false
      << "select * from tb_rtd_titulos \rORDER BY nome, ID DESC \rLIMIT 0,100";
  QTest::newRow("numero descending, template limit")
      << "select * from t <%WHERE%> <%LIMIT%>" << "" << "" << "" << "NUMERO" << true
      << "select * from t \rORDER BY NUMERO DESC, NUMERO DESC \rLIMIT 0,100\r";
  QTest::newRow("auxiliary filter with a quote")
      << kTpl << "situacao" << "D'ABC" << "" << "PROTOCOLO" << false
      << "select * from tb_rtd_titulos WHERE (situacao = 'D\\'ABC') \rORDER BY PROTOCOLO DESC, ID DESC \rLIMIT 0,100";
  QTest::newRow("TODOS takes no filter, permanent alone")
      << kTpl << "situacao" << "todos" << "tipo = 1" << "id" << false
      << "select * from tb_rtd_titulos WHERE 1=1 AND tipo = 1\rORDER BY id, ID DESC \rLIMIT 0,100";
  QTest::newRow("auxiliary and permanent")
      << kTpl << "situacao" << "A" << "tipo = 1" << "id" << false
      << "select * from tb_rtd_titulos WHERE (situacao = 'A')  AND tipo = 1\rORDER BY id, ID DESC \rLIMIT 0,100";
}

void tst_ControllerSQL::listingBuildsFilterOrderAndLimit() {
  QFETCH(QString, tpl);
  QFETCH(QString, auxColumn);
  QFETCH(QString, auxItem);
  QFETCH(QString, perm);
  QFETCH(QString, column);
  QFETCH(bool, numero);
  QFETCH(QString, expected);
  // The filter text is complete with its WHERE, or empty; ListStatement() adds the order and the
  // limit to it.
  const QString filter = ListFilter({auxColumn, auxItem}, perm, q);
  QCOMPARE(ListStatement(tpl, filter, column, numero, 0, 100), expected);
}

// The whole template becomes a derived table, so joins and aliases inside it keep working, and the
// alias Temp9999 is there because the server demands one. The limit marker is filled with nothing:
// with a limit left in, the count would stop at the page size.
void tst_ControllerSQL::listingCountRunsOverTheTemplate() {
  const QString tpl = QStringLiteral("select a.* from tb_a a join tb_b b on b.id = a.b_id <%WHERE%> <%LIMIT%>");
  QCOMPARE(ListCount(tpl, QStringLiteral("WHERE (situacao = 'A') ")),
           QStringLiteral("SELECT COUNT(ID) FROM (select a.* from tb_a a join tb_b b on b.id = a.b_id WHERE "
                          "(situacao = 'A')  ) Temp9999"));
}

// A search finds texts that begin with what was typed. A leading * finds it anywhere, and a
// leading ? asks for each word in whatever order; the doubled blank in "?silva  joao" yields no
// empty word, and the leading 1 lets each word be joined with AND. An integer is compared exactly.
// A date turns from 12/03/2020 into 2020-03-12 with a % behind it, so a time after the day still
// matches.
void tst_ControllerSQL::searchConditions_data() {
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("integer");
  QTest::addColumn<QString>("condition");
  QTest::addColumn<QString>("shown");
  QTest::newRow("prefix") << "nome" << "abc" << false << "nome LIKE 'abc%'" << "";
  QTest::newRow("asterisk widens") << "nome" << "*abc" << false << "nome LIKE '%abc%'" << "";
  QTest::newRow("all words") << "nome" << "?silva  joao" << false
                             << "1 AND nome LIKE '%silva%' AND nome LIKE '%joao%'" << "";
  QTest::newRow("integer is exact") << "numero" << "15" << true << "numero = '15'" << "";
  QTest::newRow("date typed as the office does") << "tit_dtemissao" << "12/03/2020" << false
                                                 << "tit_dtemissao LIKE '2020-03-12%'" << "";
  // A valid CPF typed as bare digits is searched in its formatted form, and shownText returns that
  // form for the search box. In the other rows shownText stays empty.
  QTest::newRow("valid CPF shown formatted") << "apres_cpf_cnpj" << "52998224725" << false
                                              << "apres_cpf_cnpj LIKE '529.982.247-25%'" << "529.982.247-25";
  QTest::newRow("invalid CPF searched as typed") << "CPF_CNPJ" << "123" << false << "CPF_CNPJ LIKE '123%'" << "";
  QTest::newRow("quote stays inside the literal") << "nome" << "x' or '1'='1" << false
                                                  << "nome LIKE 'x\\' or \\'1\\'=\\'1%'" << "";
}

void tst_ControllerSQL::searchConditions() {
  QFETCH(QString, column);
  QFETCH(QString, text);
  QFETCH(bool, integer);
  QFETCH(QString, condition);
  QFETCH(QString, shown);
  // The auxiliary filter and the permanent condition are empty here, so the plan holds the bare
  // condition with no brackets around it.
  const auto plan = Search({column, text, integer ? SearchKind::Integer : SearchKind::Text}, {}, QString(), q);
  QVERIFY(plan);
  QCOMPARE(plan->condition, condition);
  QCOMPARE(plan->shownText, shown);
}

void tst_ControllerSQL::searchCountOnTableOrTemplate() {
  // An empty search text gives no plan at all, so the result must be tested before it is used.
  QVERIFY(!Search({QStringLiteral("nome"), QString()}, {}, QString(), q));
  const auto plan = Search({QStringLiteral("nome"), QStringLiteral("a")}, {QStringLiteral("sit"), QStringLiteral("X")},
                           QStringLiteral("tipo = 1"), q);
  // The search and the auxiliary filter are bracketed together before the permanent condition is
  // added, so that condition narrows the two as one.
  QCOMPARE(plan->condition, QStringLiteral("((nome LIKE 'a%') AND (sit = 'X')) AND tipo = 1"));
  // With 1 as the last argument the count runs on the named table directly; with 0 it runs over
  // the template as a derived table. Both start the filter with "WHERE 1 AND", so the condition
  // can be added without a test for the first one.
  QCOMPARE(SearchCount(kTpl, QStringLiteral("tb_rtd_titulos"), plan->condition, 1),
           QStringLiteral("SELECT COUNT(ID) FROM tb_rtd_titulos WHERE 1 AND ") + plan->condition);
  QCOMPARE(SearchCount(kTpl + QStringLiteral("<%LIMIT%>"), QStringLiteral("tb_rtd_titulos"), plan->condition, 0),
           QStringLiteral("SELECT COUNT(ID) FROM (select * from tb_rtd_titulos WHERE 1 AND ") + plan->condition +
               QStringLiteral(" ) Temp9999"));
  QCOMPARE(SearchStatement(QStringLiteral("select * from t <%WHERE%><%LIMIT%>"), QStringLiteral("x = 1"),
                           QStringLiteral("nome"), false, 0, 100),
           QStringLiteral("select * from t WHERE 1 AND x = 1\rORDER BY nome, ID DESC\rLIMIT 0,100\r"));
  // A marker typed into the search stays inside its literal, in the count too.
  const auto typed = Search({QStringLiteral("nome"), QStringLiteral("ANA<%LIMIT%>")}, {}, QString(), q);
  QCOMPARE(SearchCount(kTpl, QStringLiteral("t"), typed->condition, 0),
           QStringLiteral("SELECT COUNT(ID) FROM (select * from tb_rtd_titulos WHERE 1 AND nome LIKE 'ANA<%LIMIT%>%' ) Temp9999"));
  QCOMPARE(SearchStatement(kTpl + QStringLiteral("<%LIMIT%>"), typed->condition, QStringLiteral("nome"), false, 0, 100),
           QStringLiteral("select * from tb_rtd_titulos WHERE 1 AND nome LIKE 'ANA<%LIMIT%>%'\rORDER BY nome, ID DESC \rLIMIT 0,100\r"));
}

// The empty list asks for id=0, which brings no row but still gives the columns of the template.
// The saved row is found by its key column and not by its id. In both the limit marker is removed.
void tst_ControllerSQL::emptyListAndSavedRowStatements() {
  const QString tpl = QStringLiteral("select * from t <%WHERE%> <%LIMIT%>");
  QCOMPARE(EmptyListStatement(tpl, QStringLiteral("id")), QStringLiteral("select * from t where id=0 "));
  QCOMPARE(SavedRowStatement(tpl, QStringLiteral("CHAVE"), QStringLiteral("abc"), q),
           QStringLiteral("select * from t WHERE CHAVE = 'abc' "));
}

// The new line is written in lower case, and the rest of the statement is left alone. The result
// is an optional: a statement without a limit line of its own gives nothing, so callers must check
// before they dereference it.
void tst_ControllerSQL::pageLineIsReplaced() {
  const QString sql = ListStatement(kTpl, QString(), QStringLiteral("nome"), false, 0, 100);
  QCOMPARE(*ReplaceLimitLine(sql, 200, 100),
           QStringLiteral("select * from tb_rtd_titulos \rORDER BY nome, ID DESC \rlimit 200,100"));
  // A one-line statement opened by the host has no limit line to move.
  QVERIFY(!ReplaceLimitLine(QStringLiteral("select * from t limit 0,100"), 100, 100));
  // The offset is (page - 1) * size: page 3 of 100 starts at 200. Page 0 is held at 0 and does not
  // go negative.
  QCOMPARE(LimitMinForPage(0, 100), 0);
  QCOMPARE(LimitMinForPage(3, 100), 200);
}

// Markers are looked for in the template only, not in the text put in for them, so a value that
// contains a marker passes through unchanged. A filled limit stands on a line of its own, with \r
// on both sides, even inside a derived table. An empty limit leaves no \r behind, and without a
// marker the limit is appended at the end.
void tst_ControllerSQL::templateMarkersAreFilledOnceFromTheTemplate_data() {
  QTest::addColumn<QString>("tpl");
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("limit");
  QTest::addColumn<QString>("expected");
  QTest::newRow("limit on the line of the where")
      << "select * from t <%WHERE%> <%LIMIT%>" << "WHERE 1\rORDER BY nome" << "LIMIT 0,100"
      << "select * from t WHERE 1\rORDER BY nome \rLIMIT 0,100\r";
  QTest::newRow("derived table")
      << "select * from (select * from t <%WHERE%> <%LIMIT%>) x" << "\rORDER BY id" << "LIMIT 100,100"
      << "select * from (select * from t \rORDER BY id \rLIMIT 100,100\r) x";
  QTest::newRow("marker inside a value stays text")
      << "select * from t <%WHERE%>" << "WHERE nome LIKE 'ANA<%LIMIT%>%' OR x = '<%WHERE%>'" << "LIMIT 0,100"
      << "select * from t WHERE nome LIKE 'ANA<%LIMIT%>%' OR x = '<%WHERE%>'\rLIMIT 0,100";
  QTest::newRow("limit removed") << "select * from t <%WHERE%><%LIMIT%> z" << "where id=0" << ""
                                 << "select * from t where id=0 z";
  QTest::newRow("every marker") << "a<%WHERE%>b<%WHERE%>c<%LIMIT%>" << "W" << "L" << "aWbWc\rL\r";
}

void tst_ControllerSQL::templateMarkersAreFilledOnceFromTheTemplate() {
  QFETCH(QString, tpl);
  QFETCH(QString, where);
  QFETCH(QString, limit);
  QFETCH(QString, expected);
  const QString sql = FillTemplate(tpl, where, limit);
  QCOMPARE(sql, expected);
  // The page buttons move the limit line and nothing else.
  if (!limit.isEmpty() && sql.contains(QLatin1String("ORDER BY")))
    QCOMPARE(*ReplaceLimitLine(sql, 200, 100), QString(sql).replace(limit, QStringLiteral("limit 200,100")));
}

// The digits in "enabled" are the five buttons from left to right. A button is off when it shows
// the current page, a page that does not exist, or a last page already offered. 250 rows make 3
// pages: the fourth button shows 4 and the last one repeats 3, so both are off. On page 6 of 10
// the bar shows the first page, the neighbours 5 to 7 and the last. Counters are padded to three
// digits, page captions to two once there are ten pages.
void tst_ControllerSQL::pageBar_data() {
  QTest::addColumn<int>("limitMin");
  QTest::addColumn<int>("total");
  QTest::addColumn<QString>("counter");
  QTest::addColumn<QString>("captions");
  QTest::addColumn<QString>("enabled");
  QTest::newRow("250 rows, first page") << 0 << 250 << "Resultado da busca: 001 à 100 de 250" << "1 2 3 4 3"
                                        << "01100";
  QTest::newRow("250 rows, last page ends at its last row")
      << 200 << 250 << "Resultado da busca: 201 à 250 de 250" << "1 2 3 4 3" << "11000";
  QTest::newRow("one page") << 0 << 40 << "Resultado da busca: 001 à 040 de 040" << "1 2 3 4 5" << "00000";
  QTest::newRow("nothing found") << 0 << 0 << "Resultado da busca: 000 à 000 de 000" << "1 2 3 4 5" << "00000";
  QTest::newRow("1000 rows, page 6") << 500 << 1000 << "Resultado da busca: 501 à 600 de 1000" << "01 05 06 07 10"
                                     << "11011";
  QTest::newRow("1000 rows, page 10") << 900 << 1000 << "Resultado da busca: 901 à 1000 de 1000"
                                      << "01 07 08 09 10" << "11110";
  QTest::newRow("1000 rows, page 2") << 100 << 1000 << "Resultado da busca: 101 à 200 de 1000" << "01 02 03 04 10"
                                     << "10111";
}

void tst_ControllerSQL::pageBar() {
  QFETCH(int, limitMin);
  QFETCH(int, total);
  QFETCH(QString, counter);
  QFETCH(QString, captions);
  QFETCH(QString, enabled);
  const PageBar bar = Pages(limitMin, 100, total, true);
  QCOMPARE(bar.counter, counter);
  QCOMPARE(bar.captions.join(u' '), captions);
  QString on;
  for (bool e : bar.enabled) on += e ? u'1' : u'0';
  QCOMPARE(on, enabled);
  QCOMPARE(bar.width, 25);
  // The button width grows with the number of pages: 150000 rows make 1500 pages and need 35,
  // 1500000 rows make 15000 pages and need 40. With false as the last argument no counter text is
  // made.
  QCOMPARE(Pages(0, 100, 150000, true).width, 35);
  QCOMPARE(Pages(0, 100, 1500000, true).width, 40);
  QCOMPARE(Pages(0, 100, 150000, false).counter, QString());
}

void tst_ControllerSQL::buttonRules() {
  const ButtonRules ins = RulesFor(TState::Inserir), edi = RulesFor(TState::Editar),
                    vis = RulesFor(TState::Visualizar), con = RulesFor(TState::Consultar);
  // Inserting and editing share one set of rules: only saving and cancelling are open, so a record
  // being typed cannot be left by another button. Deleting is offered only while a record is
  // viewed, printing only from the list.
  for (const ButtonRules& r : {ins, edi}) {
    QVERIFY(!r.novoVisible && !r.actNovo && r.salvarCancelarVisible && r.actSalvarCancelar);
    QVERIFY(!r.excluir && !r.visualizar && !r.consultar && !r.imprimir && !r.actAlternar);
  }
  QVERIFY(vis.novoVisible && !vis.salvarCancelarVisible && vis.excluir && !vis.visualizar && vis.consultar &&
          !vis.imprimir && vis.actAlternar);
  QVERIFY(con.novoVisible && !con.salvarCancelarVisible && !con.excluir && con.visualizar && !con.consultar &&
          con.imprimir && con.actAlternar);
}

// ByName lets the field name decide how the text is read, with or without the DBT prefix. Money
// and areas lose their unit and thousands points and keep the decimals as typed: "R$ 2.500,75"
// gives 2500.75 and "0,0150 m²" gives 0.0150. A date alone gets 00:00:00, but a date followed by
// other text gives only the day. A declared kind overrides the name: nascDNV by name yields an
// empty text, declared as Text it keeps its digits.
void tst_ControllerSQL::typedTextsOfModuleFields_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("declared");
  QTest::addColumn<QString>("sql");
  const int byName = int(ValueKind::ByName);
  QTest::newRow("tit_dtemissao date") << "DBTtit_dtemissao" << "15/01/2024" << byName << "2024-01-15 00:00:00";
  QTest::newRow("tit_dtvencimento with minutes") << "tit_dtvencimento" << "15/01/2024 09:30" << byName
                                                 << "2024-01-15 09:30:00";
  QTest::newRow("DBTDATA with seconds") << "DBTDATA" << "01/02/2023 10:11:12" << byName << "2023-02-01 10:11:12";
  QTest::newRow("DBTEMISSAO date then text") << "DBTEMISSAO" << "02/03/2021 xx" << byName << "2021-03-02";
  QTest::newRow("empty date mask is null") << "DV_DT" << "  /  /    " << byName << "";
  QTest::newRow("TIT_VALOR money") << "DBTTIT_VALOR" << "R$ 2.500,75" << byName << "2500.75";
  QTest::newRow("proc_ds_vrsvalor") << "proc_ds_vrsvalor" << "2.500,75" << byName << "2500.75";
  QTest::newRow("tit_vr_total") << "tit_vr_total" << "R$ 10,00" << byName << "10.00";
  QTest::newRow("valor_emolumento") << "valor_emolumento" << "1,5" << byName << "1.5";
  QTest::newRow("area_terreno_m2") << "area_terreno_m2" << "0,0150 m²" << byName << "0.0150";
  QTest::newRow("area_fracao_m_") << "area_fracao_m_" << "1.234,5000 m" << byName << "1234.5000";
  QTest::newRow("DBTNATUREZA text") << "DBTNATUREZA" << "CONTRATO" << byName << "CONTRATO";
  QTest::newRow("DBTFOLHAQTDE text") << "DBTFOLHAQTDE" << "12" << byName << "12";
  QTest::newRow("cecaf_dados text") << "DBTCECAF_DADOS" << "x" << byName << "x";
  // Names the rules would misread: the birth register's DNV number and a yes/no flag.
  QTest::newRow("nascDNV by name") << "nascDNV" << "12345678901" << byName << "";
  QTest::newRow("nascDNV declared text") << "nascDNV" << "12345678901" << int(ValueKind::Text) << "12345678901";
  QTest::newRow("SemValorEconomico declared text")
      << "registroAtoSemValorEconomico" << "SIM" << int(ValueKind::Text) << "SIM";
  QTest::newRow("declared date on a neutral name") << "abertura" << "05/06/2022" << int(ValueKind::Date)
                                                   << "2022-06-05 00:00:00";
}

void tst_ControllerSQL::typedTextsOfModuleFields() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(int, declared);
  QFETCH(QString, sql);
  QCOMPARE(ValorSQLPorNome(name, text, ValueKind(declared)), sql);
}

// Grave and diaeresis vowels are accepted, while both quotes, ç, å, ñ and the delete character are
// refused. The window test relies on this rule when it types "sç'i" and expects "SI".
void tst_ControllerSQL::searchBoxCharacters() {
  for (QChar c : QStringLiteral(" !#%*09AZaz~¢£§¨ª´ºÀÄÈËÌÏÒÖÙÜàäèëìïòöùü")) QVERIFY2(SearchBoxTakes(c), qPrintable(QString(c)));
  for (QChar c : QStringLiteral("\"'çÇÅåñ\x7f")) QVERIFY2(!SearchBoxTakes(c), qPrintable(QString(c)));
}

QTEST_GUILESS_MAIN(tst_ControllerSQL)
#include "tst_ControllerSQL.moc"
