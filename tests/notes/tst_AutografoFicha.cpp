// The signature card against the real database: validity and the one valid
// card per holder at its boundaries, two desks saving one holder at once,
// the digitisation seal used by the save, deletion and renewal.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "cashier/seals/SealReservations.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/TTabela.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "common/SourceTree.h"
#include "notes/autografo/Autografo.h"
#include "reports/runner/ReportSeeds.h"

namespace {
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }

// A desk's card record without a window.
struct Desk {
  // Declared before editor, which keeps a pointer to it, so it is destroyed after the editor.
  TClientDataSet ds{QStringLiteral("tb_notas_autografo")};
  std::unique_ptr<TTabela> editor;
  // The fields are created before the editor is attached to the record, and the connection is set
  // last. Each desk has its own record, so two desks in one test share nothing but the database.
  explicit Desk(DbConnection* db) {
    Autografo::CriarCampos(ds);
    editor = std::make_unique<TTabela>(&ds);
    editor->setConnection(db);
  }
  // Starts a new record and fills in the fields the tests need. The caller chooses the number and
  // must still call Autografo::Salvar to store the card.
  void novo(const QString& cpf, const QDate& abertura, int numero) {
    editor->Novo();
    ds.fieldByName(QStringLiteral("cpf_cnpj"))->setValue(cpf);
    ds.fieldByName(QStringLiteral("dtabertura"))->setValue(abertura);
    ds.fieldByName(QStringLiteral("numero"))->setValue(numero);
    ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("TITULAR"));
  }
};

// The single holder that most save tests share, so that their cards compete for the one valid
// place.
const QString kCpf = QStringLiteral("529.982.247-25");
}  // namespace

// Schema, module and dialogs are set up once, and the tables are emptied before each test or data
// row. Most tests use the shared connection; the one with several desks opens a connection per
// thread.
class TestAutografoFicha : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void validityBoundary_data();
  void validityBoundary();
  void duplicateBoundary_data();
  void duplicateBoundary();
  void validityYearsFromTheSetting();
  void saveRefusesASecondValidCardAndWritesNothing();
  void twoDesksSavingOneHolderAtOnceGiveOneCard();
  void theSaveUsesTheReservedDigitisationSeal();
  void aCardWithRecognitionsIsKeptOtherwiseItsPagesGoWithIt();
  void renewalAndCardReport();
  void theModuleReportsAreSeeded_data();
  void theModuleReportsAreSeeded();

 private:
  QTemporaryDir dir_;
  // Kept after the setup because the concurrent test opens further connections to the same schema.
  DbParams params_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
};

void TestAutografoFicha::initTestCase() {
  params_ = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
  // The default connection points into dm_, so it is usable only until cleanupTestCase resets the
  // module.
  SetDefaultConnection(&dm_->DATABASE);
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

void TestAutografoFicha::cleanupTestCase() {
  // Closes the module's connection before its schema is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

// Besides cards and seals, the validity setting is removed, so each test starts from the default
// of ten years. Scripted dialog answers are cleared too, so none is left over from the test
// before.
void TestAutografoFicha::init() {
  DialogScript::reset();
  db().exec(QStringLiteral("DELETE FROM tb_notas_autografo_recs; DELETE FROM tb_notas_autografo; "
                           "DELETE FROM tb_notas_autografo_ficha; DELETE FROM tb_notas_autografo_docs; "
                           "DELETE FROM caixa_selos_estoque; DELETE FROM caixa_selos_utilizados; "
                           "DELETE FROM sistema_cadastro WHERE CODIGO = 'NOTAUTVNC'"));
}

// A card is valid when it was opened on or after today's date minus the years. For 10 May 2026 the
// limit is 10 May 2016, and that day itself still counts.
void TestAutografoFicha::validityBoundary_data() {
  QTest::addColumn<QDate>("hoje");
  QTest::addColumn<QDate>("abertura");
  QTest::addColumn<bool>("valido");
  QTest::newRow("exactly ten years") << QDate(2026, 5, 10) << QDate(2016, 5, 10) << true;
  QTest::newRow("ten years and a day") << QDate(2026, 5, 10) << QDate(2016, 5, 9) << false;
  QTest::newRow("opened today") << QDate(2026, 5, 10) << QDate(2026, 5, 10) << true;
  // Ten years before 28 February 2034 is 28 February 2024: a card of 29 February is still valid then.
  QTest::newRow("opened 29 Feb, on 28 Feb ten years on") << QDate(2034, 2, 28) << QDate(2024, 2, 29) << true;
  // The limit is now 1 March 2024, one day after the opening, so the card has expired overnight.
  QTest::newRow("opened 29 Feb, on 1 Mar ten years on") << QDate(2034, 3, 1) << QDate(2024, 2, 29) << false;
  QTest::newRow("opened 28 Feb of a leap year") << QDate(2034, 2, 28) << QDate(2024, 2, 28) << true;
  // 2018 has no 29 February, so the limit falls back to the 28th, and a card of that day is still
  // valid. The next row, a day older, is not.
  QTest::newRow("29 Feb today, opened 28 Feb") << QDate(2028, 2, 29) << QDate(2018, 2, 28) << true;
  QTest::newRow("29 Feb today, opened 27 Feb") << QDate(2028, 2, 29) << QDate(2018, 2, 27) << false;
  // A card without an opening date counts as expired, not as open-ended.
  QTest::newRow("no opening date") << QDate(2026, 5, 10) << QDate() << false;
}

void TestAutografoFicha::validityBoundary() {
  QFETCH(QDate, hoje);
  QFETCH(QDate, abertura);
  QFETCH(bool, valido);
  QCOMPARE(Autografo::Valido(abertura, hoje, 10), valido);
}

// The offsets are counted back from the limit, so -1 means a card opened the day after it. The
// expected results follow the validity rule: a card blocks a new one just as long as it is valid
// itself.
void TestAutografoFicha::duplicateBoundary_data() {
  QTest::addColumn<int>("diasAntes");  // the stored card's opening, days before the ten-year limit
  QTest::addColumn<bool>("duplicado");
  QTest::newRow("stored card opened on the limit") << 0 << true;
  QTest::newRow("stored card opened a day before") << 1 << false;
  QTest::newRow("stored card a day after the limit") << -1 << true;
}

void TestAutografoFicha::duplicateBoundary() {
  QFETCH(int, diasAntes);
  QFETCH(bool, duplicado);
  const QDate hoje = QDate::currentDate();
  // Taken from the code's own limit instead of a fixed date, so the test holds on whatever day it
  // runs, leap days included.
  const QDate abertura = Autografo::LimiteValidade(hoje, 10).addDays(-diasAntes);
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (numero, cpf_cnpj, dtabertura) VALUES (77, %1, %2)")
                .arg(db().quote(kCpf), db().quote(abertura.toString(Qt::ISODate))));
  // The result carries the number of the card found, 77 here, not its id; the message pads it to
  // six digits.
  const std::optional<int> n = Autografo::Duplicado(db(), kCpf, hoje, 10);
  QCOMPARE(bool(n), duplicado);
  if (n) QCOMPARE(Autografo::MensagemDuplicado(*n), QStringLiteral("Cliente já cadastrado sob o n. 000077."));
  // Without a document there is nothing to compare, so such cards never block each other.
  QVERIFY(!Autografo::Duplicado(db(), QString(), hoje, 10));
  // The card itself is left out at save.
  const int id = one(db(), QStringLiteral("SELECT id FROM tb_notas_autografo")).toInt();
  // Passing the card's own id leaves it out. Without that, a stored card could not be saved again
  // after an edit.
  QVERIFY(!Autografo::Duplicado(db(), kCpf, hoje, 10, id));
}

// The setting is used only when it is a usable number. A missing row, the text "cinco" and "0" all
// give ten years; "5" gives five. Taking the 0 literally would let every card expire the day after
// it was opened.
void TestAutografoFicha::validityYearsFromTheSetting() {
  QCOMPARE(Autografo::TempoVencimento(db()), 10);
  db().exec(QStringLiteral("INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('NOTAUTVNC', '5')"));
  QCOMPARE(Autografo::TempoVencimento(db()), 5);
  db().exec(QStringLiteral("UPDATE sistema_cadastro SET VALOR = 'cinco' WHERE CODIGO = 'NOTAUTVNC'"));
  QCOMPARE(Autografo::TempoVencimento(db()), 10);
  // The settings window's untouched number.
  db().exec(QStringLiteral("UPDATE sistema_cadastro SET VALOR = '0' WHERE CODIGO = 'NOTAUTVNC'"));
  QCOMPARE(Autografo::TempoVencimento(db()), 10);
}

// Follows one holder through a first save, an edit of that card, a refused second card, and a new
// card once the first has expired.
void TestAutografoFicha::saveRefusesASecondValidCardAndWritesNothing() {
  const QDate hoje = QDate::currentDate();
  Desk a(&db());
  a.novo(kCpf, hoje, 1);
  const int id = Autografo::Salvar(db(), *a.editor, QString(), hoje, 10);
  QVERIFY(id > 0);
  // Editing the saved card is not a duplicate of itself.
  a.editor->Editar(id);
  a.ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("OUTRO NOME"));
  // The same id comes back, so the edit updated the row and did not add one.
  QCOMPARE(Autografo::Salvar(db(), *a.editor, QString(), hoje, 10), id);
  Desk b(&db());
  b.novo(kCpf, hoje, 2);
  try {
    Autografo::Salvar(db(), *b.editor, QString(), hoje, 10);
    QFAIL("a second valid card was saved");
  } catch (const Autografo::EDuplicado& e) {
    // The exception carries the number of the card that stands in the way, so that a message can
    // name it.
    QCOMPARE(e.numero(), 1);
  }
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo")), QStringLiteral("1"));
  // Once the first has expired the holder gets a new card.
  db().exec(QStringLiteral("UPDATE tb_notas_autografo SET dtabertura = %1")
                .arg(db().quote(Autografo::LimiteValidade(hoje, 10).addDays(-1).toString(Qt::ISODate))));
  // The same record of desk b is saved again without being refilled, so a refusal must leave its
  // values in place for another try.
  QVERIFY(Autografo::Salvar(db(), *b.editor, QString(), hoje, 10) > id);
}

// Four threads save the same holder at the same moment. A plain look followed by an insert would
// let several of them find no card and each write one, so checking and writing must exclude the
// other desks. Exactly one save may succeed, and the other three must get the duplicate refusal.
void TestAutografoFicha::twoDesksSavingOneHolderAtOnceGiveOneCard() {
  constexpr int kDesks = 4;
  std::atomic<int> saved{0}, refused{0}, failed{0};
  std::vector<std::thread> t;
  for (int d = 0; d < kDesks; ++d)
    t.emplace_back([&, d] {
      try {
        // Each thread opens a connection under its own name, as a real desk would; the shared one
        // of dm_ is not touched from here.
        DbConnection c(QStringLiteral("desk%1").arg(d));
        c.setParams(TestDatabase::onNode(params_, d));
        c.open();
        Desk desk(&c);
        // The numbers 100 to 103 differ, so the holder is the only thing the desks can clash over.
        desk.novo(kCpf, QDate::currentDate(), 100 + d);
        Autografo::Salvar(c, *desk.editor, QString(), QDate::currentDate(), 10);
        ++saved;
      } catch (const Autografo::EDuplicado&) {
        ++refused;
      } catch (const std::exception&) {
        // Counted apart from the refusals, so a deadlock or a timeout is not taken for one.
        // Nothing may leave the thread either, because an uncaught exception there ends the
        // program.
        ++failed;
      }
    });
  // All threads are joined before the counts are read, and the comparisons stay outside them
  // because a failed QCOMPARE only returns from the function it stands in.
  for (auto& x : t) x.join();
  QCOMPARE(failed.load(), 0);
  QCOMPARE(saved.load(), 1);
  QCOMPARE(refused.load(), kDesks - 1);
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo WHERE cpf_cnpj = ") + db().quote(kCpf)),
           QStringLiteral("1"));
}

// Reserving, putting the seal on the card and marking it as used belong together. The reservation
// comes first, and the save turns it into a used seal.
void TestAutografoFicha::theSaveUsesTheReservedDigitisationSeal() {
  db().exec(QStringLiteral("INSERT INTO caixa_selos_estoque (tipo, selo) VALUES (1, 'D0001'), (1, 'D0002')"));
  const QStringList s = Seals::reserveNext(db(), 1, 1);
  QCOMPARE(s, QStringList{QStringLiteral("D0001")});
  Desk a(&db());
  a.novo(kCpf, QDate::currentDate(), 5);
  a.ds.fieldByName(QStringLiteral("selo_dg"))->setValue(s.first());
  // The seal goes in twice, as a field of the card and as the argument that tells the save which
  // reservation to use up.
  const int id = Autografo::Salvar(db(), *a.editor, s.first(), QDate::currentDate(), 10);
  QCOMPARE(one(db(), QStringLiteral("SELECT selo_dg FROM tb_notas_autografo WHERE id = %1").arg(id)), QStringLiteral("D0001"));
  // The used seal is recorded with the name of the table it went to.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat(selo, ':', saida_local) FROM caixa_selos_utilizados")),
           QStringLiteral("D0001:tb_notas_autografo"));
  // A seal not reserved by this desk fails the save whole.
  Desk b(&db());
  // Another holder, so the duplicate rule cannot be what stops this save.
  b.novo(QStringLiteral("111.444.777-35"), QDate::currentDate(), 6);
  b.ds.fieldByName(QStringLiteral("selo_dg"))->setValue(QStringLiteral("D0002"));
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, Autografo::Salvar(db(), *b.editor, QStringLiteral("D0002"), QDate::currentDate(), 10));
  // The card is not stored when its seal fails: both are written or neither is.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo")), QStringLiteral("1"));
}

void TestAutografoFicha::aCardWithRecognitionsIsKeptOtherwiseItsPagesGoWithIt() {
  // The recognition refers to card 11 as '000011', so the check before deletion has to match
  // zero-padded text with the numeric id. Card 10 has pages but no recognition.
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (id, numero) VALUES (10, 1), (11, 2); "
                           "INSERT INTO tb_notas_autografo_ficha (INDICE, FOLHA) VALUES (10, 1), (11, 1); "
                           "INSERT INTO tb_notas_autografo_docs (INDICE, FOLHA) VALUES (10, 1), (11, 1); "
                           "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma) VALUES ('k', '000011', 'SEMELHANÇA')"));
  try {
    Autografo::Excluir(db(), 11);
    QFAIL("a card with recognitions was deleted");
  } catch (const Exception& e) {
    QCOMPARE(e.message(), Autografo::MensagemTemReconhecimentos());
  }
  // Deleting card 10 also removes its rows in both page tables, which would otherwise stay behind
  // with no card. Card 11 keeps its own.
  Autografo::Excluir(db(), 10);
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(id) FROM tb_notas_autografo")), QStringLiteral("11"));
  QCOMPARE(one(db(), QStringLiteral("SELECT concat((SELECT group_concat(INDICE) FROM tb_notas_autografo_ficha), '/', "
                                    "(SELECT group_concat(INDICE) FROM tb_notas_autografo_docs))")),
           QStringLiteral("11/11"));
}

// Renewal copies the holder's data and the digitisation seal and sets the new opening date. What
// belongs to the old card (identity, number, photo, fingerprints, notes, cx and chave) must be
// missing from the map, not merely empty, so that the new record does not receive it.
void TestAutografoFicha::renewalAndCardReport() {
  const QVariantMap old{{"id", 5},          {"numero", 9},          {"nome", "ANA"},         {"selo_dg", "D9"},
                        {"foto", "jpg"},    {"biometria1", "l"},    {"biometria2", "r"},     {"def_visual", "SIM"},
                        {"observacao", "x"}, {"dtabertura", QDate(2010, 1, 1)}, {"cx", 3}, {"chave", "abc"}};
  const QVariantMap n = Autografo::CamposRenovados(old, QDate(2026, 1, 2));
  QCOMPARE(n.value("nome").toString(), QStringLiteral("ANA"));
  QCOMPARE(n.value("selo_dg").toString(), QStringLiteral("D9"));
  QCOMPARE(n.value("dtabertura").toDate(), QDate(2026, 1, 2));
  for (const char* gone : {"id", "numero", "foto", "biometria1", "biometria2", "def_visual", "observacao", "cx", "chave"})
    QVERIFY2(!n.contains(QString::fromLatin1(gone)), gone);
  // "N/A" is the one value here for which the flag is shown to matter: 0 with true, 1302 with
  // false. The two named card sizes give their own reports.
  QCOMPARE(Autografo::RelatorioFicha(QStringLiteral("N/A"), true), 0);
  QCOMPARE(Autografo::RelatorioFicha(QStringLiteral("N/A"), false), 1302);
  QCOMPARE(Autografo::RelatorioFicha(QStringLiteral("CARTÃO A5"), true), 1301);
  QCOMPARE(Autografo::RelatorioFicha(QStringLiteral("CARTÃO A6"), true), 1302);
  QCOMPARE(Autografo::Genero(QStringLiteral("SRA")), QStringLiteral("SRA"));
  // A value it does not know falls back to "SR".
  QCOMPARE(Autografo::Genero(QStringLiteral("X")), QStringLiteral("SR"));
}

// Each row names a definition folder, the answers for its parameters in order, and the number of
// rows its query must give for the cards inserted below.
void TestAutografoFicha::theModuleReportsAreSeeded_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QStringList>("answers");
  QTest::addColumn<int>("rows");
  QTest::newRow("1301 card A5") << "1301_cartao_a5" << QStringList{"501"} << 1;
  QTest::newRow("1302 card A6") << "1302_cartao_a6" << QStringList{"501"} << 1;
  // Three pages starting at sheet 299 give 299, 300 and 301; the last one is checked by its folha.
  QTest::newRow("1306 three presence pages") << "1306_livro_presenca" << QStringList{"501", "3", "7", "299"} << 3;
  QTest::newRow("1307 label") << "1307_etiqueta_100x050" << QStringList{"KEY01", "JOSÉ"} << 1;
  QTest::newRow("1308 label") << "1308_etiqueta_090x030" << QStringList{"KEY01", "JOSÉ"} << 1;
}

void TestAutografoFicha::theModuleReportsAreSeeded() {
  QFETCH(QString, folder);
  QFETCH(QStringList, answers);
  QFETCH(int, rows);
  // Loads the report definitions into the database first, since the last check looks the report up
  // there by its id.
  ReportSeeds::load(db(), SourceTree::root());
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (id, numero, nome, cpf_cnpj, dtabertura) VALUES "
                           "(20, 501, 'ANA', '529.982.247-25', curdate()), (21, 502, 'RUI', NULL, curdate());"
                           "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo) VALUES "
                           "('KEY01', 20, 'SEMELHANÇA', now(), 'B1'), ('KEY01', 21, 'DUT', now(), 'V1')"));
  const ReportSeeds::Definition d = ReportSeeds::readDefinition(SourceTree::path("/notes/report_definitions/") + folder);
  QString sql = d.tabelas.text(0, QStringLiteral("sql"));
  // Answer 1 replaces PRM001, answer 2 PRM002 and so on. They go in as plain text with no quoting
  // added, so text values depend on quotes already in the report's SQL.
  for (int i = answers.size(); i >= 1; --i) sql.replace(QStringLiteral("PRM%1").arg(i, 3, 10, QLatin1Char('0')), answers[i - 1]);
  const DbResult r = db().query(sql);
  QCOMPARE(r.rowCount(), rows);
  if (folder.startsWith(QLatin1String("1306"))) QCOMPARE(r.text(2, r.columnIndex(u"folha")), QStringLiteral("301"));
  // A label gathers all signatures of the key in one row. RUI's DUT recognition appears under
  // autenticidade, the same grouping the stamp's sentence uses.
  if (folder.startsWith(QLatin1String("130")) && folder.contains(QLatin1String("etiqueta"))) {
    QCOMPARE(r.text(0, r.columnIndex(u"semelhanca")), QStringLiteral("ANA"));
    QCOMPARE(r.text(0, r.columnIndex(u"autenticidade")), QStringLiteral("RUI"));
  }
  const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + sql);
  // Names in angle brackets, such as "<derived2>", are intermediate results and not stored tables,
  // so a full read of those is accepted. Each real table must be reached without a full scan.
  for (int i = 0; i < plan.rowCount(); ++i)
    if (!plan.text(i, plan.columnIndex(u"table")).startsWith(u'<'))
      QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(plan.text(i, plan.columnIndex(u"table"))));
  QCOMPARE(db().query(QStringLiteral("SELECT local FROM sistema_relatorios WHERE id = %1").arg(d.id)).text(0, 0),
           QStringLiteral("Notas_Autografo"));
}

QTEST_MAIN(TestAutografoFicha)
#include "tst_AutografoFicha.moc"
