// The acts of a protocol against the real database: the book and act words,
// the numbers of new matrices and acts (unsaved acts skipped, the opening
// act of a new matrix, an act of another protocol refused), which tabs an
// act shows, the save script of a fixture protocol against its golden file,
// a second save writing nothing twice, empty dates stored empty, a failing
// last statement leaving everything as it was, and two desks opening a new
// matrix in one book at once.
#include "SourceTree.h"
#include <QtTest>
#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "RealEstateFixture.h"
#include "real_estate/atos/AtoHelpers.h"
#include "real_estate/atos/AtosProtocolo.h"

namespace {
// The type stays at its default, as the lookups do not compare it. When asking for the next number
// or act, the part asked for is simply left at 0.
TAtoRef ref(int livro, int numero, int ato = 0) {
  TAtoRef r;
  r.livro = TLivroTipo(livro);
  r.numero = numero;
  r.ato = ato;
  return r;
}
QString golden(const QString& name) { return SourceTree::testData("/") + name; }
}  // namespace

// Two protocols share one schema, so each test can set the acts of the one being edited against
// acts that the other has already stored.
class tst_AtosNumeracao : public QObject, RealEstateDesk {
  Q_OBJECT
  int protocolo_ = 0;  // a protocol of its own book
  int outro_ = 0;      // another protocol

  // Makes an attendance and its book, then finds the protocol written along with that book.
  int novoProtocolo() {
    const int at = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025"), QStringLiteral("7101")});
    const int talao = book(at);
    return scalar(QStringLiteral("select id from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(talao)).toInt();
  }
  // Inserts the row directly, past AtosProtocolo, and so stands for an act that another desk has
  // already saved.
  void atoGravado(int protocolo, int livro, int numero, int ato, int tipo = 1) {
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, db_ri_01_protocolo_id, livro, numero, tipo, ato) "
                             "values (uuid(), %1, %2, %3, '%4', %5)")
                  .arg(protocolo)
                  .arg(livro)
                  .arg(numero)
                  .arg(tipo)
                  .arg(ato));
  }
  void limparAtos() { db().exec(QStringLiteral("delete from db_ri_01_protocolo_atos")); }
  // All stored acts as "livro/numero/ato/tipo", sorted, whatever protocol they belong to.
  // "0/20/1/1" is act 1 of matrix 20, a registration.
  QString atos() {
    return scalar(QStringLiteral("select group_concat(concat_ws('/', livro, numero, ato, tipo) order by livro, numero, ato) "
                                 "from db_ri_01_protocolo_atos"));
  }
  // The same notation as atos(), but for the acts in memory and in list order, not sorted.
  static QString lista(const TAtosProtocolo& p) {
    QStringList out;
    for (const TAtoMem& a : p.tb_atos)
      out << QStringLiteral("%1/%2/%3/%4").arg(a.livro).arg(a.numero).arg(a.ato).arg(a.tipo);
    return out.join(QLatin1Char(','));
  }

 private slots:
  void initTestCase() {
    openDesk();
    clearAll();
    // Ids far from every other number of a script, so a golden file can name them.
    db().exec(QStringLiteral("alter table db_ri_01_protocolo auto_increment = 700001"));
    // These counters are set after the tables are emptied and before the first protocol is made;
    // otherwise the protocols would get low ids that could equal some other number in a script.
    db().exec(QStringLiteral("alter table db_ri_01_protocolo_atos auto_increment = 800001"));
    db().exec(QStringLiteral("alter table db_ri_01_protocolo_atos_pessoal auto_increment = 900001"));
    protocolo_ = novoProtocolo();
    outro_ = novoProtocolo();
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // Only the acts are deleted here. Later tests count parties and properties over their whole
    // tables, so those rows have to disappear together with their acts.
    limparAtos();
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
  }

  // Each text goes through both functions, and a word that one of them does not know gives 0.
  // "Registro" is therefore book 0 and type 1, and an empty text is 0 for both.
  void wordsOfBooksAndActs_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("tipo");
    QTest::newRow("upper") << QStringLiteral("AUXILIAR") << 1 << 0;
    QTest::newRow("lower") << QStringLiteral("auxiliar") << 1 << 0;
    QTest::newRow("matrícula") << QStringLiteral("matrícula") << 0 << 0;
    QTest::newRow("no accent") << QStringLiteral("MATRICULA") << 0 << 0;
    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("registro") << QStringLiteral("Registro") << 0 << 1;
    QTest::newRow("averbação") << QStringLiteral("averbação") << 0 << 2;
    // Without its accents this word is not recognised: the type is 0, not 2. MATRICULA without its
    // accent ends at 0 too, but there 0 is also the right book.
    QTest::newRow("averbacao") << QStringLiteral("AVERBACAO") << 0 << 0;
  }
  void wordsOfBooksAndActs() {
    QFETCH(QString, texto);
    QFETCH(int, livro);
    QFETCH(int, tipo);
    QCOMPARE(int(StrToLivroTipo(texto)), livro);
    QCOMPARE(int(StrToAtoTipo(texto)), tipo);
  }
  // Text made from a value must lead back to that value. The accented spelling matters, since
  // AVERBACAO would come back as an opening.
  void wordsAreInverse() {
    for (TLivroTipo l : {ltMatricula, ltAuxiliar}) QCOMPARE(StrToLivroTipo(LivroTipoToStr(l)), l);
    for (TAtoTipo t : {atAbertura, atRegistro, atAverbacao}) QCOMPARE(StrToAtoTipo(AtoTipoToStr(t)), t);
    QCOMPARE(AtoTipoToStr(atAverbacao), QStringLiteral("AVERBAÇÃO"));
    QCOMPARE(LivroTipoToStr(ltMatricula), QStringLiteral("MATRÍCULA"));
  }

  void lookupsSeeEveryProtocol() {
    // An empty book starts at number 1.
    QCOMPARE(GetProximoNumero(ref(0, 0), &db()), 1);
    atoGravado(outro_, 0, 12, 0, 0);
    // The opening act has number 0, so a matrix with nothing else offers 1 next.
    QCOMPARE(GetProximoAto(ref(0, 12), &db()), 1);
    atoGravado(outro_, 0, 12, 3);
    atoGravado(outro_, 1, 40, 1);
    const int id = scalar(QStringLiteral("select id from db_ri_01_protocolo_atos where numero = 12 and ato = 3")).toInt();
    TAtoRef r = ref(0, 12, 3);
    r.tipo = atAverbacao;  // the type is not compared
    QCOMPARE(GetAtoID(r, &db()), id);
    // The same number and act in the other book is a different act; 0 means not found.
    QCOMPARE(GetAtoID(ref(1, 12, 3), &db()), 0);
    // Each book counts for itself: the highest number is 12 in book 0 and 40 in book 1, giving 13
    // and 41. Act 3 of matrix 12 gives 4, although 2 was never used, and the unknown matrix 99
    // gives 1.
    QCOMPARE(GetProximoNumero(ref(0, 0), &db()), 13);
    QCOMPARE(GetProximoNumero(ref(1, 0), &db()), 41);
    QCOMPARE(GetProximoAto(ref(0, 12), &db()), 4);
    QCOMPARE(GetProximoAto(ref(0, 99), &db()), 1);
  }

  void lookupsAreServedByTheActKey() {
    atoGravado(outro_, 0, 12, 0, 0);
    atoGravado(outro_, 0, 12, 1);
    // The highest number and act come from the key itself; an act is one key lookup.
    for (const char* sql : {"explain select max(numero) from db_ri_01_protocolo_atos where livro = 0",
                            "explain select max(ato) from db_ri_01_protocolo_atos where livro = 0 and numero = 12"}) {
      const DbResult r = db().query(QString::fromLatin1(sql));
      // The server reports this when it can answer max() from an index without reading any rows.
      // The statements are written out here and not taken from the helpers, so they have to be
      // kept in step by hand.
      QCOMPARE(r.text(0, r.columnIndex(u"Extra")), QStringLiteral("Select tables optimized away"));
    }
    const DbResult r = db().query(QStringLiteral(
        "explain select id from db_ri_01_protocolo_atos where livro = 0 and numero = 12 and ato = 1 limit 1"));
    QCOMPARE(r.text(0, r.columnIndex(u"key")), QStringLiteral("ux_db_ri_01_protocolo_atos_ato"));
  }

  void oneActPerBookNumberAndAct() {
    atoGravado(outro_, 0, 7, 1);
    bool refused = false;
    try {
      // Same book, number and act, but another protocol and another type: neither of these makes
      // the act a different one.
      atoGravado(protocolo_, 0, 7, 1, 2);
    } catch (const EDatabaseError& e) {
      // 1062 is the server's code for a duplicate key, so a failure for some other reason does not
      // pass.
      refused = e.code() == 1062;
    }
    QVERIFY(refused);
  }

  void newAct_data() {
    QTest::addColumn<QStringList>("resposta");  // livro, número, ato, tipo
    QTest::addColumn<QString>("antes");         // unsaved acts already listed
    QTest::addColumn<QString>("depois");
    // 0 is success, 1 a bad number, 2 a bad act and 3 an act that is already stored.
    QTest::addColumn<int>("falha");
    // Saved: matrix 12 acts 0 and 1 (another protocol), auxiliary 5 act 1.
    QTest::newRow("new matrix") << QStringList{"MATRÍCULA", "", "", "REGISTRO"} << QString() << "0/13/0/0,0/13/1/1" << 0;
    // Zeros mean the same as blanks. Matrix 13 is only in the list, not in the database, and is
    // still skipped, so the new one is 14 with its opening act.
    QTest::newRow("new matrix after an unsaved one")
        << QStringList{"MATRÍCULA", "0", "0", "AVERBAÇÃO"} << "0/13/0/0,0/13/1/1"
        << "0/13/0/0,0/13/1/1,0/14/0/0,0/14/1/2" << 0;
    // Entry 5 is stored, so this one is 6; unlike a matrix it gets no opening act.
    QTest::newRow("new auxiliary entry") << QStringList{"AUXILIAR", "", "", "REGISTRO"} << QString() << "1/6/1/1" << 0;
    // A stored act is refused and the list stays as it was.
    QTest::newRow("act of another protocol")
        << QStringList{"MATRÍCULA", "12", "1", "REGISTRO"} << QString() << QString() << 3;
    // "000012" is read as 12. Acts 0 and 1 are stored and 2 is in the list, so 3 is given.
    QTest::newRow("next act skips unsaved ones")
        << QStringList{"MATRÍCULA", "000012", "", "AVERBAÇÃO"} << "0/12/2/2"
        << "0/12/2/2,0/12/3/2" << 0;
    // Unlike a stored act, one that is only in the list does not lead to a refusal: the typed 2 is
    // taken, so the new act becomes 3.
    QTest::newRow("typed act taken by an unsaved one")
        << QStringList{"MATRÍCULA", "12", "2", "REGISTRO"} << "0/12/2/2" << "0/12/2/2,0/12/3/1" << 0;
    QTest::newRow("number not a number") << QStringList{"MATRÍCULA", "1a", "", "REGISTRO"} << QString() << QString() << 1;
    QTest::newRow("act not a number") << QStringList{"AUXILIAR", "5", "x", "REGISTRO"} << QString() << QString() << 2;
  }
  void newAct() {
    QFETCH(QStringList, resposta);
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QFETCH(int, falha);
    // These three rows are the stored acts that the table above counts on.
    atoGravado(outro_, 0, 12, 0, 0);
    atoGravado(outro_, 0, 12, 1);
    atoGravado(outro_, 1, 5, 1);
    TAtosProtocolo p;
    p.FProtocoloID = protocolo_;
    // An empty text has to give no acts at all; without SkipEmptyParts it would give one empty
    // part, and reading its fields by index would fail.
    for (const QString& a : antes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QStringList f = a.split(QLatin1Char('/'));
      TAtoMem m;
      m.livro = f[0].toInt();
      m.numero = f[1].toInt();
      m.ato = f[2].toInt();
      m.tipo = f[3].toInt();
      p.Incluir(m);
    }
    int indice = -1;
    const TNovoAtoFalha r =
        AtosProtocolo::NovoAto(db(), p, TNovoAtoResposta{resposta[0], resposta[1], resposta[2], resposta[3]}, &indice);
    QCOMPARE(int(r), falha);
    // After a failure the list must be exactly what it was before, with no half-added opening act.
    QCOMPARE(lista(p), falha ? antes : depois);
    if (falha) return;
    // indice points to the act that was asked for, not to the opening act added before it.
    const TAtoMem& novo = p.tb_atos[indice];
    QCOMPARE(novo.temp_change, int(tcNovo));
    QCOMPARE(novo.data, QDate::currentDate());
    // Only a registration starts with a payment form and a date of sale; an annotation leaves both
    // empty.
    QCOMPARE(novo.doi_formapgto, novo.tipo == atRegistro ? QStringLiteral("À VISTA") : QString());
    QCOMPARE(novo.doi_dt_alienacao, novo.tipo == atRegistro ? QDate::currentDate() : QDate());
  }
  void newActMessages() {
    QVERIFY(MensagemNovoAto(TNovoAtoFalha::JaCadastrado).startsWith(QStringLiteral("Ato já cadatrado. Caso")));
    QCOMPARE(MensagemNovoAto(TNovoAtoFalha::NumeroInvalido),
             QStringLiteral("Número de \"Matrícula/Auxilar\" inválido. Caso queira abrir uma nova Matrícula/Auxiliar, "
                            "preencha com \"0\" ou deixe em branco!"));
  }

  // Each digit is a visible tab. The type matters only in the matrix book, where the three types
  // give three different sets; the two auxiliary rows give the same one.
  void tabsOfAnAct_data() {
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("abas");
    QTest::newRow("matrix registration") << 0 << 1 << "13";
    QTest::newRow("matrix annotation") << 0 << 2 << "023";
    QTest::newRow("matrix opening") << 0 << 0 << "23";
    QTest::newRow("auxiliary registration") << 1 << 1 << "03";
    QTest::newRow("auxiliary annotation") << 1 << 2 << "03";
  }
  void tabsOfAnAct() {
    QFETCH(int, livro);
    QFETCH(int, tipo);
    QFETCH(QString, abas);
    QString got;
    for (int t = 0; t < 4; ++t)
      if (TabVisivel(t, livro, tipo)) got += QString::number(t);
    QCOMPARE(got, abas);
  }

  // A protocol read back, with a changed act, a new one and parties and
  // properties in every state.
  TAtosProtocolo fixtureProtocol() {
    // Set before loading, so that these values are read into the protocol and the save has to
    // write them back unchanged.
    db().exec(QStringLiteral("update db_ri_01_protocolo set natureza_titulo = 'ESCRITURA', data = '2024-03-05' where id = %1")
                  .arg(protocolo_));
    atoGravado(protocolo_, 0, 20, 0, 0);
    atoGravado(protocolo_, 0, 20, 1);
    atoGravado(protocolo_, 0, 21, 1);  // removed in the window
    const int changed = scalar(QStringLiteral("select id from db_ri_01_protocolo_atos where numero = 20 and ato = 1")).toInt();
    // Two parties for act 1 of matrix 20: person 7 is kept and changed below, person 8 is dropped.
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_pessoal (db_ri_01_protocolo_atos_id, db_ri_05_pessoal_id, "
                             "figura) values (%1, 7, 'ADQUIRENTE'), (%1, 8, 'TRANSMITENTE')")
                  .arg(changed));
    TAtosProtocolo p;
    AtosProtocolo::Carregar(db(), protocolo_, p);
    // Removed from memory only. Its row stays in the table, and that difference is what the save
    // has to delete.
    p.RemoverAto(p.Indice(0, 21, 1));
    const int i = p.Indice(0, 20, 1);
    p.tb_atos[i].temp_change = tcInalterado;
    // The lowest and the highest id are the two parties just inserted, which holds only while the
    // table has no other rows.
    const int pid1 = scalar(QStringLiteral("select min(id) from db_ri_01_protocolo_atos_pessoal")).toInt();
    const int pid2 = scalar(QStringLiteral("select max(id) from db_ri_01_protocolo_atos_pessoal")).toInt();
    TPessoalMem kept;
    kept.id = pid1;
    // Parties and properties are tied to their act by temp_autoinc and not by its id, because an
    // act that is not yet saved has no id.
    kept.temp_index = p.tb_atos[i].temp_autoinc;
    kept.db_ri_05_pessoal_id = 7;
    kept.figura = QStringLiteral("ADQUIRENTE");
    kept.participacao = Money::fromInteger(50);
    kept.temp_change = tcAlterado;
    kept.hashIndisponibilidade = QStringLiteral("CNIB-1");
    p.pessoal << kept;
    (void)pid2;  // left out of the list: deleted
    p.tb_atos[i].temp_change = tcAlterado;
    // The apostrophe and the accent check that the text is quoted and encoded properly on its way
    // into the script.
    p.tb_atos[i].titulo = QStringLiteral("COMPRA E VENDA D'ÁGUA");
    p.tb_atos[i].data = QDate(2024, 3, 6);
    p.tb_atos[i].valor_alienacao = *Money::parseDecimal(u"185000.5");
    p.tb_atos[i].doi_natureza = QStringLiteral("COMPRA E VENDA");
    p.tb_atos[i].doi_formapgto = QStringLiteral("À VISTA");
    p.tb_atos[i].doi_dt_alienacao = QDate(2024, 3, 1);
    int n = -1;
    // Acts 0 and 1 of matrix 20 are stored, so the blank act becomes 2. n receives its place in
    // the list, through which its date, party and properties are set.
    AtosProtocolo::NovoAto(db(), p, TNovoAtoResposta{"MATRÍCULA", "20", "", "AVERBAÇÃO"}, &n);
    p.tb_atos[n].data = QDate(2024, 3, 7);
    TPessoalMem novo;
    novo.temp_index = p.tb_atos[n].temp_autoinc;
    novo.db_ri_05_pessoal_id = 9;
    novo.figura = QStringLiteral("CREDOR");
    // Four decimals, all of which must survive the save.
    novo.participacao = *Money::parseDecimal(u"33.3333");
    novo.procurador_cpf_cnpj = QStringLiteral("529.982.247-25");
    p.pessoal << novo;
    TRealMem imovel;
    imovel.temp_index = p.tb_atos[n].temp_autoinc;
    imovel.db_ri_04_real_id = 31;
    p.real << imovel << imovel;  // chosen twice: stored twice
    return p;
  }

  void saveScriptOfAFixtureProtocol() {
    TAtosProtocolo p = fixtureProtocol();
    int k = 0;
    // Takes the place of the random keys, so that each run gives the same script. The first key
    // ends in 1, the second in 2; the pattern leaves room for one digit.
    QString script = AtosProtocolo::Script(db(), p, [&k] {
      return QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(++k);
    });
    // Ids differ from run to run: named by their place.
    for (const TAtoMem& a : p.tb_atos)
      if (a.id > 0)
        script.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(a.id)),
                       QStringLiteral("<ato %1/%2>").arg(a.numero).arg(a.ato));
    // The word boundaries keep an id from being replaced inside a longer number.
    for (const TPessoalMem& m : p.pessoal)
      if (m.id > 0) script.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(m.id)), QStringLiteral("<parte>"));
    script.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(protocolo_)), QStringLiteral("<protocolo>"));
    const QString path = golden(QStringLiteral("atos_salvar.sql"));
    // With this variable set, the golden file is written from the current script and then compared
    // with itself. The test passes whatever the script contains, so the changed file has to be
    // read before it is kept.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QFile w(path);
      QVERIFY(w.open(QIODevice::WriteOnly));
      w.write(script.toUtf8());
    }
    QFile g(path);
    QVERIFY2(g.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(script, QString::fromUtf8(g.readAll()));
  }

  void saveStoresOnceAndReadsBack() {
    TAtosProtocolo p = fixtureProtocol();
    // Only the removed act 1 of matrix 21 counts; the dropped party is not an act.
    QVERIFY(AtosProtocolo::Apagados(db(), p) == 1);
    QVERIFY(AtosProtocolo::Salvar(db(), p).isEmpty());
    // Matrix 21 is gone, act 2 of matrix 20 is new, and the opening act stays untouched.
    QCOMPARE(atos(), QStringLiteral("0/20/0/0,0/20/1/1,0/20/2/2"));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', natureza_titulo, data) from db_ri_01_protocolo where id = %1")
                        .arg(protocolo_)),
             QStringLiteral("ESCRITURA|2024-03-05"));
    const QString pessoas = QStringLiteral("select group_concat(concat_ws('|', a.numero, a.ato, p.db_ri_05_pessoal_id, "
                                           "p.figura, p.participacao, p.procurador_cpf_cnpj, p.hashIndisponibilidade) "
                                           "order by p.id) from db_ri_01_protocolo_atos_pessoal p join "
                                           "db_ri_01_protocolo_atos a on a.id = p.db_ri_01_protocolo_atos_id");
    // concat_ws leaves out NULL but keeps an empty text, so the double bar after 50.0000 and the
    // bar at the end show that the missing values are stored as empty texts. Person 8 no longer
    // appears.
    QCOMPARE(scalar(pessoas), QStringLiteral("20|1|7|ADQUIRENTE|50.0000||CNIB-1,20|2|9|CREDOR|33.3333|529.982.247-25|"));
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos_real")), 2);
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', titulo, data, valor_alienacao, doi_dt_alienacao) from "
                                   "db_ri_01_protocolo_atos where numero = 20 and ato = 1")),
             QStringLiteral("COMPRA E VENDA D'ÁGUA|2024-03-06|185000.5000|2024-03-01"));
    // The window's state is the stored one: every act has its id, nothing is new.
    for (const TAtoMem& a : p.tb_atos) {
      QVERIFY(a.id > 0);
      // tcLido marks an act as equal to its row. That is why the second save below adds no act,
      // party or property.
      QCOMPARE(a.temp_change, int(tcLido));
    }
    QVERIFY(AtosProtocolo::Salvar(db(), p).isEmpty());
    QCOMPARE(atos(), QStringLiteral("0/20/0/0,0/20/1/1,0/20/2/2"));
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos_pessoal")), 2);
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos_real")), 2);
  }

  void emptyDatesAreStoredEmpty() {
    TAtosProtocolo p;
    AtosProtocolo::Carregar(db(), protocolo_, p);
    int n = -1;
    AtosProtocolo::NovoAto(db(), p, TNovoAtoResposta{"AUXILIAR", "", "", "REGISTRO"}, &n);
    // A new registration starts with today in both dates, so they have to be emptied by hand to
    // reach this case.
    p.tb_atos[n].data = QDate();
    p.tb_atos[n].doi_dt_alienacao = QDate();
    AtosProtocolo::Salvar(db(), p);
    // One digit for each date, 1 meaning NULL.
    QCOMPARE(scalar(QStringLiteral("select concat(isnull(data), isnull(doi_dt_alienacao)) from db_ri_01_protocolo_atos")),
             QStringLiteral("11"));
  }

  void failingLastStatementWritesNothing() {
    TAtosProtocolo p = fixtureProtocol();
    // Still includes act 1 of matrix 21, which the save would delete; the delete has to be undone
    // as well.
    const QString before = atos();
    const QString naturezaAntes =
        scalar(QStringLiteral("select natureza_titulo from db_ri_01_protocolo where id = %1").arg(protocolo_));
    // A changed protocol field shows whether the protocol's own row is rolled back along with the
    // acts.
    p.natureza_titulo = QStringLiteral("OUTRA");
    // The fixture has two properties, so the save is certain to reach this table and fail there.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_01_protocolo_atos_real for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'"));
    const QString lista0 = lista(p);
    bool failed = false;
    try {
      AtosProtocolo::Salvar(db(), p);
    } catch (const EDatabaseError& e) {
      failed = e.message().contains(QStringLiteral("falha no fim"));
    }
    QVERIFY(failed);
    QCOMPARE(atos(), before);
    QCOMPARE(scalar(QStringLiteral("select natureza_titulo from db_ri_01_protocolo where id = %1").arg(protocolo_)),
             naturezaAntes);
    // The two original parties: the dropped one is back, and the party of the new act was not
    // kept.
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos_pessoal")), 2);
    // The window keeps what the clerk wrote, to save again.
    QCOMPARE(lista(p), lista0);
    QCOMPARE(p.natureza_titulo, QStringLiteral("OUTRA"));
    // Still marked as new although the script was already running, so the next save inserts it
    // again.
    QCOMPARE(p.tb_atos[p.Indice(0, 20, 2)].temp_change, int(tcNovo));
  }

  void twoDesksOpenANewMatrixAtOnce() {
    // A matrix of acts written without a protocol.
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, livro, numero, tipo, ato) values (uuid(), 0, 30, "
                             "'0', 0)"));
    // Each thread gets a connection of its own, and with it a transaction of its own.
    auto deskA = desk();
    auto deskB = desk();
    TAtosProtocolo a, b;
    AtosProtocolo::Carregar(*deskA, protocolo_, a);
    AtosProtocolo::Carregar(*deskB, outro_, b);
    for (auto [c, p] : {std::make_pair(deskA.get(), &a), std::make_pair(deskB.get(), &b)})
      QCOMPARE(int(AtosProtocolo::NovoAto(*c, *p, TNovoAtoResposta{"MATRÍCULA", "", "", "REGISTRO"})), 0);
    // Both asked before either saved: both were offered matrix 31.
    QCOMPARE(lista(a), QStringLiteral("0/31/0/0,0/31/1/1"));
    QCOMPARE(lista(b), QStringLiteral("0/31/0/0,0/31/1/1"));
    QStringList avisosA, avisosB;
    // Each thread counts itself in and waits for the other, so that both enter Salvar at nearly
    // the same moment.
    std::atomic<int> ready{0};
    auto run = [&](DbConnection* c, TAtosProtocolo* p, QStringList* avisos) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      *avisos = AtosProtocolo::Salvar(*c, *p);
    };
    std::thread ta(run, deskA.get(), &a, &avisosA);
    std::thread tb(run, deskB.get(), &b, &avisosB);
    ta.join();
    tb.join();
    // Matrix 30 was there before. One desk keeps 31 and the other moves to 32, each with its
    // opening act and its registration.
    QCOMPARE(atos(), QStringLiteral("0/30/0/0,0/31/0/0,0/31/1/1,0/32/0/0,0/32/1/1"));
    QCOMPARE(scalar(QStringLiteral("select count(distinct db_ri_01_protocolo_id) from db_ri_01_protocolo_atos where "
                                   "numero in (31, 32)")),
             QStringLiteral("2"));
    // Which desk has to move depends on timing, so the two lists are joined and just one warning
    // is expected. They are read only after both threads have ended.
    const QStringList avisos = avisosA + avisosB;
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos.first(),
             QStringLiteral("Matrícula 00031 foi aberta em outra estação enquanto este protocolo era editado. Os atos "
                            "foram gravados em matrícula 00032."));
    // The desk that moved sees its acts under the new number.
    const TAtosProtocolo& moved = avisosA.isEmpty() ? b : a;
    QCOMPARE(lista(moved), QStringLiteral("0/32/0/0,0/32/1/1"));
  }

  // Here the matrix already exists, so only the act moves: 1 was offered, another desk stored it
  // first, and the save writes 2. In the test above the whole new matrix moved instead.
  void anActAnotherDeskTookIsRenumbered() {
    atoGravado(outro_, 0, 40, 0, 0);
    TAtosProtocolo p;
    AtosProtocolo::Carregar(db(), protocolo_, p);
    AtosProtocolo::NovoAto(db(), p, TNovoAtoResposta{"MATRÍCULA", "40", "", "AVERBAÇÃO"});
    atoGravado(outro_, 0, 40, 1);  // meanwhile, at another desk
    // What comes back is a notice and not an error: the act has been stored, under its new number.
    const QStringList avisos = AtosProtocolo::Salvar(db(), p);
    QCOMPARE(avisos, QStringList{QStringLiteral("O ato 1 de matrícula 00040 foi gravado em outra estação enquanto este "
                                                "protocolo era editado. O ato foi gravado com o número 2.")});
    QCOMPARE(atos(), QStringLiteral("0/40/0/0,0/40/1/1,0/40/2/2"));
  }
};

QTEST_MAIN(tst_AtosNumeracao)
#include "tst_AtosNumeracao.moc"
