// The remittances window driven as a clerk would: list, untick, number and
// stamp, pick the layout and the folder; a stamp that fails; a past
// remittance rewritten; the CENPROT file under its proposed name.
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FocusKeys.h"
#include "TestDatabase.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/DbConnection.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/frame/ModuleForms.h"
#include "core/ui/DialogScript.h"
#include "protest_exchange/Protesto_Remessas_Unit.h"
#include "protest_exchange/bureau/BureauRemessas.h"
#include "protest_exchange/cenprot/CenprotModel.h"

namespace {

// Titles 1 to 3 have no protest number yet and title 3 also has an unsent cancellation, so a
// listing gives four rows. Title 4 already carries remittance 3, which makes 4 the next number.
// The trigger is dropped first because aFailedStampWritesNoFile leaves it in place, where it would
// break later stamps.
const char* const kSetup =
    "DROP TRIGGER IF EXISTS tst_falha;"
    "DELETE FROM sistema_cadastro;"
    "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES"
    " ('CADPRTNUM', '2'), ('CADGRLCNP', '11.222.333/0001-81'), ('CADGRLUFE', 'CE'), ('DSPCRAIBG', '2304400'),"
    " ('CADGRLCEP', '60000100'), ('PRTSRAPCA', '1234'), ('PRTSRAPER', 'MENSAL'), ('CADGRLTNO', 'TITULAR');"
    "DELETE FROM tb_protesto;"
    "INSERT INTO tb_protesto (id, numero, data, situacao, dev_nome, dev_cpf_cnpj, pt_data, ca_data, tit_especie,"
    " tit_especie_sigla, tit_valorprotestado, pt_livro, pt_folha, pt_serasa_numero, ca_serasa_numero) VALUES"
    " (1, 10, CURDATE(), 'PROTESTADO', 'ANA', '529.982.247-25', CURDATE(), NULL, 'DUPLICATA', 'DM', 10, 1, 1, NULL, NULL),"
    " (2, 11, CURDATE(), 'PROTESTADO', 'BRUNO', '529.982.247-25', CURDATE(), NULL, 'DUPLICATA', 'DM', 20, 1, 2, NULL, NULL),"
    " (3, 12, CURDATE(), 'CANCELADO', 'CARLA', '529.982.247-25', CURDATE(), CURDATE(), 'CHEQUE', 'CH', 30, 1, 3, NULL, NULL),"
    " (4, 13, CURDATE(), 'PROTESTADO', 'DIEGO', '529.982.247-25', CURDATE(), NULL, 'DUPLICATA', 'DM', 40, 1, 4, 3, NULL)";

// GROUP_CONCAT over no rows gives NULL, which arrives here as a null QString and so differs from
// an expected list of ids.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// Types a path into the file dialog's name field and presses Enter.
DialogScript::Answer typePath(const QString& path) {
  // The path is captured by value because the lambda runs later, when the file dialog opens and
  // the caller's string may be gone. The dialog argument is not used: the keys go to whatever has
  // the focus, which must be a line edit.
  return [path](QDialog&) {
    auto* edit = qobject_cast<QLineEdit*>(FocusKeys::focused());
    // On failure this leaves the lambda alone; the test is marked as failed, but control goes back
    // to the dialog and not out of the test.
    QVERIFY(edit);
    // The field may already hold a proposed name; selecting it makes the typed path replace it
    // instead of being added to it.
    edit->selectAll();
    FocusKeys::typeText(path);
    FocusKeys::key(Qt::Key_Return);
  };
}

// The row and column are those of the grid's model, counted from 0, and the resulting rectangle is
// in viewport coordinates.
void clickCell(TDBGrid* grid, int row, int column) {
  const QRect r = grid->visualRect(grid->model()->index(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// Each test gets a fresh window and the kSetup rows. Answers to dialogs are queued in DialogScript
// in the order the window will ask, then one click runs the whole conversation, and the texts
// shown are compared afterwards.
class TestProtestoRemessas : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  // Holds a raw pointer to the connection in db_, so it is declared after it and reset before the
  // schema is dropped.
  std::unique_ptr<TProtesto_Remessas> w_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    // Besides the pointer passed to the window, these two classes take the connection through
    // static setters, so both must be set before a test lists titles or writes the CENPROT file.
    TDBContainerFactory::SetConnection(db_.get());
    TCenprotZadodovu::SetConnection(db_.get());
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() {
    w_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    db_->execute(QString::fromLatin1(kSetup));
    w_ = std::make_unique<TProtesto_Remessas>(nullptr, db_.get());
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void theProtestPanelOpensIt() {
    InstallProtestExchangeWindows();
    // The registered name and the object name say Serasa while the class is TProtesto_Remessas.
    // The panel looks the window up by this text, so renaming the class must not change it.
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TProtesto_Serasa")));
    QVERIFY(qobject_cast<TProtesto_Remessas*>(d.get()));
    QCOMPARE(d->objectName(), QStringLiteral("Protesto_Serasa"));
    QCOMPARE(d->windowTitle(), QStringLiteral("    Controle de Remessas  - SERASA / BOA VISTA"));
  }

  void generateARemittance() {
    QTemporaryDir dir;
    QVERIFY(!w_->btRemesa->isEnabled());
    QTest::mouseClick(w_->btListar, Qt::LeftButton);
    QCOMPARE(w_->DSetREMESSA->recordCount(), 4);  // three protests and one cancellation
    QVERIFY(w_->btRemesa->isEnabled());
    // Once titles are listed, the button and the date are locked, so the list cannot drift from
    // the filter that produced it; they open again when the remittance is done.
    QVERIFY(!w_->btListar->isEnabled());
    QVERIFY(!w_->edData->isEnabled());
    // Untick BRUNO's protest.
    clickCell(w_->DBGrid1, 1, 0);
    // Records are counted from 1 and grid rows from 0, so grid row 1 is record 2.
    QCOMPARE(w_->DSetREMESSA->valueAt(2, w_->DSetREMESSA->fieldByName("SN")->index()).toBool(), false);

    w_->grab().save(QDir::temp().filePath(QStringLiteral("protesto_remessas.png")));

    // Four answers in the order of the dialogs: S confirms the number, the button picks the
    // layout, the folder is typed, and Return closes the final message.
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
    DialogScript::pushClick(QStringLiteral("btLayoutSERASA"));
    DialogScript::push(typePath(dir.path()));
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRemesa, Qt::LeftButton);
    QCOMPARE(DialogScript::texts(),
             (QStringList{"Confirmar geração de remessa n. 000004", "Selecione o layout", QString(),
                          "Arquivo gerado com sucesso."}));
    QCOMPARE(DialogScript::shown().at(1).buttons, (QStringList{"CNP", "SERASA", "BOA VISTA"}));
    // BRUNO's title 2 was unticked and stays unstamped. Title 3 appears in both queries because
    // its protest and its cancellation are separate rows with separate number columns.
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id ORDER BY id) FROM tb_protesto WHERE pt_serasa_numero = 4"),
             QStringLiteral("1,3"));
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id) FROM tb_protesto WHERE ca_serasa_numero = 4"), QStringLiteral("3"));
    QCOMPARE(w_->DSetREMESSA->recordCount(), 0);
    QVERIFY(w_->btListar->isEnabled());
    QVERIFY(!w_->btRemesa->isEnabled());
    QFile f(dir.filePath(QStringLiteral("000004.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Three ticked rows give five records of 602 bytes, so two records are written besides the
    // titles: 3010 bytes in all.
    QCOMPARE(bytes.size(), 5 * 602);
    QCOMPARE(bytes.mid(99, 25), QByteArray("SERASA-CONCENTRE-PROTESTO"));
  }

  void declinedConfirmationKeepsOnlyTheTickedRows() {
    QTest::mouseClick(w_->btListar, Qt::LeftButton);
    // The first click on the tick column's title unticks every row.
    QTest::mouseClick(w_->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(w_->DBGrid1->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    // With every row unticked, this click ticks the third row again, the one with protocol 12.
    clickCell(w_->DBGrid1, 2, 0);
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("N"));
    QTest::mouseClick(w_->btRemesa, Qt::LeftButton);
    QCOMPARE(DialogScript::texts(), QStringList{"Confirmar geração de remessa n. 000004"});
    // The unticked rows are dropped from the list before the question is asked, so they stay gone
    // even after the answer N.
    QCOMPARE(w_->DSetREMESSA->recordCount(), 1);
    QCOMPARE(w_->DSetREMESSA->fieldByName("NUMERO")->value().toLongLong(), qint64(12));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE pt_serasa_numero = 4 OR ca_serasa_numero = 4"),
             QStringLiteral("0"));
  }

  void aNumberTakenByAnotherDeskIsOfferedAgain() {
    QTest::mouseClick(w_->btListar, Qt::LeftButton);
    // Inserted after the listing, so title 5 is in the table but not among the rows this window
    // will send.
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (id, numero, situacao, pt_data) VALUES (5, 14, 'PROTESTADO', CURDATE())"));
    // While the clerk reads the question, another desk sends remittance 4.
    DialogScript::push([this](QDialog& question) {
      // A second connection gives the other desk its own database session, with the same
      // parameters as the test's.
      DbConnection other;
      other.setParams(db_->params());
      BureauRemessas::Carimbar(other, 4, {5}, {});
      // S is sent only after the other desk has stamped, so the clerk accepts number 4 when it is
      // already taken.
      DialogScript::sendKey(&question, Qt::Key_S, QStringLiteral("S"));
    });
    DialogScript::pushKey(Qt::Key_Return);
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
    // Escape leaves the layout question, so no file is asked for.
    DialogScript::pushKey(Qt::Key_Escape);
    QTest::mouseClick(w_->btRemesa, Qt::LeftButton);
    QCOMPARE(DialogScript::texts(),
             (QStringList{"Confirmar geração de remessa n. 000004", "A remessa n. 000004 já foi gerada em outro terminal.",
                          "Confirmar geração de remessa n. 000005", "Selecione o layout"}));
    // The titles carry number 5 although the layout was then cancelled: stamping happens right
    // after the confirmation, before the layout is chosen.
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id ORDER BY id) FROM tb_protesto WHERE pt_serasa_numero = 5"),
             QStringLiteral("1,2,3"));
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(id ORDER BY id) FROM tb_protesto WHERE pt_serasa_numero = 4"),
             QStringLiteral("5"));
  }

  void aFailedStampWritesNoFile() {
    QTemporaryDir dir;
    // The trigger raises an error just for the cancellation column, so an update of the protest
    // column passes and the stamp fails partway.
    db_->execute(QStringLiteral(
        "CREATE TRIGGER tst_falha BEFORE UPDATE ON tb_protesto FOR EACH ROW "
        "BEGIN IF NEW.ca_serasa_numero = 4 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha de teste'; END IF; END"));
    QTest::mouseClick(w_->btListar, Qt::LeftButton);
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRemesa, Qt::LeftButton);
    // Two dialogs, the question and the error: the window stops before asking for a layout.
    QCOMPARE(DialogScript::shown().size(), 2);
    QCOMPARE(DialogScript::shown().at(1).kind, QStringLiteral("exception"));
    QVERIFY2(DialogScript::texts().at(1).contains(QStringLiteral("falha de teste")), qPrintable(DialogScript::texts().join('|')));
    // Both columns are counted, which shows that protests stamped before the error do not keep the
    // number.
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE pt_serasa_numero = 4 OR ca_serasa_numero = 4"),
             QStringLiteral("0"));
    QVERIFY(QDir(dir.path()).isEmpty());
  }

  void emptyListAnswersNoTitle() {
    // Giving all rows both numbers leaves nothing unsent, so the listing comes back empty.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET pt_serasa_numero = 1, ca_serasa_numero = 1"));
    QTest::mouseClick(w_->btListar, Qt::LeftButton);
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->btRemesa, Qt::LeftButton);
    // The single text shows that an empty list is answered before any remittance number is
    // proposed.
    QCOMPARE(DialogScript::texts(), QStringList{"Nenhum título listado"});
  }

  void rewriteAPastRemittance() {
    QTemporaryDir dir;
    w_->PageControl1->setCurrentIndex(1);
    QTest::mouseClick(w_->btAtualizarLista, Qt::LeftButton);
    QCOMPARE(w_->Consulta_Remessas->count(), 1);
    // The number comes from title 4, the one row that kSetup marks as sent, shown with six digits.
    QCOMPARE(w_->Consulta_Remessas->currentText(), QStringLiteral("000003"));
    QTest::mouseClick(w_->Consulta_btListar, Qt::LeftButton);
    QCOMPARE(w_->DSetREMESSA->recordCount(), 1);
    QVERIFY(w_->Consulta_btRefazer->isEnabled());
    QVERIFY(!w_->Consulta_Remessas->isEnabled());
    // Rewriting asks for no confirmation of the number, so the first queued answer is already the
    // layout.
    DialogScript::pushClick(QStringLiteral("btLayoutCNP"));
    DialogScript::push(typePath(dir.path()));
    DialogScript::pushKey(Qt::Key_Return);
    QTest::mouseClick(w_->Consulta_btRefazer, Qt::LeftButton);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Arquivo gerado com sucesso."));
    QFile f(dir.filePath(QStringLiteral("000003.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The same 25 bytes that name the bureau in the SERASA layout are blanks in this one.
    QCOMPARE(f.readAll().mid(99, 25), QByteArray(25, ' '));
    // Changing the tab returns both tabs to idle and empties the list.
    w_->PageControl1->setCurrentIndex(0);
    QCOMPARE(w_->DSetREMESSA->recordCount(), 0);
    QCOMPARE(w_->Consulta_Remessas->count(), 0);
    QVERIFY(w_->Consulta_btListar->isEnabled());
  }

  void cenprotFileUnderItsProposedName() {
    QTemporaryDir dir;
    // CE and 2304400 are kSetup values and the date is today's as yyMMdd. The name is fixed before
    // the click, so a run that crosses midnight would not match.
    const QString name = QStringLiteral("CE-230440002P") + QDate::currentDate().toString("yyMMdd") + QStringLiteral("01");
    QString proposed;
    // Capturing by reference is sound because the answer runs during the click below, while these
    // locals exist. The proposed name is read before typePath types over it.
    DialogScript::push([&](QDialog& d) {
      proposed = d.property("scriptText").toString();
      typePath(dir.filePath(name))(d);
    });
    DialogScript::pushKey(Qt::Key_Return);
    w_->PageControl1->setCurrentIndex(2);
    QTest::mouseClick(w_->Button1, Qt::LeftButton);
    QCOMPARE(proposed, name);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Arquivo gerado com sucesso."));
    // The path was typed without an extension, so the window adds .xml itself.
    QFile f(dir.filePath(name + QStringLiteral(".xml")));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QDir(dir.path()).entryList().join(',')));
    const QByteArray bytes = f.readAll();
    // The file is UTF-16: the two bytes of the byte order mark are skipped and the rest is halved
    // into code units, so 1002 bytes give 500. The units are read in the byte order of the machine
    // running the test.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Only DIEGO's protest was sent to a bureau.
    QCOMPARE(text.count(QStringLiteral("<titulo ")), 1);
    // 13 is the numero of title 4, while its id is 4, so this also shows which of the two is
    // written as the protocol.
    QVERIFY(text.contains(QStringLiteral("<protocolo>13</protocolo>")));
  }
};

// Creates the QApplication that the windows need and runs the slots in declaration order.
QTEST_MAIN(TestProtestoRemessas)
#include "tst_ProtestoRemessas.moc"
