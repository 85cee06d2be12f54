// The power-of-attorney register window against the real database: a record
// with its party tree typed in and saved in one go, a party filled from its
// signature card, a wrong CPF refused, a grantor deleted with the rows that
// act for it, and a power of attorney duplicated with its tree.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Unit.h"

// Drives the register window as a clerk would, by clicking its buttons and filling its fields,
// then compares both the party tree on screen and the rows in the database. One connection, dm_,
// serves the whole class: it is opened on a fresh schema before the first test and is used by the
// window as well as by the SQL checks. Each test starts from emptied tables and an empty dialog
// script, seeds what it needs by SQL, and works through the helpers that enter, select and list
// parties. A key that answers a confirmation has to be queued before the click that raises it.
class tst_ProcuracaoJanela : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  // Gives the first column of the first row as text, so a query used here should yield a single
  // value.
  QString scalar(const QString& sql) { return db().query(sql).text(0, 0); }

  // The new party is placed relative to the tree row that is current when btAdicionar is clicked,
  // so callers that want it under a grantor call select() first. A failed QCOMPARE leaves only
  // this helper; the calling test carries on.
  void party(TNotas_Procuracao& w, const QString& figura, const QString& nome, const QString& cpf) {
    QTest::mouseClick(w.btAdicionar, Qt::LeftButton);
    QCOMPARE(w.pnPartes->currentIndex(), 1);
    w.cbFigura->setCurrentText(figura);
    w.edNome->setText(nome);
    w.edCPF_CNPJ->setText(cpf);
    QTest::mouseClick(w.btConfirmarParte, Qt::LeftButton);
  }
  // Takes the first row in display order whose name column matches, so names within one test
  // should differ. QFAIL marks the test failed but returns only from here.
  void select(TNotas_Procuracao& w, const QString& nome) {
    for (QTreeWidgetItemIterator it(w.DBGridPartes); *it; ++it)
      if ((*it)->text(1) == nome) {
        w.DBGridPartes->setCurrentItem(*it);
        return;
      }
    QFAIL(qPrintable(QStringLiteral("party not listed: ") + nome));
  }
  // Flattens the tree in display order as figure:name joined by bars. Any row with a parent gets
  // the same two spaces whatever its depth, as in "OUTORGANTE:ANA|  ROGO:RUI|OUTORGADO:BIA".
  QString tree(TNotas_Procuracao& w) {
    QStringList out;
    for (QTreeWidgetItemIterator it(w.DBGridPartes); *it; ++it)
      out << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0) + QLatin1Char(':') + (*it)->text(1);
    return out.join(u'|');
  }

 private slots:
  void initTestCase() {
    const DbParams p = TestDatabase::freshSchema();
    dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), p));
    InstallDialogKit();
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() {
    // The connection is closed first, so that the schema is not dropped while dm_ still has it
    // open.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    db().exec(QStringLiteral("delete from tb_notas_proc_partes; delete from tb_notas_procuracao; delete from tb_notas_autografo"));
  }

  void aRecordWithItsPartyTreeIsSaved() {
    // Two cards share one CPF on purpose: the lookup below must return the one inserted later, ANA
    // MARIA, and not VELHO NOME.
    db().exec(QStringLiteral("insert into tb_notas_autografo (cpf_cnpj, nome, mf, tipo, nacionalidade, estado_civil) values "
                             "('111.444.777-35', 'VELHO NOME', 'SR', 'PESSOA FÍSICA', 'BRASILEIRA', 'CASADA'), "
                             "('111.444.777-35', 'ANA MARIA', 'SRA', 'PESSOA FÍSICA', 'BRASILEIRA', 'VIÚVA')"));
    TNotas_Procuracao w;
    w.show();
    w.Novo();
    QVERIFY(w.editing());
    w.dbtdescricao->setText(QStringLiteral("Venda"));
    w.dbtpoderes->setPlainText(QStringLiteral("vender"));
    // The card fills the grantor.
    QTest::mouseClick(w.btAdicionar, Qt::LeftButton);
    // With no party entered yet, only the figures that need no grantor are offered.
    QCOMPARE(w.cbFigura->count(), 3);
    // Typed as bare digits although the card is stored as 111.444.777-35, so the lookup has to
    // cope with both spellings.
    w.edCPF_CNPJ->setText(QStringLiteral("11144477735"));
    QTest::mouseClick(w.btBuscarCartao, Qt::LeftButton);
    QCOMPARE(w.edNome->text(), QStringLiteral("ANA MARIA"));
    QCOMPARE(w.edQualificacao->toPlainText(), QStringLiteral("brasileira, viÚva, inscrito no CPF/MF n. 111.444.777-35"));
    QCOMPARE(w.cbGenero->currentText(), QStringLiteral("SRA"));
    // The figure was never chosen: the form's own default, OUTORGANTE, is what gets confirmed.
    QTest::mouseClick(w.btConfirmarParte, Qt::LeftButton);
    party(w, QStringLiteral("OUTORGADO"), QStringLiteral("BRUNO"), QStringLiteral("529.982.247-25"));
    // Under the grantor: all six figures, and the representative hangs from it.
    select(w, QStringLiteral("ANA MARIA"));
    QTest::mouseClick(w.btAdicionar, Qt::LeftButton);
    QCOMPARE(w.cbFigura->count(), 6);
    QTest::mouseClick(w.btCancelarParte, Qt::LeftButton);
    select(w, QStringLiteral("ANA MARIA"));
    party(w, QStringLiteral("REPRESENTANTE"), QStringLiteral("CAIO"), QStringLiteral("390.533.447-05"));
    // A witness added under the grantor stands on the top level.
    select(w, QStringLiteral("ANA MARIA"));
    party(w, QStringLiteral("TESTEMUNHA"), QStringLiteral("DORA"), QStringLiteral("390.533.447-05"));
    // Display order is not entry order: CAIO was entered after BRUNO but is listed right below ANA
    // MARIA, the grantor he hangs from.
    QCOMPARE(tree(w), QStringLiteral("OUTORGANTE:ANA MARIA|  REPRESENTANTE:CAIO|OUTORGADO:BRUNO|TESTEMUNHA:DORA"));
    // A wrong CPF keeps the entry open.
    QTest::mouseClick(w.btAdicionar, Qt::LeftButton);
    // Differs from the valid 111.444.777-35 only in the last check digit.
    w.edCPF_CNPJ->setText(QStringLiteral("111.444.777-36"));
    QTest::mouseClick(w.btConfirmarParte, Qt::LeftButton);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("CPF/CNPJ inválido."));
    QCOMPARE(w.pnPartes->currentIndex(), 1);
    QTest::mouseClick(w.btCancelarParte, Qt::LeftButton);
    // F3 saves, from wherever the focus is in the record.
    w.activateWindow();
    w.dbtdescricao->setFocus();
    // focusWidget() is null when the window was not given the focus; the key then goes to the
    // window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&w), Qt::Key_F3);
    QVERIFY(!w.editing());
    const QString id = scalar(QStringLiteral("select id from tb_notas_procuracao where descricao = 'Venda'"));
    // The id is pasted into the statements below, which would be malformed with an empty one.
    QVERIFY(!id.isEmpty());
    // level_id follows the order of entry, 1 to 4. level_indice holds the level_id of the grantor
    // a party hangs from, or 0 on the top level: CAIO is 3:1, under ANA MARIA, while DORA is 4:0.
    // ANA's CPF was typed without punctuation and is stored with it.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(figura, ':', level_id, ':', level_indice, ':', cpf_cnpj) "
                                   "order by level_id separator '|') from tb_notas_proc_partes where indice = %1")
                        .arg(id)),
             QStringLiteral("OUTORGANTE:1:0:111.444.777-35|OUTORGADO:2:0:529.982.247-25|REPRESENTANTE:3:1:390.533.447-05|"
                            "TESTEMUNHA:4:0:390.533.447-05"));
    QCOMPARE(scalar(QStringLiteral("select poderes from tb_notas_procuracao where id = %1").arg(id)), QStringLiteral("vender"));
    // The list shows it once per party, in red once annotated.
    QCOMPARE(w.ds_procuracao->recordCount(), 4);
    QCOMPARE(w.CorDaLinha(1), QColor(Qt::black));
    db().exec(QStringLiteral("update tb_notas_procuracao set av_situacao = 'REVOGADA'"));
    // The update bypassed the window's dataset, so the list must be read again before av_situacao
    // can affect the colour.
    w.Pesquisar();
    QCOMPARE(w.CorDaLinha(1), QColor(Qt::red));
  }

  // Edits the copy first and the original second. Both hold the same names, so the stored rows are
  // told apart by the id of their record.
  void deletingAGrantorTakesItsDependantsAndDuplicatingKeepsTheTree() {
    db().exec(QStringLiteral("insert into tb_notas_procuracao (descricao, poderes, numero) values ('Venda', 'vender', 7)"));
    const QString id = QString::number(db().lastInsertId());
    // RUI's level_indice of 1 is ANA's level_id, which puts him under her. A single arg() replaces
    // all three %1 with the same id.
    db().exec(QStringLiteral("insert into tb_notas_proc_partes (indice, figura, nome, cpf_cnpj, level_id, level_indice) values "
                             "(%1, 'OUTORGANTE', 'ANA', '111.444.777-35', 1, 0), (%1, 'ROGO', 'RUI', '529.982.247-25', 2, 1),"
                             "(%1, 'OUTORGADO', 'BIA', '390.533.447-05', 3, 0)")
                  .arg(id));
    TNotas_Procuracao w;
    w.show();
    QVERIFY(!w.ds_procuracao->isEmpty());
    // Copies the list's current row, which can only be the seeded record because the table holds
    // no other.
    w.DuplicarProcuracao();
    QVERIFY(w.editing());
    QCOMPARE(w.dbtdescricao->text(), QStringLiteral("Venda (CÓPIA)"));
    QCOMPARE(tree(w), QStringLiteral("OUTORGANTE:ANA|  ROGO:RUI|OUTORGADO:BIA"));
    // Deleting the signer at request alone, then the grantor with nothing under it.
    select(w, QStringLiteral("RUI"));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    QTest::mouseClick(w.btApagarParte, Qt::LeftButton);
    QCOMPARE(tree(w), QStringLiteral("OUTORGANTE:ANA|OUTORGADO:BIA"));
    w.Salvar();
    const QString copia = scalar(QStringLiteral("select id from tb_notas_procuracao where descricao = 'Venda (CÓPIA)'"));
    // concat_ws skips NULL values, so the number is tested with "is null", which yields 1. The
    // original's number 7 must not be carried over to the copy.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', numero is null, poderes) from tb_notas_procuracao where id = %1")
                        .arg(copia)),
             QStringLiteral("1|vender"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_proc_partes where indice = %1").arg(copia)),
             QStringLiteral("2"));
    // The original with its grantor deleted: the signer goes with it.
    w.Pesquisar();
    // The list has a row per party, so the loop stops at the first row of the original; Editar()
    // then opens the record under the cursor.
    for (w.ds_procuracao->first(); !w.ds_procuracao->eof(); w.ds_procuracao->next())
      if (w.ds_procuracao->fieldByName(QStringLiteral("id"))->asString() == id) break;
    w.Editar();
    select(w, QStringLiteral("ANA"));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    QTest::mouseClick(w.btApagarParte, Qt::LeftButton);
    QCOMPARE(tree(w), QStringLiteral("OUTORGADO:BIA"));
    w.Salvar();
    // Only BIA is left in the table, so saving also removed the stored rows of ANA and RUI and did
    // not just write the remaining ones.
    QCOMPARE(scalar(QStringLiteral("select group_concat(nome) from tb_notas_proc_partes where indice = %1").arg(id)),
             QStringLiteral("BIA"));
  }
};

QTEST_MAIN(tst_ProcuracaoJanela)
#include "tst_ProcuracaoJanela.moc"
