// The SASE remittance window driven as the cashier uses it: listing a
// sector, the pending-data stop, correcting an act in the key/value editor,
// generating the remittance through the save dialog, and its reversal.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "CashierFixture.h"
#include "cashier/sase/SaseEditor.h"
#include "cashier/sase/uAtd_SASE.h"
#include "core/LoginFixture.h"
#include "core/frame/ModuleForms.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

using namespace CashierFixture;

namespace {
// Queues the answer to the next file dialog, so it must be called before the click that opens it.
// An empty path cancels the dialog, and so does any dialog that is not a file dialog.
void answerFile(const QString& path) {
  DialogScript::push([path](QDialog& d) {
    auto* fd = qobject_cast<QFileDialog*>(&d);
    if (path.isEmpty() || !fd) {
      d.reject();
      return;
    }
    // Typed into the dialog's name field and confirmed, as the user would.
    fd->setDirectory(QFileInfo(path).absolutePath());
    // This is the object name of the field in Qt's own file dialog; a native dialog has no such
    // child.
    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(QFileInfo(path).fileName());
    // QFileDialog keeps accept() protected while QDialog has it public. The cast makes the call
    // possible, and since accept() is virtual, the file dialog's own version still runs.
    static_cast<QDialog*>(fd)->accept();
  });
}
}  // namespace

// The acts are created once, and the long test depends on their order: items_[i] is the act shown
// in row i of the list. That test also changes their stored data and lotes, so a test added after
// it would not find them as they were created.
class TestSaseWindow : public QObject, Desk {
  Q_OBJECT
  QList<int> items_;

  // Adds an act run on 9 July 2024 to the given atendimento, with a tb_notas_autografo row that
  // points back to it through cx, and returns the act's id.
  int item(int atendimento, int numero) {
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, ato_valor_doc, valor_emolumento, execucao_data) "
                             "values (%1, '2006', 10, 20, '2024-07-09 10:00:00')").arg(atendimento));
    // Read before the second insert, which could replace the last id with its own.
    const int id = scalar(QStringLiteral("select last_insert_id()")).toInt();
    db().exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (%1, %2)").arg(numero).arg(id));
    return id;
  }
  // The window is active again after a message, and the grid has the focus.
  static void focusGrid(TAtd_SASE& w) {
    // The key presses go to whichever widget has the focus, so without an active window they could
    // miss the grid.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBGrid1->setFocus();
    // Focus arrives through the event loop, so the check is repeated until it holds or times out.
    QTRY_VERIFY(QApplication::focusWidget() == w.DBGrid1);
  }
  void listar(TAtd_SASE& w) {
    // The question comes up inside the click handler, so its answer has to be queued first.
    DialogScript::pushClick(QStringLiteral("BtSIM"));  // keep corrections
    w.btListarClick();
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    dm_->UsuarioNick = QStringLiteral("CHEFE");
    db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('CADGRLSEV', '070123')"));
    // The second client has no CPF/CNPJ, which is what makes its act pending later on.
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, cliente_cpf_cnpj) values "
                             "('202407090001', now(), 'A', '52998224725'), ('202407090002', now(), 'B', null)"));
    const int a = scalar(QStringLiteral("select id from caixa_mov_atendimento where atendimento = '202407090001'")).toInt();
    const int b = scalar(QStringLiteral("select id from caixa_mov_atendimento where atendimento = '202407090002'")).toInt();
    // The middle act belongs to the client without a document, so row 1 is the pending one and
    // rows 0 and 2 are complete.
    items_ = {item(a, 71), item(b, 72), item(a, 73)};
  }
  void cleanupTestCase() { dropDesk(); }
  void init() { scriptDialogs(); }
  void cleanup() { DialogScript::setModalLoop(false); }

  void topMenuOpensTheWindow() {
    // The window is created by its class name below, so it has to be registered before that.
    InstallSaseWindows();
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TAtd_SASE")));
    auto* w = qobject_cast<TAtd_SASE*>(d.get());
    QVERIFY(w);
    QCOMPARE(TitleCaption(w->PnTitulo), QStringLiteral("    Controle de Remessas - SISGUIAS/SASE"));
    // No sector is preselected, and generating without a listing ends in a message.
    QCOMPARE(w->ComboBox1->currentIndex(), -1);
    QCOMPARE(w->DateTimePicker1->date(), QDate::currentDate());
    QVERIFY(w->PnCadastro->isHidden());
    w->btGerarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Nenhum atos listado!"));
  }

  // One run in which each step needs the state left by the one before: the listing feeds the
  // editor, the saved correction lets the remittance through, and its stamps are what the reversal
  // clears.
  void listCorrectGenerateAndReverse() {
    TAtd_SASE w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.ComboBox1->setCurrentIndex(0);
    // The acts date from 9 July, so this limit takes them all in. The same date appears in the
    // proposed name, 000001_10-07-2024.xml.
    w.DateTimePicker1->setDate(QDate(2024, 7, 10));
    listar(w);
    QCOMPARE(DialogScript::shown().first().text, QStringLiteral("Manter possíveis alterações feitas?"));
    QCOMPARE(w.Lista.size(), 3);
    QCOMPARE(w.DBGrid1->rowCount(), 3);
    QCOMPARE(w.DBGrid1->item(1, 1)->text(), QStringLiteral("PENDENTE"));
    // The act code 2006 is shown padded to six digits. The amount in column 6 is the emolument of
    // 20, not the document value of 10.
    QCOMPARE(w.DBGrid1->item(0, 3)->text(), QStringLiteral("002006"));
    QCOMPARE(w.DBGrid1->item(0, 6)->text(), QStringLiteral("R$ 20,00"));
    w.grab().save(shotDir() + QStringLiteral("/atd_sase.png"));

    // A ticked act with pending data stops the remittance before anything leaves the list.
    w.DBGrid1->setCurrentCell(2, 1);
    focusGrid(w);
    // Delete unticks the current row and keeps it in the list. Row 1 is still ticked and pending,
    // so generating must stop on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QVERIFY(!w.Lista[2].sn);
    w.btGerarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Há atos selecionados com pendências a serem sanadas."));
    QCOMPARE(w.Lista.size(), 3);

    // The missing CPF is typed in the editor and saved.
    w.DBGrid1->setCurrentCell(1, 1);
    focusGrid(w);
    // Return on a row opens its act in the editor, which takes the place of the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(w.PnListagem->isHidden());
    QVERIFY(!w.PnCadastro->isHidden());
    // The rows are found by caption, so the test does not depend on their order in the editor.
    int cpfRow = -1, dataRow = -1;
    for (int r = 0; r < w.VList->rowCount(); ++r) {
      if (w.VList->item(r, 0)->text() == QLatin1String("CPF/CNPJ")) cpfRow = r;
      if (w.VList->item(r, 0)->text() == QLatin1String("Data")) dataRow = r;
    }
    QVERIFY(cpfRow >= 0);
    QCOMPARE(w.VList->item(cpfRow, 1)->text(), QString());  // "#" is shown empty
    // The editor shows dates day first, while the XML holds them as 2024-07-09.
    QCOMPARE(w.VList->item(dataRow, 1)->text(), QStringLiteral("09/07/2024"));
    w.grab().save(shotDir() + QStringLiteral("/atd_sase_editor.png"));
    // Eleven equal digits satisfy the CPF check-digit sums, so this number is refused only if
    // repeated digits are ruled out separately.
    w.VList->item(cpfRow, 1)->setText(QStringLiteral("11111111111"));
    w.btSalvarClick();  // refused, nothing stored
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("Consta erros na informação.\r\rPendências: \r  CPF/CNPJ INVÁLIDO: 11111111111"));
    QVERIFY(!w.PnCadastro->isHidden());
    // The act has had no stored data so far, and a refused save must leave it that way.
    QVERIFY(scalar(QStringLiteral("select sd_dados from caixa_mov_itens where id = %1").arg(items_[1])).isEmpty());
    // A number with correct check digits: the sums 221 and 259 leave 1 and 6 when divided by 11,
    // which gives the final 0 and 5.
    w.VList->item(cpfRow, 1)->setText(QStringLiteral("39053344705"));
    w.btSalvarClick();
    QVERIFY(w.PnCadastro->isHidden());
    QCOMPARE(w.Lista[1].statusI, 0);
    const QString stored = scalar(QStringLiteral("select sd_dados from caixa_mov_itens where id = %1").arg(items_[1]));
    QVERIFY(stored.contains(QLatin1String("<cpfCnpj>39053344705</cpfCnpj>")));
    // The list must hold the same text as the row, or it would still carry the act as it was
    // before the correction.
    QCOMPARE(w.Lista[1].sd_dados, stored);

    // The remittance: the unticked act leaves the list, the two others are stamped.
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("000001_10-07-2024.xml"));
    answerFile(path);
    w.btGerarClick();
    // The last dialog is the success message, so the one before it carries the proposed file name.
    QCOMPARE(DialogScript::shown()[DialogScript::shown().size() - 2].text, QStringLiteral("000001_10-07-2024.xml"));
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("Remessa gerada com sucesso na diretório: ") + QDir::toNativeSeparators(dir_.path() + "/"));
    QVERIFY(w.Lista.isEmpty());
    QVERIFY(QFile::exists(path));
    // Acts 71 and 72 carry lote 1; act 73 was unticked and shows as a dash. Without ifnull,
    // group_concat would drop it from the result.
    QCOMPARE(scalar(QStringLiteral("select group_concat(ifnull(sd_lote,'-') order by id) from caixa_mov_itens")),
             QStringLiteral("1,1,-"));

    // Reversal of the latest remittance with the open dialog cancelled.
    answerFile(QString());
    // The answers are queued in the order the dialogs appear: the cancelled file dialog, then the
    // confirmation. Cancelling does not stop the reversal; it selects the latest remittance.
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btEstornarClick();
    QCOMPARE(DialogScript::shown()[DialogScript::shown().size() - 2].text,
             QStringLiteral("Confirmar exclusão da remessa abaixo?\r\rArquivo: 000001_10-07-2024.xml\rLote: 000001"));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Remessa estornarda com sucesso!"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where sd_lote is not null")), QStringLiteral("0"));
    // By a file no remittance wrote.
    QFile other(QDir(dir_.path()).filePath(QStringLiteral("outro.xml")));
    // The file exists on disk but no act refers to it, so the message comes from the search. No
    // confirmation is queued, because nothing is found to confirm.
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    answerFile(other.fileName());
    w.btEstornarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Remessa não encontrada."));
  }

  // Works on the XML text alone, with no window or database: rows read from a stored act are
  // written over another copy of it.
  void editorRowsAndSave() {
    // This copy still has the "#" placeholder for the code and lacks nrFolhaInicial, so Apply has
    // to fill in the one and add the other.
    const QString xml = QStringLiteral("<item><data>2024-07-09</data><ato><codigo>#</codigo></ato><talao>1</talao></item>");
    const QString stored = QStringLiteral("<item><data>2024-07-09</data><ato><codigo>1</codigo></ato><talao>1</talao>"
                                          "<nrFolhaInicial>4</nrFolhaInicial></item>");
    QList<SaseEditorRow> rows = SaseEditor::Rows(stored);
    // Only elements that hold a value become rows: data, codigo, talao and nrFolhaInicial. The
    // enclosing ato gets none.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[1].caption, QStringLiteral("Ato Código"));
    // A tag with no caption of its own is listed under its tag name.
    QCOMPARE(rows[3].caption, QStringLiteral("nrFolhaInicial"));
    // 31 February does not exist, so the date is written as 0000-00-00 and the typed text is not
    // kept.
    rows[0].value = QStringLiteral("31/02/2024");
    QCOMPARE(SaseEditor::Apply(xml, rows),
             QStringLiteral("<item><data>0000-00-00</data><ato><codigo>1</codigo></ato><talao>1</talao>"
                            "<nrFolhaInicial>4</nrFolhaInicial></item>"));
    rows[0].value = QStringLiteral("08/07/2024");
    // A cleared value leaves an empty element, <talao/>, in its place; the tag is not removed.
    rows[2].value.clear();
    QCOMPARE(SaseEditor::Apply(xml, rows),
             QStringLiteral("<item><data>2024-07-08</data><ato><codigo>1</codigo></ato><talao/>"
                            "<nrFolhaInicial>4</nrFolhaInicial></item>"));
  }
};

QTEST_MAIN(TestSaseWindow)
#include "tst_SaseWindow.moc"
