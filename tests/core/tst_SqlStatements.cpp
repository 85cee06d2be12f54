// Splitting a batch into its statements: a semicolon inside a text, a name
// or a comment is not the end of a statement.
#include <QtTest>

#include "core/db/SqlStatements.h"

// Feeds batches of SQL to SqlStatements::split and compares the list it returns, in text and
// order, with the expected one. QtTest runs split_data first to fill the table, then calls split
// once for each row, fetching the values by column name. The rows go from plain batches through
// quoting and comments to compound blocks, whose inner semicolons belong to one statement.
// Expected statements lack the closing semicolon and the blanks around them, but keep their inner
// text unchanged.
class TestSqlStatements : public QObject {
  Q_OBJECT
 private slots:
  void split_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("statements");
    // A row accepts only values of the exact type its column was declared with, so the literals
    // are gathered into a QStringList before they are streamed.
    const auto L = [](std::initializer_list<const char*> l) {
      QStringList out;
      for (const char* s : l) out << QString::fromUtf8(s);
      return out;
    };
    QTest::newRow("one") << QStringLiteral("select 1") << L({"select 1"});
    QTest::newRow("one, closed") << QStringLiteral(" select 1 ;\r\n") << L({"select 1"});
    QTest::newRow("two") << QStringLiteral("start transaction;\nupdate t set v = 1;") << L({"start transaction", "update t set v = 1"});
    // Five semicolons yield one statement: pieces holding nothing but blanks are dropped, not
    // returned as empty strings.
    QTest::newRow("empty ones") << QStringLiteral(";; select 1;;\n;") << L({"select 1"});
    QTest::newRow("nothing") << QString() << QStringList();
    QTest::newRow("text") << QStringLiteral("insert into t values ('a;b'); select 2")
                          << L({"insert into t values ('a;b')", "select 2"});
    QTest::newRow("doubled quote") << QStringLiteral("select 'it''s; here'; select 3")
                                   << L({"select 'it''s; here'", "select 3"});
    // The C++ escape leaves one backslash, so the SQL text is 'a\';b'. The quote after the
    // backslash must not close it, or the batch would be cut before b.
    QTest::newRow("backslash") << QStringLiteral("select 'a\\';b'; select 4") << L({"select 'a\\';b'", "select 4"});
    QTest::newRow("double quotes") << QStringLiteral("select \"x;\\\"y\"; select 5") << L({"select \"x;\\\"y\"", "select 5"});
    QTest::newRow("name") << QStringLiteral("select `a;b` from t; select 6") << L({"select `a;b` from t", "select 6"});
    // The semicolon after "one" lies in the comment, which ends at the line break; the next one
    // closes the statement. The comment stays in the statement, the line break before the
    // semicolon does not.
    QTest::newRow("line comment") << QStringLiteral("select 7 -- one; two\n; select 8")
                                  << L({"select 7 -- one; two", "select 8"});
    QTest::newRow("hash comment") << QStringLiteral("select 9 # x;y\n;select 10") << L({"select 9 # x;y", "select 10"});
    // Without a blank after it, "--" is arithmetic: 5 minus -2. Read as a comment it would swallow
    // the semicolon and merge both statements.
    QTest::newRow("minus minus") << QStringLiteral("select 5--2; select 11") << L({"select 5--2", "select 11"});
    QTest::newRow("block comment") << QStringLiteral("select /* a; b */ 12; select 13")
                                   << L({"select /* a; b */ 12", "select 13"});
    // A piece made only of a comment is dropped, unlike a comment that shares its piece with code.
    QTest::newRow("only a comment") << QStringLiteral("select 14; -- the end") << L({"select 14"});
    // A text left open runs to the end of the batch, so its semicolon does not split and the rest
    // comes back as one statement.
    QTest::newRow("unclosed text") << QStringLiteral("select 'a;b") << L({"select 'a;b"});
    QTest::newRow("if block") << QStringLiteral("update t set a = 1 where id = 2;\r\nif row_count() <> 1 then signal sqlstate '45000' set message_text = 'x;y'; end if;\r\nselect f(@atd);")
                              << L({"update t set a = 1 where id = 2",
                                    "if row_count() <> 1 then signal sqlstate '45000' set message_text = 'x;y'; end if",
                                    "select f(@atd)"});
    // if( as a function has no "end if"; counted as the opening of a block, it would keep "select
    // 15" from being split off.
    QTest::newRow("if function") << QStringLiteral("select if(a, 1, 2), repeat('x', 2) from t; select 15")
                                 << L({"select if(a, 1, 2), repeat('x', 2) from t", "select 15"});
    QTest::newRow("case expression") << QStringLiteral("update t set a = case when b then 1 else 2 end; select 16")
                                     << L({"update t set a = case when b then 1 else 2 end", "select 16"});
    // Bare carriage returns separate the lines here. A parenthesis after IF does not settle its
    // meaning: IF(b, 1, 2) is a function, while IF (@n < 0) THEN opens a block closed by its own
    // END IF. The CASE expression ends in a plain END, which must not close the outer BEGIN.
    QTest::newRow("begin not atomic") << QStringLiteral(
        "set @n = 0;\rBEGIN NOT ATOMIC\r  IF @n > 0 THEN\r    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a';\r  ELSE\r"
        "    UPDATE t SET a = IF(b, 1, 2);\r    IF (@n < 0) THEN SET @n = 1; END IF;\r  END IF;\r  "
        "SET @m = CASE WHEN @n THEN 1 END;\rEND;\rselect @n")
                                      << L({"set @n = 0",
                                            "BEGIN NOT ATOMIC\r  IF @n > 0 THEN\r    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a';\r  ELSE\r"
                                            "    UPDATE t SET a = IF(b, 1, 2);\r    IF (@n < 0) THEN SET @n = 1; END IF;\r  END IF;\r  "
                                            "SET @m = CASE WHEN @n THEN 1 END;\rEND",
                                            "select @n"});
    // Followed directly by a semicolon, begin starts a transaction and opens no block, so the
    // three statements come apart.
    QTest::newRow("begin as start") << QStringLiteral("begin; update t set a = 1; commit")
                                    << L({"begin", "update t set a = 1", "commit"});
    QTest::newRow("loop with label") << QStringLiteral("l: loop set @i = @i + 1; if @i > 3 then leave l; end if; end loop l; select @i")
                                     << L({"l: loop set @i = @i + 1; if @i > 3 then leave l; end if; end loop l", "select @i"});
    QTest::newRow("assignment") << QStringLiteral("set @a := if(@b, 1, 2); select @a") << L({"set @a := if(@b, 1, 2)", "select @a"});
    QTest::newRow("trigger") << QStringLiteral("create trigger x before insert on t for each row begin set new.a = 1; set new.b = 2; end")
                             << L({"create trigger x before insert on t for each row begin set new.a = 1; set new.b = 2; end"});
  }
  void split() {
    QFETCH(QString, sql);
    QFETCH(QStringList, statements);
    QCOMPARE(SqlStatements::split(sql), statements);
  }
};

QTEST_APPLESS_MAIN(TestSqlStatements)
#include "tst_SqlStatements.moc"
