// Streets with dated names against the real database: the search by name,
// neighbourhood and street number, the names kept in date order, the save of
// a street with its names in one transaction, and the removal of a name,
// stored, or refused while a property points to it.
#include <QtTest>

#include "FailureOf.h"
#include "tst_RealFixture.h"

// Exercises the Logradouros functions on streets whose names are separate dated rows. The street()
// helper stores a street and returns ids of its names, not of the street, so tests look up the
// street through the name's indice before calling Ler. They then change the record in memory, hand
// it to Gravar and compare the tables. A name with id 0 is inserted, one with an id is updated,
// and ids in removidos are deleted.
class tst_Logradouros : public QObject, RealRecordsDesk {
  Q_OBJECT
 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // A test that fails early leaves its trigger behind, so it is removed before each test and not
    // after the one that made it.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    clearRecords();
  }

  void theSearchFindsNamesNeighbourhoodsAndNumbers_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("nomes");
    // "FLOR" matches only at the start: FLORIANO PEIXOTO by its name and RUA B by its
    // neighbourhood FLORESTA. RUA DAS FLORES appears only with the leading % of the next row.
    QTest::newRow("prefix of name or neighbourhood") << "FLOR" << QStringList{"FLORIANO PEIXOTO", "RUA B"};
    QTest::newRow("anywhere") << "%FLOR%" << QStringList{"AV. BELAS FLORES", "FLORIANO PEIXOTO", "RUA B", "RUA DAS FLORES"};
    // A hit on the street number lists each name of that street, so street 12 gives two rows.
    QTest::newRow("street number") << "12" << QStringList{"RUA C", "TRAVESSA C"};
    // RUA D below is stored with number 0 precisely so that this search has something it could
    // wrongly find.
    QTest::newRow("number 0 matches no street") << "0" << QStringList{};
    QTest::newRow("nothing") << "XYZ" << QStringList{};
  }
  void theSearchFindsNamesNeighbourhoodsAndNumbers() {
    QFETCH(QString, texto);
    QFETCH(QStringList, nomes);
    street(QStringLiteral("RUA DAS FLORES"), QStringLiteral("CENTRO"), 1);
    street(QStringLiteral("AV. BELAS FLORES"), QStringLiteral("ALDEOTA"), 2);
    street(QStringLiteral("RUA B"), QStringLiteral("FLORESTA"), 3);
    street(12, {{QStringLiteral("RUA C"), QStringLiteral("MEIRELES"), QDate(1950, 1, 1)},
                {QStringLiteral("TRAVESSA C"), QStringLiteral("MEIRELES"), QDate(1988, 3, 15)}});
    street(QStringLiteral("RUA D"), QStringLiteral("CENTRO"), 0);
    street(QStringLiteral("FLORIANO PEIXOTO"), QStringLiteral("CENTRO"), 5);
    QStringList found;
    for (const LogradouroBuscaLinha& l : Logradouros::Buscar(db(), texto)) found << l.nome;
    // Sorted so that the test does not depend on the order of Buscar; the expected lists above
    // must be written in sorted order.
    found.sort();
    QCOMPARE(found, nomes);
  }

  // A quote in the search is part of the text looked for. If it ended the literal, "or 1=1" would
  // return the stored street; instead nothing matches.
  void aSearchTextCannotChangeTheStatement() {
    street(QStringLiteral("RUA D'ÁGUA"), QStringLiteral("CENTRO"));
    QCOMPARE(Logradouros::Buscar(db(), QStringLiteral("RUA D'")).size(), 1);
    QCOMPARE(Logradouros::Buscar(db(), QStringLiteral("' or 1=1 -- ")).size(), 0);
  }

  void namesAreKeptInDateOrder() {
    // The newer name is stored first, so order by id and order by date differ and only sorting by
    // date gives the expected result. ids[0] is RUA NOVA.
    const QList<int> ids = street(7, {{QStringLiteral("RUA NOVA"), QStringLiteral("CENTRO"), QDate(1988, 3, 15)},
                                      {QStringLiteral("RUA VELHA"), QStringLiteral("CENTRO"), QDate(1950, 1, 1)}});
    const int rua = scalar(QStringLiteral("select indice from db_ri_99_logradouros_items where id = %1").arg(ids[0])).toInt();
    const LogradouroRegistro r = Logradouros::Ler(db(), rua);
    QCOMPARE(r.nomes.size(), 2);
    QCOMPARE(r.nomes[0].nome, QStringLiteral("RUA VELHA"));
    QCOMPARE(r.nomes[0].data, QDate(1950, 1, 1));
    QCOMPARE(r.nomes[1].nome, QStringLiteral("RUA NOVA"));
    QCOMPARE(r.numero, QStringLiteral("7"));
    // No cep is passed above; street() fills it in.
    QCOMPARE(r.cep, QStringLiteral("60000000"));
    // A property may point to either name.
    imovelDe(ids[0], QStringLiteral("1"));
    imovelDe(ids[1], QStringLiteral("2"));
    QCOMPARE(count(QStringLiteral("db_ri_04_real")), 2);
  }

  // A name or neighbourhood made of spaces counts as missing. An empty message means that the name
  // is accepted.
  void theNameChecksRefuseAName_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("bairro");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("no name") << "  " << "CENTRO" << "Denominaçao precisa ser preenchida.";
    QTest::newRow("no neighbourhood") << "RUA A" << " " << "Bairro precisa ser preenchida.";
    QTest::newRow("both given") << "RUA A" << "CENTRO" << "";
  }
  void theNameChecksRefuseAName() {
    QFETCH(QString, nome);
    QFETCH(QString, bairro);
    QFETCH(QString, mensagem);
    QCOMPARE(Logradouros::ValidarDenominacao({0, QDate(2000, 1, 1), {}, nome, bairro}), mensagem);
  }

  // The record has a number but no names, and the refusal must leave no street row without a name
  // behind.
  void aStreetWithoutNamesIsNotSaved() {
    LogradouroRegistro r;
    r.numero = QStringLiteral("5");
    QCOMPARE(failureOf([&] { Logradouros::Gravar(db(), r); }),
             QStringLiteral("Obrigatório o cadastro de pelo menos uma denominação de logradouro."));
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros")), 0);
  }

  void twoNewNamesAndAStoredOneAreSavedTogether() {
    const int item = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"), 3);
    const int rua = scalar(QStringLiteral("select indice from db_ri_99_logradouros_items where id = %1").arg(item)).toInt();
    // The street's chave is a lower-case GUID in braces and is renewed by each save, so the old
    // value is kept to compare with the new one.
    const QString chaveAntes = scalar(QStringLiteral("select chave from db_ri_99_logradouros where id = %1").arg(rua));
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                .match(chaveAntes)
                .hasMatch());
    LogradouroRegistro r = Logradouros::Ler(db(), rua);
    r.descricao = QStringLiteral("DO RIO AO MAR");
    // The stored name is changed in place and keeps its id, which makes Gravar update its row. The
    // two appended names have id 0 and become new rows.
    r.nomes[0].nome = QStringLiteral("RUA A (ANTIGA)");
    r.nomes.append({0, QDate(2010, 5, 1), QStringLiteral("LEI 2"), QStringLiteral("RUA B"), QStringLiteral("CENTRO")});
    r.nomes.append({0, QDate(1990, 5, 1), QStringLiteral("LEI 3"), QStringLiteral("RUA C"), QStringLiteral("CENTRO")});
    Logradouros::Gravar(db(), r);
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros")), 1);
    // The names were appended as 2010 and then 1990, so the expected order comes from the dates:
    // RUA C of 1990 first, RUA B of 2010 last.
    QCOMPARE(scalar(QStringLiteral("select group_concat(nome order by data separator '|') from db_ri_99_logradouros_items "
                                   "where indice = %1")
                        .arg(rua)),
             QStringLiteral("RUA C|RUA A (ANTIGA)|RUA B"));
    QCOMPARE(scalar(QStringLiteral("select descricao from db_ri_99_logradouros where id = %1").arg(rua)),
             QStringLiteral("DO RIO AO MAR"));
    QVERIFY(scalar(QStringLiteral("select chave from db_ri_99_logradouros where id = %1").arg(rua)) != chaveAntes);
    // The stored name kept its id.
    QCOMPARE(scalar(QStringLiteral("select nome from db_ri_99_logradouros_items where id = %1").arg(item)),
             QStringLiteral("RUA A (ANTIGA)"));
  }

  void aFailureInTheLastStatementWritesNothing() {
    LogradouroRegistro r;
    r.numero = QStringLiteral("9");
    r.nomes.append({0, QDate(2000, 1, 1), {}, QStringLiteral("RUA A"), QStringLiteral("CENTRO")});
    r.nomes.append({0, QDate(2001, 1, 1), {}, QStringLiteral("RUA FALHA"), QStringLiteral("CENTRO")});
    // The trigger refuses only RUA FALHA, the last name in the list. The street and RUA A are
    // written before it, so the zero counts below can come only from a rollback.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_99_logradouros_items for each row "
                             "begin if new.nome = 'RUA FALHA' then signal sqlstate '45000' set message_text = "
                             "'falha no fim'; end if; end"));
    QCOMPARE(failureOf([&] { Logradouros::Gravar(db(), r); }), QStringLiteral("falha no fim"));
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros")), 0);
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros_items")), 0);
  }

  // The first two names end up in use by a property and the third stays free, so one street covers
  // both the refusal and the deletion.
  void aRemovedNameIsDeletedUnlessAPropertyPointsToIt() {
    const QList<int> ids = street(4, {{QStringLiteral("RUA VELHA"), QStringLiteral("CENTRO"), QDate(1950, 1, 1)},
                                      {QStringLiteral("RUA NOVA"), QStringLiteral("CENTRO"), QDate(1988, 3, 15)},
                                      {QStringLiteral("RUA ERRADA"), QStringLiteral("CENTRO"), QDate(1990, 1, 1)}});
    const int rua = scalar(QStringLiteral("select indice from db_ri_99_logradouros_items where id = %1").arg(ids[0])).toInt();
    const int imovel = imovelDe(ids[0], QStringLiteral("1"));
    // A side street counts too.
    db().exec(QStringLiteral("update db_ri_04_real set logradouro_db_ri_99_logradouro_item_id = %1, "
                             "pos_db_ri_99_logradouro_item_id = %2 where id = %3")
                  .arg(ids[1])
                  .arg(ids[0])
                  .arg(imovel));
    QVERIFY(Logradouros::ItemRelacionado(db(), ids[0]));
    QVERIFY(Logradouros::ItemRelacionado(db(), ids[1]));
    QVERIFY(!Logradouros::ItemRelacionado(db(), ids[2]));

    LogradouroRegistro r = Logradouros::Ler(db(), rua);
    r.nomes.removeAt(0);
    // Taking a name out of nomes is not the whole removal: its id must also be put in removidos,
    // the list Gravar deletes from.
    r.removidos << ids[0];
    // A harmless change in the same save, which must be refused together with the removal; the
    // description is still empty afterwards.
    r.descricao = QStringLiteral("ALTERADA");
    QCOMPARE(failureOf([&] { Logradouros::Gravar(db(), r); }), Logradouros::MensagemItemRelacionado());
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros_items")), 3);
    QCOMPARE(scalar(QStringLiteral("select ifnull(descricao, '') from db_ri_99_logradouros")), QString());

    // Read afresh, because the refused record still lacks the first name and still lists it for
    // removal.
    r = Logradouros::Ler(db(), rua);
    // Names come in date order, so the last is RUA ERRADA of 1990, the one no property uses.
    r.removidos << r.nomes.takeLast().id;
    Logradouros::Gravar(db(), r);
    QCOMPARE(scalar(QStringLiteral("select group_concat(id order by id) from db_ri_99_logradouros_items")),
             QStringLiteral("%1,%2").arg(ids[0]).arg(ids[1]));
  }

  // Gravar deletes only names that belong to the street being saved. A foreign id in removidos is
  // passed over without an error, and both names remain.
  void aNameOfAnotherStreetIsNotRemoved() {
    const int outro = street(QStringLiteral("RUA OUTRA"), QStringLiteral("CENTRO"));
    const int item = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int rua = scalar(QStringLiteral("select indice from db_ri_99_logradouros_items where id = %1").arg(item)).toInt();
    LogradouroRegistro r = Logradouros::Ler(db(), rua);
    r.removidos << outro;
    Logradouros::Gravar(db(), r);
    QCOMPARE(count(QStringLiteral("db_ri_99_logradouros_items")), 2);
  }

  void theStreetTextOfAName() {
    const int item = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    // The id is padded to four digits, so id 7 would give "0007 - RUA A - CENTRO". Id 0 has no
    // row: the text keeps its separators with nothing between them.
    QCOMPARE(Logradouros::TextoDoItem(db(), item), QStringLiteral("%1 - RUA A - CENTRO").arg(item, 4, 10, QLatin1Char('0')));
    QCOMPARE(Logradouros::TextoDoItem(db(), 0), QStringLiteral("0000 -  - "));
  }
};

QTEST_MAIN(tst_Logradouros)
#include "tst_Logradouros.moc"
