// The process list against the real database: the books of each status
// group by their current state, the search fields, the dates that restrict
// only when asked to, the button counts that follow the current state, the
// history in insertion order, and the reversal of the last book with its
// refusals and its dependants.
#include <QtTest>

#include "RealEstateFixture.h"
#include "real_estate/talao/TalaoProcessos.h"

namespace {
// Finds the column by name, so a query may reorder its columns without breaking these tests. The
// rows keep their order, which the comparisons rely on.
QStringList column(const DbResult& r, const QString& name) {
  QStringList out;
  const int c = r.columnIndex(name);
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, c);
  return out;
}
}  // namespace

// init() rebuilds the same five books before every data row, so a test may reverse, add or redate
// books without affecting the others.
class tst_TalaoProcessos : public QObject, RealEstateDesk {
  Q_OBJECT
  // Books numbered 1 to 5: ANA SILVA (7025, state 1, today), BRUNO (7025,
  // now 3), CARLA (certificate, 12, ten days old), DAVI (7025, concluded
  // after analysis), EVA (7025, state 1, three days old).
  int ids[6] = {};
  // ids[n] is the id of book number n; ids[0] stays unused so that index and number agree. CARLA's
  // certificate takes no protocol number, so DAVI has protocol 3 and EVA protocol 4.
  void fixture() {
    clearAll();
    const char* names[] = {"ANA SILVA", "BRUNO", "CARLA", "DAVI", "EVA"};
    const char* codes[] = {"7025", "7025", "7019", "7025", "7025"};
    for (int i = 0; i < 5; ++i)
      ids[i + 1] = book(attendance(QString::fromLatin1(names[i]), {QString::fromLatin1(codes[i])}));
    // A later occurrence replaces the current state without removing the earlier ones. DAVI passes
    // through 2 and ends at 8, so he must no longer be listed under 2.
    occurrence(ids[2], 3);
    occurrence(ids[4], 2);
    occurrence(ids[4], 8);
    // The database dates a book when it is inserted, so an older date can be given only by an
    // update afterwards.
    db().exec(QStringLiteral("update db_ri_00_talao set data = curdate() - interval 10 day where id = %1").arg(ids[3]));
    db().exec(QStringLiteral("update db_ri_00_talao set data = curdate() - interval 3 day where id = %1").arg(ids[5]));
  }
  // CARLA is found under this column too although her certificate has no protocol row, so the name
  // does not depend on there being one.
  QStringList names(const ProcessosFiltro& f) {
    return column(TalaoProcessos::Localizar(db(), f), QStringLiteral("protocolo_apres_nome"));
  }

 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() { fixture(); }

  void eachGroupListsTheBooksOfItsCurrentState_data() {
    QTest::addColumn<int>("botao");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Entrada") << int(TButtonSelected::Entrada) << QStringList{"ANA SILVA", "EVA"};
    QTest::newRow("Editoracao") << int(TButtonSelected::Editoracao) << QStringList{"BRUNO"};
    QTest::newRow("Certidoes") << int(TButtonSelected::Certidoes) << QStringList{"CARLA"};
    // DAVI's 2 was followed by 8. A search that accepted any occurrence, not just the latest,
    // would list him here.
    QTest::newRow("Analise: the concluded book left it") << int(TButtonSelected::Analise) << QStringList{};
    QTest::newRow("Outros") << int(TButtonSelected::Outros) << QStringList{"DAVI"};
    QTest::newRow("Atendimento: no state condition") << int(TButtonSelected::Atendimento)
                                                    << QStringList{"ANA SILVA", "BRUNO", "CARLA", "DAVI",
                                                                   "EVA"};
  }
  void eachGroupListsTheBooksOfItsCurrentState() {
    // The button travels as an int, which a QtTest column takes without registering the enum as a
    // metatype; it is converted back when the filter is filled.
    QFETCH(int, botao);
    QFETCH(QStringList, expected);
    ProcessosFiltro f;
    f.botao = TButtonSelected(botao);
    QCOMPARE(names(f), expected);
  }

  void aBookWithoutOccurrencesIsInNoList() {
    // Inserted directly because a book made through book() gets its first occurrence at once. Even
    // the group without a state condition must leave this one out.
    db().exec(QStringLiteral("insert into db_ri_00_talao (apresentante_nome) values ('SEM ESTADO')"));
    ProcessosFiltro f;
    f.botao = TButtonSelected::Atendimento;
    QVERIFY(!names(f).contains(QStringLiteral("SEM ESTADO")));
  }

  // The filter's default group is Entrada, so the rows that find something look for ANA or EVA,
  // the two books in state 1.
  void theSearchFieldsMatchTheirColumn_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("expected");
    // The blanks around the 5 must be dropped before it is compared with the book number.
    QTest::newRow("Solicitação") << "Solicitação" << " 5 " << QStringList{"EVA"};
    QTest::newRow("Protocolo") << "Protocolo" << "1" << QStringList{"ANA SILVA"};
    QTest::newRow("Atendimento") << "Atendimento" << "@5" << QStringList{"EVA"};
    QTest::newRow("Cliente begins with") << "Cliente" << "ANA" << QStringList{"ANA SILVA"};
    QTest::newRow("Cliente with a percent") << "Cliente" << "%EVA" << QStringList{"EVA"};
    QTest::newRow("Cliente in the middle needs a percent") << "Cliente" << "SILVA" << QStringList{};
    // The quote must not end the SQL text. The whole value is compared as a client name and
    // matches nobody, where "or 1=1" read as SQL would have listed every book of the group.
    QTest::newRow("a quote is a value") << "Cliente" << "' or 1=1 -- " << QStringList{};
  }
  void theSearchFieldsMatchTheirColumn() {
    QFETCH(QString, local);
    QFETCH(QString, valor);
    QFETCH(QStringList, expected);
    ProcessosFiltro f;
    f.local = local;
    // The attendance's id exists only after the fixture is built, so the data row carries the mark
    // "@5" and the real value is looked up here.
    f.valor = valor == QLatin1String("@5") ? scalar(QStringLiteral("select db_atendimento_id from db_ri_00_talao "
                                                                   "where id = %1").arg(ids[5]))
                                           : valor;
    QCOMPARE(names(f), expected);
  }

  // Both ends of the range count: with start and end on the same day, that day's books are still
  // found. EVA, three days old, falls within -5 to -1 and ANA, dated today, does not. BRUNO is
  // dated today as well but belongs to another group.
  void theDatesRestrictOnlyWhenAsked_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("inicio");  // days from today
    QTest::addColumn<int>("fim");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("unticked, both today") << false << 0 << 0 << QStringList{"ANA SILVA", "EVA"};
    QTest::newRow("unticked, a past range") << false << -5 << -1 << QStringList{"ANA SILVA", "EVA"};
    QTest::newRow("one day: today") << true << 0 << 0 << QStringList{"ANA SILVA"};
    QTest::newRow("one day: three days ago") << true << -3 << -3 << QStringList{"EVA"};
    QTest::newRow("from today on") << true << 0 << 30 << QStringList{"ANA SILVA"};
    QTest::newRow("a past range") << true << -5 << -1 << QStringList{"EVA"};
  }
  void theDatesRestrictOnlyWhenAsked() {
    QFETCH(bool, ticked);
    QFETCH(int, inicio);
    QFETCH(int, fim);
    QFETCH(QStringList, expected);
    ProcessosFiltro f;
    f.restringirDatas = ticked;
    f.inicio = QDate::currentDate().addDays(inicio);
    f.fim = QDate::currentDate().addDays(fim);
    QCOMPARE(names(f), expected);
  }

  void theListCarriesTheBooksFields() {
    ProcessosFiltro f;
    f.valor = QStringLiteral("5");
    f.local = QStringLiteral("Solicitação");
    const DbResult r = TalaoProcessos::Localizar(db(), f);
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("talao"))), QStringLiteral("5"));
    // Book 5 has protocol 4, so the two numbers cannot be mixed up unnoticed: CARLA's book took a
    // number in one series and none in the other.
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("protocolo"))), QStringLiteral("4"));
    // The column holds the type of the latest occurrence, not the id of its row.
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("ultima_ocorrencia"))), QStringLiteral("1"));
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("protocolo_apres_cpf_cnpj"))), QString());
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("id"))), QString::number(ids[5]));
  }

  // A label counts books by their latest occurrence, so the four books in 1, 3 and 12 appear once
  // each and DAVI's earlier 2 adds nothing to Análise.
  void theCountsFollowTheCurrentState() {
    // ANA and EVA in 1, BRUNO in 3, CARLA in 12; DAVI concluded counts nowhere.
    QCOMPARE(TalaoProcessos::Legendas(TalaoProcessos::Contar(db())),
             QStringList({"Entrada (2)", "Análise (0)", "Editoração (1)", "p/ Retirada (0)", "Pendente (0)",
                          "Certidões (1)"}));
    // Each count is the length of its button's unfiltered list.
    for (TButtonSelected b : {TButtonSelected::Entrada, TButtonSelected::Editoracao, TButtonSelected::Certidoes,
                              TButtonSelected::Analise}) {
      ProcessosFiltro f;
      f.botao = b;
      const QStringList legendas = TalaoProcessos::Legendas(TalaoProcessos::Contar(db()));
      // Gives the position of the button's label in the list above; Certidões takes the final 5. A
      // button added to the loop needs its own branch, or it would be compared with that label.
      const int i = b == TButtonSelected::Entrada ? 0 : b == TButtonSelected::Analise ? 1
                    : b == TButtonSelected::Editoracao ? 2 : 5;
      QVERIFY(legendas[i].endsWith(QStringLiteral("(%1)").arg(names(f).size())));
    }
    // With no book at all the parentheses are empty. A (0) appears only for a state without books
    // while others have some.
    clearAll();
    QCOMPARE(TalaoProcessos::Legendas(TalaoProcessos::Contar(db())),
             QStringList({"Entrada ()", "Análise ()", "Editoração ()", "p/ Retirada ()", "Pendente ()", "Certidões ()"}));
  }

  void theListsAndCountsReadThroughTheStatesIndex() {
    // Enough books of other states that a scan would cost more than the index.
    for (int i = 0; i < 300; ++i)
      occurrence(this->book(attendance(QStringLiteral("P%1").arg(i), {QStringLiteral("7025")})), 8);
    // Refreshes the table's statistics, so the optimizer chooses its plan knowing about the 300
    // added books and not from the five of the fixture.
    db().exec(QStringLiteral("analyze table db_ri_00_talao"));
    ProcessosFiltro f;
    for (const QString& sql : {TalaoProcessos::LocalizarSql(db(), f), TalaoProcessos::ContagemSql()}) {
      // The plan has one row for each table read, and type ALL means a full scan of that table.
      // The message names the table and the query, since the loop covers both.
      const DbResult plan = db().query(QStringLiteral("explain ") + sql);
      for (int i = 0; i < plan.rowCount(); ++i)
        QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"),
                 qPrintable(plan.text(i, plan.columnIndex(u"table")) + QLatin1Char(' ') + sql));
    }
    // The added books all ended in state 8, so the default list is still the same two.
    QCOMPARE(names(f), QStringList({"ANA SILVA", "EVA"}));
  }

  void theHistoryKeepsTheInsertionOrder() {
    // Both occurrences get the same moment, so the time cannot order them. Their types go down
    // from 7 to 4, so sorting by type would be noticed too.
    const QDateTime same(QDate::currentDate(), QTime(10, 0, 0));
    TalaoProcessos::InserirOcorrencia(db(), ids[1], same, 7, QStringLiteral("primeira"));
    TalaoProcessos::InserirOcorrencia(db(), ids[1], same, 4, QStringLiteral("segunda"));
    const DbResult h = TalaoProcessos::Historico(db(), ids[1]);
    // The opening occurrence stays first even when the test runs after ten o'clock and its time is
    // later than theirs, because insertion decides and not the clock.
    QCOMPARE(column(h, QStringLiteral("tipo")), QStringList({"1", "7", "4"}));
    QCOMPARE(column(h, QStringLiteral("observacao")).mid(1), QStringList({"primeira", "segunda"}));
    QCOMPARE(h.text(1, 1), QStringLiteral("%1 10:00:00").arg(QDate::currentDate().toString(Qt::ISODate)));
    ProcessosFiltro f;
    // State 4 was inserted last and is therefore current, which puts the book in Pendente. The
    // list and the history must agree on which occurrence is the latest.
    f.botao = TButtonSelected::Pendente;
    QCOMPARE(names(f), QStringList{"ANA SILVA"});
  }

  // Book 1 was opened with 7025 and has a protocol; book 3 is a certificate and has none.
  void aProtocolActMakesTheWholeProcessAvailable() {
    QVERIFY(TalaoProcessos::ComProtocolo(db(), ids[1]));
    QVERIFY(!TalaoProcessos::ComProtocolo(db(), ids[3]));
  }

  // Books 4 and 5 come from the fixture; 6 stands for one the test creates itself. A certificate
  // has no protocol, so a higher protocol number elsewhere does not stop its reversal.
  void theReversalRefusesAllButTheLastBookAndProtocol_data() {
    QTest::addColumn<int>("book");
    QTest::addColumn<bool>("lastIsCertificate");
    QTest::addColumn<int>("expected");
    QTest::newRow("not the last book") << 4 << false << int(TalaoProcessos::Extorno::NaoEOUltimo);
    QTest::newRow("the last book") << 5 << false << int(TalaoProcessos::Extorno::Feito);
    QTest::newRow("the last book, a certificate") << 6 << true << int(TalaoProcessos::Extorno::Feito);
    QTest::newRow("the last book, not the last protocol") << 6 << false
                                                          << int(TalaoProcessos::Extorno::NaoEOUltimoProtocolo);
  }
  void theReversalRefusesAllButTheLastBookAndProtocol() {
    QFETCH(int, book);
    QFETCH(bool, lastIsCertificate);
    QFETCH(int, expected);
    // ids ends at 5, so for case 6 this is just a valid index; the real target is set in the block
    // below.
    int target = ids[book <= 5 ? book : 5];
    if (book == 6) {
      // A sixth book; without certificate it gets a protocol number below one written by hand.
      target = this->book(attendance(QStringLiteral("FABIO"), {lastIsCertificate ? "7019" : "7025"}));
      // FABIO's protocol, when he has one, is number 5. With 99 in the table it is no longer the
      // highest, although his book is still the last.
      db().exec(QStringLiteral("insert into db_ri_01_protocolo (numero) values (99)"));
    }
    // Counted after the sixth book was added, so the difference below is due to Extornar alone.
    const int books = count(QStringLiteral("db_ri_00_talao"));
    QCOMPARE(int(TalaoProcessos::Extornar(db(), target)), expected);
    const bool done = expected == int(TalaoProcessos::Extorno::Feito);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), books - (done ? 1 : 0));
    // The occurrences must be gone exactly when the reversal was done; after a refusal they must
    // still be there.
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_ocorrencias where db_ri_00_talao_id = %1")
                        .arg(target))
                 .toInt() == 0,
             done);
    if (done && book == 5) {
      // Its numbers go back: the next book and protocol take them again.
      QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'TALAO'")), QStringLiteral("4"));
      QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'PROTOCOLO'")),
               QStringLiteral("3"));
      // The counters went back from 5 to 4 and from 4 to 3, so GIL's book is number 5 with
      // protocol 4, the pair EVA's had. this-> is needed because the fetched int named book hides
      // the method.
      const int again = this->book(attendance(QStringLiteral("GIL"), {QStringLiteral("7025")}));
      QCOMPARE(scalar(QStringLiteral("select concat(t.numero, '|', p.numero) from db_ri_00_talao t join "
                                     "db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id where t.id = %1")
                          .arg(again)),
               QStringLiteral("5|4"));
    }
  }

  void theReversalLeavesNoDependentRow() {
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id) values (%1)").arg(ids[5]));
    db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id) values (%1)").arg(ids[5]));
    // The id is selected straight from EVA's protocol. This makes the one act in the table, so the
    // two inserts that follow can take their id from it without a condition.
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, db_ri_01_protocolo_id) "
                             "select '{a}', id from db_ri_01_protocolo where db_ri_00_talao_id = %1")
                  .arg(ids[5]));
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_pessoal (db_ri_01_protocolo_atos_id) "
                             "select id from db_ri_01_protocolo_atos"));
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_real (db_ri_01_protocolo_atos_id) "
                             "select id from db_ri_01_protocolo_atos"));
    // ids[5] is the last book and holds the last protocol, so the reversal is not refused and the
    // dependent rows are really put to the test.
    QCOMPARE(TalaoProcessos::Extornar(db(), ids[5]), TalaoProcessos::Extorno::Feito);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias where db_ri_00_talao_id = ") + QString::number(ids[5])), 0);
    for (const char* table : {"db_ri_00_talao_real", "db_ri_00_talao_pessoal", "db_ri_01_protocolo_atos",
                              "db_ri_01_protocolo_atos_pessoal", "db_ri_01_protocolo_atos_real"})
      QVERIFY2(count(QString::fromLatin1(table)) == 0, table);
    // Four of the five books had a protocol. Three remain, so the reversal removed EVA's and left
    // the others alone.
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo")), 3);
  }
};

QTEST_GUILESS_MAIN(tst_TalaoProcessos)
#include "tst_TalaoProcessos.moc"
