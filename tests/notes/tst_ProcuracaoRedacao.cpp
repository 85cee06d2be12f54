// The drafting window: the legal phrases stay as written whatever the clerk
// types, deletes, pastes or drops; a never-finalised power of attorney is
// assembled, numbered and stored with its placeholders filled; the deed
// prints through report 1401 with each desk's own text.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QtTest>

#include "ReportDatabase.h"
#include "SourceTree.h"
#include "common/PdfBytes.h"
#include "core/LoginFixture.h"
#include "core/kernel/Compression.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "notes/procuracao/Notas_Procuracao_Finalizar_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Redacao_Unit.h"
#include "notes/procuracao/ProcuracaoEditor.h"
#include "notes/procuracao/ProcuracaoFinalizacao.h"

namespace {
// The closing space belongs to the phrase. The variable part with the date follows it directly, so
// an offset of kSaibam.size(), 56 characters, is the border between protected and free text.
const QString kSaibam = QStringLiteral("SAIBAM quantos este público instrumento virem que ao(s) ");
}

// Works the drafting window in two ways. Some tests build it themselves and call the Montar_ steps
// in order; others go through AbrirRedacaoProcuracao, where the dialogs run modally and a
// DialogScript handler acts on each one as it is shown. Records are not cleared between tests, so
// each test creates its own with procuracao() and filters its checks by that id.
class tst_ProcuracaoRedacao : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }

  // Creates a power of attorney without a number, which is what makes it count as never finalised,
  // with one grantor and one grantee, both on the top level. quote() adds the quotation marks
  // itself, so %1 stands bare in the statement.
  int procuracao(const QString& descricao) {
    db().exec(QStringLiteral("insert into tb_notas_procuracao (descricao, poderes) values (%1, 'vender a casa')")
                  .arg(db().quote(descricao)));
    const int id = int(db().lastInsertId());
    db().exec(QStringLiteral("insert into tb_notas_proc_partes (indice, figura, mf, nome, qualificacao, level_id, "
                             "level_indice) values (%1, 'OUTORGANTE', 'SRA', 'MARIA DA PENHA', 'brasileira', 1, 0), "
                             "(%1, 'OUTORGADO', 'SR', 'JOSE ALVES', 'brasileiro', 2, 0)")
                  .arg(id));
    return id;
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(dm_->DATABASE.isConnected());
    // City and state are stored in capitals; the deed is expected to show them as Fortaleza and
    // Ceará.
    db().exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLCID', 'FORTALEZA'), "
                             "('CADGRLEST', 'CEARÁ')"));
    db().exec(QStringLiteral("insert into sistema_usuarios (nome, nick, funcao) values ('BRUNO DE ASSIS', 'bruno', "
                             "'ESCREVENTE'), ('ZELIA', 'zelia', 'CAIXA')"));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  // Each row puts the caret or a selection in relation to the phrase and names one kind of edit.
  // The borders matter as much as the inside: typing at the end, backspace just after it and
  // delete just before it would each touch the phrase.
  void protectedPhrasesTakeNoEdit_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("offset");  // from the start of the protected phrase
    QTest::addColumn<int>("select");  // characters selected from there (negative: backwards)
    QTest::newRow("typing inside") << "type" << 3 << 0;
    QTest::newRow("typing at its end") << "type" << kSaibam.size() << 0;
    QTest::newRow("backspace after it") << "backspace" << kSaibam.size() << 0;
    QTest::newRow("delete at its start") << "delete" << 0 << 0;
    QTest::newRow("ctrl+backspace after it") << "ctrl+backspace" << kSaibam.size() << 0;
    // The anchor is at 61 and the caret goes back to 51, so the selection covers the last five
    // characters of the phrase and five of the free text after it.
    QTest::newRow("typing over a selection across it") << "type" << kSaibam.size() + 5 << -10;
    QTest::newRow("delete a selection across it") << "delete" << kSaibam.size() + 5 << -10;
    QTest::newRow("cut a selection inside") << "cut" << 2 << 4;
    QTest::newRow("paste inside") << "paste" << 5 << 0;
    // Runs from three characters before the phrase to three inside it, so the selection includes
    // "SAI".
    QTest::newRow("paste over a selection across it") << "paste" << -3 << 6;
    QTest::newRow("drop inside") << "drop" << 7 << 0;
    QTest::newRow("drag a part of it away") << "move" << 2 << 5;
  }
  // Places the cursor, carries out one edit and compares the whole text with what it was. It then
  // types into a variable part, so an editor that simply refused all input would fail too.
  void protectedPhrasesTakeNoEdit() {
    QFETCH(QString, action);
    QFETCH(int, offset);
    QFETCH(int, select);
    TNotas_Procuracao_Redacao w(db());
    // No record is loaded for this id; the text is assembled with placeholders such as
    // @data_lavratura still in it, and the test uses them as landmarks.
    w.ID = QStringLiteral("0");
    w.Montar_Redacao();
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TProcuracaoEditor* e = w.RichProcuracao;
    e->setFocus();
    // The window system hands over the focus with a delay, hence the retry. The key events below
    // go to whatever widget has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
    const QString before = e->document()->toPlainText();
    const int start = before.indexOf(kSaibam);
    // indexOf gives -1 when the phrase is missing. It must not open the document either, because
    // one row starts three characters before it.
    QVERIFY(start > 0);
    QTextCursor c(e->document());
    c.setPosition(start + offset);
    // The anchor stays at start + offset and the caret moves, so a negative count makes a backward
    // selection.
    if (select) c.setPosition(start + offset + select, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    QApplication::clipboard()->setText(QStringLiteral("COLADO"));
    QWidget* f = QApplication::focusWidget();
    if (action == QLatin1String("type")) {
      QTest::keyClicks(f, QStringLiteral("xy"));
    } else if (action == QLatin1String("backspace")) {
      QTest::keyClick(f, Qt::Key_Backspace);
    } else if (action == QLatin1String("ctrl+backspace")) {
      QTest::keyClick(f, Qt::Key_Backspace, Qt::ControlModifier);
    } else if (action == QLatin1String("delete")) {
      QTest::keyClick(f, Qt::Key_Delete);
    } else if (action == QLatin1String("cut")) {
      QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
    } else if (action == QLatin1String("paste")) {
      QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    } else {
      // A drop at the position: from outside, or this editor's selection moved there.
      QTextCursor target(e->document());
      // For a move the target lies three characters into @data_lavratura, where text is allowed.
      // Only the place the text is taken from is protected, which is what that row tests.
      target.setPosition(action == QLatin1String("move") ? before.indexOf(QStringLiteral("@data_lavratura")) + 3
                                                          : start + offset);
      // cursorRect() is in viewport coordinates, so the events are sent to the viewport and not to
      // the editor.
      const QPoint at = e->cursorRect(target).center();
      auto* mime = new QMimeData;
      mime->setText(QStringLiteral("SOLTO"));
      QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
      if (action == QLatin1String("move")) {
        QDragMoveEvent probe(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e->viewport(), &probe);
      }
      QApplication::sendEvent(e->viewport(), &drop);
      // A drop event does not own its mime data, so it is released here, after the last event that
      // uses it.
      delete mime;
    }
    const QString after = e->document()->toPlainText();
    QVERIFY2(after.contains(kSaibam), qPrintable(after.left(200)));
    // A move may still leave text at its free target, so only the phrase itself is required there;
    // in the other rows nothing at all may change.
    if (action != QLatin1String("move")) QCOMPARE(after, before);
    // The clerk still writes in the variable parts.
    QTextCursor free(e->document());
    free.setPosition(after.indexOf(QStringLiteral("@data_lavratura")) + 1);
    e->setTextCursor(free);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z"));
    QVERIFY(e->document()->toPlainText().contains(QStringLiteral("@Zdata_lavratura")));
    QVERIFY(w.btSalvar->isEnabled());
    w.btSalvar->setEnabled(false);  // nothing to ask on the way out
  }

  // Follows a first opening from end to end: the text is assembled, the finalisation dialog comes
  // up filled in and is confirmed, and then the drafting window opens. The handler rejects that
  // last window, yet the call returns true because the act has been finalised by then.
  void aNeverFinalisedPowerIsAssembledNumberedAndStored() {
    const int id = procuracao(QStringLiteral("venda"));
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (6, '000777')"));
    // Takes the seal just put in stock. It is typed into the dialog below, and the last check
    // expects it to be marked as used.
    const QStringList s6 = Seals::reserveNext(db(), 6, 1);
    QCOMPARE(s6, QStringList{QStringLiteral("000777")});
    DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown& shown) {
      if (auto* f = qobject_cast<TNotas_Procuracao_Finalizar*>(&d)) {
        // These are the suggestions for an empty register. They rely on the order of the slots,
        // which run as declared: the test that stores number 41 comes later.
        QCOMPARE(f->edAto->text(), QStringLiteral("000001"));
        QCOMPARE(f->edLivro->currentText(), QStringLiteral("00001"));
        QCOMPARE(f->edFolhaI->text(), QStringLiteral("001"));
        QCOMPARE(f->cbEscrevente->currentText(), QStringLiteral("BRUNO DE ASSIS"));
        f->edData->setDate(QDate(2019, 3, 5));
        f->edSelo06->setText(s6.first());
        DialogScript::click(f->btConfirmar);
      } else if (qobject_cast<TNotas_Procuracao_Redacao*>(&d)) {
        d.reject();
      } else {
        Q_UNUSED(shown);
        d.accept();
      }
    });
    QVERIFY(AbrirRedacaoProcuracao(db(), id));
    // The dialog's padded 000001 and 001 are stored as plain numbers, while the book keeps its
    // zeros. The name is chosen in capitals and stored as Bruno de Assis, with the particle in
    // lower case.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', numero, livro, folhaI, folhaf, selo, escrevente_nome) from "
                                   "tb_notas_procuracao where id = %1")
                        .arg(id)),
             QStringLiteral("1|00001|1|1|000777|Bruno de Assis"));
    QVERIFY(DialogScript::texts().join(u'|').contains(QStringLiteral("TRANSPOSTAS")));
    // The stored deed has its placeholders filled.
    const DbResult r = db().query(QStringLiteral("select procuracao, traslado from tb_notas_procuracao where id = %1").arg(id));
    QTextDocument deed, copy;
    CarregarDocumento(deed, r.bytes(0, 0), FonteRedacao());
    CarregarDocumento(copy, r.bytes(0, 1), FonteRedacao());
    QVERIFY(!deed.toPlainText().contains(QLatin1Char('@')));
    // Joins several filled placeholders in one stretch of text: the date 2019-03-05 written out,
    // then place, clerk and function, directly behind the protected phrase.
    QVERIFY(deed.toPlainText().contains(QStringLiteral("que ao(s) 05 de março de 2019, nesta cidade de Fortaleza, Estado "
                                                       "do Ceará, neste cartório, perante mim, Bruno de Assis, Escrevente")));
    QVERIFY(copy.toPlainText().contains(QStringLiteral("Fortaleza, 05 de março de 2019. RESSALTO")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where selo = '000777' and UTILIZADO is not null")),
             QStringLiteral("1"));
  }

  // Stores the assembled text first, then gives the record a number by SQL, so that opening it
  // finds a finalised act. The edits are made from within the handler, while the window runs in
  // its modal loop.
  void aReopenedDeedKeepsItsPhrasesInTheModalLoop() {
    const int id = procuracao(QStringLiteral("reaberta"));
    {
      TNotas_Procuracao_Redacao w(db());
      w.ID = QString::number(id);
      w.Montar_CarregarDados();
      w.Montar_Redacao();
      w.Montar_Salvar();
    }
    // With the number set, no finalisation dialog is expected. If one came up, the handler would
    // reject it and the caption checked below would stay empty.
    db().exec(QStringLiteral("update tb_notas_procuracao set data = '2019-03-05', numero = 41, livro = '00002', folhaI = 7, "
                             "folhaf = 9 where id = %1")
                  .arg(id));
    // Filled inside the handler and checked after the call, because a failing QCOMPARE in the
    // lambda would return only from the lambda.
    QString caption, before, after, typed;
    bool asked = false;  // the typing marked the deed changed
    DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown& shown) {
      auto* w = qobject_cast<TNotas_Procuracao_Redacao*>(&d);
      Q_UNUSED(shown);
      if (!w) {
        d.reject();
        return;
      }
      caption = w->pnPaginacao->text();
      TProcuracaoEditor* e = w->RichProcuracao;
      e->setFocus();
      before = e->document()->toPlainText();
      QTextCursor c(e->document());
      // Between the B and the second A of SAIBAM, so backspace, delete and x would each change the
      // phrase.
      c.setPosition(before.indexOf(kSaibam) + 4);
      e->setTextCursor(c);
      for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) DialogScript::sendKey(e, key);
      DialogScript::sendKey(e, Qt::Key_X, QStringLiteral("x"));
      after = e->document()->toPlainText();
      c.setPosition(after.indexOf(QStringLiteral("@data_lavratura")) + 1);
      e->setTextCursor(c);
      DialogScript::sendKey(e, Qt::Key_Y, QStringLiteral("y"));
      typed = e->document()->toPlainText();
      asked = w->Modificado();
      w->btSalvar->setEnabled(false);  // leave without the close question
      d.reject();
    });
    // False, unlike at a first finalisation: the window was rejected and nothing was finalised
    // during this opening.
    QVERIFY(!AbrirRedacaoProcuracao(db(), id));
    // The number is padded to seven digits and the leaves to three: 41 becomes 0000041, and 7 to 9
    // becomes 007-009.
    QCOMPARE(caption, QStringLiteral("Ato: 0000041; Livro: 00002; Folha: 007-009"));
    // Without this the next comparison would also pass if the window never appeared, with two
    // empty strings.
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);
    QVERIFY(typed.contains(QStringLiteral("@ydata_lavratura")));
    QVERIFY(asked);
  }

  // Every dialog is rejected. The text must have been written before the finalisation was asked
  // for, since the record ends up with a text but no number.
  void cancellingTheFirstFinalisationShowsNothingButStoresTheText() {
    const int id = procuracao(QStringLiteral("cancelada"));
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) { d.reject(); });
    QVERIFY(!AbrirRedacaoProcuracao(db(), id));
    QCOMPARE(scalar(QStringLiteral("select numero is null and procuracao is not null from tb_notas_procuracao where id = %1")
                        .arg(id)),
             QStringLiteral("1"));
    for (const DialogScript::Shown& s : DialogScript::shown())
      QVERIFY(s.name != QStringLiteral("Notas_Procuracao_Redacao"));
  }

  // Prints into a buffer and reads the text back out of the PDF, so what is checked is the
  // report's output and not the editor's content.
  void theDeedPrintsItsOwnWordsInOrder() {
    const int id = procuracao(QStringLiteral("impressa"));
    TNotas_Procuracao_Redacao w(db());
    w.ID = QString::number(id);
    w.Montar_CarregarDados();
    w.Montar_Redacao();
    // Another desk's printing of the same act is under way meanwhile.
    QTextDocument other;
    MontarDocumento(other, {RunRedacao{0, 0, true, QString(), QStringLiteral("TEXTO DA OUTRA MESA")}}, FonteRedacao());
    // This row carries the same procuracao_id as the act printed below, so a report that picked
    // its rows by that id alone would print the other text too. %2 fills both text columns.
    db().exec(QStringLiteral("insert into tb_notas_proc_impressao (procuracao_id, procuracao, traslado) values (%1, %2, %2)")
                  .arg(QString::number(id), db().literal(SalvarDocumento(other))));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QVERIFY(ImprimirProcuracao(db(), 1401, id, SalvarDocumento(*w.RichProcuracao->document()),
                               SalvarDocumento(*w.RichTraslado->document()), QString(), &pdf));
    // Collapses line breaks and runs of spaces, so a phrase wrapped in the layout is still found.
    const QString text = pdfText(pdf.data()).simplified();
    QVERIFY2(!text.contains(QStringLiteral("OUTRA MESA")), qPrintable(text));
    int at = 0;
    for (const QString& word : {QStringLiteral("PROCURAÇÃO PÚBLICA bastante que faz:"), QStringLiteral("MARIA DA PENHA"),
                                QStringLiteral("SAIBAM quantos"), QStringLiteral("Fortaleza"),
                                QStringLiteral("OUTORGANTE,"), QStringLiteral("PROCURADOR,"), QStringLiteral("JOSE ALVES"),
                                QStringLiteral("PODERES:"), QStringLiteral("vender a casa"), QStringLiteral("dispensadas")}) {
      // Each search starts where the previous match ended, so a word that is present but out of
      // order fails as well.
      const int i = text.indexOf(word, at);
      QVERIFY2(i >= 0, qPrintable(word + QStringLiteral(" in ") + text));
      at = i + word.size();
    }
    // Only the other desk's row is left.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_notas_proc_impressao")), QStringLiteral("1"));
  }
};

QTEST_MAIN(tst_ProcuracaoRedacao)
#include "tst_ProcuracaoRedacao.moc"
