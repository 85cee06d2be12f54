// Report SQL is one plain read statement, read as the server reads it: what
// a clerk's definitions and the delivered ones hold passes, and every way of
// slipping a second statement, a session change, an executable comment, a
// file write or a row lock past the check is refused. The tricky rows are
// those where a careless reading would disagree with the server about where
// a text, name or comment ends (each was tried on the server).
#include "SourceTree.h"
#include <QTest>

#include "core/kernel/Exceptions.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/ReportSqlCheck.h"

// Checks both answers of ReportSqlCheck: refusal() returns an empty string for SQL it accepts and
// a Portuguese reason for SQL it refuses, while require() throws that reason with the data set's
// name in front. Qt Test pairs each _data method with the test of the same name and runs the test
// once per row. The last test leaves the handwritten rows and sends the stored report definitions
// through the same refusal(). The tests share no state, so their order does not matter.
class tst_ReportSqlCheck : public QObject {
  Q_OBJECT

 private slots:
  void onePlainReadPasses_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("select") << "select nome from sistema_usuarios";
    // Two semicolons follow the SELECT with only a comment and blanks around them, so blank
    // statements after the one read do not count as a second.
    QTest::newRow("upper case, blanks and comments around")
        << "\r\n  -- titulos do dia\r\n# outro\n/* bloco */ SELECT 1 AS v; -- fim\n;  ";
    QTest::newRow("with") << "with t as (select 1 as v), u (w) as (select 2) select * from t, u";
    QTest::newRow("with recursive") << "WITH RECURSIVE n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT i FROM n";
    QTest::newRow("in parentheses") << "(select 1) union (select 2)";
    // After C++ unescaping the last text is 'a\'; select 2': the backslash escapes the inner
    // quote, so the semicolon is still inside the text.
    QTest::newRow("semicolons, hashes and keywords in texts")
        << "select ';' as a, '#' as b, \"-- ; set\" as c, 'into outfile' as d, 'it''s' as e, 'a\\'; select 2' as f";
    QTest::newRow("semicolon in a name") << "select 1 as `a;b`, 2 as `c``; d`";
    // Only the line feed ends the comment, so the SET after the carriage return is never code.
    QTest::newRow("a carriage return does not end a line comment")
        << "select 1 as v # comentário\r; set max_statement_time = 0";
    // Read as 2 - (-1). The refused row with the same --1 shows why it matters: taking it for a
    // comment would hide what follows.
    QTest::newRow("minus minus without a blank is arithmetic") << "select 2 --1 as v";
    QTest::newRow("optimizer hint is a plain comment") << "select /*+ qualquer */ 1";
    QTest::newRow("lower-case m is a plain comment") << "select 1 /*m! , 2 */";
    QTest::newRow("placeholders and accents") << "select * from protesto_titulos where tit_protocolo = :Títulos§protocolo and situação = 'PRM001'";
    QTest::newRow("names that merely hold keywords") << "select pinto, for_update, lock_id, into_x from t";
    // FOR alone must not count as a lock; here it belongs to FOR SYSTEM_TIME.
    QTest::newRow("versioned table and window") << "select sum(v) over () from t for system_time all";
  }
  void onePlainReadPasses() {
    QFETCH(QString, sql);
    QCOMPARE(ReportSqlCheck::refusal(sql), QString());
  }

  void everythingElseIsRefused_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("why");
    // These are fragments of the reasons, not whole messages, because the test only looks for them
    // inside the refusal.
    const QString notRead = QStringLiteral("só é aceita uma consulta de leitura");
    const QString several = QStringLiteral("só é aceito um comando");
    const QString executable = QStringLiteral("comentários executáveis");
    const QString unclosed = QStringLiteral("não foi fechado");
    const QString into = QStringLiteral("(INTO)");
    const QString lock = QStringLiteral("não bloqueia registros");
    // The statement does contain a SELECT, but it opens with SET, and that decides.
    QTest::newRow("set statement") << "SET STATEMENT max_statement_time=0 FOR SELECT sleep(1000)" << notRead;
    QTest::newRow("set after a comment") << "/* relatório */ set max_statement_time = 0" << notRead;
    QTest::newRow("update") << "update sistema_usuarios set nivel = 'MASTER'" << notRead;
    QTest::newRow("with and no select") << "with t as (select 1) delete from t" << notRead;
    QTest::newRow("values") << "values (1), (2)" << notRead;
    QTest::newRow("blank") << " \r\n-- nada\n" << QStringLiteral("não há consulta");
    QTest::newRow("second statement") << "select 1; set max_statement_time = 0" << several;
    QTest::newRow("second statement after a blank one") << "select 1;;\n select sleep(1000)" << several;
    QTest::newRow("minus minus one is no comment") << "select 2 --1; set max_statement_time = 0" << several;
    // The server sees the name `a\`, closed by the second backtick. Treating the backslash as an
    // escape would stretch the name to the backtick after the last dashes and swallow the SET.
    QTest::newRow("a backslash does not escape in a name") << "select 1 as `a\\`; set max_statement_time = 0 -- `" << several;
    // The text holds two backslashes, one escaping the other, so the next quote closes it and the
    // SET is code.
    QTest::newRow("an escaped backslash ends the text") << "select 'a\\\\'; set max_statement_time = 0 -- '" << several;
    QTest::newRow("a doubled quote stays in the text") << "select 'a'''; set max_statement_time = 0" << several;
    QTest::newRow("a plain comment ends at its first end") << "select 1 /* a /* b */ ; set max_statement_time = 0 */" << several;
    // The quote sits in the comment and must be ignored. If the dashes were not taken as a
    // comment, it would open a text reaching the final quote, with the SET hidden inside.
    QTest::newRow("dashes before a control character open a comment")
        << QString::fromLatin1("select 1 --\x01'\n; set max_statement_time = 0 -- '") << several;
    // fromLatin1 turns the byte A0 into U+00A0; a plain literal would be decoded as UTF-8, where
    // that lone byte is invalid.
    QTest::newRow("dashes before a no-break space open a comment")
        << QString::fromLatin1("select 1 --\xa0'\n; set max_statement_time = 0 -- '") << several;
    QTest::newRow("into after a no-break space") << QString::fromLatin1("select 1\xa0into @x") << QStringLiteral("(INTO)");
    QTest::newRow("executable comment") << "select 1 /*! ; set max_statement_time = 0 */" << executable;
    QTest::newRow("versioned executable comment") << "select 1 /*!100000 , sleep(1000) */" << executable;
    QTest::newRow("MariaDB executable comment") << "select 1 /*M!100000 , sleep(1000) */" << executable;
    QTest::newRow("executable comment first") << "/*!set statement max_statement_time=0 for*/ select sleep(1000)" << executable;
    QTest::newRow("unclosed text") << "select 'abc" << unclosed;
    QTest::newRow("text ending in a backslash") << "select 'abc\\'" << unclosed;
    QTest::newRow("unclosed name") << "select `abc" << unclosed;
    QTest::newRow("unclosed comment") << "select 1 /* ; set max_statement_time = 0" << unclosed;
    // The nul is appended as a QChar because a plain C string would end at it.
    QTest::newRow("nul") << QStringLiteral("select '") + QChar(0) + QStringLiteral("'") << QStringLiteral("caractere nulo");
    QTest::newRow("control character in the code") << QString::fromLatin1("select 1\x01") << QStringLiteral("caractere de controle");
    QTest::newRow("into outfile") << "select nome from sistema_usuarios into outfile '/tmp/x'" << into;
    QTest::newRow("into dumpfile") << "SELECT nome INTO DUMPFILE '/tmp/x' FROM sistema_usuarios" << into;
    QTest::newRow("into a variable") << "select 1 into @x" << into;
    // The number ends at 1.5 without a blank, so INTO must still be found as a word of its own.
    QTest::newRow("into glued to a number") << "select 1.5into @x" << into;
    QTest::newRow("into after a text") << "select 'a'into @x" << into;
    QTest::newRow("for update") << "select * from caixa_selos for update" << lock;
    // A comment and a line break between FOR and UPDATE must not keep the two words from being
    // read as a pair.
    QTest::newRow("for update across a comment") << "select * from caixa_selos for/**/\nUPDATE skip locked" << lock;
    QTest::newRow("in a subquery") << "select * from (select id from caixa_selos for update) x" << lock;
    QTest::newRow("lock in share mode") << "select * from caixa_selos lock in share mode" << lock;
  }
  void everythingElseIsRefused() {
    QFETCH(QString, sql);
    QFETCH(QString, why);
    const QString refusal = ReportSqlCheck::refusal(sql);
    // An accepted statement gives an empty refusal, which contains no reason, so it fails here
    // too.
    QVERIFY2(refusal.contains(why), qPrintable(refusal));
  }

  void theRefusalNamesTheDataSet() {
    // This macro checks only the exception type; the try block below compares the full message.
    QVERIFY_THROWS_EXCEPTION(Exception, ReportSqlCheck::require(QStringLiteral("select 1; select 2"), QStringLiteral("Títulos")));
    try {
      ReportSqlCheck::require(QStringLiteral("set max_statement_time = 0"), QStringLiteral("Títulos"));
      QFAIL("accepted");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("O SQL do conjunto \"Títulos\" foi recusado: só é aceita uma consulta de leitura "
                                           "(SELECT ou WITH … SELECT)."));
    }
    // Accepted SQL must return quietly; an exception escaping here would fail the test.
    ReportSqlCheck::require(QStringLiteral("select 1"), QStringLiteral("Títulos"));
  }

  // Every data set of every delivered definition, as stored.
  void everyDeliveredDataSetPasses() {
    const QStringList folders = ReportSeeds::definitionFolders(SourceTree::root());
    // Without a minimum, a wrong root that yields no folders would let the loop pass with nothing
    // checked.
    QVERIFY(folders.size() >= 20);
    int dataSets = 0;
    for (const QString& folder : folders) {
      const ReportSeeds::Definition d = ReportSeeds::readDefinition(folder);
      for (int r = 0; r < d.tabelas.rowCount(); ++r) {
        const QString why = ReportSqlCheck::refusal(d.tabelas.text(r, QStringLiteral("sql")));
        QVERIFY2(why.isEmpty(), qPrintable(folder + QStringLiteral(": ") + why));
        ++dataSets;
      }
    }
    // Compares totals, so definitions read without rows are noticed when the sum falls below one
    // data set per folder.
    QVERIFY(dataSets >= folders.size());
  }
};

QTEST_GUILESS_MAIN(tst_ReportSqlCheck)
#include "tst_ReportSqlCheck.moc"
