// The import of waiting eDUT transfers into the RTD batch and the batch
// sender, on the real database against the loopback stand-in: the bound by
// free seals, numbering across page 300, each seal used once, two desks at
// once, a listing that fails half-way, the re-marking, the typed transfer,
// the sender concluding only what the eDUT system took, and the credentials.
#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "cashier/seals/SealReservations.h"
#include "common/TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/OfficeKey.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/edut/EdutEnvio.h"
#include "registries/edut/EdutImport.h"
#include "registries/edut/RTD_B_SVR_Unit.h"
#include "registries/edut/RTD_eDUT_Painel.h"
#include "registries/rtd/RTD_B_Integral_Unit.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "tests/registries/edut/EdutEnvironment.h"

using edutstub::Registro;

namespace {
// A raw pointer that owns nothing. The client factory is a plain function with no captures, so
// stubClient() reaches the server through it; cleanupTestCase() clears it before the server goes.
edutstub::Server* g_server = nullptr;

// Usuario and Senha are left unset here: the code under test has to take them from the settings
// RTDDUTUSE and RTDDUTPAS, which init() stores.
std::unique_ptr<IEdutClient> stubClient() {
  auto c = std::make_unique<TDutWB>(EdutEnvironment::addresses(*g_server));
  return c;
}

// The plate, chassis and names depend on n, so a row that received another transfer's data is
// noticed. n % 9 + 1 keeps the day to a single digit from 1 to 9, which makes "0%1" a valid day:
// 601 gives 7 + 1, so 08/03/2026.
QList<QPair<QString, QString>> transfer(int n) {
  return {{"placa", QStringLiteral("PLC%1").arg(n)},
          {"chassi", QStringLiteral("CH%1").arg(n)},
          {"data_compra", QStringLiteral("0%1/03/2026").arg(n % 9 + 1)},
          {"nome", QStringLiteral("COMPRADOR %1").arg(n)},
          {"cpf_cnpj", QStringLiteral("111.444.777-35")},
          {"nome_vendedor", QStringLiteral("VENDEDOR %1").arg(n)},
          {"cpf_vendedor", QStringLiteral("529.982.247-25")},
          {"numero_selo_registro", QString()}};
}

// Replaces the clerk's choice of seals with the next free ones in the stock. The arguments change
// places on the way: the seam gets the count and then the type, reserveNext() wants the type
// before the count. The lambda keeps a reference, so db must outlive the seams.
EdutImport::Seams reserving(DbConnection& db) {
  EdutImport::Seams s;
  s.selecionarSelos = [&db](int n, int tipo) { return Seals::reserveNext(db, tipo, n); };
  return s;
}

QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }
}  // namespace

// One schema and one server serve all the tests; init() empties the registration and seal tables
// and stores valid credentials again. The helpers fill the two sides, the server's listing and the
// office's seals and registrations; the tests then run the importer, the sender form, the panel or
// the RTD window and read the result back, largely by SQL.
class TestEdutImport : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void theTransfersAreBoundByTheFreeRegistrationSeals();
  void aBatchAcrossPage300TakesConsecutivePlacesAndEachSealOnce();
  void aSaveThatFailsInItsLastStatementWritesNothing();
  void twoDesksSaveBatchesAtOnce();
  void aListingThatFailsHalfWayChangesNothing();
  void anEmptyListingConcludesEveryWaitingRegistration();
  void aListedTransferRegisteredHereStopsTheImport();
  void noDigitisationSealAndNoGivesUpQuietly();
  void aTypedTransfer();
  void theSenderListsWhatIsStillToSend();
  void theSenderConcludesOnlyWhatTheSystemTook();
  void untickedRowsAreNotSent();
  void rejectedCredentialsAreAskedAndStoredProtected();
  void thePanelImportsIntoItsHostAndIsNotReentered();
  void theSenderListIsReadThroughItsIndex();
  void theRtdWindowSavesTheImportedBatch();
  void cancellingTheImportedBatchReleasesItsSeals();

 private:
  DbConnection& db() { return dm_->DATABASE; }
  // Protected codes live in a table of their own and must arrive already protected, as init() does
  // with protect(); the others go to sistema_cadastro as they are. Clearing the cache makes the
  // next reader see the new value instead of one cached earlier.
  void setting(const QString& code, const QString& value) {
    if (ProtectedSettings::isProtectedCode(code))
      db().exec(ProtectedSettings::storeStatement(db(), code, value));
    else
      db().exec(QStringLiteral("REPLACE INTO sistema_cadastro (CODIGO, VALOR) VALUES (%1, %2)")
                    .arg(db().quote(code), db().quote(value)));
    ClearCadastroCache();
  }
  // Numbers 1 to free get no use date, the rest are marked used: seals(11, "RG", 2, 3) puts RG0001
  // and RG0002 in stock as free and RG0003 to RG0005 as used. Type 11 serves as registration
  // seals, type 1 as digitisation seals.
  void seals(int tipo, const QString& prefix, int free, int used = 0) {
    for (int i = 1; i <= free + used; ++i)
      db().exec(QStringLiteral("INSERT INTO caixa_selos_estoque (tipo, selo, data, UTILIZADO) VALUES (%1, '%2%3', CURDATE(), %4)")
                    .arg(tipo)
                    .arg(prefix)
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(i > free ? QStringLiteral("NOW()") : QStringLiteral("NULL")));
  }
  void list(const QList<QStringList>& pages) {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().paginas = pages;
    for (const QStringList& p : pages)
      for (const QString& n : p) server_->site().transferencias[n.toInt()] = transfer(n.toInt());
  }
  // numero, cecaf and the seal all derive from one number. The seal is longer than the nine
  // characters the sender uses: 12 is stored as SELO12XXXXX and sent as SELO12XXX.
  void registration(int cecaf, const QString& status, const QString& tipo = QStringLiteral("eDUT")) {
    db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf, data, selo, tipo, cecaf, cecaf_status)"
                             " VALUES (%1, '00001', '001', '001', CURDATE(), 'SELO%1XXXXX', %2, %1, %3)")
                  .arg(cecaf)
                  .arg(db().quote(tipo), db().quote(status)));
  }
  // GROUP_CONCAT joins the states of all rows with this number, so a duplicate registration gives
  // two states and fails the comparison instead of hiding behind the first row.
  QString status(int cecaf) {
    return one(db(), QStringLiteral("SELECT GROUP_CONCAT(cecaf_status) FROM tb_rtd_b_registro WHERE cecaf = %1").arg(cecaf));
  }
  // A new registration of category eDUT in the RTD window, its batch filled
  // by the panel's "Baixar Registro Eletrônico".
  void importIntoWindow(TRTD& w) {
    w.show();
    w.Controles->btNovo->click();
    QCOMPARE(w.Controles->State, TState::Inserir);
    w.DBTTIPO->setCurrentText(QStringLiteral("eDUT"));
    QVERIFY(w.pnEdut->isVisible());
    w.painelEdut->Seams = reserving(db());
    QTest::mouseClick(w.DE_BTBX_PROTOCOLOS, Qt::LeftButton);
  }
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbParams params_;
  std::unique_ptr<edutstub::Server> server_;
};

// The key file is made in the same directory as the configuration before the data module starts,
// since init() needs it to protect the password. The factory is installed last and makes the
// clients that NewEdutClient(), the panel and the forms use talk to the server built just above.
void TestEdutImport::initTestCase() {
  params_ = TestDatabase::freshSchema();
  const QString ini = TestDatabase::writeConfigIni(dir_.path(), params_);
  QVERIFY(OfficeKey::create(dir_.filePath(QStringLiteral("ledrano.key"))));
  dm_ = std::make_unique<Tsist_DModule>(ini);
  InstallDialogKit();
  DialogScript::setModalLoop(true);
  server_ = std::make_unique<edutstub::Server>(EdutEnvironment::serverCertificate());
  g_server = server_.get();
  SetEdutClientFactory(&stubClient);
}

void TestEdutImport::cleanupTestCase() {
  SetEdutClientFactory(nullptr);
  g_server = nullptr;
  server_.reset();
  dm_.reset();
  TestDatabase::dropSchema();
}

void TestEdutImport::init() {
  DialogScript::reset();
  EdutEnvironment::signOut();
  server_->newSession();
  server_->clearLog();
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site() = edutstub::Site();
  }
  // DELETE does not restart the id counters, so the tests find rows by numero, cecaf or tipo and
  // not by a fixed id.
  db().exec(QStringLiteral("DELETE FROM tb_rtd_b_registro; DELETE FROM tb_rtd_b_registro_partes;"
                           " DELETE FROM caixa_selos_estoque; DELETE FROM caixa_selos_utilizados"));
  setting(QStringLiteral("RTDDUTUSE"), server_->site().usuario);
  setting(QStringLiteral("RTDDUTPAS"), ProtectedSettings::protect(QStringLiteral("RTDDUTPAS"), server_->site().senha));
}

// Five transfers are listed, but only two seals of type 11 are free, so two rows come back, in
// listing order and with the seals in stock order. The used seals do not raise the bound.
void TestEdutImport::theTransfersAreBoundByTheFreeRegistrationSeals() {
  list({{"501", "502", "503", "504", "505"}});
  seals(11, QStringLiteral("RG"), 2, 3);  // two free, three used
  seals(1, QStringLiteral("DG"), 5);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  const QList<EdutRegistro> rows = imp.pendentes(RtdPosicao{});
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows.at(0).cecaf, 501);
  QCOMPARE(rows.at(1).cecaf, 502);
  QCOMPARE(rows.at(0).selo, QStringLiteral("RG0001"));
  QCOMPARE(rows.at(1).selo, QStringLiteral("RG0002"));
  // Only the two imported transfers were read.
  QCOMPARE(server_->count("GET", "/dutes/503"), 0);
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Operaçao finalizada com sucesso.")});
}

void TestEdutImport::aBatchAcrossPage300TakesConsecutivePlacesAndEachSealOnce() {
  // The proposal follows the second row, whose last folio is 299, and gives 42 / 7 / 300; number
  // 90 with its higher book is not the one continued.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf, tipo) VALUES"
                           " (90, '00009', '010', '010', 'DIVERSOS'), (41, '00007', '298', '299', 'DIVERSOS')"));
  list({{"601", "602", "603"}});
  seals(11, QStringLiteral("RG"), 3);
  seals(1, QStringLiteral("DG"), 3);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  const RtdPosicao at = RtdNumeracao::proposta(db());
  QCOMPARE(at, (RtdPosicao{42, 7, 300}));
  QList<EdutRegistro> rows = imp.pendentes(at);
  QCOMPARE(rows.size(), 3);
  EdutImport::gravar(db(), rows);
  const DbResult r = db().query(QStringLiteral(
      "SELECT numero, livro, folhai, folhaf, selo, selo_digitalizacao, cecaf, cecaf_status, tipo, natureza, valor,"
      " apres_nome, emissao, resumo FROM tb_rtd_b_registro WHERE tipo = 'eDUT' ORDER BY numero"));
  QCOMPARE(r.rowCount(), 3);
  // A book ends at folio 300: after 42 on folio 300 of book 7 comes 43 on folio 1 of book 8. Every
  // transfer takes one folio, so first and last folio are equal.
  const QStringList places{"42/00007/300/300", "43/00008/001/001", "44/00008/002/002"};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(QStringLiteral("%1/%2/%3/%4").arg(r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3)), places.at(i));
    QCOMPARE(r.text(i, 4), QStringLiteral("RG000%1").arg(i + 1));
    QCOMPARE(r.text(i, 5), QStringLiteral("DG000%1").arg(i + 1));
    QCOMPARE(r.text(i, 6), QString::number(601 + i));
    QCOMPARE(r.text(i, 7), QStringLiteral("[P] ENVIAR"));
    QCOMPARE(r.text(i, 9), QStringLiteral("TRANSFERÊNCIA ELETRÔNICA DE VEÍCULO"));
    QCOMPARE(r.text(i, 10).toDouble(), 0.0);
    QCOMPARE(r.text(i, 11), QStringLiteral("COMPRADOR %1").arg(601 + i));
    QVERIFY(r.text(i, 13).startsWith(QStringLiteral("Placa: PLC%1 Chassi: CH%1 Renavam:  Crv:").arg(601 + i)));
  }
  // 601 % 9 + 1 is 8, so the page's 08/03/2026 becomes this issue date in ISO order.
  QCOMPARE(r.text(0, 12), QStringLiteral("2026-03-08"));
  QCOMPARE(one(db(), QStringLiteral("SELECT GROUP_CONCAT(CONCAT(p.figura, ':', p.nome, ':', p.participacao) ORDER BY p.id)"
                                    " FROM tb_rtd_b_registro_partes p JOIN tb_rtd_b_registro r ON r.id = p.indice"
                                    " WHERE r.cecaf = 602")),
           QStringLiteral("COMPRADOR:COMPRADOR 602:100,VENDEDOR:VENDEDOR 602:100"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE UTILIZADO IS NULL")), QStringLiteral("0"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(DISTINCT tipo, selo) FROM caixa_selos_utilizados")), QStringLiteral("6"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados")), QStringLiteral("6"));
}

// The rows are built by hand so that the failure can be placed at the end: the digitisation seal
// of the second row is not in the stock. The rows, parties and seals written before that point
// must disappear again, so empty tables show that gravar() saves a batch as a whole or not at all.
void TestEdutImport::aSaveThatFailsInItsLastStatementWritesNothing() {
  seals(11, QStringLiteral("RG"), 2);
  seals(1, QStringLiteral("DG"), 1);
  const QStringList rg = Seals::reserveNext(db(), 11, 2);
  const QStringList dg = Seals::reserveNext(db(), 1, 1);
  QList<EdutRegistro> rows;
  for (int i = 0; i < 2; ++i) {
    TDut d;
    d.Cecaf = 700 + i;
    EdutRegistro r = EdutImport::registro(d, RtdPosicao{}, QDate::currentDate());
    r.selo = rg.at(i);
    rows << r;
  }
  rows[0].seloDigitalizacao = dg.at(0);
  rows[1].seloDigitalizacao = QStringLiteral("NAORESERV");  // the last statement fails
  QVERIFY_THROWS_EXCEPTION(std::exception, EdutImport::gravar(db(), rows));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro")), QStringLiteral("0"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro_partes")), QStringLiteral("0"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados")), QStringLiteral("0"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE UTILIZADO IS NOT NULL")),
           QStringLiteral("0"));
}

// Every row is given the proposal read before anything of its batch is saved, so even the rows of
// one desk can start with the same number, and both desks may propose the same one. gravar() must
// therefore assign the final places while saving, without a clash between the connections.
void TestEdutImport::twoDesksSaveBatchesAtOnce() {
  seals(11, QStringLiteral("RG"), 8);
  std::atomic<int> failures{0};
  QList<EdutRegistro> saved[2];
  auto desk = [&](int k) {
    try {
      DbConnection c(QStringLiteral("desk%1").arg(k));
      c.setParams(params_);
      c.open();
      const QStringList rg = Seals::reserveNext(c, 11, 4);
      QList<EdutRegistro> rows;
      for (int i = 0; i < 4; ++i) {
        TDut d;
        d.Cecaf = 800 + 10 * k + i;
        EdutRegistro r = EdutImport::registro(d, RtdNumeracao::proposta(c), QDate::currentDate());
        r.selo = rg.at(i);
        rows << r;
      }
      EdutImport::gravar(c, rows);
      // gravar() writes the final numbers back into rows, and the check for consecutive numbers at
      // the end depends on it. Each thread writes only its own slot, which is read after both
      // joins.
      saved[k] = rows;
    } catch (const std::exception& e) {
      // An exception that left the thread function would end the program, so it is logged and
      // counted, and the main thread checks the count after the joins.
      qWarning() << e.what();
      ++failures;
    }
  };
  std::thread a(desk, 0), b(desk, 1);
  a.join();
  b.join();
  QCOMPARE(failures.load(), 0);
  // 8/1/8/8 means eight distinct numbers from 1 to 8 on eight distinct folios, so there is neither
  // a clash nor a gap.
  QCOMPARE(one(db(), QStringLiteral("SELECT CONCAT(COUNT(DISTINCT numero), '/', MIN(numero), '/', MAX(numero), '/',"
                                    " COUNT(DISTINCT folhai)) FROM tb_rtd_b_registro")),
           QStringLiteral("8/1/8/8"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados")), QStringLiteral("8"));
  // Each desk's batch is consecutive.
  for (const auto& rows : saved)
    for (int i = 1; i < rows.size(); ++i) QCOMPARE(rows.at(i).numero, rows.at(i - 1).numero + 1);
}

// A partial listing must not touch any state. Taken as complete, page 1 with 3 and 901 would
// conclude registrations 1 and 2, which it does not name, and set 3 back to "[P] ENVIAR".
// Completeness therefore has to be checked before the re-marking, and no seal may be reserved
// either.
void TestEdutImport::aListingThatFailsHalfWayChangesNothing() {
  registration(1, QStringLiteral("[P] ENVIAR"));
  registration(2, QStringLiteral("[P] ENVIAR"));
  registration(3, QStringLiteral("CONCLUIDO"));
  list({{"3", "901"}, {"902"}});
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().expulsaNaPagina = 2;
  }
  seals(11, QStringLiteral("RG"), 5);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  QVERIFY(imp.pendentes(RtdPosicao{}).isEmpty());
  QCOMPARE(status(1), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(status(2), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(status(3), QStringLiteral("CONCLUIDO"));
  QCOMPARE(DialogScript::texts().size(), 1);
  QVERIFY(DialogScript::texts().at(0).startsWith(QStringLiteral("Não foi possível ler a lista completa de eDUTs")));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE EMPENHO IS NOT NULL")),
           QStringLiteral("0"));
}

// An empty but complete listing means that nothing waits any more, so "[P] ENVIAR" becomes
// "CONCLUIDO". The change is limited: a "PENDENTE" row keeps its state, and so does a row of
// another tipo.
void TestEdutImport::anEmptyListingConcludesEveryWaitingRegistration() {
  registration(1, QStringLiteral("[P] ENVIAR"));
  registration(2, QStringLiteral("PENDENTE"));
  registration(3, QStringLiteral("[P] ENVIAR"), QStringLiteral("DIVERSOS"));
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  QVERIFY(imp.pendentes(RtdPosicao{}).isEmpty());
  QCOMPARE(status(1), QStringLiteral("CONCLUIDO"));
  QCOMPARE(status(2), QStringLiteral("PENDENTE"));
  QCOMPARE(status(3), QStringLiteral("[P] ENVIAR"));
  QVERIFY(!imp.pendentesDeEnvio());
}

// The listing corrects in both directions: 5 is still listed, so it goes back to "[P] ENVIAR"; 6
// is no longer listed, so it is concluded. Because 5 now waits to be sent, the import stops before
// 950 is read, although five seals are free.
void TestEdutImport::aListedTransferRegisteredHereStopsTheImport() {
  registration(5, QStringLiteral("CONCLUIDO"));
  registration(6, QStringLiteral("[P] ENVIAR"));
  list({{"5", "950"}});
  seals(11, QStringLiteral("RG"), 5);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  QVERIFY(imp.pendentes(RtdPosicao{}).isEmpty());
  QVERIFY(imp.pendentesDeEnvio());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Há Duts pendentes de envio.")});
  QCOMPARE(status(5), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(status(6), QStringLiteral("CONCLUIDO"));
  QCOMPARE(server_->count("GET", "/dutes/950"), 0);
}

void TestEdutImport::noDigitisationSealAndNoGivesUpQuietly() {
  list({{"971", "972"}});
  seals(11, QStringLiteral("RG"), 2);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  // The answer is queued before the call, because the dialog blocks inside pendentes(). The N key
  // declines to go on without a digitisation seal.
  DialogScript::push([](QDialog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::NoModifier); });
  QVERIFY(imp.pendentes(RtdPosicao{}).isEmpty());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Continuar operação sem informar selo?")});
  // The registration seals taken for the batch are free again.
  QCOMPARE(EdutImport::selosLivres(db(), 11), 2);
}

void TestEdutImport::aTypedTransfer() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    auto t = transfer(4242);
    // transfer() already holds an empty input of this name; the later one wins, so the page
    // carries RG0001.
    t << qMakePair(QStringLiteral("numero_selo_registro"), QStringLiteral("RG0001"));
    server_->site().transferencias[4242] = t;
    server_->site().derrubados.insert("/dutes/4343");
  }
  seals(11, QStringLiteral("RG"), 1);
  auto client = NewEdutClient();
  EdutImport::Importer imp(db(), *client, reserving(db()));
  QVERIFY(imp.entrar());
  QVERIFY(imp.umaTransferencia(QStringLiteral("12A"), RtdPosicao{}).isEmpty());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Numero da CECAF inválido.")});
  DialogScript::reset();
  // A page that does not load is refused with the client's status.
  QVERIFY(imp.umaTransferencia(QStringLiteral("4343"), RtdPosicao{}).isEmpty());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Erro ao ler eDut n. 4343")});
  // The surrounding spaces are accepted, unlike the letter in "12A", and the single row takes the
  // given place unchanged. Its seal is the one written in the page.
  const QList<EdutRegistro> rows = imp.umaTransferencia(QStringLiteral(" 4242 "), RtdPosicao{7, 2, 15});
  QCOMPARE(rows.size(), 1);
  const EdutRegistro& r = rows.at(0);
  QCOMPARE(RtdPosicao({r.numero, r.livro, r.folha}), (RtdPosicao{7, 2, 15}));
  QCOMPARE(r.selo, QStringLiteral("RG0001"));
  QCOMPARE(r.apresCpfCnpj, QStringLiteral("111.444.777-35"));
  QCOMPARE(r.partes.size(), 2);
  QCOMPARE(r.partes.at(1).nome, QStringLiteral("VENDEDOR 4242"));
  QVERIFY(r.cecafDados.contains(QStringLiteral("VEIC_PLACA§§§PLC4242\r")));
}

// Listed are eDUT rows in state "[P] ENVIAR" or "PENDENTE" with a transfer number above zero. That
// leaves out 3 as concluded, 4 for its tipo and the extra row with cecaf 0, which names no
// transfer to send.
void TestEdutImport::theSenderListsWhatIsStillToSend() {
  registration(1, QStringLiteral("[P] ENVIAR"));
  registration(2, QStringLiteral("PENDENTE"));
  registration(3, QStringLiteral("CONCLUIDO"));
  registration(4, QStringLiteral("[P] ENVIAR"), QStringLiteral("DIVERSOS"));
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, tipo, cecaf, cecaf_status) VALUES (9, 'eDUT', 0, 'PENDENTE')"));
  const QList<EdutEnvio::Item> items = EdutEnvio::lista(db());
  QCOMPARE(items.size(), 2);
  QCOMPARE(items.at(0).cecaf, 1);
  QCOMPARE(items.at(1).cecaf, 2);
  QCOMPARE(items.at(0).selo, QStringLiteral("SELO1XXXX"));
  QVERIFY(items.at(0).SN);
  QCOMPARE(items.at(0).servico, QStringLiteral("DUT [ENVIAR]"));
}

// Transfers 11 and 13 have no outcome set and get the server's default, while 12 is refused for
// its seal. A refusal does not stop the run: 13 comes after it and is still concluded. Only the
// refused row stays in the list, ready for another attempt.
void TestEdutImport::theSenderConcludesOnlyWhatTheSystemTook() {
  registration(11, QStringLiteral("[P] ENVIAR"));
  registration(12, QStringLiteral("[P] ENVIAR"));
  registration(13, QStringLiteral("PENDENTE"));
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().registros[12] = Registro::SeloEmUso;
  }
  TRTD_B_SVR form;
  form.Carregar();
  QCOMPARE(form.DBGrid->rowCount(), 3);
  QCOMPARE(form.lbTitulo->text(), QStringLiteral("Titulo 1 de 3"));
  form.btProcessarClick();
  QCOMPARE(status(11), QStringLiteral("CONCLUIDO"));
  QCOMPARE(status(12), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(status(13), QStringLiteral("CONCLUIDO"));
  QCOMPARE(form.Itens.size(), 1);
  QCOMPARE(form.DBGrid->rowCount(), 1);
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Selo Registro já está em uso.\r\rSelo: SELO12XXX")});
  QCOMPARE(server_->count("POST", "/dutes/11/registrar"), 1);
}

void TestEdutImport::untickedRowsAreNotSent() {
  registration(21, QStringLiteral("[P] ENVIAR"));
  registration(22, QStringLiteral("[P] ENVIAR"));
  TRTD_B_SVR form;
  form.Carregar();
  form.DBGridTitleClick(0);  // every row unticked
  form.DBGridCellClick(0, 1);  // another column does nothing
  QVERIFY(!form.Itens.at(0).SN && !form.Itens.at(1).SN);
  form.btProcessarClick();
  QCOMPARE(form.Itens.size(), 2);
  QCOMPARE(server_->count("GET", "/registrar"), 0);
  QCOMPARE(status(21), QStringLiteral("[P] ENVIAR"));
  // The arguments are row, then column: this ticks the second row, transfer 22, and 21 must stay
  // unsent.
  form.DBGridCellClick(1, 0);
  form.btProcessarClick();
  QCOMPARE(status(21), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(status(22), QStringLiteral("CONCLUIDO"));
}

void TestEdutImport::rejectedCredentialsAreAskedAndStoredProtected() {
  registration(31, QStringLiteral("[P] ENVIAR"));
  // The stored password is correctly protected but is not the site's, so the sign-in is refused
  // and the form asks for new credentials.
  setting(QStringLiteral("RTDDUTPAS"), ProtectedSettings::protect(QStringLiteral("RTDDUTPAS"), QStringLiteral("velha")));
  TRTD_B_SVR form;
  form.Carregar();
  // Starts as "?" so that the check for an empty field fails when the dialog never opens.
  QString passwordShown = QStringLiteral("?");
  // The handler has to be queued first, since the dialog opens and blocks inside
  // btProcessarClick(). Return moves from the user to the password and then confirms; the keys
  // therefore go to whatever widget has the focus.
  DialogScript::push([&](QDialog& d) {
    auto* user = d.findChild<QLineEdit*>(QStringLiteral("PRM001"));
    auto* pass = d.findChild<QLineEdit*>(QStringLiteral("PRM002"));
    QVERIFY(user && pass);
    QCOMPARE(user->text(), QStringLiteral("cartorio@teste"));
    passwordShown = pass->text();
    user->setFocus();
    user->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("novo@teste"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nova"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  form.btProcessarClick();
  QCOMPARE(passwordShown, QString());
  QCOMPARE(status(31), QStringLiteral("[P] ENVIAR"));
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Senha atualizada com sucesso."));
  QCOMPARE(GetCadastroValue(QStringLiteral("RTDDUTUSE")), QStringLiteral("novo@teste"));
  // The password is read in its stored form from the protected table: it must be marked as
  // protected and not contain the clear text, while sistema_cadastro keeps no copy.
  // GetCadastroSecret() then shows that it can be recovered.
  const QString stored = one(db(), QStringLiteral("SELECT VALOR FROM ") + ProtectedSettings::table() + QStringLiteral(" WHERE CODIGO = 'RTDDUTPAS'"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM sistema_cadastro WHERE CODIGO = 'RTDDUTPAS' AND VALOR <> ''")),
           QStringLiteral("0"));
  QVERIFY(OfficeKey::isProtected(stored));
  QVERIFY(!stored.contains(QStringLiteral("nova")));
  QCOMPARE(GetCadastroSecret(QStringLiteral("RTDDUTPAS")), QStringLiteral("nova"));
  // An empty password keeps the stored one.
  EdutEnvio::salvarCredenciais(db(), QStringLiteral("outro"), QString());
  QCOMPARE(GetCadastroValue(QStringLiteral("RTDDUTUSE")), QStringLiteral("outro"));
  QCOMPARE(GetCadastroSecret(QStringLiteral("RTDDUTPAS")), QStringLiteral("nova"));
}

// The panel reaches its host only through two callbacks here: Posicao gives the starting place and
// Preencher receives the finished rows, so the test can play the host. From 300 / 4 / 299 the
// second row lands on 301 / 4 / 300.
void TestEdutImport::thePanelImportsIntoItsHostAndIsNotReentered() {
  list({{"1001", "1002"}});
  seals(11, QStringLiteral("RG"), 2);
  seals(1, QStringLiteral("DG"), 2);
  TRTD_eDUT_Painel panel;
  panel.Seams = reserving(db());
  QList<EdutRegistro> got;
  int fills = 0;
  panel.Posicao = [] { return RtdPosicao{300, 4, 299}; };
  panel.Preencher = [&](const QList<EdutRegistro>& rows) {
    got = rows;
    ++fills;
  };
  panel.show();
  bool secondWhileRunning = false;
  // The clerk clicks again while the first import waits for a page: the
  // first turn of the event loop inside the import, however fast it runs.
  QTimer again;
  again.setInterval(0);
  QObject::connect(&again, &QTimer::timeout, &panel, [&] {
    if (!panel.importando()) return;
    again.stop();
    secondWhileRunning = !panel.DE_BTBX_PROTOCOLOS->isEnabled();
    QTest::mouseClick(panel.DE_BTBX_PROTOCOLOS, Qt::LeftButton);
    // A disabled button ignores the mouse, so the handler is also called directly to reach the
    // guard behind it. Without that guard a second listing would be requested and the host filled
    // twice.
    panel.DE_BTBX_PROTOCOLOSClick(panel.DE_BTBX_PROTOCOLOS);
  });
  again.start();
  QTest::mouseClick(panel.DE_BTBX_PROTOCOLOS, Qt::LeftButton);
  QVERIFY(secondWhileRunning);
  QCOMPARE(fills, 1);
  QCOMPARE(got.size(), 2);
  QCOMPARE(RtdPosicao({got.at(1).numero, got.at(1).livro, got.at(1).folha}), (RtdPosicao{301, 4, 300}));
  QCOMPARE(server_->count("GET", "protocolos_a_registrar?page=1"), 1);
  QCOMPARE(panel.DBTCECAF->text(), QStringLiteral("1001"));
  QCOMPARE(panel.DBTCECAF_STATUS->currentText(), QStringLiteral("[P] ENVIAR"));
  QVERIFY(panel.DE_DBTRESUMO->toPlainText().startsWith(QStringLiteral("Placa: PLC1001")));
  QVERIFY(panel.DE_BTBX_PROTOCOLOS->isEnabled());
  // F2 in the number field imports the typed transfer.
  got.clear();
  panel.DBTCECAF->setText(QStringLiteral("1002"));
  panel.DBTCECAF->setFocus();
  QTest::keyClick(panel.DBTCECAF, Qt::Key_F2);
  QCOMPARE(got.size(), 1);
  QCOMPARE(got.at(0).cecaf, 1002);
}

void TestEdutImport::theSenderListIsReadThroughItsIndex() {
  // Every 50th of the 1000 rows is an eDUT one, 20 in all, and every 100th waits to be sent, 10 in
  // all. With so few matches the index pays, and ANALYZE brings the statistics up to date so that
  // the optimizer can see it.
  db().exec(QStringLiteral(
      "INSERT INTO tb_rtd_b_registro (numero, tipo, cecaf, cecaf_status)"
      " WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000)"
      " SELECT n, IF(n % 50 = 0, 'eDUT', 'DIVERSOS'), IF(n % 50 = 0, n, 0), IF(n % 100 = 0, '[P] ENVIAR', 'CONCLUIDO')"
      " FROM s"));
  db().exec(QStringLiteral("ANALYZE TABLE tb_rtd_b_registro"));
  // The query is written out here, apart from EdutEnvio::lista(), so a change there must be
  // repeated here for the plan to mean anything.
  const DbResult plan = db().query(QStringLiteral(
      "EXPLAIN SELECT id, numero, data, cecaf, LEFT(selo, 9) FROM tb_rtd_b_registro"
      " WHERE tipo = 'eDUT' AND cecaf_status IN ('PENDENTE', '[P] ENVIAR') AND cecaf > 0 AND cecaf IS NOT NULL"
      " ORDER BY id"));
  const int key = plan.columnIndex(QStringLiteral("key"));
  QCOMPARE(plan.text(0, key), QStringLiteral("ix_tb_rtd_b_registro_cecaf_status"));
  QCOMPARE(EdutEnvio::lista(db()).size(), 10);
}

// The places shown in the window are only a proposal. The import starts at 42 / 7 / 300, another
// desk then takes that place, and saving moves the whole batch to 43 / 8 / 1 and onward, without
// changing which seals belong to which transfer.
void TestEdutImport::theRtdWindowSavesTheImportedBatch() {
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (chave, numero, livro, folhai, folhaf, tipo) VALUES"
                           " ('K41', 41, '00007', '298', '299', 'DIVERSOS')"));
  list({{"901", "902", "903"}});
  seals(11, QStringLiteral("RG"), 3);
  seals(1, QStringLiteral("DG"), 3);
  TRTD w(&db());
  importIntoWindow(w);
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Operaçao finalizada com sucesso.")});
  // The first transfer fills the new registration, the others join the batch.
  TClientDataSet* ds = w.ds_tb_rtd_b_registro;
  QCOMPARE(ds->recordCount(), 3);
  QVERIFY(w.loteEdut());
  QCOMPARE(w.lbLote->text(), QStringLiteral("001 de 003"));
  QCOMPARE(w.DBTNUMERO->text(), QStringLiteral("000042"));
  QCOMPARE(w.DBTFOLHAI->text(), QStringLiteral("300"));
  QCOMPARE(w.DBTSELO->text(), QStringLiteral("RG0001"));
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("COMPRADOR 901"));
  QCOMPARE(w.DBTCECAF->text(), QStringLiteral("901"));
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 6);
  // Moving to the next row shows the turn of the book before anything is saved: 43 stands on folio
  // 001 of book 00008.
  w.ltnext->click();
  QCOMPARE(w.DBTNUMERO->text(), QStringLiteral("000043"));
  QCOMPARE(w.DBTLIVRO->text(), QStringLiteral("00008"));
  QCOMPARE(w.DBTFOLHAI->text(), QStringLiteral("001"));
  QCOMPARE(w.DBTSELO->text(), QStringLiteral("RG0002"));
  w.ltfirst->click();
  // Another desk registers number 42 before this batch is saved.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (chave, numero, livro, folhai, folhaf, tipo) VALUES"
                           " ('K42', 42, '00007', '300', '300', 'DIVERSOS')"));
  w.Controles->btSalvar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  QCOMPARE(one(db(), QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('/', numero, livro, folhai, selo, selo_digitalizacao, cecaf,"
                                    " cecaf_status) ORDER BY numero) FROM tb_rtd_b_registro WHERE tipo = 'eDUT'")),
           QStringLiteral("43/00008/001/RG0001/DG0001/901/[P] ENVIAR,44/00008/002/RG0002/DG0002/902/[P] ENVIAR,"
                          "45/00008/003/RG0003/DG0003/903/[P] ENVIAR"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(DISTINCT numero) FROM tb_rtd_b_registro")), QStringLiteral("5"));
  // Each row with its own buyer and seller.
  QCOMPARE(one(db(), QStringLiteral("SELECT GROUP_CONCAT(CONCAT(r.cecaf, ':', p.figura, ':', p.nome) ORDER BY p.id)"
                                    " FROM tb_rtd_b_registro_partes p JOIN tb_rtd_b_registro r ON r.id = p.indice"
                                    " WHERE r.cecaf = 903")),
           QStringLiteral("903:COMPRADOR:COMPRADOR 903,903:VENDEDOR:VENDEDOR 903"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro_partes")), QStringLiteral("6"));
  // Every seal used once, none left reserved.
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados")), QStringLiteral("6"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(DISTINCT tipo, selo) FROM caixa_selos_utilizados")), QStringLiteral("6"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE UTILIZADO IS NULL")), QStringLiteral("0"));
  QVERIFY(!w.loteEdut());
}

void TestEdutImport::cancellingTheImportedBatchReleasesItsSeals() {
  list({{"951", "952"}});
  seals(11, QStringLiteral("RG"), 2);
  seals(1, QStringLiteral("DG"), 2);
  TRTD w(&db());
  importIntoWindow(w);
  QCOMPARE(w.ds_tb_rtd_b_registro->recordCount(), 2);
  // Two registration and two digitisation seals are reserved as soon as the batch is in the
  // window, before any save. Cancelling must release all four, or they would stay out of reach of
  // later registrations.
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE EMPENHO IS NOT NULL")), QStringLiteral("4"));
  w.Controles->btCancelar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  QVERIFY(!w.loteEdut());
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque WHERE EMPENHO IS NULL AND UTILIZADO IS NULL")),
           QStringLiteral("4"));
  QCOMPARE(one(db(), QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro")), QStringLiteral("0"));
  // A new registration afterwards is an ordinary one again.
  w.Controles->btNovo->click();
  QVERIFY(!w.loteEdut());
  QCOMPARE(w.ds_tb_rtd_b_registro->recordCount(), 1);
}

EDUT_TEST_MAIN(TestEdutImport)
#include "tst_EdutImport.moc"
