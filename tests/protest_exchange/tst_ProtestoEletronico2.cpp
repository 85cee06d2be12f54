// The electronic protest window: opened by the protest panel's name, a
// remittance read from a file and entered, read again and refused, the
// withdrawal tab, and the return tab from the presenter list to the file
// sent and the titles stamped, with the tick of a row and the transfer label.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/frame/ModuleForms.h"
#include "core/ui/AppStyle.h"
#include "core/ui/DialogScript.h"
#include "protest_exchange/Protesto_Remessas_Unit.h"
#include "protest_exchange/electronic/Protesto_Eletronico2_Unit.h"
#include "support/RemessaFixture.h"

namespace {

// A missing row and a NULL both come back as a null QString, so a failed expectation shows up as a
// comparison mismatch and not as an out-of-range read.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// init() runs this before each test, so no test depends on rows left by the one before it. 2304400
// is also the ibge value handed out by the AmbienteRetorno hook, and the two should be changed
// together.
const char* const kSetup =
    "DELETE FROM tb_protesto; DELETE FROM tb_protesto_cra_retornos; DELETE FROM sistema_cadastro;"
    "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('CADPRTNUM', '1'), ('PRTAPTSEL', 'NÃO'),"
    " ('PRTPGTTED', '0'), ('DSPCRAIBG', '2304400')";

// visualItemRect answers in viewport coordinates, which is why the click goes to the viewport and
// not to the table itself. The cell must already hold an item.
void clickCell(QTableWidget* g, int row, int column) {
  const QRect r = g->visualItemRect(g->item(row, column));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// The connection and its schema last for the whole run, while the window is rebuilt for each test.
// The two static hooks set in initTestCase capture this and read the fields when they are called,
// so a test steers the window by changing arquivo_ and checks what was sent through enviados_.
class TestProtestoEletronico2 : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  // Declared after db_, whose raw pointer it was given, so it is also destroyed first.
  std::unique_ptr<TProtesto_Eletronico2> w_;
  QTemporaryDir dir_;
  QString arquivo_;
  QStringList enviados_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    DialogScript::setModalLoop(true);
    // Stands in for the file dialog: the argument is ignored and the path is whatever arquivo_
    // holds at that moment, so a test must set it before clicking btRmArquivo.
    TProtesto_Eletronico2::EscolherArquivo = [this](const QString&) { return arquivo_; };
    TProtesto_Eletronico2::AmbienteRetorno = [this] {
      CraRetornoAmbiente a;
      a.codigoDoZadodovu = 1;
      a.ibge = QStringLiteral("2304400");
      a.pastaRaiz = dir_.path();
      // Nothing is transmitted; the file name is recorded and true reports the sending as done.
      a.enviar = [this](const QString& f) {
        enviados_ << f;
        return true;
      };
      return a;
    };
  }
  void cleanupTestCase() {
    w_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    // The tables are reset before the window is constructed, so whatever it reads while starting
    // comes from kSetup.
    db_->exec(QString::fromLatin1(kSetup));
    enviados_.clear();
    // The new window is built before the assignment destroys the previous test's window, so for a
    // moment both exist on the same connection.
    w_ = std::make_unique<TProtesto_Eletronico2>(nullptr, db_.get());
    w_->show();
    // Mouse clicks need a window that is on screen. A failure here makes Qt Test skip the body of
    // the test.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void theProtestPanelOpensIt() {
    // The names must be registered before createDialog can find the window by its text name.
    InstallProtestExchangeWindows();
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TProtesto_Eletronico2")));
    QVERIFY(qobject_cast<TProtesto_Eletronico2*>(d.get()));
    QCOMPARE(d->objectName(), QStringLiteral("Protesto_Eletronico2"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Protesto [Eletrônico]"));
    QCOMPARE(w_->PageControl1->count(), 4);
    QCOMPARE(w_->PageControl1->tabText(3), QStringLiteral("Retorno"));
    QVERIFY(w_->btRmArquivo->isVisible());
    QVERIFY(!w_->btRmConfirmar->isVisible());
    QVERIFY(!w_->btCaConfirmar->isEnabled());
  }

  void aRemittanceIsReadEnteredAndRefusedTheSecondTime() {
    fixture::Remessa r;
    fixture::Titulo a, b;
    a.protocolo = 301;
    b.protocolo = 302;
    r.titulos = {a, b};
    arquivo_ = dir_.filePath(QStringLiteral("B2371412.261"));
    QFile f(arquivo_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixture::bytes(r));
    // Closing flushes the buffered bytes, so the window reads a complete file.
    f.close();
    QTest::mouseClick(w_->btRmArquivo, Qt::LeftButton);
    QCOMPARE(w_->DBGridDv->rowCount(), 2);
    QVERIFY(w_->btRmConfirmar->isVisible());
    QVERIFY(!w_->btRmArquivo->isVisible());
    // The key is queued before the click because the message opens inside the click's own handler.
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRmConfirmar, Qt::LeftButton);
    QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Arquivo processado com sucesso!")});
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE proc_eletronico = 'SIM'"), QStringLiteral("2"));
    QCOMPARE(w_->DBGridDv->rowCount(), 0);
    QCOMPARE(w_->cbApresentante->count(), 1);
    // arquivo_ is unchanged, so this click offers the same file again.
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRmArquivo, Qt::LeftButton);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Remessa \"") + arquivo_ + QStringLiteral("\" já processada."));
    QCOMPARE(w_->DBGridDv->rowCount(), 0);
  }

  void theReturnTabTicksAndSendsTheReturn() {
    db_->exec(QStringLiteral(
        "INSERT INTO tb_protesto (id, numero, data, situacao, apres_cpf_cnpj, apres_nome, proc_eletronico,"
        " tit_especie_sigla, tit_valor, tit_valorprotestado, proc_ds_protocolo, proc_ds_data, pg_data,"
        " pg_repasse_numero, st_data) VALUES"
        " (1, 1, '2026-12-01', 'PAGO', '237', 'BANCO', 'SIM', 'DM', 10, 10, 1, '2026-12-01', '2026-12-02', 1, NULL),"
        " (2, 2, '2026-12-01', 'SUSTADO', '237', 'BANCO', 'SIM', 'DM', 20, 20, 2, '2026-12-01', NULL, NULL,"
        "  '2026-12-03')"));
    // The window was built in init(), before these rows existed, so its presenter list has to be
    // filled again.
    w_->PreencherApresentantes();
    w_->PageControl1->setCurrentIndex(3);
    w_->cbApresentante->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it.
    emit w_->cbApresentante->activated(0);
    QCOMPARE(w_->DBGrid2->rowCount(), 2);
    // The paid title alone counts at first, 10,00; ticking the suspended one adds its 20 and gives
    // 30,00.
    QCOMPARE(w_->lbSaldo->text(), QStringLiteral("VALOR DO REPASSE: R$ 10,00"));
    QVERIFY(w_->PnRodape->isVisible());
    // Ticking the suspended title on its number.
    clickCell(w_->DBGrid2, 1, 1);
    QVERIFY(w_->ClientDS_RT[1].SN);
    QCOMPARE(w_->lbSaldo->text(), QStringLiteral("VALOR DO REPASSE: R$ 30,00"));
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRtGerar, Qt::LeftButton);
    QCOMPARE(enviados_.size(), 1);
    QVERIFY(DialogScript::texts().last().startsWith(QStringLiteral("Arquivo gerado com sucesso.")));
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id ORDER BY id) FROM tb_protesto WHERE proc_retorno_numero = 1"),
             QStringLiteral("1,2"));
    QCOMPARE(w_->DBGrid2->rowCount(), 0);
    QVERIFY(!w_->btRtGerar->isEnabled());
    w_->grab().save(QDir::temp().filePath(QStringLiteral("protesto_eletronico2.png")));
  }

  // In the program's look (bold titles with their padding) every column
  // title reads whole: "Devedor [CPF/CNPJ]" is not cut to "vedor [CPF/CNI".
  // Last, since the look stays on the application.
  void everyColumnTitleReadsWhole_data() {
    QTest::addColumn<QString>("grid");
    for (const char* g : {"DBGridDv", "DBGrid1", "DBGrid3", "DBGrid2"}) QTest::newRow(g) << QString::fromLatin1(g);
  }
  void everyColumnTitleReadsWhole() {
    QFETCH(QString, grid);
    // The static initializer installs the look once, although this function runs four times, one
    // for each data row.
    static const bool look = (InstallLedranoLook(*qApp), true);
    Q_UNUSED(look);
    // The window from init() may predate the look, so the widths are measured on one built after
    // it.
    TProtesto_Eletronico2 w(nullptr, db_.get());
    w.resize(1366, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* g = w.findChild<QTableWidget*>(grid);
    QVERIFY(g);
    QFont bold = g->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int titles = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
      const QString title = g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString();
      if (title.isEmpty()) continue;
      ++titles;
      // The text, the style's 6-pixel padding on each side and the border.
      const int need = fm.horizontalAdvance(title) + 12 + 1;
      QVERIFY2(g->columnWidth(c) >= need,
               qPrintable(QStringLiteral("%1: %2 < %3").arg(title).arg(g->columnWidth(c)).arg(need)));
    }
    // Keeps the loop from passing on a grid with no titles to measure: at least six must have been
    // checked.
    QVERIFY(titles > 5);
  }
};

QTEST_MAIN(TestProtestoEletronico2)
#include "tst_ProtestoEletronico2.moc"
