// The act catalogue lookup and the protest titles through the mapping layer,
// against the real catalogue and title tables.
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/entity/Tcaixa_atos.h"

// Seeds four catalogue rows into a new schema, looks acts up by code, date and document value, and
// reads protest titles in pages, with the entities reaching the database over the connection given
// to the factory. initTestCase hands db_ to the factory before a test loads an entity, and
// cleanupTestCase takes it back before the connection closes. The lookup tests rest on the seeded
// rows, so a changed period, band or insert order changes what they prove. The protest test fills
// its own table, and the last test runs the declared mappings against the schema.
class TestEntities : public QObject {
  Q_OBJECT
  DbConnection db_{QStringLiteral("mapping")};

  // The first arg() fills both places of %1, the code and the short description; the second call
  // fills %2 to %7 in one pass, so a percent sign inside a value is not taken for a placeholder.
  // The bands and the fee go in without quotes, so they must be plain numbers with a decimal
  // point. Nothing is escaped here.
  void addAct(int codigo, const QString& ref, const QString& de, const QString& ate, const QString& bandFrom,
              const QString& bandTo, const QString& emolumento) {
    db_.exec(QStringLiteral("insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, "
                            "acrescimo_inicial, acrescimo_final, valor_emolumento, descricao_abreviada, "
                            "descricao_explicativa) values (%1, '%2', 'CE', '%3', '%4', %5, %6, %7, 'ATO %1', 'texto')")
                 .arg(codigo).arg(ref, de, ate, bandFrom, bandTo, emolumento));
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    TDBContainerFactory::SetConnection(&db_);
    // Act 1001 in two periods with a gap; act 1002/1003 share one reference in two bands.
    addAct(1001, QStringLiteral("R1001"), QStringLiteral("2019-01-01"), QStringLiteral("2019-06-30"),
           QStringLiteral("0"), QStringLiteral("999999"), QStringLiteral("10.5"));
    addAct(1001, QStringLiteral("R1001"), QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"),
           QStringLiteral("0"), QStringLiteral("999999"), QStringLiteral("11.25"));
    // The upper band goes in first and so gets the lower id. A lookup at exactly 100, which both
    // bands contain, would return 1003 if it went by insertion order; the edge case below expects
    // 1002.
    addAct(1003, QStringLiteral("R1002"), QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"),
           QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("30"));
    addAct(1002, QStringLiteral("R1002"), QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"),
           QStringLiteral("0.01"), QStringLiteral("100"), QStringLiteral("20"));
  }
  void cleanupTestCase() {
    // The factory holds the address of a member of this class, so it is cleared while that
    // connection still exists.
    TDBContainerFactory::SetConnection(nullptr);
    db_.close();
    TestDatabase::dropSchema();
  }

  void catalogueLookup_data() {
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("found");  // 0: codigo stays empty
    QTest::addColumn<QString>("emolumento");
    QTest::newRow("2020 row of act 1001") << 1001 << QDate(2020, 5, 1) << "0" << 1001 << "11.2500";
    QTest::newRow("2019 row of act 1001") << 1001 << QDate(2019, 1, 1) << "0" << 1001 << "10.5000";
    QTest::newRow("last day of a period") << 1001 << QDate(2019, 6, 30) << "5" << 1001 << "10.5000";
    // 1 September 2019 lies after the first period's end on 30 June and before the second one
    // starts on 1 January 2020, so neither row of the act fits.
    QTest::newRow("between two periods") << 1001 << QDate(2019, 9, 1) << "0" << 0 << "";
    QTest::newRow("code not in catalogue") << 4711 << QDate(2020, 5, 1) << "0" << 0 << "";
    QTest::newRow("value inside lower band") << 1002 << QDate(2020, 5, 1) << "50.5" << 1002 << "20.0000";
    // The code only leads to its reference: 1002 gives R1002, and of the rows under R1002 the band
    // 100 to 200 holds 150, which is the row of act 1003. The code found can therefore differ from
    // the code asked for.
    QTest::newRow("value moves to other code of reference") << 1002 << QDate(2020, 5, 1) << "150" << 1003 << "30.0000";
    QTest::newRow("value on the edge of two bands: lower band") << 1003 << QDate(2020, 5, 1) << "100" << 1002 << "20.0000";
    // The smallest step at four decimals: 100.0001 is past the lower band's inclusive end, so just
    // the upper band is left.
    QTest::newRow("one unit above the edge") << 1002 << QDate(2020, 5, 1) << "100.0001" << 1003 << "30.0000";
    // The lower band starts at 0.01, so zero matches neither row of R1002, while act 1001 with its
    // band from 0 does accept zero.
    QTest::newRow("zero outside every band") << 1002 << QDate(2020, 5, 1) << "0" << 0 << "";
    QTest::newRow("value above every band") << 1002 << QDate(2020, 5, 1) << "200.01" << 0 << "";
  }
  void catalogueLookup() {
    QFETCH(int, codigo);
    QFETCH(QDate, data);
    QFETCH(QString, valor);
    QFETCH(int, found);
    QFETCH(QString, emolumento);
    Tcaixa_atos a;
    a.SetCodigo(codigo).SetData(data).SetValorDocumento(*Money::parseDecimal(valor)).Load();
    if (found == 0) {
      // An empty codigo is the sign of a failed lookup. The return skips the remaining checks,
      // which need a loaded row.
      QVERIFY(!a.codigo.has_value());
      return;
    }
    QCOMPARE(a.codigo.value_or(-1), found);
    QCOMPARE(a.valor_emolumento->toDecimalText(4), emolumento);
    QCOMPARE(a.uf.value_or(QString()), QStringLiteral("CE"));
    QCOMPARE(a.descricao_explicativa, QStringLiteral("texto"));
    // Both ends of the period count, as the row for 30 June 2019 shows.
    QVERIFY(a.data_inicial.date() <= data && data <= a.data_final.date());
  }

  // A failed Load on an object already in use empties codigo and leaves the other fields as they
  // were. Callers must test codigo before they use the fee or the reference, or they would read
  // act 1001's 11.25 as the fee of 4711. QueryCodigo still tells which code was asked for.
  void failedLookupKeepsTheRowLoadedBefore() {
    Tcaixa_atos a;
    a.SetCodigo(1001).SetData(QDate(2020, 2, 2)).SetValorDocumento(Money()).Load();
    QCOMPARE(a.codigo.value_or(0), 1001);
    a.SetCodigo(4711).Load();
    QVERIFY(!a.codigo.has_value());
    QCOMPARE(a.valor_emolumento->toDecimalText(2), QStringLiteral("11.25"));
    QCOMPARE(a.referencia.value_or(QString()), QStringLiteral("R1001"));
    QCOMPARE(a.QueryCodigo(), 4711);
  }

  // Compares the condition character for character, line breaks included. The value is written
  // with four decimals, so 1500.5 becomes 1500.5000, and the date in ISO form. The inner select
  // needs its limit because one code can have several rows, as act 1001 has one for each period.
  void lookupConditionIsThePlainDecimalText() {
    QCOMPARE(Tcaixa_atos::LoadCondition(1001, QDate(2020, 1, 2), *Money::parseDecimal(u"1500.5")),
             QStringLiteral(" (referencia = (select referencia from caixa_atos where codigo = '1001' order by id limit 1))\n"
                            " and ('2020-01-02' between data_inicial and data_final)\n"
                            " and ('1500.5000' between acrescimo_inicial and acrescimo_final)"));
  }

  // EXPLAIN gives one row for each table access, including the inner select on the reference; type
  // ALL means a full table scan. A failure prints the name of the table that was scanned.
  void lookupIsServedByIndexes() {
    const QString sql = Entity::pageSql(Tcaixa_atos::Mapping(),
                                        Tcaixa_atos::LoadCondition(1001, QDate(2020, 1, 2), Money()),
                                        QStringLiteral("acrescimo_inicial, id"), 1, 0);
    const DbResult r = db_.query(QStringLiteral("EXPLAIN ") + sql);
    for (int i = 0; i < r.rowCount(); ++i)
      QVERIFY2(r.text(i, r.columnIndex(u"type")) != QStringLiteral("ALL"), qPrintable(r.text(i, r.columnIndex(u"table"))));
  }

  void protestTitlesInPagesOrAllAtOnce() {
    // The counts of 100, 50 and 150 below hold only if the table starts empty.
    db_.exec(QStringLiteral("delete from tb_protesto"));
    QStringList values;
    for (int i = 1; i <= 150; ++i)
      values << QStringLiteral("(%1, 'APONTADO', 'DEVEDOR %1', %1.5, '2020-03-04', 'SIM', 'obs')").arg(i);
    db_.exec(QStringLiteral("insert into tb_protesto (numero, situacao, dev_nome, tit_valor, data, proc_eletronico, observacao) values ") +
             values.join(QLatin1Char(',')));
    auto paged = TDBContainerFactory::db_protesto();
    QCOMPARE(paged->PageSize(), 100);
    QCOMPARE(int(paged->FindWhere(QStringLiteral("situacao = 'APONTADO'"), QStringLiteral("numero")).size()), 100);
    // Pages count from zero: page 0 holds numbers 1 to 100, so page 1 starts at 101 and has the
    // remaining 50.
    auto second = paged->FindWhere(QStringLiteral("situacao = 'APONTADO'"), QStringLiteral("numero"), 1);
    QCOMPARE(int(second.size()), 50);
    QCOMPARE(second.front()->numero.value_or(0), 101);

    // A page size of -1 lifts the limit; the last check of this test gets all 150 rows at once
    // that way, with an empty condition.
    auto all = TDBContainerFactory::db_protesto(-1)->FindWhere(QStringLiteral("numero in (3, 77, 149)"), QStringLiteral("numero"));
    QCOMPARE(int(all.size()), 3);
    // Sorted by numero the result is 3, 77, 149, so index 1 is title 77 with the value 77.5 from
    // the insert.
    const Tdb_protesto& t = *all[1];
    QCOMPARE(t.numero.value_or(0), 77);
    QCOMPARE(t.dev_nome.value_or(QString()), QStringLiteral("DEVEDOR 77"));
    QCOMPARE(t.tit_valor->toDecimalText(2), QStringLiteral("77.50"));
    QCOMPARE(t.data->date(), QDate(2020, 3, 4));
    QCOMPARE(t.observacao.value_or(QByteArray()), QByteArray("obs"));
    // The insert names neither pt_livro nor custas_aguardar: the first comes back without a value,
    // the second as NÃO.
    QVERIFY(!t.pt_livro.has_value());
    QCOMPARE(t.custas_aguardar.value_or(QString()), QStringLiteral("NÃO"));
    QCOMPARE(int(TDBContainerFactory::db_protesto(-1)->FindWhere(QString()).size()), 150);
  }

  // Every column an entity declares exists in its table, where the table exists.
  void declaredColumnsExist() {
    // A generic lambda, so it accepts the mapping of each entity whatever its type.
    auto check = [&](const auto& table) {
      const DbResult r = db_.query(QStringLiteral("select count(*) from information_schema.tables where table_schema = database() and table_name = ") +
                                   db_.quote(table.name));
      if (r.text(0, 0).toInt() == 0) return;
      // The result is dropped; the statement is run for its column list, and an unknown column has
      // to show as an error of the query itself.
      db_.query(Entity::pageSql(table, QString(), QString(), 0, 0));
    };
    check(Tcaixa_atos::Mapping());
    check(Tdb_protesto::Mapping());
    check(Tdb_sist_cliente::Mapping());
    check(Tcaixa_mov::Mapping());
    check(Tcaixa_mov_atendimento::Mapping());
    check(Tdb_atendimento::Mapping());
    check(Ttb_notas_autografo::Mapping());
    check(Ttb_ri_00_talao::Mapping());
  }
};

QTEST_GUILESS_MAIN(TestEntities)
#include "tst_Entities.moc"
