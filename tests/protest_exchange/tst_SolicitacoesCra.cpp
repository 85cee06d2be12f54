// Withdrawal and cancellation requests of the CRA: which titles a request
// lists, the warning about protested titles, the confirmations with their
// audit rows in one transaction (a failing last statement changes nothing),
// the resets of the cancellation stamp by file and by page, the file-name
// rule and empty requests.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest_exchange/electronic/SolicitacoesCra.h"

namespace {

// Gives an empty string both when no row comes back and when the first cell is NULL. The isEmpty()
// checks below can be read as NULL only because the row they ask for is known to exist.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// Loaded again before each test, so these values hold at the start of every one. numero is id + 10
// and the protocol is id + 100, so a mix-up shows: title 1 has number 11 and protocol 101. Titles
// 1 and 4 are pending, 2 is protested, 3 already has a return date and 5 is paid; 2 and 5 carry a
// cancellation stamp (5 and 3).
const char* const kTitulos =
    "DELETE FROM tb_protesto; DELETE FROM sistema_usuarios_auditoria;"
    "INSERT INTO tb_protesto (id, numero, situacao, proc_eletronico, proc_ds_protocolo, dv_data, pt_data,"
    " proc_ret_canc_numero) VALUES"
    " (1, 11, 'APONTADO', 'SIM', 101, NULL, NULL, NULL),"
    " (2, 12, 'PROTESTADO', 'SIM', 102, NULL, '2026-12-03', 5),"
    " (3, 13, 'APONTADO', 'SIM', 103, '2026-12-10', NULL, NULL),"
    " (4, 14, 'APONTADO', 'SIM', 104, NULL, NULL, NULL),"
    " (5, 15, 'PAGO', 'SIM', 105, NULL, NULL, 3)";

// The ten digits of the protocol follow the leading "2" directly. "0000000101" has to match the
// stored protocol 101 despite its leading zeros.
QString line(const QString& protocol) { return QStringLiteral("2") + protocol + QStringLiteral("  resto da linha"); }

}  // namespace

class TestSolicitacoesCra : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  QTemporaryDir dir_;

  // A file of the same name is replaced. Every line, the last included, ends in CR LF, and the
  // text is written as Latin-1.
  QString write(const QString& name, const QStringList& lines) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    return path;
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // Dropped here and not at the end of the test that creates it: a failed check leaves that test
    // early, and the trigger would then refuse the audit rows of later tests.
    db_->exec(QStringLiteral("DROP TRIGGER IF EXISTS tst_falha"));
    db_->exec(QString::fromLatin1(kTitulos));
  }

  void aWithdrawalListsPendingTitlesAndWarnsOfProtestedOnes() {
    // The first and the last line are not requests, even when they begin with "2".
    const QString path = write(QStringLiteral("DP2371412.261"), {line(QStringLiteral("0000000104")),
                                                                 line(QStringLiteral("0000000101")),
                                                                 line(QStringLiteral("0000000102")),
                                                                 line(QStringLiteral("0000000103")),
                                                                 QStringLiteral("9 trailler")});
    std::vector<TituloSolicitacao> rows;
    // Of the three middle lines, 101 is listed, 102 goes into the warning because it is protested,
    // and 103 is left out because it already has a return date. 104 is pending as well, so reading
    // the first line by mistake would give a second row.
    const QString aviso = SolicitacoesCra::ReadDPFile(*db_, path, rows);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].id, qint64(1));
    // The last part is the title's number padded to six digits and its protest date: 12 and
    // 2026-12-03 give "000012 - 03/12/2026". The request date agrees with the digits 1412 and 26
    // in the file name.
    QCOMPARE(aviso, QStringLiteral("    ATENÇÃO\r\r    Há titulos descritos no arquivo já protestados. Data do pedido: "
                                   "14/12/2026\r\n000012 - 03/12/2026"));
    // Read again (as the download does for earlier days): not listed twice.
    SolicitacoesCra::ReadDPFile(*db_, path, rows);
    QCOMPARE(rows.size(), size_t(1));
  }

  void confirmingAWithdrawalSchedulesTheReturnWithItsAuditRow() {
    std::vector<TituloSolicitacao> rows = SolicitacoesCra::Titulos(*db_, {QStringLiteral("0000000101"),
                                                                          QStringLiteral("0000000104")});
    // Meanwhile another desk protested 104: it is left alone.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET situacao = 'PROTESTADO' WHERE id = 4"));
    // Both titles were pending when they were listed, so a count of 1 shows that the state is
    // checked again when writing and not taken from the list.
    QCOMPARE(SolicitacoesCra::ConfirmarDesistencia(*db_, rows, QStringLiteral("ana")), 1);
    QCOMPARE(scalar(*db_, "SELECT dv_data = CURDATE() FROM tb_protesto WHERE id = 1"), QStringLiteral("1"));
    QVERIFY(scalar(*db_, "SELECT dv_data FROM tb_protesto WHERE id = 4").isEmpty());
    // referencia holds the title's number, 11, and not its id.
    QCOMPARE(scalar(*db_, "SELECT CONCAT(usuario, '|', referencia, '|', descricao) FROM sistema_usuarios_auditoria"),
             QStringLiteral("ana|11|DESISTÊNCIA - Pedido da CRA"));
    // Only the start is compared, because the new value depends on the day of the run.
    QVERIFY(scalar(*db_, "SELECT descricao_detalhada FROM sistema_usuarios_auditoria")
                .startsWith(QStringLiteral("Data da Devolução: NULL > ")));
    // Nothing listed: nothing sent.
    QCOMPARE(SolicitacoesCra::ConfirmarDesistencia(*db_, {}, QStringLiteral("ana")), 0);
    QVERIFY(SolicitacoesCra::Titulos(*db_, {}).empty());
  }

  void oneRequestPerDayFromTheFirstToToday() {
    const QDate hoje(2026, 12, 14);
    // Both ends count: going three days back gives four dates, 11 to 14 December. A start after
    // today gives an empty list.
    QCOMPARE(SolicitacoesCra::Dias(hoje.addDays(-3), hoje),
             (QList<QDate>{hoje.addDays(-3), hoje.addDays(-2), hoje.addDays(-1), hoje}));
    QVERIFY(SolicitacoesCra::Dias(hoje.addDays(1), hoje).isEmpty());
  }

  void aCancellationFileNeedsCpInItsName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");
    QTest::newRow("requests.txt") << "requests.txt" << false;
    QTest::newRow("CP2371412.261") << "CP2371412.261" << true;
  }
  void aCancellationFileNeedsCpInItsName() {
    QFETCH(QString, name);
    QFETCH(bool, read);
    // The content is the same in both rows, so the name alone decides whether the file is read.
    const QString path = write(name, {line(QStringLiteral("0000000102"))});
    if (read)
      QCOMPARE(SolicitacoesCra::ProtocolosCancelamento(path), QStringList{QStringLiteral("0000000102")});
    else
      QVERIFY_THROWS_EXCEPTION(Exception, SolicitacoesCra::ProtocolosCancelamento(path));
  }

  void theFileResetsProtestedTitlesOnly_thePageAny_data() {
    QTest::addColumn<bool>("daPagina");
    QTest::addColumn<QString>("pagoDepois");
    QTest::newRow("file") << false << "3";
    QTest::newRow("page") << true << "";
  }
  // The stamp is cleared by the reading itself, before anything is confirmed. With daPagina false
  // the paid title 5 keeps its 3; with true its stamp goes too. In both cases only the protested
  // title 2 is listed.
  void theFileResetsProtestedTitlesOnly_thePageAny() {
    QFETCH(bool, daPagina);
    QFETCH(QString, pagoDepois);
    const auto rows = SolicitacoesCra::LerCancelamentos(
        *db_, {QStringLiteral("0000000102"), QStringLiteral("0000000105")}, daPagina);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].id, qint64(2));
    QVERIFY(scalar(*db_, "SELECT proc_ret_canc_numero FROM tb_protesto WHERE id = 2").isEmpty());
    QCOMPARE(scalar(*db_, "SELECT proc_ret_canc_numero FROM tb_protesto WHERE id = 5"), pagoDepois);
    QVERIFY(SolicitacoesCra::LerCancelamentos(*db_, {}, daPagina).empty());
  }

  void confirmingACancellationWritesItsAuditRow() {
    // Gives the request a second protested title, so the numbers 11 and 12 must both appear in the
    // audit.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET situacao = 'PROTESTADO' WHERE id = 1"));
    const auto rows = SolicitacoesCra::LerCancelamentos(
        *db_, {QStringLiteral("0000000101"), QStringLiteral("0000000102")}, false);
    QCOMPARE(SolicitacoesCra::ConfirmarCancelamento(*db_, rows, QStringLiteral("bia")), 2);
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE situacao = 'CANCELADO' AND ca_data = CURDATE()"),
             QStringLiteral("2"));
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(referencia ORDER BY referencia) FROM sistema_usuarios_auditoria"
                          " WHERE descricao = 'CANCELAMENTO - Pedido da CRA'"),
             QStringLiteral("11,12"));
    // Either audit row will do for LIMIT 1: both titles went from PROTESTADO to CANCELADO with no
    // earlier cancellation date.
    QVERIFY(scalar(*db_, "SELECT descricao_detalhada FROM sistema_usuarios_auditoria LIMIT 1")
                .startsWith(QStringLiteral("Situação: PROTESTADO > CANCELADO\rData do Cancelamento: NULL > ")));
  }

  void aFailureInTheLastStatementCancelsNothing() {
    const auto rows = SolicitacoesCra::LerCancelamentos(*db_, {QStringLiteral("0000000102")}, false);
    db_->exec(QStringLiteral(
        "CREATE TRIGGER tst_falha BEFORE INSERT ON sistema_usuarios_auditoria FOR EACH ROW "
        "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha'; END"));
    QVERIFY_THROWS_EXCEPTION(Exception, SolicitacoesCra::ConfirmarCancelamento(*db_, rows, QStringLiteral("bia")));
    QCOMPARE(scalar(*db_, "SELECT situacao FROM tb_protesto WHERE id = 2"), QStringLiteral("PROTESTADO"));
    // The connection is shared by all tests, so a transaction left open here would swallow the
    // next test's setup.
    QVERIFY(!db_->inTransaction());
  }
};

QTEST_GUILESS_MAIN(TestSolicitacoesCra)
#include "tst_SolicitacoesCra.moc"
