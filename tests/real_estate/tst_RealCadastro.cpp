// The property record against the real database: the cash-register entry of
// its numeric fields, the checks of a save in order, the composed title,
// stored values missing from the lists, exact decimals, the split and the
// relation, and the indicator number taken under lock by eight desks at once.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "common/ClusterDesks.h"
#include "FailureOf.h"
#include "tst_RealFixture.h"

// Exercises RealCadastro from typed text to stored row. The slots for typing, title and checks
// work on plain values; the others pass a RealRegistro around: Novo(), Ler(), Desmembrar() or
// Relacionar() supplies it, Gravar() writes it and returns its id, and SQL reads the row back. The
// table and the REAL counter are expected to start empty in each slot, so indicators can be
// compared with literal numbers. Gravar()'s last argument is true only where a relation is saved.
class tst_RealCadastro : public QObject, RealRecordsDesk {
  Q_OBJECT
 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // A failed QCOMPARE or QVERIFY returns from its slot at once, so the drop at the end of the
    // failure test may not be reached. A trigger left behind would make the inserts of later slots
    // fail.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    clearRecords();
  }

  // Digitar() returns the whole new field text, or no value when the key is refused. Digits enter
  // at the right and push the others left across a fixed comma, so the number of decimals never
  // changes while typing.
  void numericFieldsTakeDigitsLikeACashRegister() {
    const QString sufixo = QStringLiteral(" m²");
    QString t;  // an empty field
    QStringList shown;
    for (QChar c : QStringLiteral("20571")) {
      // With four decimals, 2 gives 0,0002, the next 0 gives 0,0020, and after 5, 7 and 1 the
      // field reads 2,0571. The unit stays behind the number at each step.
      t = *RealCadastro::Digitar(t, c, 4, sufixo);
      shown << t;
    }
    QCOMPARE(shown, (QStringList{"0,0002 m²", "0,0020 m²", "0,0205 m²", "0,2057 m²", "2,0571 m²"}));
    // Character 8 is backspace: it takes off the last digit, not the last letter of the unit, so
    // 2,0571 falls back to 0,2057.
    t = *RealCadastro::Digitar(t, QChar(8), 4, sufixo);
    QCOMPARE(t, QStringLiteral("0,2057 m²"));
    // A key that is no digit is ignored, which differs from a refusal: the result holds the
    // unchanged text.
    QCOMPARE(*RealCadastro::Digitar(t, u'A', 4, sufixo), t);
    // Thousands points, two decimals.
    QString m = QStringLiteral("0,00 m");
    for (QChar c : QStringLiteral("1234567")) m = *RealCadastro::Digitar(m, c, 2, QStringLiteral(" m"));
    QCOMPARE(m, QStringLiteral("12.345,67 m"));
    // Deleting the last digit that counts leaves a zero with its decimals and unit, not an empty
    // field.
    QCOMPARE(*RealCadastro::Digitar(QStringLiteral("0,01 m"), QChar(8), 2, QStringLiteral(" m")), QStringLiteral("0,00 m"));
    // More than the column holds is refused; the field stays.
    QString big = QStringLiteral("0,00 m");
    // Seventeen nines still fit, 15 before the comma and 2 after it. The eighteenth must come back
    // without a value, so a caller has to test the result before using it.
    for (int i = 0; i < 17; ++i) big = *RealCadastro::Digitar(big, u'9', 2, QStringLiteral(" m"));
    QVERIFY(!RealCadastro::Digitar(big, u'9', 2, QStringLiteral(" m")));
  }

  // An empty part drops out together with its comma, so neither a double separator nor a trailing
  // one remains.
  void theTitleIsComposedFromTheStreet_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("bairro");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("with house number") << "10" << "CENTRO" << "RUA A, 10, CENTRO";
    QTest::newRow("without house number") << "" << "CENTRO" << "RUA A, CENTRO";
    QTest::newRow("without neighbourhood") << "10" << "" << "RUA A, 10";
  }
  void theTitleIsComposedFromTheStreet() {
    QFETCH(QString, numero);
    QFETCH(QString, bairro);
    QFETCH(QString, titulo);
    QCOMPARE(RealCadastro::ComporTitulo(QStringLiteral("RUA A"), numero, bairro), titulo);
  }

  // The order is pinned by rows with several faults at once: with zone 4, registration x, no
  // street and no situation, only the zone may be reported. The next rows correct one field at a
  // time, and each message must be that of the first fault left.
  void theChecksOfASaveComeInOrder_data() {
    QTest::addColumn<QString>("zona");
    QTest::addColumn<QString>("matricula");
    QTest::addColumn<bool>("logradouro");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("zone 4 stored") << "4" << "x" << false << "" << "Informe a zona.";
    QTest::newRow("no zone") << "" << "12" << true << "ATIVO" << "Informe a zona.";
    QTest::newRow("registration") << "1" << "12a" << false << "" << "Matrícula inválida.";
    QTest::newRow("empty registration") << "2" << "" << true << "ATIVO" << "Matrícula inválida.";
    QTest::newRow("street") << "3" << "12" << false << "" << "Nescessário informar o logradouro.";
    QTest::newRow("situation") << "1" << "12" << true << "" << "Informe a situação.";
    QTest::newRow("all given") << "1" << "12" << true << "CANCELADO" << "";
  }
  void theChecksOfASaveComeInOrder() {
    QFETCH(QString, zona);
    QFETCH(QString, matricula);
    QFETCH(bool, logradouro);
    QFETCH(QString, situacao);
    QFETCH(QString, mensagem);
    RealRegistro r = RealCadastro::Novo();
    r.matricula_zona = zona;
    r.matricula_numero = matricula;
    // The checks receive only the record and no connection, so 7 need not be a stored street; 0
    // means none was chosen.
    r.logradouro = logradouro ? 7 : 0;
    r.situacao = situacao;
    // The second group of checks runs only when the first finds nothing, so a record yields one
    // message at a time.
    QString m = RealCadastro::ValidarAntesDoTitulo(r);
    if (m.isEmpty()) m = RealCadastro::ValidarDepoisDoTitulo(r);
    QCOMPARE(m, mensagem);
  }

  // Escolher() returns the position of a value in a list. For a missing value its last argument
  // decides: true appends the value and returns the new position, false returns -1 and leaves the
  // list alone.
  void storedValuesMissingFromAListAreAddedOrLeftUnchosen() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int id = imovelDe(rua, QStringLiteral("55"));
    // Written by SQL to get values that the lists do not offer into a stored row.
    db().exec(QStringLiteral("update db_ri_04_real set cad_tipo = 'BOX', matricula_zona = '4' where id = %1").arg(id));
    RealRegistro r = RealCadastro::Ler(db(), id);
    QStringList tipos = RealCadastro::ListaTipo();
    // The appended value lands at the end, so its index equals the size of the untouched list.
    QCOMPARE(RealCadastro::Escolher(tipos, r.cad_tipo, true), int(RealCadastro::ListaTipo().size()));
    QCOMPARE(tipos.last(), QStringLiteral("BOX"));
    QStringList zonas = RealCadastro::ListaZona();
    QCOMPARE(RealCadastro::Escolher(zonas, r.matricula_zona, false), -1);
    QCOMPARE(zonas, RealCadastro::ListaZona());
    // An empty value is not appended even when adding is allowed; otherwise the list would gain a
    // blank entry.
    QCOMPARE(RealCadastro::Escolher(tipos, QString(), true), -1);
    // Saved as it stands: BOX stays.
    r.matricula_zona = QStringLiteral("2");
    RealCadastro::Gravar(db(), r, false);
    QCOMPARE(scalar(QStringLiteral("select concat(cad_tipo, '|', matricula_zona) from db_ri_04_real where id = %1").arg(id)),
             QStringLiteral("BOX|2"));
  }

  // The texts carry thousands points, a decimal comma and a unit, and each must arrive as a plain
  // decimal: 12.345,67 m becomes 12345.67. Reading the row back has to rebuild the same text.
  void numericFieldsReachTheTableAsExactDecimals() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    RealRegistro r = RealCadastro::Novo();
    r.logradouro = rua;
    r.matricula_numero = QStringLiteral("77");
    r.logradouro_testada_m_ = QStringLiteral("12.345,67 m");
    r.pos_distancia_m_ = QStringLiteral("0,10 m");
    r.area_terreno_m2 = QStringLiteral("1.234.567.890,1234 m²");
    r.area_construcao_m2 = QStringLiteral("0,0001 m²");
    r.area_fracao_m_ = QStringLiteral("33,3333 %");
    const int id = RealCadastro::Gravar(db(), r, false);
    // area_privativa_m2 was not filled in and must be stored as 0.0000. concat_ws skips nulls, so
    // a null there would shorten the result and fail the comparison.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', logradouro_testada_m_, pos_distancia_m_, area_terreno_m2, "
                                   "area_construcao_m2, area_privativa_m2, area_fracao_m_) from db_ri_04_real where id = %1")
                        .arg(id)),
             QStringLiteral("12345.67|0.10|1234567890.1234|0.0001|0.0000|33.3333"));
    const RealRegistro l = RealCadastro::Ler(db(), id);
    QCOMPARE(l.area_terreno_m2, QStringLiteral("1.234.567.890,1234 m²"));
    QCOMPARE(l.logradouro_testada_m_, QStringLiteral("12.345,67 m"));
    QCOMPARE(l.area_fracao_m_, QStringLiteral("33,3333 %"));
    QCOMPARE(l.logradouro, rua);
    QCOMPARE(l.titulo, r.titulo);
  }

  void aNewRecordTakesTheNextIndicatorAndKeepsItOnEdit() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int a = imovelDe(rua, QStringLiteral("1"));
    const int b = imovelDe(rua, QStringLiteral("2"));
    QCOMPARE(scalar(QStringLiteral("select group_concat(numero order by id) from db_ri_04_real")), QStringLiteral("1,2"));
    // A record from Ler() makes Gravar() change the existing row, so indicator 1 stays and the
    // counter remains at 2.
    RealRegistro r = RealCadastro::Ler(db(), a);
    r.titulo = QStringLiteral("EDITADO");
    RealCadastro::Gravar(db(), r, false);
    QCOMPARE(scalar(QStringLiteral("select concat(numero, '|', titulo) from db_ri_04_real where id = %1").arg(a)),
             QStringLiteral("1|EDITADO"));
    QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'REAL'")), QStringLiteral("2"));
    Q_UNUSED(b);
  }

  void aSplitDerivesANewNumberedRecordAndLeavesTheSource() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int fonte = imovelDe(rua, QStringLiteral("15"));
    // Cancelling the source first shows that the split does not copy its situation: the new record
    // must be ATIVO.
    db().exec(QStringLiteral("update db_ri_04_real set situacao = 'CANCELADO' where id = %1").arg(fonte));
    RealRegistro r = RealCadastro::Desmembrar(RealCadastro::Ler(db(), fonte), fonte);
    QCOMPARE(r.situacao, QStringLiteral("ATIVO"));
    // A zero indicator on the derived record goes with Gravar() drawing the next one, here 2
    // because the source holds 1.
    QCOMPARE(r.numero, 0);
    const int id = RealCadastro::Gravar(db(), r, false);
    QVERIFY(id != fonte);
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', db_ri_04_real_id, numero, situacao, matricula_numero) "
                                   "from db_ri_04_real where id = %1")
                        .arg(id)),
             QStringLiteral("%1|2|ATIVO|15").arg(fonte));
    // ifnull makes the empty source link visible; concat_ws would otherwise leave it out without a
    // trace.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', ifnull(db_ri_04_real_id, 'null'), numero, situacao) "
                                   "from db_ri_04_real where id = %1")
                        .arg(fonte)),
             QStringLiteral("null|1|CANCELADO"));
  }

  void aRelationKeepsItsSourcesIndicatorAndSource() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int avo = imovelDe(rua, QStringLiteral("14"));
    const int fonte = imovelDe(rua, QStringLiteral("15"));
    // Indicator 120 lies far from the series, so a copied number cannot be mistaken for a newly
    // drawn one, which would be 3. The link to avo gives the source a source of its own.
    db().exec(QStringLiteral("update db_ri_04_real set numero = 120, db_ri_04_real_id = %1 where id = %2").arg(avo).arg(fonte));
    RealRegistro r = RealCadastro::Relacionar(RealCadastro::Ler(db(), fonte));
    const int id = RealCadastro::Gravar(db(), r, true);
    // The relation points to avo, not to fonte: it stands beside its source rather than below it.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', numero, db_ri_04_real_id) from db_ri_04_real where id = %1").arg(id)),
             QStringLiteral("120|%1").arg(avo));
    QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'REAL'")), QStringLiteral("2"));
  }

  // Id 0 stands for no source. Ler() must then yield a record with empty list fields, which
  // Escolher() answers with -1.
  void aSplitOrRelationWithoutSourceChoosesNothing() {
    const RealRegistro d = RealCadastro::Desmembrar(RealCadastro::Ler(db(), 0), 0);
    QCOMPARE(d.situacao, QStringLiteral("ATIVO"));
    QCOMPARE(d.origem, 0);
    QVERIFY(d.matricula_zona.isEmpty());
    QVERIFY(d.cad_tipo.isEmpty());
    QVERIFY(RealCadastro::Relacionar(RealCadastro::Ler(db(), 0)).cad_localizacao.isEmpty());
  }

  void aFailureInTheLastStatementWritesNothing() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    // The trigger stops the insert into the property table, so whatever Gravar() did before it,
    // such as drawing an indicator, has to be undone too.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_04_real for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'"));
    RealRegistro r = RealCadastro::Novo();
    r.logradouro = rua;
    r.matricula_numero = QStringLiteral("9");
    try {
      RealCadastro::Gravar(db(), r, false);
      QFAIL("saved");
    } catch (const EDatabaseError& e) {
      // Checking the text makes sure the failure is the trigger's and not some earlier error.
      QVERIFY(e.message().contains(QStringLiteral("falha no fim")));
    }
    QCOMPARE(count(QStringLiteral("db_ri_04_real")), 0);
    // Had the drawn number survived the rollback, this would read 1 and the retry below would get
    // 2.
    QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'REAL'")), QStringLiteral("0"));
    // The id must still be 0 after the failure, so the same object can be saved again as a new
    // record.
    QCOMPARE(r.id, 0);
    db().exec(QStringLiteral("drop trigger falha_no_fim"));
    QCOMPARE(RealCadastro::Gravar(db(), r, false) > 0, true);
    QCOMPARE(scalar(QStringLiteral("select numero from db_ri_04_real")), QStringLiteral("1"));
  }

  void eightDesksGetDistinctIndicators() {
    constexpr int kDesks = 8;
    constexpr int kRecords = 500;
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const QString firstError = ClusterDesks::runAtOnce(kDesks, [&](int d) {
      // Each desk works on its own connection, so the saves compete in the database as separate
      // sessions.
      auto c = desk();
      for (int i = 0; i < kRecords; ++i) {
        // Starting from Novo() in each round makes each save an insert that needs an indicator of
        // its own.
        RealRegistro r = RealCadastro::Novo();
        r.logradouro = rua;
        r.matricula_numero = QString::number(d * kRecords + i);
        RealCadastro::Gravar(*c, r, false);
      }
    });
    QVERIFY2(firstError.isEmpty(), qPrintable(firstError));
    // Eight desks with 500 saves each must fill 1 to 4000 exactly: a number given twice lowers the
    // distinct count, a skipped one raises the maximum.
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct numero), '|', min(numero), '|', max(numero)) "
                                   "from db_ri_04_real")),
             QStringLiteral("4000|4000|1|4000"));
  }
};

QTEST_MAIN(tst_RealCadastro)
#include "tst_RealCadastro.moc"
