// The return file of a presenter: the list of titles to report (which
// titles, their occurrence, date and costs, which are ticked), the file
// pinned by a golden file, the transfer fee share, stamping only after the
// CRA confirmed the upload, one return per presenter and day also with two
// desks at once, the numbering, a failing stamp, the reversal of a day, the
// CSV export and the redo of a past file.
#include "SourceTree.h"
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <latch>
#include <memory>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "protest_exchange/electronic/CraRetorno.h"
#include "protest_exchange/electronic/RetornoEletronico.h"

namespace {

// Each slot takes the titles of a presenter through listing, file, upload and stamps, then reads
// the outcome back from the database. init() puts the tables back to the same ten titles before
// every slot, so the expected ids, sums and numbers all derive from kTitulos. gerar() runs the
// whole chain on the settings of ambiente(), whose upload only notes the path in enviados_. The
// order under test is reserve the number, write the file, upload, stamp; the failure slots break
// that chain at one point and check what is left. The folder dir_ is not emptied between slots.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  // No row and a NULL column both come back as an empty string, so a check that must tell them
  // apart needs COUNT(*), which gives "0".
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// The deletes come first, so the block can run before every slot. The rows differ in what decides
// their listing: 1 to 4 are paid and transferred, 5 is paid with no pg_repasse_numero, 6 is
// suspended, 7 protested, 8 a CDA both protested and cancelled, 9 irregular, and 10 belongs to
// presenter 341. Changing a value here shifts the sums, the stamped ids and the golden file below.
const char* const kTitulos =
    "DELETE FROM tb_protesto; DELETE FROM tb_protesto_cra_retornos; DELETE FROM sistema_cadastro"
    " WHERE CODIGO IN ('PRTPGTTED', 'PRTAPTNAR', 'CADPRTNUM', 'DSPCRAIBG'); DELETE FROM tb_protesto_apresentantes;"
    "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('PRTPGTTED', '10,00'), ('PRTAPTNAR', '12,34'),"
    " ('CADPRTNUM', '1'), ('DSPCRAIBG', '2304400');"
    "INSERT INTO tb_protesto (id, numero, data, situacao, apres_cpf_cnpj, apres_nome, proc_eletronico,"
    " tit_especie_sigla, tit_numero, tit_valor, tit_valorprotestado, proc_ds_vrsvalor, ced_codigo, tit_nossonumero,"
    " proc_ds_protocolo, proc_ds_data, proc_centralizadora, pg_data, pg_repasse_numero, st_data, pt_data, ca_data,"
    " ap_notar_envio, ir_irregularidade, dev_nome) VALUES"
    " (1, 1, '2026-12-01', 'PAGO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T1', 100, 100, 8.7,"
    "  '    1234/567890', 'NN1', 101, '2026-12-01', '123456', '2026-12-10', 1, NULL, NULL, NULL, NULL, NULL, 'ANA'),"
    " (2, 2, '2026-12-01', 'PAGO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T2', 50.5, 50.5, 8.7,"
    "  '    1234/567890', 'NN2', 102, '2026-12-01', '123456', '2026-12-10', 1, NULL, NULL, NULL, NULL, NULL, 'BIA'),"
    " (3, 3, '2026-12-01', 'PAGO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DMI', 'T3', 10, 10, 0,"
    "  '    1234/567890', 'NN3', 103, '2026-12-01', '123456', '2026-12-11', 2, NULL, NULL, NULL, NULL, NULL, 'CAU'),"
    " (4, 4, '2026-12-01', 'PAGO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'CDA', 'T4', 20, 20, 0,"
    "  '', 'NN4', 104, '2026-12-01', '123456', '2026-12-11', 2, NULL, NULL, NULL, NULL, NULL, 'DEA'),"
    " (5, 5, '2026-12-01', 'PAGO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T5', 30, 30, 0,"
    "  '', 'NN5', 105, '2026-12-01', '123456', '2026-12-11', NULL, NULL, NULL, NULL, NULL, NULL, 'EVA'),"
    " (6, 6, '2026-12-01', 'SUSTADO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T6', 40, 40, 0,"
    "  '', 'NN6', 106, '2026-12-01', '123456', NULL, NULL, '2026-12-04', NULL, NULL, NULL, NULL, 'FLA'),"
    " (7, 7, '2026-12-01', 'PROTESTADO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T7', 70, 70, 0,"
    "  '', 'NN7', 107, '2026-12-01', '123456', NULL, NULL, NULL, '2026-12-05', NULL, '2026-12-01', NULL, 'GUI'),"
    " (8, 8, '2026-12-01', 'CANCELADO', '237', 'BANCO BRADESCO S.A.', 'SIM', 'CDA', 'T8', 80, 80, 0,"
    "  '', 'NN8', 108, '2026-12-01', '123456', NULL, NULL, NULL, '2026-12-05', '2026-12-12', '2026-12-01', NULL, 'HUGO'),"
    " (9, 9, '2026-12-02', 'IRREGULAR', '237', 'BANCO BRADESCO S.A.', 'SIM', 'DM', 'T9', 90, 90, 0,"
    "  '', 'NN9', 109, '2026-12-02', '123456', NULL, NULL, NULL, NULL, NULL, NULL, '52 - NOME INCOMPLETO', 'IVO'),"
    " (10, 10, '2026-12-01', 'PAGO', '341', 'ITAU', 'SIM', 'DM', 'T10', 10, 10, 0,"
    "  '', 'NN10', 110, '2026-12-01', '654321', '2026-12-10', 1, NULL, NULL, NULL, NULL, NULL, 'JOAO')";

// Writes each row as id, occurrence type and tick, so one string pins content, order and selection
// together. Title 8 fills two rows and reads "8:2+ 8:A+".
QString describe(const std::vector<TituloRetorno>& rows) {
  QStringList out;
  for (const TituloRetorno& r : rows)
    out << QStringLiteral("%1:%2%3").arg(r.id).arg(r.proc_oc_tipo, r.SN ? QStringLiteral("+") : QStringLiteral("-"));
  return out.join(u' ');
}

}  // namespace

class TestCraRetorno : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  // Shared by all slots, so a return file written by one of them is still there for the next.
  QTemporaryDir dir_;
  QStringList enviados_;

  // The day is fixed because it goes into the folder, the file name and the stamps; a slot that
  // needs a later return passes another day. The lambda in enviar holds this, so the settings must
  // not outlive the test object.
  CraRetornoAmbiente ambiente(const QDate& hoje = QDate(2026, 12, 14)) {
    CraRetornoAmbiente a;
    a.codigoDoZadodovu = 1;
    a.ibge = QStringLiteral("2304400");
    a.pastaRaiz = dir_.path();
    a.usuario = QStringLiteral("teste");
    a.hoje = hoje;
    // Accepts the proposed fee as it is. An empty optional stands for a cancelled question.
    a.perguntarTed = [](const Money& preset) { return std::optional<Money>(preset); };
    a.enviar = [this](const QString& f) {
      enviados_ << f;
      return true;
    };
    return a;
  }

  // New() comes first and may already throw ERetornoDoDia, before any title is read. The code is
  // used as text for the list and as a number for the model, so it has to be numeric. Exceptions
  // pass through to the slot.
  std::shared_ptr<TProtestoCraRetorno> gerar(DbConnection& db, const QString& codigo, const CraRetornoAmbiente& a) {
    auto m = TProtestoCraRetorno::New(db, codigo.toInt(), a);
    RetornoEletronico::PreencherModelo(*m, RetornoEletronico::Listar(db, codigo));
    m->Gerar();
    return m;
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // The trigger made by the failing-stamp slot outlives it in the schema; left in place, it
    // would make every later cancellation stamp fail.
    db_->exec(QStringLiteral("DROP TRIGGER IF EXISTS tst_falha"));
    db_->exec(QString::fromLatin1(kTitulos));
    enviados_.clear();
  }

  void theListHoldsWhatIsStillToReport() {
    const auto rows = RetornoEletronico::Listar(*db_, QStringLiteral("237"));
    // Paid but not transferred (5) and other presenters (10) are left out; the
    // suspended title is not ticked; the cancelled CDA comes as protest and as cancellation.
    QCOMPARE(describe(rows), QStringLiteral("1:1+ 2:1+ 3:1+ 4:1+ 6:4- 7:2+ 8:2+ 8:A+ 9:6+"));
    // 100 of title value plus 8,70 from proc_ds_vrsvalor.
    QCOMPARE(rows[0].tit_saldo, Money::parseDecimal(u"108.70").value());
    QCOMPARE(rows[0].proc_oc_data, QDate(2026, 12, 10));
    QCOMPARE(rows[0].proc_ds_zadodovu, QStringLiteral("1"));
    QCOMPARE(rows[5].proc_zadodovu_custas, Money::parseDecimal(u"12.34").value());  // the registered letter
    // Title 8 has a letter date just like title 7, yet its protest row carries no costs because it
    // is a CDA.
    QCOMPARE(rows[6].proc_zadodovu_custas, Money());                                // CDA: no costs
    QCOMPARE(rows[7].proc_oc_data, QDate(2026, 12, 12));
    // Only the code ahead of the dash in "52 - NOME INCOMPLETO" is kept.
    QCOMPARE(rows[8].proc_oc_irregularidade, QStringLiteral("52"));
    QCOMPARE(rows[8].proc_ocorrencia(), QStringLiteral("IRREGULAR C/ CUSTAS"));
    // The balances of the four paid rows: 108,70 + 59,20 + 10,00 + 20,00 = 197,90. The protested,
    // cancelled and irregular rows add nothing.
    QCOMPARE(RetornoEletronico::TextoRepasse(RetornoEletronico::SaldoPagos(rows)),
             QStringLiteral("VALOR DO REPASSE: R$ 197,90"));
    QCOMPARE(RetornoEletronico::Apresentantes(*db_),
             (QStringList{QStringLiteral("[237] BANCO BRADESCO S.A."), QStringLiteral("[341] ITAU")}));
  }

  void theReturnFileIsPinnedAndTheTitlesStamped() {
    auto m = gerar(*db_, QStringLiteral("237"), ambiente());
    QCOMPARE(m->Sequencial(), 1);
    QCOMPARE(enviados_.size(), 1);
    // The name is built from R, presenter 237, day and month 1412, year 26 and a final 1, inside a
    // folder named after the day.
    QCOMPARE(enviados_[0], dir_.filePath(QStringLiteral("CRA/2026-12-14/R2371412.261")));
    QFile f(enviados_[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QFile golden(SourceTree::testData("/R2371412.261"));
    // With the variable set, the golden file is rewritten from the current output, so the
    // comparison below passes by construction. Look at the difference in the data file, then run
    // again without the variable.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN") && golden.open(QIODevice::WriteOnly)) {
      golden.write(bytes);
      golden.close();
    }
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(bytes, golden.readAll());
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Header, eight details and trailer. The eight are the ticked rows of the list: title 8 gives
    // two and the unticked title 6 none.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0].mid(67, 4), QStringLiteral("0008"));  // eight details
    QCOMPARE(lines[9].mid(52, 5), QStringLiteral("00008"));
    QCOMPARE(lines[9].mid(596, 4), QStringLiteral("0010"));
    // R$ 10,00 over three paid titles that are not CDA: 3,33 each; the CDA none.
    for (int i : {1, 2, 3}) QCOMPARE(lines[i].mid(567, 10), QStringLiteral("0000000333"));
    QCOMPARE(lines[4].mid(567, 10), QStringLiteral("0000000000"));
    // Title 8 is stamped twice, in the proc_retorno columns for its protest and in the
    // proc_ret_canc columns for its cancellation. The two can therefore be reported on different
    // days.
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id ORDER BY id) FROM tb_protesto WHERE proc_retorno_numero = 1"
                          " AND proc_retorno_data = '2026-12-14'"),
             QStringLiteral("1,2,3,4,7,8,9"));
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id) FROM tb_protesto WHERE proc_ret_canc_numero = 1"),
             QStringLiteral("8"));
    QCOMPARE(scalar(*db_, "SELECT situacao FROM tb_protesto_cra_retornos"), QStringLiteral("ENVIADO"));
  }

  void aSecondReturnOnTheSameDayIsRefused() {
    gerar(*db_, QStringLiteral("237"), ambiente());
    // The refusal already comes from New(), so a desk learns of the earlier return before it fills
    // a model.
    QVERIFY_THROWS_EXCEPTION(ERetornoDoDia, TProtestoCraRetorno::New(*db_, 237, ambiente()));
    // Another presenter still can.
    QCOMPARE(gerar(*db_, QStringLiteral("341"), ambiente())->Sequencial(), 1);
  }

  void theNextDayTakesTheNextNumber_aCancellationOnlyReturnTakesItsOwn() {
    gerar(*db_, QStringLiteral("237"), ambiente());
    // Only the cancellation of title 8 becomes reportable again; the other titles keep their
    // stamps and title 6 is still unticked.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET proc_ret_canc_numero = NULL WHERE id = 8"));
    auto m = gerar(*db_, QStringLiteral("237"), ambiente(QDate(2026, 12, 15)));
    QCOMPARE(m->Sequencial(), 2);  // cancellations only
    QCOMPARE(scalar(*db_, "SELECT proc_ret_canc_numero FROM tb_protesto WHERE id = 8"), QStringLiteral("2"));
    db_->exec(QStringLiteral("UPDATE tb_protesto SET situacao = 'DEVOLVIDO', dv_data = '2026-12-15',"
                             " proc_retorno_numero = NULL WHERE id = 6"));
    // Number 3 follows the cancellation-only number 2, although no title has 2 in
    // proc_retorno_numero. Both kinds of return draw from one sequence, so the next number can't
    // be taken from that column alone.
    QCOMPARE(gerar(*db_, QStringLiteral("237"), ambiente(QDate(2026, 12, 16)))->Sequencial(), 3);
  }

  void aFailedUploadStampsNothingAndGivesTheNumberBack_data() {
    QTest::addColumn<bool>("raises");
    QTest::newRow("refused") << false;
    QTest::newRow("unreachable") << true;
  }
  // The upload can fail by returning false or by throwing, and both must reach the caller as an
  // exception. The retry at the end runs on the same day: a reservation left behind would make it
  // stop with ERetornoDoDia instead of getting number 1.
  void aFailedUploadStampsNothingAndGivesTheNumberBack() {
    QFETCH(bool, raises);
    CraRetornoAmbiente a = ambiente();
    a.enviar = [raises](const QString&) -> bool {
      if (raises) throw Exception(QStringLiteral("Não foi possível acessar ao sistema da CRA."));
      return false;
    };
    QVERIFY_THROWS_EXCEPTION(Exception, gerar(*db_, QStringLiteral("237"), a));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE proc_retorno_numero IS NOT NULL"
                          " OR proc_ret_canc_numero IS NOT NULL"),
             QStringLiteral("0"));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto_cra_retornos"), QStringLiteral("0"));
    QCOMPARE(gerar(*db_, QStringLiteral("237"), ambiente())->Sequencial(), 1);
  }

  // Covers two stops ahead of the upload. The second model is made for the same day and presenter
  // as the cancelled one, so New() accepting it also shows that the cancelled attempt reserved
  // nothing. It never receives titles, which leads to the other message.
  void aCancelledFeeQuestionOrNoTitleWritesNothing() {
    CraRetornoAmbiente a = ambiente();
    a.perguntarTed = [](const Money&) { return std::optional<Money>(); };
    try {
      gerar(*db_, QStringLiteral("237"), a);
      QFAIL("generated");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("Operação Cancelada."));
    }
    auto m = TProtestoCraRetorno::New(*db_, 237, ambiente());
    try {
      m->Gerar();
      QFAIL("generated");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("ERRO: Nenhum titulo selecionado!"));
    }
    // An earlier slot may have left a file of this name in dir_, in which case the check rests on
    // enviados_ being empty.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("CRA/2026-12-14/R2371412.261"))) || enviados_.isEmpty());
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto_cra_retornos"), QStringLiteral("0"));
  }

  void aFailureInTheLastStatementStampsNothing() {
    // The condition holds only for the cancellation stamp of title 8. The ordinary stamps get past
    // the trigger, so finding none of them afterwards proves that they were rolled back with it.
    db_->exec(QStringLiteral(
        "CREATE TRIGGER tst_falha BEFORE UPDATE ON tb_protesto FOR EACH ROW "
        "BEGIN IF NEW.proc_ret_canc_numero IS NOT NULL THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha';"
        " END IF; END"));
    QVERIFY_THROWS_EXCEPTION(Exception, gerar(*db_, QStringLiteral("237"), ambiente()));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE proc_retorno_numero IS NOT NULL"),
             QStringLiteral("0"));
    // The file reached the CRA: its number stays taken.
    QCOMPARE(scalar(*db_, "SELECT numero FROM tb_protesto_cra_retornos WHERE situacao = 'ENVIADO'"),
             QStringLiteral("1"));
    // A transaction left open would take in the statements of the following slots, which share
    // this connection.
    QVERIFY(!db_->inTransaction());
  }

  // The steps of a return are called one by one here, so that the latch can sit between Prepare()
  // and Reservar(). Both desks pass New() while the day is still free, which leaves Reservar() to
  // let one through and turn the other away.
  void twoDesksAtOnceSendOneReturn() {
    std::atomic<int> ok{0}, refused{0};
    std::latch both(2);
    // On a cluster the two desks work on two nodes.
    auto desk = [&](int d) {
      // Each thread opens its own connection; db_ only supplies the parameters and the checks
      // afterwards.
      DbConnection db;
      db.setParams(ClusterDesks::forDesk(db_->params(), d));
      CraRetornoAmbiente a = ambiente();
      // Replaces the upload of ambiente(), which would have both threads appending to enviados_
      // without a lock.
      a.enviar = [](const QString&) { return true; };
      try {
        auto m = TProtestoCraRetorno::New(db, 237, a);
        RetornoEletronico::PreencherModelo(*m, RetornoEletronico::Listar(db, QStringLiteral("237")));
        m->Prepare();
        both.arrive_and_wait();  // both desks hold a prepared model before either takes the number
        m->Reservar();
        m->SaveToFile();
        m->Enviar();
        m->SaveToBD();
        // Counted after the last step, so ok means a return that was also stamped.
        ++ok;
      } catch (const ERetornoDoDia&) {
        ++refused;
      }
    };
    std::unique_ptr<QThread> a(QThread::create(desk, 0)), b(QThread::create(desk, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    QCOMPARE(ok.load(), 1);
    QCOMPARE(refused.load(), 1);
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto_cra_retornos"), QStringLiteral("1"));
    // COUNT(DISTINCT) skips NULL, so titles without a stamp don't disturb the count; a second
    // number among the stamped ones would give 2.
    QCOMPARE(scalar(*db_, "SELECT COUNT(DISTINCT proc_retorno_numero) FROM tb_protesto"), QStringLiteral("1"));
  }

  void reversingADayClearsThatPresentersStampsOnly() {
    gerar(*db_, QStringLiteral("237"), ambiente());
    gerar(*db_, QStringLiteral("341"), ambiente());
    // Seven titles, not eight rows: title 8 counts once although it was reported twice.
    QCOMPARE(RetornoEletronico::ContarRetorno(*db_, QStringLiteral("237"), QDate(2026, 12, 14)), 7);
    RetornoEletronico::Estornar(*db_, QStringLiteral("237"), QDate(2026, 12, 14));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE apres_cpf_cnpj = '237' AND"
                          " (proc_retorno_numero IS NOT NULL OR proc_ret_canc_numero IS NOT NULL"
                          " OR proc_retorno_data IS NOT NULL OR proc_ret_canc_data IS NOT NULL)"),
             QStringLiteral("0"));
    QCOMPARE(scalar(*db_, "SELECT proc_retorno_numero FROM tb_protesto WHERE id = 10"), QStringLiteral("1"));
    // Listed again, and the day's return can be made again.
    QCOMPARE(describe(RetornoEletronico::Listar(*db_, QStringLiteral("237"))),
             QStringLiteral("1:1+ 2:1+ 3:1+ 4:1+ 6:4- 7:2+ 8:2+ 8:A+ 9:6+"));
    // Getting number 1 again on the same day shows that the reversal also frees the day and its
    // number, not just the stamps.
    QCOMPARE(gerar(*db_, QStringLiteral("237"), ambiente())->Sequencial(), 1);
  }

  void theListExportsAsCsv() {
    const auto rows = RetornoEletronico::Listar(*db_, QStringLiteral("237"));
    // A single row is exported, hence two lines with the heading. Fields are quoted and parted by
    // semicolons, the number is padded to six digits and the amount has two blanks after R$.
    const QByteArray csv = RetornoEletronico::ExportarCsv({rows[0]});
    const QStringList lines = Cp1252::decode(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("\"Número\";\"Data\";\"Livro\";")));
    QVERIFY2(lines[1].startsWith(QStringLiteral("\"000001\";\"01/12/2026\";")), qPrintable(lines[1]));
    QVERIFY(lines[1].contains(QStringLiteral("\"R$  108,70\";")));
    QVERIFY(lines[1].contains(QStringLiteral("\"PAGO\";")));
    QVERIFY(csv.contains("\xFA"));  // "ú" of "Número" in Windows-1252
  }

  // Rebuilds the file of a past day from the stamps alone: three titles of presenter 555 carry
  // return 4 of 2026-11-10. The rules differ from a new return, since here a paid CDA takes its
  // share of the fee.
  void theRedoRewritesAPastDay() {
    db_->exec(QStringLiteral(
        "INSERT INTO tb_protesto (id, numero, data, situacao, apres_cpf_cnpj, apres_nome, proc_eletronico,"
        " tit_especie_sigla, tit_valor, tit_valorprotestado, proc_ds_vrsvalor, proc_ds_protocolo, proc_ds_data,"
        " proc_centralizadora, pg_data, pg_repasse_numero, pt_data, proc_retorno_numero, proc_retorno_data,"
        " ir_irregularidade) VALUES"
        " (21, 21, '2026-11-01', 'PAGO', '555', 'BANCO X', 'SIM', 'DM', 10, 10, 0, 201, '2026-11-01', '000777',"
        "  '2026-11-05', 1, NULL, 4, '2026-11-10', NULL),"
        " (22, 22, '2026-11-01', 'PAGO', '555', 'BANCO X', 'SIM', 'CDA', 20, 20, 0, 202, '2026-11-01', '000777',"
        "  '2026-11-05', 1, NULL, 4, '2026-11-10', NULL),"
        " (23, 23, '2026-11-01', 'PROTESTADO', '555', 'BANCO X', 'SIM', 'DM', 30, 30, 0, 203, '2026-11-01', '000777',"
        "  NULL, NULL, '2026-11-06', 4, '2026-11-10', NULL)"));
    // Filled by position: presenter, day of the past return, date for the new header, fee to
    // share. Swapping the two dates would compile and look for the wrong day.
    RetornoEletronico::Refazer pedido{QStringLiteral("555"), QDate(2026, 11, 10), QDate(2026, 12, 14),
                                      Money::parseDecimal(u"10").value()};
    QStringList lines =
        QString::fromLatin1(RetornoEletronico::RefazerArquivo(*db_, pedido)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    for (const QString& l : lines) QCOMPARE(l.size(), 600);
    // The last four digits, 0003, count the details; the date is the one of the redo, not of the
    // past return.
    QCOMPARE(lines[0].left(71), QStringLiteral("0555") + QStringLiteral("BANCO X").leftJustified(40) +
                                    QStringLiteral("14122026SDTBFORTP0000050003"));
    // R$ 10,00 over both paid rows (a CDA among them): 5,00 each.
    QCOMPARE(lines[1].mid(567, 10), QStringLiteral("0000000500"));
    QCOMPARE(lines[2].mid(567, 10), QStringLiteral("0000000500"));
    QCOMPARE(lines[3].mid(567, 10), QStringLiteral("0000000000"));
    QCOMPARE(lines[3].mid(457, 1), QStringLiteral("2"));
    // Three details and the sum of the title values in cents: 10 + 20 + 30 = 60,00, written as
    // 6000 with leading zeros.
    QCOMPARE(lines[4].left(4) + lines[4].mid(52, 23), QStringLiteral("9555") + QStringLiteral("00003") +
                                                          QStringLiteral("000000000000006000"));
    QCOMPARE(lines[4].mid(596), QStringLiteral("0005"));
    // A presenter that bears no transfer fee gets zeros.
    db_->exec(QStringLiteral("INSERT INTO tb_protesto_apresentantes (CPF_CNPJ, pg_da) VALUES ('555', 'SIM')"));
    lines = QString::fromLatin1(RetornoEletronico::RefazerArquivo(*db_, pedido)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines[1].mid(567, 10), QStringLiteral("0000000000"));
    // Nothing returned that day.
    pedido.data = QDate(2026, 11, 11);
    // A day without stamped titles raises an exception rather than giving a file of header and
    // trailer only.
    QVERIFY_THROWS_EXCEPTION(Exception, RetornoEletronico::RefazerArquivo(*db_, pedido));
  }
};

// Starts without a GUI, so no display is needed. The include after it is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCraRetorno)
#include "tst_CraRetorno.moc"
