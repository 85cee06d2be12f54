// The text models of the powers: listed by title, shown by position, an
// empty title accepted, the last model deleted leaving the question for a
// new one, and an unsaved edit handed over without being stored.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Modelos_Unit.h"

// Seeds the table of text models through ModelosProcuracao and then works the selection window on
// the same connection. Criar returns the id that Gravar needs to store a text. The window must be
// loaded with Carregar before anything is read from it, and the result tells whether there is a
// model to show. From there the tests follow an edit to its three ends: handed over unsaved,
// declined and then saved, or the model deleted. The table is emptied before each test, which lets
// several checks query it without a where clause.
class tst_ProcuracaoModelos : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return db().query(sql).text(0, 0); }

 private slots:
  void initTestCase() {
    const DbParams p = TestDatabase::freshSchema();
    dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), p));
    InstallDialogKit();
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() {
    // Closes the connection before the schema under it is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    db().exec(QStringLiteral("delete from tb_notas_proc_modelos"));
  }

  void modelsAreListedByTitleAndShownByPosition() {
    // B is created before A, so a list in order of creation would fail the checks below.
    const int b = ModelosProcuracao::Criar(db(), QStringLiteral("B"));
    ModelosProcuracao::Gravar(db(), b, QStringLiteral("texto B"));
    const int a = ModelosProcuracao::Criar(db(), QStringLiteral("A"));
    ModelosProcuracao::Gravar(db(), a, QStringLiteral("texto A"));
    ModelosProcuracao::Criar(db(), QString());
    TNotas_Procuracao_Modelos w(db());
    QVERIFY(w.Carregar());
    QCOMPARE(w.cbTitulo->count(), 3);
    QCOMPARE(w.cbTitulo->itemText(0), QString());  // the empty title first
    QCOMPARE(w.cbTitulo->itemText(1), QStringLiteral("A"));
    // The positions are "", A, B, so index 2 must bring up B's text, although B was the first one
    // stored.
    w.cbTitulo->setCurrentIndex(2);
    QCOMPARE(w.edRedacao->toPlainText(), QStringLiteral("texto B"));
    // Each model needs its own chave, including the one without a title.
    QVERIFY(scalar(QStringLiteral("select count(distinct chave) from tb_notas_proc_modelos")) == QStringLiteral("3"));
  }

  void anUnsavedEditIsHandedOverAndNotStored() {
    const int a = ModelosProcuracao::Criar(db(), QStringLiteral("A"));
    ModelosProcuracao::Gravar(db(), a, QStringLiteral("vender"));
    TNotas_Procuracao_Modelos w(db());
    QVERIFY(w.Carregar());
    // isVisible() is false for every child of a window that is not shown, so the button checks
    // depend on this call.
    w.show();
    QVERIFY(w.btNovo->isVisible());
    // Changing the text is what starts the edit: the save button appears and the title list is
    // locked, so no other model can be picked over the unsaved text.
    w.edRedacao->setPlainText(QStringLiteral("vender e comprar"));
    QVERIFY(w.btSalvar->isVisible());
    QVERIFY(!w.cbTitulo->isEnabled());
    QTest::mouseClick(w.btSelecionarModelo, Qt::LeftButton);
    QVERIFY(w.ok);
    QCOMPARE(w.Texto(), QStringLiteral("vender e comprar"));
    // The caller received the edited text, while the row still holds what Gravar wrote.
    QCOMPARE(scalar(QStringLiteral("select redacao from tb_notas_proc_modelos")), QStringLiteral("vender"));
  }

  void savingAsksAndStores() {
    const int a = ModelosProcuracao::Criar(db(), QStringLiteral("A"));
    TNotas_Procuracao_Modelos w(db());
    QVERIFY(w.Carregar());
    w.show();
    w.edRedacao->setPlainText(QStringLiteral("novo texto"));
    // The first click is answered with N and must leave the edit open; the second is answered with
    // S and stores it.
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    QTest::mouseClick(w.btSalvar, Qt::LeftButton);
    QVERIFY(w.btSalvar->isVisible());  // still editing
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    QTest::mouseClick(w.btSalvar, Qt::LeftButton);
    // The question carries a bare carriage return followed by the id of the model.
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Confirmar alteração?\r%1").arg(a));
    QCOMPARE(scalar(QStringLiteral("select redacao from tb_notas_proc_modelos")), QStringLiteral("novo texto"));
    QVERIFY(!w.btSalvar->isVisible());
  }

  void deletingTheLastModelLeavesTheQuestionForANewOne() {
    ModelosProcuracao::Criar(db(), QStringLiteral("A"));
    {
      // The block destroys this window before the next one is opened on the emptied table.
      TNotas_Procuracao_Modelos w(db());
      QVERIFY(w.Carregar());
      w.show();
      DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
      QTest::mouseClick(w.btApagar, Qt::LeftButton);
      QCOMPARE(w.cbTitulo->count(), 0);
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_proc_modelos")), QStringLiteral("0"));
    // The next opening asks for a first model; cancelled, there is nothing to show.
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) { d.reject(); });
    TNotas_Procuracao_Modelos again(db());
    QVERIFY(!again.Carregar());
    // The count runs since init(): the delete confirmation and the question for a first model.
    QCOMPARE(DialogScript::shown().size(), 2);
    QString texto = QStringLiteral("sem mudança");
    // The handler still rejects every dialog, so no model gets chosen and the caller's text must
    // come back untouched.
    QVERIFY(!SelecionarModeloProcuracao(db(), texto));
    QCOMPARE(texto, QStringLiteral("sem mudança"));
  }
};

QTEST_MAIN(tst_ProcuracaoModelos)
#include "tst_ProcuracaoModelos.moc"
