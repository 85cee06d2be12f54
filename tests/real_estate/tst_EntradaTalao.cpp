// The entry data of a receipt book against the real database: the read of
// the book with its properties and persons, the save that rewrites the book
// and its persons and moves it to "ANÁLISE", and a save whose last
// statement fails, which changes nothing.
#include <QtTest>

#include "real_estate/entrada/TalaoEntrada.h"
#include "real_estate/talao/TalaoEstados.h"
#include "tst_RealFixture.h"

// Checks the read, the question and the save of TalaoEntrada with real rows instead of mocks. A
// test makes a book from an attendance, adds person rows with plain SQL, and reads them back
// through Ler, Imoveis and Pessoas. Gravar is judged by querying the tables directly, so a mistake
// shared by its reading and writing sides would still show. The desk is opened once for the class
// and cleared before each test, so the tests share a connection but must each build their own
// records.
class tst_EntradaTalao : public QObject, RealRecordsDesk {
  Q_OBJECT
 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // Dropped here and not at the end of the test that creates it, because a failed check returns
    // early and would skip that. A trigger left behind would make every later insert of a person
    // fail.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    clearRecords();
    clearAll();
  }

  void theBookIsReadWithItsPropertiesAndPersons() {
    const int talao = book(attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")}));
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    const int imovel = imovelDe(rua, QStringLiteral("10"));
    const int v = client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA SILVA"), 2);
    // Property and person are linked by direct inserts, so this test covers the read alone and
    // does not depend on Gravar.
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2)")
                  .arg(talao)
                  .arg(imovel));
    db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) "
                             "values (%1, %2)")
                  .arg(talao)
                  .arg(v));
    db().exec(QStringLiteral("update db_ri_00_talao set portador_email = 'ana@x.com', informacoes = 'INFO' where id = %1")
                  .arg(talao));
    const TalaoEntradaDados d = TalaoEntrada::Ler(db(), talao);
    QCOMPARE(d.numero, 1);
    QCOMPARE(d.apresentante_nome, QStringLiteral("ANA SILVA"));
    QCOMPARE(d.portador_email, QStringLiteral("ana@x.com"));
    QCOMPARE(d.informacoes, QStringLiteral("INFO"));
    const QList<TalaoEntradaImovel> im = TalaoEntrada::Imoveis(db(), talao);
    QCOMPARE(im.size(), 1);
    QCOMPARE(im[0].numero, 1);
    // The title carries the "10" handed to imovelDe above.
    QCOMPARE(im[0].titulo, QStringLiteral("IMÓVEL 10"));
    const QList<TalaoEntradaPessoa> p = TalaoEntrada::Pessoas(db(), talao);
    QCOMPARE(p.size(), 1);
    QCOMPARE(p[0].cpfCnpj, QStringLiteral("111.444.777-35"));
    QCOMPARE(p[0].nomeCompleto, QStringLiteral("ANA SILVA"));
    QCOMPARE(p[0].db_sist_cliente_historico_id, v);
    // Pessoa builds an entry from a client version, not from a row of the book. Its id is
    // therefore 0, which is how Gravar tells a person to insert from one already stored, while
    // Pessoas returns the id of the link row.
    const TalaoEntradaPessoa nova = TalaoEntrada::Pessoa(db(), v);
    QCOMPARE(nova.id, 0);
    QCOMPARE(nova.cpfCnpj, QStringLiteral("111.444.777-35"));
  }

  void theQuestionCountsPropertiesAndPersons() {
    QCOMPARE(TalaoEntrada::PerguntaSalvar(0, 0),
             QStringLiteral("Confirmar a geração de solicitação com as caracteristicas seguintes: \r\rMatriculas: 0\r"
                            "Pessoas: 0"));
    // 24 characters are exactly the two count lines: 13 for "Matriculas: 2", one for the carriage
    // return and 10 for "Pessoas: 3".
    QCOMPARE(TalaoEntrada::PerguntaSalvar(2, 3).right(24), QStringLiteral("Matriculas: 2\rPessoas: 3"));
  }

  void theSaveRewritesTheBookAndItsPersons_data() {
    QTest::addColumn<QList<int>>("manter");    // indexes of the stored persons kept
    QTest::addColumn<int>("novas");            // persons added (the same version each time)
    QTest::addColumn<int>("pessoas");
    QTest::newRow("every person removed") << QList<int>{} << 0 << 0;
    // Index 1 keeps the second stored person and drops the first; adding the same version twice
    // gives 1 + 2 = 3 rows. In each row "pessoas" is the number kept plus the number added.
    QTest::newRow("one kept, one added twice") << QList<int>{1} << 2 << 3;
    QTest::newRow("both kept") << QList<int>{0, 1} << 0 << 2;
  }
  void theSaveRewritesTheBookAndItsPersons() {
    QFETCH(QList<int>, manter);
    QFETCH(int, novas);
    QFETCH(int, pessoas);
    const int talao = book(attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")}));
    // The second book holds client a as well, so a delete that matched persons by client, or
    // ignored the book, would be noticed at the end of the test.
    const int outro = book(attendance(QStringLiteral("BRUNO"), {QStringLiteral("7025")}));
    const int a = client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA"));
    const int b = client(QStringLiteral("529.982.247-25"), QStringLiteral("BIA"));
    const int c = client(QStringLiteral("11.222.333/0001-81"), QStringLiteral("CIA"));
    for (int v : {a, b})
      db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) "
                               "values (%1, %2)")
                    .arg(talao)
                    .arg(v));
    db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) "
                             "values (%1, %2)")
                  .arg(outro)
                  .arg(a));
    // The rows are read before the save because their ids are needed twice: to build the list and
    // to find the kept rows again afterwards.
    const QList<TalaoEntradaPessoa> stored = TalaoEntrada::Pessoas(db(), talao);
    // Gravar takes the list as the complete wanted state. A stored person missing from it is
    // deleted, one with its id stays, and one with id 0 is inserted; an empty list therefore
    // removes everybody.
    QList<TalaoEntradaPessoa> lista;
    for (int i : manter) lista << stored[i];
    for (int i = 0; i < novas; ++i) lista << TalaoEntrada::Pessoa(db(), c);
    TalaoEntradaDados d = TalaoEntrada::Ler(db(), talao);
    d.portador_nome = QStringLiteral("CONTATO");
    d.portador_telefone = QStringLiteral("(85) 9999-0000");
    d.portador_email = QStringLiteral("c@x.com");
    // The apostrophe must reach the column unchanged, and so must the line break in informacoes
    // below.
    d.apresentante_nome = QStringLiteral("ANA D'ÁVILA");
    d.apresentante_cpf_cnpj = QStringLiteral("111.444.777-35");
    d.informacoes = QStringLiteral("LINHA 1\nLINHA 2");
    TalaoEntrada::Gravar(db(), d, lista);
    // concat_ws leaves out NULL values, so a field that was not written would shorten the text and
    // fail the comparison.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', portador_nome, portador_telefone, portador_email, apresentante_nome, "
                                   "apresentante_cpf_cnpj, informacoes) from db_ri_00_talao where id = %1")
                        .arg(talao)),
             QStringLiteral("CONTATO|(85) 9999-0000|c@x.com|ANA D'ÁVILA|111.444.777-35|LINHA 1\nLINHA 2"));
    // A new book stands at occurrence 1, as the failure test below shows; one save takes it to 2.
    QCOMPARE(scalar(QStringLiteral("select ultima_ocorrencia from db_ri_00_talao where id = %1").arg(talao)),
             QStringLiteral("2"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_pessoal where db_ri_00_talao_id = %1").arg(talao)),
             QString::number(pessoas));
    // Kept persons keep their rows.
    for (int i : manter)
      QCOMPARE(scalar(QStringLiteral("select db_sist_cliente_historico_id from db_ri_00_talao_pessoal where id = %1")
                          .arg(stored[i].id)),
               QString::number(stored[i].db_sist_cliente_historico_id));
    // Client c is expected as often as it was added: two entries of the same version give two rows
    // and are not merged into one.
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_pessoal where db_ri_00_talao_id = %1 and "
                                   "db_sist_cliente_historico_id = %2")
                        .arg(talao)
                        .arg(c)),
             QString::number(novas));
    // Another book's persons stay.
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_pessoal where db_ri_00_talao_id = %1").arg(outro)),
             QStringLiteral("1"));
  }

  // The new person is the trap: its insert is refused after the save has begun, and book,
  // occurrences and persons must then all read as before.
  void aFailureInTheLastStatementChangesNothing() {
    const int talao = book(attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")}));
    const int a = client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA"));
    const int b = client(QStringLiteral("529.982.247-25"), QStringLiteral("BIA"));
    // This row has to go in before the trigger exists, since the trigger refuses every insert into
    // the table.
    db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) "
                             "values (%1, %2)")
                  .arg(talao)
                  .arg(a));
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_00_talao_pessoal for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'"));
    TalaoEntradaDados d = TalaoEntrada::Ler(db(), talao);
    d.portador_nome = QStringLiteral("OUTRO");
    // The list names only b and leaves out a, so a completed save would have deleted a's row and
    // inserted b's. Id 0 on b forces the insert that sets off the trigger. Only an EDatabaseError
    // passes; another exception type fails the test.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TalaoEntrada::Gravar(db(), d, {TalaoEntrada::Pessoa(db(), b)}));
    // concat gives NULL as soon as one part is NULL, hence the ifnull around the name. The
    // expected "|1" means no name written and the occurrence number not advanced.
    QCOMPARE(scalar(QStringLiteral("select concat(ifnull(portador_nome, ''), '|', ultima_ocorrencia) from db_ri_00_talao "
                                   "where id = %1")
                        .arg(talao)),
             QStringLiteral("|1"));
    // The single occurrence is the one the book got when it was made.
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), 1);
    // Without a where clause this covers the whole table: a's row is still there and b's never
    // stayed.
    QCOMPARE(scalar(QStringLiteral("select group_concat(db_sist_cliente_historico_id) from db_ri_00_talao_pessoal")),
             QString::number(a));
  }
};

QTEST_MAIN(tst_EntradaTalao)
#include "tst_EntradaTalao.moc"
