// Finalising powers of attorney against the real database: the proposed
// book, leaves and act number, the checks of the confirmation, the seals used
// in the same transaction, nothing written when it fails, and eight desks
// finalising at once.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <vector>

#include "common/ClusterDesks.h"
#include "FailureOf.h"
#include "ModuleDesk.h"
#include "notes/procuracao/ProcuracaoFinalizacao.h"

// The slots share one database, and init() empties the three tables before each slot and each data
// row. A test usually inserts acts, a draft and seals, reserves seals for a desk, reads a proposal
// with LerPaginacao, turns it into form values with confirmed() and stores it with
// GravarFinalizacao. The outcome is then read back by SQL instead of being taken from the return
// value alone.
class tst_ProcuracaoFinalizacao : public QObject, ModuleDesk {
  Q_OBJECT

  std::unique_ptr<DbConnection> desk() {
    // Opens a further connection with the parameters of db(), so that each desk has transactions
    // of its own. The caller owns it.
    auto c = std::make_unique<DbConnection>(QStringLiteral("desk"));
    c->setParams(db().params());
    c->open();
    return c;
  }
  // A stored act; returns its id.
  int act(const QString& livro, int folhaI, int folhaF, int numero) {
    // Writes the row directly, past the checks of GravarFinalizacao, so a test can set up any
    // state the schema itself admits.
    db().exec(QStringLiteral("insert into tb_notas_procuracao (numero, data, livro, folhaI, folhaf) values "
                             "(%1, '2019-01-02', %2, %3, %4)")
                  .arg(numero)
                  .arg(db().quote(livro))
                  .arg(folhaI)
                  .arg(folhaF));
    return int(db().lastInsertId());
  }
  int draft() {
    // Leaves numero null, which is how the tests below tell an act that was not finalised.
    db().exec(QStringLiteral("insert into tb_notas_procuracao (descricao) values ('rascunho')"));
    return int(db().lastInsertId());
  }
  void stock(int tipo, int from, int count) {
    QStringList rows;
    // Seal numbers are padded to six digits: stock(6, 100, 2) inserts 000100 and 000101. The count
    // must be at least 1, as an empty list would leave the insert without values.
    for (int i = 0; i < count; ++i) rows << QStringLiteral("(%1, '%2')").arg(tipo).arg(from + i, 6, 10, QLatin1Char('0'));
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values ") + rows.join(QLatin1Char(',')));
  }
  static SealHolder holder(const QString& key) {
    // The key tells the desks apart; usuario is the same for all of them.
    SealHolder h;
    h.key = key;
    h.usuario = QStringLiteral("TESTE");
    return h;
  }
  FinalizacaoProcuracao confirmed(int id, const PaginacaoProcuracao& p, const QStringList& s6, const QStringList& s1) {
    FinalizacaoProcuracao f;
    f.id = id;
    // The values are padded as text: number 1 becomes "000001", book 1 "00001" and leaf 1 "001". A
    // longer number keeps all its digits, since rightJustified does not cut by default.
    f.numero = QString::number(p.numero).rightJustified(6, QLatin1Char('0'));
    f.livro = QString::number(p.livro).rightJustified(5, QLatin1Char('0'));
    f.folhaI = QString::number(p.folhaI).rightJustified(3, QLatin1Char('0'));
    f.folhaF = QString::number(p.folhaF).rightJustified(3, QLatin1Char('0'));
    f.data = QDate(2019, 3, 5);
    f.escrevente_nome = QStringLiteral("ANA DE SOUZA");
    f.escrevente_funcao = QStringLiteral("ESCREVENTE");
    // value(0) of an empty list is an empty string, so passing {} finalises without a seal of that
    // type.
    f.selo = s6.value(0);
    f.selo_bc = s1.value(0);
    return f;
  }

 private slots:
  void initTestCase() { dm_ = LoginFixture::makeDModule(dir_); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // A failed check leaves its slot at once, so cleaning up at the end of a slot could be
    // skipped. Left in place, the trigger would break later tests that use seals of type 1.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    for (const char* t : {"tb_notas_procuracao", "caixa_selos_utilizados", "caixa_selos_estoque"})
      db().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
  }

  void theProposalFollowsTheLastAct_data() {
    QTest::addColumn<QStringList>("acts");  // livro:folhaI:folhaF:numero
    QTest::addColumn<int>("paginas");
    QTest::addColumn<QString>("expected");  // livro:folhaI-folhaF:numero
    QTest::newRow("empty table") << QStringList() << 3 << "1:1-3:1";
    QTest::newRow("ends within the book") << QStringList{"00001:1-296:7"} << 3 << "1:297-299:8";
    // A book holds 300 leaves. After leaf 297 three more end exactly on 300 and still fit; after
    // 299 they would end on 302, so the whole deed moves to leaf 1 of the next book and is not
    // split.
    QTest::newRow("ends on the last leaf") << QStringList{"00001:1-297:7"} << 3 << "1:298-300:8";
    QTest::newRow("at leaf 299 a 3-leaf deed starts the next book") << QStringList{"00001:1-299:7"} << 3 << "2:1-3:8";
    QTest::newRow("at leaf 300") << QStringList{"00001:1-300:7"} << 3 << "2:1-3:8";
    // As text "9" would sort after "10". As numbers book 10 is the last one, so the leaves go on
    // from its leaf 4 and the number from 21.
    QTest::newRow("books compared as numbers")
        << QStringList{"9:1-250:20", "10:1-4:21", "00002:5-6:3"} << 2 << "10:5-6:22";
    // Leaves and number can come from different acts: the leaves follow book 3, the highest book,
    // while the number follows 99, the highest number, which stands in book 1.
    QTest::newRow("numbers run across books") << QStringList{"00003:1-2:41", "00001:7-9:99"} << 1 << "3:3-3:100";
  }
  void theProposalFollowsTheLastAct() {
    QFETCH(QStringList, acts);
    QFETCH(int, paginas);
    QFETCH(QString, expected);
    for (const QString& a : acts) {
      // Splits on both marks, so "00001:1-296:7" gives book 00001, leaves 1 and 296, and number 7.
      const QStringList p = a.split(QRegularExpression(QStringLiteral("[:-]")));
      act(p[0], p[1].toInt(), p[2].toInt(), p[3].toInt());
    }
    const int id = draft();
    // Starts as true so that the check below proves LerPaginacao wrote false for a draft.
    bool antes = true;
    const PaginacaoProcuracao p = LerPaginacao(db(), id, paginas, &antes);
    QVERIFY(!antes);
    QCOMPARE(QStringLiteral("%1:%2-%3:%4").arg(p.livro).arg(p.folhaI).arg(p.folhaF).arg(p.numero), expected);
  }

  void finalisingStoresTheActAndUsesItsSeals() {
    // Two seals of each type are stocked and one of each is reserved, so the checks also show that
    // the spare ones stay unused.
    stock(6, 100, 2);
    stock(1, 500, 2);
    const SealHolder h = holder(QStringLiteral("mesa-1"));
    const QStringList s6 = Seals::reserveNext(db(), 6, 1, h);
    const QStringList s1 = Seals::reserveNext(db(), 1, 1, h);
    const int id = draft();
    FinalizacaoAnterior antes;
    const auto f = confirmed(id, LerPaginacao(db(), id, 3), s6, s1);
    QCOMPARE(GravarFinalizacao(db(), f, &antes, h), ResultadoFinalizacao::Gravada);
    QVERIFY(!antes.data.isValid());
    // concat_ws skips nulls, so a column left unwritten shortens the string and fails the
    // comparison. The number and the leaves come back without padding, the book keeps its zeros,
    // and the clerk's name and function are no longer in capitals.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', status, numero, livro, folhaI, folhaf, data, escrevente_nome, "
                                   "escrevente_funcao, selo, selo_bc) from tb_notas_procuracao where id = %1")
                        .arg(id)),
             QStringLiteral("FINALIZAÇÃO|1|00001|1|3|2019-03-05|Ana de Souza|Escrevente|000100|000500"));
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(tipo, ':', selo) order by tipo) from caixa_selos_estoque "
                                   "where UTILIZADO is not null")),
             QStringLiteral("1:000500,6:000100"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados")), QStringLiteral("2"));
    // A re-finalisation with another date keeps the seals it used and tells what the row held.
    FinalizacaoProcuracao again = f;
    // The seals in this copy are already used and no new ones are reserved. The call must accept
    // them for the same act without recording them a second time.
    again.data = QDate(2019, 3, 6);
    QCOMPARE(GravarFinalizacao(db(), again, &antes, h), ResultadoFinalizacao::Gravada);
    QCOMPARE(antes.data, QDate(2019, 3, 5));
    QCOMPARE(antes.escrevente_nome, QStringLiteral("Ana de Souza"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados")), QStringLiteral("2"));
    bool finalizada = false;
    // Asks for 9 leaves on purpose: for a finalised act the stored leaves 1 to 3 are returned, not
    // a new proposal for the given count.
    const PaginacaoProcuracao stored = LerPaginacao(db(), id, 9, &finalizada);
    QVERIFY(finalizada);
    QCOMPARE(QStringLiteral("%1:%2-%3:%4:%5:%6")
                 .arg(stored.livro)
                 .arg(stored.folhaI)
                 .arg(stored.folhaF)
                 .arg(stored.numero)
                 .arg(stored.selo, stored.selo_bc),
             QStringLiteral("1:1-3:1:000100:000500"));
  }

  void aNumberOrLeavesTakenMeanwhileAreRefused_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("folhas");
    // Each row breaks one rule. Number 5 is taken while leaves 10 to 12 are free; number 9 is free
    // while leaves 4 to 6 share 4 and 5 with the stored act.
    QTest::newRow("number held by another act") << "000005" << "010-012";
    QTest::newRow("leaves overlapping another act") << "000009" << "004-006";
  }
  void aNumberOrLeavesTakenMeanwhileAreRefused() {
    QFETCH(QString, numero);
    QFETCH(QString, folhas);
    act(QStringLiteral("00001"), 1, 5, 5);
    stock(6, 100, 1);
    const SealHolder h = holder(QStringLiteral("mesa-1"));
    const QStringList s6 = Seals::reserveNext(db(), 6, 1, h);
    const int id = draft();
    FinalizacaoProcuracao f = confirmed(id, LerPaginacao(db(), id, 3), s6, {});
    // Replaces the valid proposal with values another desk could have taken since; the book stays
    // the proposed one, where the stored act also lies.
    f.numero = numero;
    f.folhaI = folhas.left(3);
    f.folhaF = folhas.right(3);
    QCOMPARE(GravarFinalizacao(db(), f, nullptr, h), ResultadoFinalizacao::PaginacaoUtilizada);
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_procuracao where id = %1 and numero is null").arg(id)),
             QStringLiteral("1"));
    // The refusal does not use up the seal, and the reservation survives it: the same s6 is passed
    // again below and accepted.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where UTILIZADO is not null")),
             QStringLiteral("0"));
    // The fresh proposal goes through.
    const auto p = LerPaginacao(db(), id, 3);
    QCOMPARE(p.numero, 6);
    QCOMPARE(p.folhaI, 6);
    QCOMPARE(GravarFinalizacao(db(), confirmed(id, p, s6, {}), nullptr, h), ResultadoFinalizacao::Gravada);
  }

  void theSchemaRefusesASecondActOfOneNumber() {
    act(QStringLiteral("00001"), 1, 2, 7);
    // failureOf gives the error message, or an empty string when nothing fails. The leaves 3 to 4
    // are free, so the repeated number 7 is what the schema refuses.
    QVERIFY(!failureOf([&] { act(QStringLiteral("00001"), 3, 4, 7); }).isEmpty());
  }

  void aSealNotReservedForTheDeskWritesNothing() {
    stock(6, 100, 1);
    Seals::reserveNext(db(), 6, 1, holder(QStringLiteral("outra-mesa")));
    const int id = draft();
    // The seal is named by hand because the reservation belongs to the other desk. Unlike a taken
    // number, which is returned as a result, this ends in an exception.
    const auto f = confirmed(id, LerPaginacao(db(), id, 3), {QStringLiteral("000100")}, {});
    QVERIFY(!failureOf([&] { GravarFinalizacao(db(), f, nullptr, holder(QStringLiteral("mesa-1"))); }).isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_procuracao where numero is not null")), QStringLiteral("0"));
  }

  void aFailureInTheLastStatementWritesNothing() {
    stock(6, 100, 1);
    stock(1, 500, 1);
    const SealHolder h = holder(QStringLiteral("mesa-1"));
    const QStringList s6 = Seals::reserveNext(db(), 6, 1, h);
    const QStringList s1 = Seals::reserveNext(db(), 1, 1, h);
    // Fails for type 1 only, so the record of the type 6 seal is let through. The message text is
    // what failureOf must hand back, which proves that this failure and no earlier one stopped the
    // call.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on caixa_selos_utilizados for each row "
                             "begin if new.tipo = 1 then signal sqlstate '45000' set message_text = 'falha no fim'; "
                             "end if; end"));
    const int id = draft();
    const auto f = confirmed(id, LerPaginacao(db(), id, 3), s6, s1);
    QCOMPARE(failureOf([&] { GravarFinalizacao(db(), f, nullptr, h); }), QStringLiteral("falha no fim"));
    // The act, the stock and the record of used seals are checked in turn, as a partial rollback
    // could leave any one of them changed.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_procuracao where numero is not null")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where UTILIZADO is not null")),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados")), QStringLiteral("0"));
  }

  void eightDesksGetDistinctNumbersLeavesAndSeals() {
    constexpr int kDesks = 8;
    constexpr int kActs = 100;
    // The 800 acts take 2400 leaves, which is eight full books. As 300 divides by 3, no leaves are
    // left over at the end of a book.
    constexpr int kLeaves = 3;
    // Exactly one seal of each type per act, without spares, so a seal lost or handed out twice
    // shows in the totals.
    stock(6, 1, kDesks * kActs);
    stock(1, 1, kDesks * kActs);
    // seq_1_to_800 is a virtual table of MariaDB's Sequence engine and yields one row per number.
    db().exec(QStringLiteral("insert into tb_notas_procuracao (descricao) select concat('rascunho ', seq) from "
                             "seq_1_to_%1")
                  .arg(kDesks * kActs));
    // The keys have gaps on a cluster (its nodes space their auto-increment values).
    std::vector<int> ids;
    const DbResult all = db().query(QStringLiteral("select id from tb_notas_procuracao order by id"));
    for (int r = 0; r < all.rowCount(); ++r) ids.push_back(all.text(r, 0).toInt());
    QCOMPARE(int(ids.size()), kDesks * kActs);
    // Atomic because the desks count in it at the same time.
    std::atomic<int> refused{0};
    // A QtTest check merely returns from the function it stands in, so failures inside the desks
    // are brought out as text and checked afterwards.
    const QString firstError = ClusterDesks::runAtOnce(kDesks, [&](int d) {
      auto c = desk();
      const SealHolder h = holder(QStringLiteral("mesa-%1").arg(d));
      for (int i = 0; i < kActs; ++i) {
        // Gives each desk its own slice of the drafts: desk 2 takes ids[200] to ids[299]. Desks
        // therefore compete for numbers, leaves and seals, but not for the same act.
        const int id = ids[size_t(d * kActs + i)];
        const QStringList s6 = Seals::reserveNext(*c, 6, 1, h);
        const QStringList s1 = Seals::reserveNext(*c, 1, 1, h);
        // Another desk may store the proposed number between the reading and the writing, so a
        // refusal leads to a fresh proposal. The seals are reserved outside this loop and serve
        // every attempt; reserving them inside would run the stock dry.
        for (;;) {
          const auto f = confirmed(id, LerPaginacao(*c, id, kLeaves), s6, s1);
          if (GravarFinalizacao(*c, f, nullptr, h) == ResultadoFinalizacao::Gravada) break;
          ++refused;
        }
      }
    });
    QVERIFY2(firstError.isEmpty(), qPrintable(firstError));
    // 800 distinct numbers between 1 and 800 leave no room for a gap.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', count(*), count(distinct numero), min(numero), max(numero)) "
                                   "from tb_notas_procuracao where numero is not null")),
             QStringLiteral("800|800|1|800"));
    // Two ranges overlap when each starts no later than the other ends: 1-3 and 3-5 do, 1-3 and
    // 4-6 do not. The condition a.id < b.id takes each pair once and keeps a row from meeting
    // itself.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_procuracao a join tb_notas_procuracao b on "
                                   "a.livro_numero = b.livro_numero and a.id < b.id and a.folhaI <= b.folhaf and "
                                   "b.folhaI <= a.folhaf")),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select max(folhaf) from tb_notas_procuracao")), QStringLiteral("300"));
    // Both types were stocked with the same numbers, so a seal is identified by type and number
    // together.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', count(*), count(distinct tipo, selo)) from caixa_selos_utilizados")),
             QStringLiteral("1600|1600"));
    QCOMPARE(scalar(QStringLiteral("select count(distinct selo) from tb_notas_procuracao where selo <> ''")),
             QStringLiteral("800"));
    // The count depends on how the threads happen to run, so it is reported and not checked.
    qInfo("proposals refused and made afresh: %d", refused.load());
  }
};

// No fonts or documents are used here, so an application object without a GUI is enough and no
// display is needed.
QTEST_GUILESS_MAIN(tst_ProcuracaoFinalizacao)
#include "tst_ProcuracaoFinalizacao.moc"
