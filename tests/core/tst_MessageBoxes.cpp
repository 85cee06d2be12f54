// The kernel's message box, yes/no question, dimmed modal display and the
// second overlay, answered by script.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/usFormTransparent.h"

// Runs the message boxes, the yes/no question and both dimming overlays through their modal calls,
// with queued script steps standing in for the user. A test queues its steps first and then makes
// the blocking call; the steps run while that call is open, copy what they see into locals, and
// close the dialog. The checks after the call compare those locals, the returned result and the
// log of shown dialogs. Script queue, overlay state and installed hooks are process-wide, so tests
// must put them back. The two layout tests only build a box and never open it.
class tst_MessageBoxes : public QObject {
  Q_OBJECT
 private slots:
  // Every box runs its real modal loop; keys go to the focused control.
  void init() {
    // Leftover steps and old log entries must go before each test, because checks such as
    // shown().size() being 1 count from zero. One test leaves a step queued on purpose, and steps
    // capture locals of a test function that has already returned.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() { DialogScript::disable(); }

  void labelShowsDisplayLinesWithSeparator_data();
  void labelShowsDisplayLinesWithSeparator();
  void longSentenceWrapsAtWordsWithin305Pixels();
  void boxHeightFollowsLabel();
  void questionAnswers_data();
  void questionAnswers();
  void informationBoxClosesOnEnterAndEscape_data();
  void informationBoxClosesOnEnterAndEscape();
  void boxIsTitledWithApplicationTitle();
  void messageFocusPutsFocusBack();
  void nestedDialogsShareOneOverlay();
  void theDimmingIsAChildOfTheMainWindow_data();
  void theDimmingIsAChildOfTheMainWindow();
  void overlayGoesAwayAfterException();
  void formTransparenteShowsOnlyTopDialog();
  void formTransparenteTopFormReturnsZero();
  void questionFromWorkerThreadIsAskedOnUiThread();
  void exceptionBoxShowsMessage();
};

void tst_MessageBoxes::labelShowsDisplayLinesWithSeparator_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("label");
  QTest::newRow("one line") << "Registro salvo." << "Registro salvo.\n\n";
  // Up to three display lines each end in a blank line, while five end in a single break, which
  // keeps a long text compact. A carriage return in the text starts a new display line.
  QTest::newRow("three lines") << "a\rb\rc" << "a\n\nb\n\nc\n\n";
  QTest::newRow("five lines") << "1\r2\r3\r4\r5" << "1\n2\n3\n4\n5\n";
  // The empty middle line counts as a display line, so there are three and each gets two breaks:
  // two after the heading, two for the empty line, two after the last. The heading's leading
  // spaces survive.
  QTest::newRow("heading") << "    ATENÇÃO\r\rTexto" << "    ATENÇÃO\n\n\n\nTexto\n\n";
}

void tst_MessageBoxes::labelShowsDisplayLinesWithSeparator() {
  QFETCH(QString, text);
  QFETCH(QString, label);
  Tsist_KernelMSG box;
  box.setText(text);
  QCOMPARE(box.Label1->text(), label);
}

void tst_MessageBoxes::longSentenceWrapsAtWordsWithin305Pixels() {
  const QString sentence = QStringLiteral(
      "O título informado já foi protestado e não pode ser cancelado sem a autorização do tabelião "
      "responsável pelo livro de protocolo desta serventia extrajudicial");
  const QStringList lines = MessageDisplayLines(sentence, MessageFont(), 305);
  // Four or more lines are needed for the last check of this test, which expects the label to have
  // dropped the blank lines between display lines.
  QVERIFY(lines.size() >= 4);
  const QFontMetrics fm(MessageFont());
  QStringList words;
  for (const QString& l : lines) {
    QVERIFY2(fm.horizontalAdvance(l) <= 305, qPrintable(l));
    QVERIFY(!l.startsWith(QLatin1Char(' ')));
    words << l.split(QLatin1Char(' '));
  }
  // Joining with single spaces must give back the exact sentence. A word cut in two, a lost word
  // or a space left at a line's end would each break the match, since a trailing space yields an
  // empty word and so a double space.
  QCOMPARE(words.join(QLatin1Char(' ')), sentence);
  Tsist_KernelMSG box;
  box.setText(sentence);
  QVERIFY(!box.Label1->text().contains(QStringLiteral("\n\n")));
}

void tst_MessageBoxes::boxHeightFollowsLabel() {
  Tsist_KernelMSG small;
  small.setText(QStringLiteral("x"));
  Tsist_KernelMSG big;
  big.setText(QStringLiteral("1\r2\r3\r4\r5\r6\r7"));
  // The height is the label's plus a fixed 170 for everything around it, so only the label makes a
  // box grow; the width stays at 391 even with seven lines.
  QCOMPARE(small.height(), small.Label1->height() + 170);
  QCOMPARE(big.height(), big.Label1->height() + 170);
  QVERIFY(big.height() > small.height());
  QCOMPARE(big.width(), 391);
}

void tst_MessageBoxes::questionAnswers_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("keyText");
  QTest::addColumn<QString>("click");
  QTest::addColumn<bool>("answer");
  QTest::newRow("S") << int(Qt::Key_S) << "s" << "" << true;
  QTest::newRow("N") << int(Qt::Key_N) << "n" << "" << false;
  QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << "" << true;
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "\r" << "" << true;
  QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << "" << false;
  // Neither step of this row closes the box: X is ignored and the second step only looks. The
  // question must still come back as false, so an unanswered question never counts as a yes.
  QTest::newRow("other key leaves it open") << int(Qt::Key_X) << "x" << "" << false;
  QTest::newRow("Sim") << 0 << "" << "BtSIM" << true;
  QTest::newRow("Não") << 0 << "" << "BtNAO" << false;
  QTest::newRow("close cross") << 0 << "" << "form_ImgClose" << false;
}

void tst_MessageBoxes::questionAnswers() {
  QFETCH(int, key);
  QFETCH(QString, keyText);
  QFETCH(QString, click);
  QFETCH(bool, answer);
  bool stillOpenAfterKey = false;
  // A key of 0 marks the rows that click a named control instead of typing.
  if (key) {
    DialogScript::pushKey(key, keyText);
    // Runs only if the box is still waiting after the key. When the key closed it, the flag keeps
    // its initial false, which is what the rows other than X expect.
    DialogScript::push([&](QDialog& d) { stillOpenAfterKey = d.isVisible(); });
  } else {
    DialogScript::pushClick(click);
  }
  QCOMPARE(AskYesNo(QStringLiteral("Deseja excluir?")), answer);
  QCOMPARE(DialogScript::shown().size(), 1);
  const DialogScript::Shown s = DialogScript::shown().first();
  QCOMPARE(s.kind, QStringLiteral("question"));
  QCOMPARE(s.text, QStringLiteral("Deseja excluir?"));
  QCOMPARE(s.buttons, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
  QCOMPARE(stillOpenAfterKey, key == Qt::Key_X);
  QCOMPARE(DimmedModal::overlay(), nullptr);
}

void tst_MessageBoxes::informationBoxClosesOnEnterAndEscape_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void tst_MessageBoxes::informationBoxClosesOnEnterAndEscape() {
  QFETCH(int, key);
  bool closed = false;
  // The key event is delivered before keyClick returns, so visibility can be read on the very next
  // line. Without a focused widget the dialog itself receives the key.
  DialogScript::push([&](QDialog& d) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &d, Qt::Key(key));
    closed = !d.isVisible();
  });
  DialogScript::push([](QDialog&) {});  // a second answer the closed box never takes
  ShowMessageBox(QStringLiteral("Operação cancelada!"));
  QVERIFY(closed);
  // The spare step still being queued shows that the box ended on the first key and did not ask
  // for another answer.
  QCOMPARE(DialogScript::pending(), 1);
  QCOMPARE(DialogScript::shown().first().buttons, QStringList{QStringLiteral("Ok")});
  QVERIFY(DialogScript::shown().first().answered);
}

void tst_MessageBoxes::boxIsTitledWithApplicationTitle() {
  QApplication::setApplicationName(QStringLiteral("Ledrano 16.2"));
  DialogScript::pushKey(Qt::Key_Return);
  ShowMessageBox(QStringLiteral("x"));
  QCOMPARE(DialogScript::shown().first().title, QStringLiteral("    Ledrano 16.2"));
}

void tst_MessageBoxes::messageFocusPutsFocusBack() {
  QWidget w;
  auto* lay = new QVBoxLayout(&w);
  auto* a = new QLineEdit(&w);
  auto* b = new QLineEdit(&w);
  lay->addWidget(a);
  lay->addWidget(b);
  w.show();
  QApplication::setActiveWindow(&w);
  // Focus starts on the other field, so finding it on b afterwards can only come from the call
  // under test.
  a->setFocus();
  DialogScript::pushKey(Qt::Key_Return);
  QVERIFY(ShowMessageFocus(QStringLiteral("Informe o CPF."), b));
  // Asks the window for its own focus child, not the application, so the result does not depend on
  // the window being active again after the box closes.
  QCOMPARE(w.focusWidget(), b);
}

void tst_MessageBoxes::nestedDialogsShareOneOverlay() {
  QDialog outer;
  QDialog inner;
  QWidget* overlayDuringInner = nullptr;
  int depthDuringInner = 0;
  QWidget* overlayAfterInner = nullptr;
  QDialog* topAfterInner = nullptr;
  DialogScript::push([&](QDialog&) {
    QWidget* first = DimmedModal::overlay();
    // Queued from inside the outer dialog's step, right before the inner dialog opens, so the
    // inner one takes it. The inner call blocks here until done(7), and only then does the outer
    // step go on to done(3).
    DialogScript::push([&](QDialog& d) {
      overlayDuringInner = DimmedModal::overlay();
      depthDuringInner = DimmedModal::stackDepth();
      d.done(7);
    });
    QCOMPARE(ShowModalDimmed(&inner), 7);
    QCOMPARE(overlayDuringInner, first);
    overlayAfterInner = DimmedModal::overlay();
    topAfterInner = DimmedModal::stack().last();
    outer.done(3);
  });
  QCOMPARE(ShowModalDimmed(&outer), 3);
  // Rules out null first, because two null pointers would pass the comparison of overlays below.
  QVERIFY(overlayDuringInner);
  QCOMPARE(depthDuringInner, 2);
  QCOMPARE(overlayAfterInner, overlayDuringInner);
  QCOMPARE(topAfterInner, &outer);
  QCOMPARE(DimmedModal::overlay(), nullptr);
  QCOMPARE(DimmedModal::stackDepth(), 0);
}

// Over the main window the dimming is a child of it showing a darkened
// picture of it, never a second window over the screen: without a
// compositing manager such a window would paint solid black.
void tst_MessageBoxes::theDimmingIsAChildOfTheMainWindow_data() {
  QTest::addColumn<bool>("second");
  QTest::newRow("modal dialogs' dimming") << false;
  QTest::newRow("second overlay") << true;
}

void tst_MessageBoxes::theDimmingIsAChildOfTheMainWindow() {
  QFETCH(bool, second);
  // Held by pointer so that the test can destroy the window early and watch what happens to the
  // overlay it owns.
  auto host = std::make_unique<QWidget>();
  host->setAutoFillBackground(true);
  QPalette pal = host->palette();
  pal.setColor(QPalette::Window, Qt::white);
  host->setPalette(pal);
  host->resize(400, 300);
  host->show();
  QVERIFY(QTest::qWaitForWindowExposed(host.get()));
  DimmedModal::setHost(host.get());
  // HasInstance is asked first because GetInstance creates the overlay on demand, and a probe must
  // not bring about what it is looking for.
  auto overlay = [second]() -> QWidget* {
    if (second) return TsFormTransparente::HasInstance() ? TsFormTransparente::GetInstance() : nullptr;
    return DimmedModal::overlay();
  };
  bool child = false;
  QRect geometry;
  QColor shade;
  int overlayWindows = 0;
  DialogScript::push([&](QDialog& d) {
    QWidget* o = overlay();
    child = o && !o->isWindow() && o->parentWidget() == host.get() && o->isVisible();
    geometry = o ? o->geometry() : QRect();
    shade = o ? o->grab().toImage().pixelColor(10, 10) : QColor();
    // A child widget is not in the top-level list, so a visible match by object name means that
    // the dimming was opened as a window of its own.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->objectName() == QLatin1String("DimmingOverlay") ||
                             w->objectName() == QLatin1String("sFormTransparente")))
        ++overlayWindows;
    d.reject();
  });
  QDialog dialog;
  if (second)
    TsFormTransparente::GetInstance()->FormShowModal(&dialog);
  else
    ShowModalDimmed(&dialog);
  // Cleared before the checks, since a failing check returns at once and would leave a pointer to
  // a destroyed window behind for later tests.
  DimmedModal::setHost(nullptr);
  QVERIFY(child);
  QCOMPARE(geometry, host->rect());
  QCOMPARE(overlayWindows, 0);
  // White under black at 160 of 255.
  QVERIFY2(qAbs(shade.red() - 95) <= 2 && shade.red() == shade.blue(), qPrintable(shade.name()));
  QCOMPARE(DimmedModal::overlay(), nullptr);
  if (second) {
    // Unlike the modal dialogs' overlay, which is null by now, this one is kept after its last
    // dialog and merely hidden.
    QVERIFY(!TsFormTransparente::GetInstance()->isVisible());
    // The overlay goes with the window it covered, and the next is made anew.
    host.reset();
    QVERIFY(!TsFormTransparente::HasInstance());
  }
}

void tst_MessageBoxes::overlayGoesAwayAfterException() {
  QDialog outer;
  QDialog inner;
  DialogScript::push([&](QDialog&) {
    // Thrown in the innermost step, the exception has to leave both nested modal calls before the
    // single catch below sees it, and each call must undo its own stack entry on the way out.
    DialogScript::push([](QDialog&) { throw Exception(QStringLiteral("falhou")); });
    ShowModalDimmed(&inner);
  });
  bool thrown = false;
  try {
    ShowModalDimmed(&outer);
  } catch (const Exception& e) {
    thrown = e.message() == QStringLiteral("falhou");
  }
  QVERIFY(thrown);
  QCOMPARE(DimmedModal::overlay(), nullptr);
  QCOMPARE(DimmedModal::stackDepth(), 0);
  // The next dialog gets a fresh overlay again.
  bool overlayShown = false;
  DialogScript::push([&](QDialog& d) {
    overlayShown = DimmedModal::overlay() && DimmedModal::overlay()->isVisible();
    d.accept();
  });
  QDialog again;
  QCOMPARE(ShowModalDimmed(&again), int(QDialog::Accepted));
  QVERIFY(overlayShown);
}

void tst_MessageBoxes::formTransparenteShowsOnlyTopDialog() {
  TsFormTransparente* t = TsFormTransparente::GetInstance();
  QCOMPARE(TsFormTransparente::GetInstance(), t);
  QDialog lower;
  QDialog upper;
  bool lowerHidden = false;
  bool lowerBack = false;
  bool overlayShown = false;
  // The lower dialog opens the upper one; once that closes, the lower one is
  // back in its own loop and its next answer closes it.
  DialogScript::push([&](QDialog& d) {
    if (&d != &lower) return;
    QCOMPARE(t->FormShowModal(&upper), 5);
    lowerBack = lower.isVisible();
  });
  DialogScript::push([&](QDialog& d) {
    if (&d == &upper) {
      lowerHidden = !lower.isVisible();
      overlayShown = t->isVisible();
    }
    d.done(&d == &upper ? 5 : 2);
  });
  DialogScript::push([&](QDialog& d) { d.done(&d == &upper ? 5 : 2); });
  QCOMPARE(t->FormShowModal(&lower), 2);
  QCOMPARE(DialogScript::pending(), 0);
  QVERIFY(lowerHidden);
  QVERIFY(overlayShown);
  QVERIFY(lowerBack);
  QVERIFY(t->stack().isEmpty());
  QVERIFY(!t->isVisible());
  // Not on the stack: nothing removed, the overlay stays hidden.
  t->FormDelete(&upper);
  QVERIFY(!t->isVisible());
  // Independent of the dimming overlay.
  QCOMPARE(DimmedModal::overlay(), nullptr);
  // The instance outlives the test otherwise; t must not be used after this.
  TsFormTransparente::FreeInstance();
  QVERIFY(!TsFormTransparente::HasInstance());
}

void tst_MessageBoxes::formTransparenteTopFormReturnsZero() {
  TsFormTransparente* t = TsFormTransparente::GetInstance();
  QDialog d;
  // Starts at -1 so that the expected 0 can only come from the nested call.
  int again = -1;
  int shownCount = 0;
  DialogScript::push([&](QDialog& dlg) {
    shownCount = int(DialogScript::shown().size());
    // Asking for the dialog that is already on top must return 0 at once, without a second loop or
    // a new log entry. The first call keeps running and still ends with 9.
    again = t->FormShowModal(&dlg);
    dlg.done(9);
  });
  QCOMPARE(t->FormShowModal(&d), 9);
  QCOMPARE(again, 0);
  QCOMPARE(DialogScript::shown().size(), shownCount);
  TsFormTransparente::FreeInstance();
}

void tst_MessageBoxes::questionFromWorkerThreadIsAskedOnUiThread() {
  InstallDialogKit();
  QThread* askedOn = nullptr;
  // A handler replaces queued steps here; it notes the thread the dialog runs on and answers yes
  // with S.
  DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown&) {
    askedOn = QThread::currentThread();
    DialogScript::sendKey(&d, Qt::Key_S, QStringLiteral("s"));
  });
  std::atomic<int> result{-1};
  QThread* worker = QThread::create([&] {
    result = UiHooks::askYesNo(QStringLiteral("Conexão perdida. Tentar reconectar?")) ? 1 : 0;
  });
  worker->start();
  // Waits while processing events, which the worker needs: its question is shown by this thread,
  // so a plain wait() here would leave both threads waiting for each other. The value stays -1
  // until the answer arrives, then becomes 1 for yes.
  QTRY_COMPARE_WITH_TIMEOUT(result.load(), 1, 10000);
  // The thread must have finished before it is deleted, and its function refers to locals of this
  // test.
  worker->wait();
  delete worker;
  QCOMPARE(askedOn, QApplication::instance()->thread());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Conexão perdida. Tentar reconectar?")});
  // The hooks are shared by the whole process, so they are removed again for the tests that
  // follow.
  UiHooks::setAskYesNo(nullptr);
  UiHooks::setMessageBox(nullptr);
  UiHooks::setExceptionBox(nullptr);
}

void tst_MessageBoxes::exceptionBoxShowsMessage() {
  InstallDialogKit();
  DialogScript::pushKey(Qt::Key_Return);
  // Only the message may reach the box; the number passed beside it must not appear in the
  // recorded text.
  UiHooks::showException(EDatabaseError(QStringLiteral("Can't connect to server on '127.0.0.1'"), 2002, QString()));
  QCOMPARE(DialogScript::shown().size(), 1);
  QCOMPARE(DialogScript::shown().first().kind, QStringLiteral("exception"));
  QCOMPARE(DialogScript::shown().first().text, QStringLiteral("Can't connect to server on '127.0.0.1'"));
  UiHooks::setExceptionBox(nullptr);
  UiHooks::setMessageBox(nullptr);
  UiHooks::setAskYesNo(nullptr);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_MessageBoxes)
#include "tst_MessageBoxes.moc"
