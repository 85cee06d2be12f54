// Recording a recognition against the real database: one key for the list,
// each seal once, nothing written or held when a seal or an insert fails; the
// presence book's pages under eight desks; the stamp's rows and fees.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "cashier/seals/SealReservations.h"
#include "common/TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/autografo/ImpressaoCarimbo.h"
#include "notes/autografo/Reconhecimento.h"

namespace {
// Reads a single value as text. The unnamed namespace keeps this helper private to its own test
// program.
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }

// Builds a list entry that matches the cards seeded by init: id 2 gives number 20 and the name
// TITULAR 2. Without the last two arguments the entry has no presence page.
RecEntry entry(int id, const QString& forma, std::optional<int> livro = std::nullopt, std::optional<int> folha = std::nullopt) {
  RecEntry e;
  e.id = id;
  e.firma = id * 10;
  e.nome = QStringLiteral("TITULAR %1").arg(id);
  e.forma = forma;
  e.livro = livro;
  e.folha = folha;
  return e;
}
}  // namespace

// The tests call the recording functions directly, without a window. init restores four cards, six
// type-2 seals and three type-14 seals each time, and the expected counts are measured against
// that stock.
class TestAutografoReconhecimento : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void similarityAndDutTakeOneSealOfEachTypeUnderOneKey();
  void confirmingTwiceGivesTwoKeysAndOtherSeals();
  void aSealGivenUpWritesNothingAndHoldsNoSeal_data();
  void aSealGivenUpWritesNothingAndHoldsNoSeal();
  void aFailingLastStatementWritesNothingAndHoldsNoSeal();
  void aCardDeletedMeanwhileIsNotRecognised();
  void theListRules();
  void presenceBookSuggestionAndPages_data();
  void presenceBookSuggestionAndPages();
  void eightDesksTakePresencePagesAtOnce();
  void stampRowsAndFeesAsTheCashierCharges();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  // Kept after the setup because the desks in the thread test open their own connections with it.
  DbParams params_;
  // Adapts the seal stock to the callback Confirmar expects, swapping quantity and type on the
  // way. It takes the next seals in stock, so the first of type 2 is B0001.
  Reconhecimento::PickSeals picker() {
    return [this](int n, int tipo) { return Seals::reserveNext(db(), tipo, n); };
  }
  // A seal is free when it is neither used nor reserved. An empty EMPENHO counts as unreserved
  // just like NULL, so a reservation may be undone either way.
  int freeSeals(int tipo) {
    return one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_estoque WHERE tipo = %1 AND UTILIZADO IS NULL "
                                    "AND (EMPENHO IS NULL OR EMPENHO = '')")
                         .arg(tipo))
        .toInt();
  }
};

void TestAutografoReconhecimento::initTestCase() {
  params_ = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
  SetDefaultConnection(&dm_->DATABASE);
  dm_->UsuarioNick = QStringLiteral("CLARA");
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

// The connection is closed with the module before the schema is dropped.
void TestAutografoReconhecimento::cleanupTestCase() {
  dm_.reset();
  TestDatabase::dropSchema();
}

// Clearing caixa_atos as well means that only the fee test, which fills it, has rates to work
// with.
void TestAutografoReconhecimento::init() {
  DialogScript::reset();
  db().exec(QStringLiteral(
      "DELETE FROM tb_notas_autografo_recs; DELETE FROM tb_notas_autografo; DELETE FROM caixa_selos_estoque; "
      "DELETE FROM caixa_selos_utilizados; DELETE FROM caixa_atos; UPDATE tb_notas_autografo_presenca SET livro = 0, folha = 0"));
  QStringList cards;
  for (int i = 1; i <= 4; ++i) cards << QStringLiteral("(%1, %2, 'TITULAR %1', 'PESSOA FÍSICA', curdate())").arg(i).arg(i * 10);
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (id, numero, nome, tipo, dtabertura) VALUES ") + cards.join(u','));
  QStringList seals;
  // The number is padded to four digits with zeros, which gives B0001 to B0006, and V0001 to V0003
  // on the next line.
  for (int i = 1; i <= 6; ++i) seals << QStringLiteral("(2, 'B%1')").arg(i, 4, 10, QLatin1Char('0'));
  for (int i = 1; i <= 3; ++i) seals << QStringLiteral("(14, 'V%1')").arg(i, 4, 10, QLatin1Char('0'));
  db().exec(QStringLiteral("INSERT INTO caixa_selos_estoque (tipo, selo) VALUES ") + seals.join(u','));
}

// A similarity takes a type-2 seal and a DUT a type-14 seal, yet both rows carry the same key.
// That key is also written to each seal's record of use.
void TestAutografoReconhecimento::similarityAndDutTakeOneSealOfEachTypeUnderOneKey() {
  QList<int> asked;
  const QString chave = Reconhecimento::Confirmar(
      db(), {entry(1, Formas::Semelhanca()), entry(2, Formas::Dut(), 7, 12)},
      [&](int n, int tipo) {
        asked << n << tipo;
        return Seals::reserveNext(db(), tipo, n);
      },
      QStringLiteral("CLARA"));
  QCOMPARE(chave.size(), 11);
  // The list holds pairs of quantity and type: one seal of type 2 is asked for first, then one of
  // type 14. Each type is asked for once.
  QCOMPARE(asked, (QList<int>{1, 2, 1, 14}));
  // coalesce turns a missing book or page into '-', so an unset page can be compared as text. The
  // date comparison gives 1 for today.
  const DbResult r = db().query(QStringLiteral(
      "SELECT reconhecimento, firma_id, forma, selo, coalesce(livro, '-'), coalesce(folha, '-'), usuario, date(data) = curdate() "
      "FROM tb_notas_autografo_recs ORDER BY id"));
  QCOMPARE(r.rowCount(), 2);
  QCOMPARE(r.text(0, 0), chave);
  QCOMPARE(r.text(1, 0), chave);
  QCOMPARE(QStringList({r.text(0, 1), r.text(0, 2), r.text(0, 3), r.text(0, 4), r.text(0, 6), r.text(0, 7)}),
           QStringList({"1", "SEMELHANÇA", "B0001", "-", "CLARA", "1"}));
  QCOMPARE(QStringList({r.text(1, 1), r.text(1, 2), r.text(1, 3), r.text(1, 4), r.text(1, 5)}),
           QStringList({"2", "DUT", "V0001", "7", "12"}));
  // Ordering inside group_concat fixes the text whatever order the rows are read in. Both %1 marks
  // are filled with the same key.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat(tipo, ':', selo, ':', saida_numero) ORDER BY tipo) "
                                    "FROM caixa_selos_utilizados")),
           QStringLiteral("2:B0001:%1,14:V0001:%1").arg(chave));
  // Exactly two of the nine seals are marked as used.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_estoque WHERE UTILIZADO IS NOT NULL")), QStringLiteral("2"));
}

// The list is not consumed by Confirmar, so a second call is a new recognition with its own key.
// Two entries confirmed twice use four different seals, all of type 2.
void TestAutografoReconhecimento::confirmingTwiceGivesTwoKeysAndOtherSeals() {
  const QList<RecEntry> list = {entry(1, Formas::Semelhanca()), entry(3, Formas::SinalPublico())};
  const QString a = Reconhecimento::Confirmar(db(), list, picker(), QStringLiteral("CLARA"));
  const QString b = Reconhecimento::Confirmar(db(), list, picker(), QStringLiteral("CLARA"));
  QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
  QCOMPARE(one(db(), QStringLiteral("SELECT count(DISTINCT selo) FROM tb_notas_autografo_recs")), QStringLiteral("4"));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_utilizados")), QStringLiteral("4"));
}

// The two rows stop at different points. Giving up type 2 stops at the first request. Giving up
// type 14 stops at the second, when a type-2 seal is already reserved and has to be let go.
void TestAutografoReconhecimento::aSealGivenUpWritesNothingAndHoldsNoSeal_data() {
  QTest::addColumn<int>("giveUpType");
  QTest::newRow("type 2 cancelled") << 2;
  QTest::newRow("type 14 short in stock") << 14;
}

void TestAutografoReconhecimento::aSealGivenUpWritesNothingAndHoldsNoSeal() {
  QFETCH(int, giveUpType);
  // An empty list from the picker is how giving up reaches Confirmar, whether the user cancelled
  // or the stock ran short.
  const QString chave = Reconhecimento::Confirmar(
      db(), {entry(1, Formas::Autenticidade(), 1, 1), entry(2, Formas::SinalPublicoDut())},
      [&](int n, int tipo) { return tipo == giveUpType ? QStringList() : Seals::reserveNext(db(), tipo, n); },
      QStringLiteral("CLARA"));
  // Giving up is an ordinary outcome and is reported by an empty key, whereas a failing statement
  // throws.
  QVERIFY(chave.isEmpty());
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs")), QStringLiteral("0"));
  QCOMPARE(freeSeals(2), 6);
  QCOMPARE(freeSeals(14), 3);
}

void TestAutografoReconhecimento::aFailingLastStatementWritesNothingAndHoldsNoSeal() {
  // The type-14 seal is not this desk's: its use, the script's last
  // statement, fails and takes the rows and the type-2 use with it.
  bool thrown = false;
  // The exception is only noted here, so that the state of the tables can be checked after it.
  try {
    Reconhecimento::Confirmar(
        db(), {entry(1, Formas::Semelhanca()), entry(2, Formas::Dut(), 1, 1)},
        [&](int n, int tipo) { return tipo == 14 ? QStringList{QStringLiteral("V0002")} : Seals::reserveNext(db(), tipo, n); },
        QStringLiteral("CLARA"));
  } catch (const std::exception&) {
    thrown = true;
  }
  QVERIFY(thrown);
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs")), QStringLiteral("0"));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_utilizados")), QStringLiteral("0"));
  // B0001 had really been reserved before the script ran, so a count of 6 shows that the
  // reservation was undone along with the rows.
  QCOMPARE(freeSeals(2), 6);
  QCOMPARE(freeSeals(14), 3);
}

// The card disappears after the list was made and before it is confirmed. Card 1 is still there,
// but the list stands or falls as a whole, so it is not recorded either.
void TestAutografoReconhecimento::aCardDeletedMeanwhileIsNotRecognised() {
  db().exec(QStringLiteral("DELETE FROM tb_notas_autografo WHERE id = 2"));
  QVERIFY_THROWS_EXCEPTION(Exception, Reconhecimento::Confirmar(db(), {entry(1, Formas::Semelhanca()), entry(2, Formas::Semelhanca())},
                                                                picker(), QStringLiteral("CLARA")));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs")), QStringLiteral("0"));
  QCOMPARE(freeSeals(2), 6);
}

// These rules work on the list alone and touch no table.
void TestAutografoReconhecimento::theListRules() {
  QList<RecEntry> l = {entry(1, Formas::Semelhanca()), entry(2, Formas::SinalPublico())};
  // Two holders of one name are two cards; the same card only once.
  RecEntry homonym = entry(3, Formas::Semelhanca());
  homonym.nome = l[0].nome;
  QVERIFY(!Reconhecimento::JaNaLista(l, homonym.id));
  QVERIFY(Reconhecimento::JaNaLista(l, 1));
  // SemLivro returns the index of an entry that still needs a presence page, or -1 when there is
  // none. Similarity and public sign need no page.
  QCOMPARE(Reconhecimento::SemLivro(l), -1);
  l << entry(4, Formas::Autenticidade());
  // The authenticity entry was appended third, so its index is 2. Filling in its book and page
  // brings the result back to -1.
  QCOMPARE(Reconhecimento::SemLivro(l), 2);
  l[2].livro = 1;
  l[2].folha = 5;
  QCOMPARE(Reconhecimento::SemLivro(l), -1);
  l << entry(5, Formas::SinalPublicoDut()) << entry(6, Formas::Dut(), 1, 6);
  // The pair is type 2, then type 14. Similarity, public sign and authenticity make 3; the two
  // vehicle document forms make 2.
  QCOMPARE(Reconhecimento::ContarSelos(l), std::make_pair(3, 2));
  QCOMPARE(Formas::DoResultado(5), Formas::SinalPublicoDut());
  // Zero is what the kind picker returns on Esc, and 6 lies past the last form. Both give an empty
  // form instead of a default one.
  QVERIFY(Formas::DoResultado(0).isEmpty());
  QVERIFY(Formas::DoResultado(6).isEmpty());
  QCOMPARE(Reconhecimento::LegendaExibirRecs(2), QStringLiteral("                     Exibir Recs (2)"));
  QVERIFY(Reconhecimento::LegendaExibirRecs(0).isEmpty());
}

// livro and folha are the counter before the call, sug the page suggested, tom the first page
// taken and cnt the counter afterwards, which is the last page taken. A book ends at page 300.
void TestAutografoReconhecimento::presenceBookSuggestionAndPages_data() {
  QTest::addColumn<int>("livro");
  QTest::addColumn<int>("folha");
  QTest::addColumn<int>("qtde");
  QTest::addColumn<int>("sugLivro");
  QTest::addColumn<int>("sugFolha");
  QTest::addColumn<int>("tomLivro");
  QTest::addColumn<int>("tomFolha");
  QTest::addColumn<int>("cntLivro");
  QTest::addColumn<int>("cntFolha");
  // With no book yet the suggestion stays at 0/0, but taking a page opens book 1 at page 1.
  QTest::newRow("no book yet") << 0 << 0 << 1 << 0 << 0 << 1 << 1 << 1 << 1;
  QTest::newRow("after page 299") << 7 << 299 << 1 << 7 << 300 << 7 << 300 << 7 << 300;
  QTest::newRow("after page 300 of book 7") << 7 << 300 << 1 << 8 << 1 << 8 << 1 << 8 << 1;
  // From page 10, three pages are 11, 12 and 13: the call returns the first and the counter keeps
  // the last.
  QTest::newRow("three pages") << 2 << 10 << 3 << 2 << 11 << 2 << 11 << 2 << 13;
  // Only page 300 is left in book 2, and three pages do not fit. The run is not split: it starts
  // at page 1 of book 3, and page 300 is passed over, although it was the one suggested.
  QTest::newRow("three pages past the book's end") << 2 << 299 << 3 << 2 << 300 << 3 << 1 << 3 << 3;
}

void TestAutografoReconhecimento::presenceBookSuggestionAndPages() {
  QFETCH(int, livro);
  QFETCH(int, folha);
  QFETCH(int, qtde);
  db().exec(QStringLiteral("UPDATE tb_notas_autografo_presenca SET livro = %1, folha = %2").arg(livro).arg(folha));
  QFETCH(int, sugLivro);
  QFETCH(int, sugFolha);
  // Suggesting must not move the counter. From 7/299, a moved counter would make the next call
  // take 8/1 instead of 7/300.
  QCOMPARE(Reconhecimento::SugerirPagina(db()), (Reconhecimento::Pagina{sugLivro, sugFolha}));
  QFETCH(int, tomLivro);
  QFETCH(int, tomFolha);
  QCOMPARE(Reconhecimento::TomarPaginas(db(), qtde), (Reconhecimento::Pagina{tomLivro, tomFolha}));
  QFETCH(int, cntLivro);
  QFETCH(int, cntFolha);
  QCOMPARE(one(db(), QStringLiteral("SELECT concat(livro, '/', folha) FROM tb_notas_autografo_presenca")),
           QStringLiteral("%1/%2").arg(cntLivro).arg(cntFolha));
}

// Eight threads take five pages each, 40 in all, starting four pages before the end of book 7. The
// race therefore also crosses the change of book.
void TestAutografoReconhecimento::eightDesksTakePresencePagesAtOnce() {
  db().exec(QStringLiteral("UPDATE tb_notas_autografo_presenca SET livro = 7, folha = 296"));
  constexpr int kDesks = 8;
  constexpr int kEach = 5;
  std::vector<std::thread> desks;
  std::mutex m;
  QList<QPair<int, int>> pages;
  std::atomic<int> failures{0};
  for (int d = 0; d < kDesks; ++d)
    desks.emplace_back([&, d] {
      // An exception leaving a thread function would end the whole program, so it is caught here
      // and counted.
      try {
        // Each thread has its own connection under its own name, so the desks meet only in the
        // database.
        DbConnection c(QStringLiteral("desk%1").arg(d));
        c.setParams(TestDatabase::onNode(params_, d));
        c.open();
        for (int i = 0; i < kEach; ++i) {
          const Reconhecimento::Pagina p = Reconhecimento::TomarPaginas(c, 1);
          // The lock covers only the shared list. The page is taken before it, so the desks really
          // compete for the counter.
          std::lock_guard<std::mutex> g(m);
          pages << qMakePair(p.livro, p.folha);
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  // After the joins no thread can touch pages any more, so it is read without the lock.
  for (auto& t : desks) t.join();
  // Checked first, because a failed desk would also make the page count wrong and hide the cause.
  QCOMPARE(failures.load(), 0);
  // Desks finish in any order. Sorting puts equal pages side by side for adjacent_find and makes
  // the positions below meaningful.
  std::sort(pages.begin(), pages.end());
  QCOMPARE(pages.size(), kDesks * kEach);
  QCOMPARE(std::adjacent_find(pages.begin(), pages.end()), pages.end());
  // 297..300 of book 7, then book 8 from page 1 on.
  QCOMPARE(pages.first(), qMakePair(7, 297));
  QCOMPARE(pages.at(3), qMakePair(7, 300));
  QCOMPARE(pages.at(4), qMakePair(8, 1));
  // Four of the 40 pages belong to book 7, so the last one is page 36 of book 8. As no page occurs
  // twice, these end points also rule out gaps.
  QCOMPARE(pages.last(), qMakePair(8, kDesks * kEach - 4));
}

// Follows a recorded key back to its rows and on to the fees for the stamp. The similarity and the
// DUT together bring in three acts.
void TestAutografoReconhecimento::stampRowsAndFeesAsTheCashierCharges() {
  // The last row is an older rate for act 2001 that ended in 2019. If it were picked or added, the
  // totals below would differ.
  db().exec(QStringLiteral(
      "INSERT INTO caixa_atos (data_inicial, data_final, codigo, referencia, valor_emolumento, valor_fermoju, valor_ferc, "
      "aliquota_faadep, aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final) VALUES "
      "('2000-01-01', '2099-01-01', 2001, 'XX2001', 4.1500, 0.2100, 1.0000, 0.0200, 0.0500, 0.0300, 0, 999999999), "
      "('2000-01-01', '2099-01-01', 2021, 'XX2021', 20.0000, 1.0000, 2.0000, 0.0200, 0.0500, 0.0300, 0, 999999999), "
      "('2000-01-01', '2099-01-01', 2006, 'XX2006', 3.3300, 0.1700, 0.0000, 0.0200, 0.0500, 0.0300, 0, 999999999), "
      "('2000-01-01', '2019-12-31', 2001, 'XX2001', 1.0000, 0.0000, 0.0000, 0, 0, 0, 0, 999999999)"));
  const QString chave = Reconhecimento::Confirmar(db(), {entry(1, Formas::Semelhanca()), entry(2, Formas::Dut(), 1, 1)},
                                                  picker(), QStringLiteral("CLARA"));
  // Reads the entries back by key, in the order in which they were confirmed.
  const QList<Carimbo::Firma> f = Reconhecimento::Firmas(db(), chave);
  QCOMPARE(f.size(), 2);
  QCOMPARE(f[0].forma, Formas::Semelhanca());
  QCOMPARE(f[1].nome, QStringLiteral("TITULAR 2"));
  const FeeAmounts a = Reconhecimento::Custas(db(), f, QDate::currentDate());
  // XX2001 + XX2021 + XX2006, each rounded per act: 4.15 + 20.00 + 3.33.
  QCOMPARE(a.emolumento.toDecimalText(2), QStringLiteral("27.48"));
  // The three acts add up: 0.21 + 1.00 + 0.17.
  QCOMPARE(a.fermoju.toDecimalText(2), QStringLiteral("1.38"));
  // The seal amount comes from the valor_ferc column: 1.00 + 2.00 + 0.00.
  QCOMPARE(a.selo.toDecimalText(2), QStringLiteral("3.00"));
  // FAADEP 2 %: 0.08 + 0.40 + 0.07.
  QCOMPARE(a.faadep.toDecimalText(2), QStringLiteral("0.55"));
  // Only the first 40 characters are compared, enough to fix the labels, the separators and the
  // two decimals.
  QCOMPARE(Carimbo::LinhaCustas(a).left(40), QStringLiteral("EMOLUMENTO: R$27.48; FERMOJU: R$1.38; SE"));
  // An unknown key gives an empty list and throws nothing.
  QVERIFY(Reconhecimento::Firmas(db(), QStringLiteral("nao-existe")).isEmpty());
}

QTEST_MAIN(TestAutografoReconhecimento)
#include "tst_AutografoReconhecimento.moc"
