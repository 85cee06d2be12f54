// The seal program's entities and containers against the real tables: pages
// of 100 that say when more rows matched, the one-to-one fills, bound
// condition values, the connection around a lookup and the indexes behind it.
#include <QTemporaryDir>
#include <QtTest>

#include "TestDatabase.h"
#include "seal_program/data/DModule.h"
#include "seal_program/entity/ContainerFactory.h"
#include "seal_program/model/ModelConfig.h"

using namespace SealProgram;

// The tests share one schema, so each clears the tables whose contents it counts and fills them
// itself. Rows are written through db_, an administrator connection of its own, and read back
// through the containers, which use the data module's connection. Only one test touches the state
// of that second connection directly.
class tst_SealEntities : public QObject {
  Q_OBJECT
  DbParams admin_;
  // The settings file lies in here, so the folder has to last as long as the data module may still
  // be created.
  QTemporaryDir dir_;
  DbConnection db_{QStringLiteral("admin")};
  // Set once the bulk rows of the index test are in, so that its later data rows do not insert
  // them again.
  bool filled_ = false;

  void exec(const QString& sql) { db_.exec(sql); }

 private slots:
  void initTestCase() {
    admin_ = TestDatabase::freshSchema();
    db_.setParams(admin_);
    // Only the path is set here. The data module comes with the first lookup, so this has to
    // happen before any container is used.
    TModelConfig::SetFileName(TestDatabase::writeConfigIni(dir_.path(), admin_, true));
  }
  void cleanupTestCase() {
    // The module is released before the settings, and both before the schema goes, so no program
    // session is open on it when it is dropped.
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(QString());
    TestDatabase::dropSchema();
  }

  // A lookup gives at most 100 rows and says whether more matched.
  void lookupsGiveAPageOf100AndSayWhetherMoreMatched_data() {
    QTest::addColumn<int>("matching");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("more");
    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("99") << 99 << 99 << false;
    // The edge of a page: exactly 100 matches fill it, and still nothing more is reported. With
    // 101 the page stays at 100 rows and the flag turns true.
    QTest::newRow("100") << 100 << 100 << false;
    QTest::newRow("101") << 101 << 100 << true;
    QTest::newRow("150") << 150 << 100 << true;
  }
  void lookupsGiveAPageOf100AndSayWhetherMoreMatched() {
    QFETCH(int, matching);
    QFETCH(int, rows);
    QFETCH(bool, more);
    // The table always gets 400 rows from MariaDB's sequence table. The first %1 are dated 10
    // December and the others 1 November: for 101, rows 1 to 101 fall in the period asked for and
    // 299 do not. All clients match the name pattern, so the date alone decides.
    exec(QStringLiteral("delete from caixa_mov_atendimento"));
    // The matching attendances among others of another day.
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, situacao) "
                        "select concat('A', seq), if(seq <= %1, '2026-12-10 10:00:00', '2026-11-01 10:00:00'), "
                        "concat('SILVA ', seq), '0' from seq_1_to_400")
             .arg(matching));
    const TPage<Tcaixa_mov_atendimento> page = TContainerFactory::caixa_mov_atendimento()->FindWhere(
        QStringLiteral("caixa_mov_atendimento.data between :inicio and :fim and caixa_mov_atendimento.cliente like :cliente"),
        {{QStringLiteral("inicio"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))},
         {QStringLiteral("fim"), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59))},
         {QStringLiteral("cliente"), QStringLiteral("SIL%")}});
    QCOMPARE(int(page.size()), rows);
    QCOMPARE(page.more, more);
    // No November row may slip into the page; a right count alone would not show that.
    for (const auto& a : page.rows) QCOMPARE(a->data->date(), QDate(2026, 12, 10));
    // Without a condition all 400 rows qualify, so the page is full and more is true in every data
    // row, even the one with no matches.
    const TPage<Tcaixa_mov_atendimento> all = TContainerFactory::caixa_mov_atendimento()->Find();
    QCOMPARE(int(all.size()), 100);
    QVERIFY(all.more);
  }

  // Every mapped column is read into its field, with its type; the key finds one row.
  void rowsAreReadIntoTheirFields() {
    // Each value is chosen to show a conversion: a code with leading zeros, amounts with up to
    // four decimals, accented text, and some columns left out so that their defaults are read.
    exec(QStringLiteral(
        "delete from caixa_mov_itens; delete from caixa_mov_atendimento; delete from caixa_atos;"
        "insert into caixa_mov_atendimento (id, chave, atendimento, usuario_id, data, cliente, cliente_cpf_cnpj, status, status_pgto, situacao) "
        "values (77, 'K1', '202612160001', 3, '2026-12-16 09:30:15', 'JOSÉ DA SILVA', '123.456.789-09', 2, 3, '1');"
        "insert into caixa_mov_itens (id, indice, ato_codigo, ato_qtde_auxiliar, ato_valor_doc, ato_descricao, tipoDeducao, "
        "ato_valor_desc, valor_emolumento, dlegal_emolumento, valor_fermoju, valor_ferc, valor_faadep, valor_frmmp, valor_iss, "
        "execucao_data, sd_selo_serie, sd_dados) values (501, 77, '001001', 2, 1500.5, 'ESCRITURA', 1, 0.0001, 12.34, 1.5, "
        "2.25, 3, 4.5, 5, 6.75, '2026-12-15 00:00:00', 'AAA000001-A1A1', '{\"x\":1}');"
        "insert into caixa_atos (id, data_inicial, data_final, codigo, descricao, descricao_abreviada, selo, valor_emolumento, "
        "aliquota_iss, acrescimo_maximo) values (31, '2026-01-01', '2026-12-31', 1001, 'Escritura com valor', 'ESCR', 7, "
        "100.1234, 5, 999999.99)"));
    const auto a = TContainerFactory::caixa_mov_atendimento()->Find(77);
    QVERIFY(a);
    QCOMPARE(*a->atendimento, QStringLiteral("202612160001"));
    QCOMPARE(*a->data, QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)));
    QCOMPARE(*a->cliente, QStringLiteral("JOSÉ DA SILVA"));
    QCOMPARE(*a->status_pgto, 3);
    // The column was filled with the text '1' but the field is a number.
    QCOMPARE(*a->situacao, 1);
    // A key without a row gives an empty result, not an object with default values, so callers
    // have to test it before use.
    QVERIFY(!TContainerFactory::caixa_mov_atendimento()->Find(78));

    // The indice of an act line holds the id of its attendance, here 77.
    const auto lines = TContainerFactory::caixa_mov_itens()->FindWhere(QStringLiteral("caixa_mov_itens.indice = :id"),
                                                                       {{QStringLiteral("id"), 77}});
    QCOMPARE(int(lines.size()), 1);
    const Tcaixa_mov_itens& l = *lines.rows.front();
    // Stored as '001001' and read as a number, so the leading zeros are gone.
    QCOMPARE(*l.ato_codigo, 1001);
    QCOMPARE(*l.ato_qtde_auxiliar, 2);
    // Money counts in ten-thousandths: 1500.5 becomes 15005000 units, and the 0.0001 on the next
    // line is exactly one unit, the smallest step.
    QCOMPARE(*l.ato_valor_doc, Money::fromUnits(15005000));
    QCOMPARE(*l.ato_valor_desc, Money::fromUnits(1));
    QCOMPARE(*l.valor_emolumento, Money::fromUnits(123400));
    QCOMPARE(*l.dlegal_emolumento, Money::fromUnits(15000));
    QCOMPARE(*l.valor_iss, Money::fromUnits(67500));
    // The insert leaves this column out. Both an unset field and a zero amount are accepted, so
    // the test does not depend on which default the table has.
    QVERIFY2(!l.dlegal_iss || *l.dlegal_iss == Money(), "a column left at its default reads as 0");
    QCOMPARE(*l.execucao_data, QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    QCOMPARE(*l.sd_selo_serie, QStringLiteral("AAA000001-A1A1"));
    QCOMPARE(*l.sd_dados, QStringLiteral("{\"x\":1}"));

    // The act is valid from 1 January to 31 December 2026, and the day asked for lies between
    // them; the bound value stands on the left of the between.
    const auto atos = TContainerFactory::caixa_atos()->FindWhere(
        QStringLiteral("caixa_atos.codigo = :codigo and :hoje between caixa_atos.data_inicial and caixa_atos.data_final"),
        {{QStringLiteral("codigo"), 1001}, {QStringLiteral("hoje"), QDate(2026, 12, 16)}});
    QCOMPARE(int(atos.size()), 1);
    QCOMPARE(atos.rows.front()->id, 31);
    QCOMPARE(*atos.rows.front()->selo, 7);
    QCOMPARE(*atos.rows.front()->valor_emolumento, Money::fromUnits(1001234));
    // 999999.99 makes 9999999900 units, more than 32 bits can hold, so this also checks the width
    // of the amount.
    QCOMPARE(*atos.rows.front()->acrescimo_maximo, Money::fromUnits(9999999900));
    QVERIFY(!atos.rows.front()->valor_fermoju || *atos.rows.front()->valor_fermoju == Money());
  }

  // Each act line carries the stock row bound to it, or an empty one.
  void actLinesCarryTheirStockRow() {
    exec(QStringLiteral(
        "delete from caixa_selos_estoque; delete from caixa_mov_itens;"
        "insert into caixa_mov_itens (id, indice, ato_codigo) values (601, 88, '1'), (602, 88, '2'), (603, 88, '3'), (604, 89, '4');"
        "insert into caixa_selos_estoque (id, tipo, selo, caixa_mov_itens_id) values "
        "(11, 5, 'AAA000001', 602), (12, 9, 'AAA000002', 604), (13, 5, 'AAA000003', null), (14, 6, 'AAA000004', 603)"));
    const auto lines = TContainerFactory::caixa_mov_itens()->FindWhere(QStringLiteral("caixa_mov_itens.indice = :id"),
                                                                       {{QStringLiteral("id"), 88}}, QStringLiteral("caixa_mov_itens.id"));
    QCOMPARE(int(lines.size()), 3);
    const Tcaixa_selos_estoque& none = lines.rows[0]->caixa_selos_estoque;
    // A line without stock still carries an object: its id is 0 and its optional fields are unset,
    // while Tipo() turns the unset type into 0.
    QCOMPARE(none.id, 0);
    QVERIFY(!none.tipo);
    QCOMPARE(none.Tipo(), 0);
    QVERIFY(!none.selo);
    QCOMPARE(lines.rows[1]->caixa_selos_estoque.id, 11);
    QCOMPARE(lines.rows[1]->caixa_selos_estoque.Tipo(), 5);
    QCOMPARE(*lines.rows[1]->caixa_selos_estoque.selo, QStringLiteral("AAA000001"));
    // Only two stock rows belong to these three lines, so matching by position would shift them.
    // The third line getting type 6 and the key 603 shows that they are matched by key.
    QCOMPARE(lines.rows[2]->caixa_selos_estoque.Tipo(), 6);
    QCOMPARE(*lines.rows[2]->caixa_selos_estoque.caixa_mov_itens_id, 603);
  }

  // A user's name and CPF/CNPJ come from its client version; a user whose
  // version is missing has neither.
  void usersCarryTheirClientVersion_data() {
    // The value is pasted into the insert as SQL, which is how "null" becomes a real null and not
    // a text.
    QTest::addColumn<QString>("versionId");  // of the user's row
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cpfcnpj");
    // Client 9101 has two versions, 'ANA' and 'ANA SOUZA'. The user points to 7102, so the name
    // has to come from that version and not from the other one.
    QTest::newRow("version") << QStringLiteral("7102") << QStringLiteral("ANA SOUZA") << QStringLiteral("987.654.321-00");
    QTest::newRow("no version") << QStringLiteral("null") << QString() << QString();
    QTest::newRow("version gone") << QStringLiteral("7999") << QString() << QString();
  }
  // The client row outlives the data rows, hence the insert ignore. Foreign key checks are
  // switched off just for the users, since version 7999 does not exist and the insert would be
  // refused; they are switched on again in the same batch because the setting stays with the db_
  // session.
  void usersCarryTheirClientVersion() {
    QFETCH(QString, versionId);
    QFETCH(QString, nome);
    QFETCH(QString, cpfcnpj);
    // A row pointing to a version that is not there came in with data from elsewhere.
    exec(QStringLiteral(
             "delete from db_sist_usuario; delete from db_sist_cliente_historico;"
             "insert ignore into db_sist_cliente (id, cpfCnpj) values (9101, '987.654.321-00');"
             "insert into db_sist_cliente_historico (id, db_sist_cliente_id, nomeCompleto, cpfCnpj) values "
             "(7101, 9101, 'ANA', '987.654.321-00'), (7102, 9101, 'ANA SOUZA', '987.654.321-00');"
             "set foreign_key_checks = 0;"
             "insert into db_sist_usuario (id, login, senha, db_sist_cliente_historico_id) values (1, 'ana', 'h', %1),"
             "(2, 'outro', 'h', 7101);"
             "set foreign_key_checks = 1")
             .arg(versionId));
    const auto users = TContainerFactory::db_sist_usuario()->FindWhere(QStringLiteral("db_sist_usuario.login = :login"),
                                                                       {{QStringLiteral("login"), QStringLiteral("ana")}});
    QCOMPARE(int(users.size()), 1);
    const Tdb_sist_cliente_historico& v = users.rows.front()->db_sist_cliente_historico;
    // value_or makes an unset field and an empty text equal, so the two rows without a version can
    // expect a plain empty string.
    QCOMPARE(v.nomeCompleto.value_or(QString()), nome);
    QCOMPARE(v.cpfcnpj.value_or(QString()), cpfcnpj);
    // Read together, each user keeps its own version.
    const auto all = TContainerFactory::db_sist_usuario()->Find();
    // Both users are read, including one whose version is missing: a missing version must not drop
    // its user from the result.
    QCOMPARE(all.rows.size(), size_t(2));
    for (const auto& u : all.rows) {
      const QString name = u->db_sist_cliente_historico.nomeCompleto.value_or(QString());
      // The user 'outro' has version 7101 in every data row and so is always 'ANA', while 'ana'
      // gets the row's own name. With version 7999, for example, the names are '' and 'ANA', which
      // shows that nothing spills from one user to the other.
      QCOMPARE(name, *u->login == QLatin1String("ana") ? nome : QStringLiteral("ANA"));
    }
  }

  // Condition values are bound: text never becomes condition syntax.
  void conditionValuesAreBound() {
    exec(QStringLiteral("delete from caixa_mov_atendimento;"
                        "insert into caixa_mov_atendimento (atendimento, cliente) values ('B1', 'O''BRIEN'), ('B2', 'OUTRO')"));
    const auto f = TContainerFactory::caixa_mov_atendimento();
    // Pasted between quotes, this value would make the condition true for both rows. Bound, it is
    // just a name that nobody has, so no row comes back.
    QCOMPARE(int(f->FindWhere(QStringLiteral("caixa_mov_atendimento.cliente = :c"),
                              {{QStringLiteral("c"), QStringLiteral("x' or '1'='1")}}).size()), 0);
    // The backslash variant catches escaping that only doubles quotes: the backslash would use up
    // the first quote, the second would end the literal, and the rest would be read as SQL.
    QCOMPARE(int(f->FindWhere(QStringLiteral("caixa_mov_atendimento.cliente = :c"),
                              {{QStringLiteral("c"), QStringLiteral("x\\' or 1=1 -- ")}}).size()), 0);
    // The positive case: a quote that really belongs to the name still finds its row, so the zeros
    // above do not come from quotes failing to match in general.
    const auto one = f->FindWhere(QStringLiteral("caixa_mov_atendimento.cliente = :c"), {{QStringLiteral("c"), QStringLiteral("O'BRIEN")}});
    QCOMPARE(int(one.size()), 1);
    QCOMPARE(*one.rows.front()->atendimento, QStringLiteral("B1"));
  }

  // A lookup opens a closed connection for itself and closes it again, also
  // when it fails; an open one stays open. Errors reach the caller.
  void lookupsLeaveTheConnectionAsTheyFoundIt() {
    TDModule& dm = TDModule::GetInstance();
    // Earlier lookups or another order of tests could have left either state, so the test begins
    // by closing the connection.
    dm.FDConnection1().close();
    TContainerFactory::caixa_atos()->Find();
    QVERIFY(!dm.FDConnection1().isConnected());
    // The unknown column is refused by the server, so the failure comes after the connection has
    // been opened. That is the path on which closing it again could be forgotten.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TContainerFactory::caixa_atos()->FindWhere(QStringLiteral("caixa_atos.nao_existe = 1")));
    QVERIFY(!dm.FDConnection1().isConnected());
    // Now the caller opens the connection itself; the lookup that follows must not close what it
    // did not open.
    QVERIFY(dm.OnLineDB());
    TContainerFactory::caixa_mov_itens()->Find();
    QVERIFY(dm.FDConnection1().isConnected());
  }

  // The lookups and the fills are served by indexes, not by table scans.
  void lookupsAreServedByIndexes_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::newRow("attendance by number") << "caixa_mov_atendimento" << "caixa_mov_atendimento.atendimento = 'X5'";
    // The bulk attendances are one minute apart from 1 January 2025, about two days in all, so
    // none falls in this period and reading the range by index is clearly cheaper than a scan.
    QTest::newRow("attendances by day") << "caixa_mov_atendimento"
                                        << "caixa_mov_atendimento.data between '2026-12-01' and '2026-12-16 23:59:59'";
    QTest::newRow("act lines of an attendance") << "caixa_mov_itens" << "caixa_mov_itens.indice = 5";
    // The lists of ids here and in the client versions row have the form of a fill for several
    // rows at once.
    QTest::newRow("stock of act lines") << "caixa_selos_estoque" << "caixa_selos_estoque.caixa_mov_itens_id IN (1, 2, 3)";
    QTest::newRow("catalogue act") << "caixa_atos"
                                   << "caixa_atos.codigo = 1001 and '2026-12-16' between caixa_atos.data_inicial and caixa_atos.data_final";
    QTest::newRow("user by login") << "db_sist_usuario" << "db_sist_usuario.login = 'ana'";
    QTest::newRow("client versions") << "db_sist_cliente_historico" << "db_sist_cliente_historico.id IN (1, 2)";
  }
  // The bulk insert ends with analyze table, which renews the statistics the optimizer decides by;
  // without it the plan could still be based on the nearly empty tables.
  void lookupsAreServedByIndexes() {
    QFETCH(QString, table);
    QFETCH(QString, condition);
    // Enough rows that a scan would cost more than the index.
    if (!filled_) exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo) select seq, '1' from seq_1_to_3000;"
                        "insert into caixa_mov_atendimento (atendimento, data) select concat('X', seq), "
                        "'2025-01-01' + interval seq minute from seq_1_to_3000;"
                        "insert into caixa_atos (data_inicial, data_final, codigo) select '2020-01-01', '2020-12-31', seq "
                        "from seq_1_to_3000;"
                        "insert into caixa_selos_estoque (tipo, selo) select 1, concat('S', seq) from seq_1_to_3000;"
                        "analyze table caixa_mov_itens, caixa_mov_atendimento, caixa_atos, caixa_selos_estoque"));
    // Set only after exec has returned: if the insert throws, the flag stays false and the next
    // data row tries again.
    filled_ = true;
    // EXPLAIN gives the plan without reading the page. The limit is a page of 100 and the one row
    // beyond it that would show more matched, because the limit can influence which plan is
    // chosen.
    const DbResult plan = db_.query(QStringLiteral("EXPLAIN SELECT * FROM %1 WHERE %2 LIMIT 101").arg(table, condition));
    // The columns are looked up by name, so the test does not depend on their order in the
    // server's answer.
    const int type = plan.columnIndex(u"type");
    const int key = plan.columnIndex(u"key");
    // ALL is the server's word for reading the whole table. The key column on the next line names
    // the index actually chosen, so a plan that gives no type at all does not pass either.
    QVERIFY2(plan.text(0, type) != QStringLiteral("ALL"), qPrintable(plan.text(0, type)));
    QVERIFY2(!plan.text(0, key).isEmpty(), "an index serves the lookup");
  }
};

QTEST_MAIN(tst_SealEntities)
#include "tst_SealEntities.moc"
