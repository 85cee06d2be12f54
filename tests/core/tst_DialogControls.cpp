// The coloured speed button, the title and hover handlers, the wait message
// and the choice dialogs.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "common/FocusKeys.h"
#include "common/TestDatabase.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/LedSpeedButton.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"

namespace {
// Checks painted colours, hover and drag handling, and the results of modal dialogs by driving
// real widgets with synthetic events. Colours are read from a rendered grab of the widget, while
// mouse and hover events are sent straight to the widget, so no real pointer is involved. For the
// choice dialogs a test first queues a handler with DialogScript, then makes the blocking call;
// the handler acts on the open dialog, and the recorded title and entries are checked afterwards.
// DialogScript and the default database connection are shared state, so tests that change their
// modes put them back before they end.
QColor pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

// sendEvent delivers synchronously, so the event can live on the stack and its effect is visible
// as soon as this returns. The receiver gets one fixed point, (1, 1), in local, window and global
// form.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}
QByteArray pngBytes(const QImage& img) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}
}  // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data is not a
// test itself: it fills the table from which the slot of the same base name is run once per row.
class tst_DialogControls : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test function and again before each data row. The choice tests read the first
  // recorded dialog, so they depend on records not carrying over from an earlier run.
  void init() { DialogScript::reset(); }

  void buttonColoursFollowMouseAndState();
  void buttonOutlineIsOnePixelWithBorderZero();
  void disabledGlyphIsFaded();
  void gammaChunkIsRemoved();
  void actionPictureBecomesGlyph();
  void hoverColoursByTag_data();
  void hoverColoursByTag();
  void hoverOnImageActsOnParent();
  void titleDragMovesWindowWithAnyButton();
  void framelessDialogClosesByEscapeAndItsImage_data();
  void framelessDialogClosesByEscapeAndItsImage();
  void waitMessageAnimatesWhileWorkRunsElsewhere();
  void waitMessageCannotBeClosed();
  void waitMessageGoesAwayAfterException();
  void chooseItemByClickDigitOrClose_data();
  void chooseItemByClickDigitOrClose();
  void chooseReportListsExistingRowsInGivenOrder();
};

void tst_DialogControls::buttonColoursFollowMouseAndState() {
  TLedSpeedButton b;
  b.resize(120, 40);
  b.setText(QStringLiteral("Confirmar"));
  b.show();
  // QColor built from a plain number ignores the alpha bits and is opaque, so it can equal a
  // grabbed pixel. Point (5, 5) is expected to show the fill, clear of outline and caption.
  QCOMPARE(pixel(b, 5, 5), QColor(0x0080FF));
  enter(&b);
  QVERIFY(b.MouseInControl());
  QCOMPARE(pixel(b, 5, 5), QColor(0x496369));
  leave(&b);
  QCOMPARE(pixel(b, 5, 5), QColor(0x0080FF));
  b.setEnabled(false);
  QCOMPARE(pixel(b, 5, 5), QColor(0xC0C0C0));
  // This second button is never shown: grab() renders it anyway. Fill and border get the same
  // colour, so the sample near the top edge does not depend on where the outline ends.
  TLedSpeedButton cancel;
  cancel.ColorOUT = QColor(0xBB3B3B);
  cancel.BorderColorOUT = QColor(0xBB3B3B);
  cancel.resize(120, 40);
  QCOMPARE(pixel(cancel, 60, 3), QColor(0xBB3B3B));
}

void tst_DialogControls::buttonOutlineIsOnePixelWithBorderZero() {
  TLedSpeedButton b;
  b.resize(40, 40);
  b.ColorOUT = QColor(0xE4E4E4);
  b.BorderColorOUT = QColor(Qt::gray);
  // Border has not been set yet, so these two samples measure the default: column 0 is outline and
  // column 1 is already fill. After Border = 3, column 2 is still outline and column 4 is fill.
  QCOMPARE(pixel(b, 0, 20), QColor(Qt::gray));
  QCOMPARE(pixel(b, 1, 20), QColor(0xE4E4E4));
  b.Border = 3;
  QCOMPARE(pixel(b, 2, 20), QColor(Qt::gray));
  QCOMPARE(pixel(b, 4, 20), QColor(0xE4E4E4));
}

void tst_DialogControls::disabledGlyphIsFaded() {
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(Qt::red);
  TLedSpeedButton b;
  b.resize(40, 40);
  // Both states share a white background, so a change of the sampled pixel comes from the glyph
  // and not from the button colour behind it.
  b.ColorOUT = Qt::white;
  b.ColorDISABLE = Qt::white;
  b.SetPngImage(red);
  const QPoint g = b.glyphRect().center();
  QCOMPARE(pixel(b, g.x(), g.y()), QColor(Qt::red));
  b.setEnabled(false);
  const QColor faded = pixel(b, g.x(), g.y());
  QVERIFY(faded != QColor(Qt::red));
  // Red blended over white keeps its red channel at 255 while green and blue rise. At half
  // opacity, for example, (255, 0, 0) becomes about (255, 128, 128), which passes the limit of
  // 100.
  QCOMPARE(faded.red(), 255);
  QVERIFY(faded.green() > 100);
  b.SetPngOptions(int(TLedOption::pngGrayscaleOnDisabled));
  const QColor grey = pixel(b, g.x(), g.y());
  // Equal red and green tell grey from the faded red above, where red stays at 255 and green lies
  // below it unless the glyph has vanished completely.
  QCOMPARE(grey.red(), grey.green());
}

void tst_DialogControls::gammaChunkIsRemoved() {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png = pngBytes(img);
  // A gAMA chunk after IHDR (8-byte signature + 25-byte IHDR chunk).
  QByteArray gama = QByteArray::fromHex("00000004") + "gAMA" + QByteArray::fromHex("0000B18F0BFC6105");
  // The chunk is 16 bytes: length, type, four data bytes and checksum. Offset 33 is the first byte
  // after IHDR, so the insertion splits no existing chunk.
  png.insert(33, gama);
  // Proves that the chunk is really there beforehand; otherwise the check after stripping could
  // pass without anything having been removed.
  QVERIFY(png.contains("gAMA"));
  const QByteArray stripped = StripPngGamma(png);
  QVERIFY(!stripped.contains("gAMA"));
  QImage back;
  // Decoding again shows that removal took out a whole chunk and left a valid PNG with its pixels
  // unchanged.
  QVERIFY(back.loadFromData(stripped, "PNG"));
  QCOMPARE(back.pixelColor(1, 1), QColor(Qt::blue));
}

void tst_DialogControls::actionPictureBecomesGlyph() {
  QPixmap pm(16, 16);
  pm.fill(Qt::green);
  QAction a(QIcon(pm), QStringLiteral("Salvar"));
  TLedSpeedButton b;
  b.setAction(&a);
  QCOMPARE(b.text(), QStringLiteral("Salvar"));
  QVERIFY(!b.PngImage().isNull());
  // A picture taken over from the action is usable but does not count as stored. Only the one
  // given through SetPngImage below does.
  QVERIFY(!b.PngImageStored());
  QImage own(8, 8, QImage::Format_ARGB32);
  own.fill(Qt::red);
  b.SetPngImage(own);
  QVERIFY(b.PngImageStored());
  // Changing the text makes the action emit its changed signal, which gives the button a reason to
  // take over the action's data again. The size tells the pictures apart: 8x8 is the button's own,
  // 16x16 the action's.
  a.setText(QStringLiteral("Gravar"));
  QCOMPARE(b.PngImage().size(), QSize(8, 8));
}

void tst_DialogControls::hoverColoursByTag_data() {
  QTest::addColumn<int>("tag");
  QTest::addColumn<QColor>("after");
  QTest::addColumn<bool>("parentColour");
  // Tags 1, 2 and 4 lead to a fixed colour on leave. Tag 3 goes back to following the parent,
  // whose 0x123456 is set in the test, and tag 0 leaves the hover colour in place.
  QTest::newRow("confirm") << 1 << QColor(0x0080FF) << false;
  QTest::newRow("cancel") << 2 << QColor(0xBB3B3B) << false;
  QTest::newRow("parent") << 3 << QColor(0x123456) << true;
  QTest::newRow("grey") << 4 << QColor(0xE3E3E3) << false;
  QTest::newRow("untagged keeps hover colour") << 0 << QColor(0x496369) << false;
}

void tst_DialogControls::hoverColoursByTag() {
  QFETCH(int, tag);
  QFETCH(QColor, after);
  QFETCH(bool, parentColour);
  QFrame parent;
  SetPanelColor(&parent, QColor(0x123456));
  auto* label = new QLabel(QStringLiteral("x"), &parent);
  SetTag(label, tag);
  HoverMouseEnter(label);
  QCOMPARE(PanelColor(label), QColor(0x496369));
  // Entering has to end the following of the parent colour, even for tag 3; only the leave step
  // may switch it on again.
  QVERIFY(!TakesParentColor(label));
  HoverMouseLeave(label);
  QCOMPARE(PanelColor(label), after);
  QCOMPARE(TakesParentColor(label), parentColour);
  // Both handlers must accept a null widget and simply return.
  HoverMouseEnter(nullptr);
  HoverMouseLeave(nullptr);
}

void tst_DialogControls::hoverOnImageActsOnParent() {
  QFrame root;
  auto* panel = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, &root);
  auto* img = new TImage(QStringLiteral("img"), panel);
  // The handlers are called with the image but must recolour the panel that contains it. The panel
  // was created with 1 as its third argument, and it returns to the same colour that tag 1 gives
  // in the table above.
  HoverMouseEnter(img);
  QCOMPARE(PanelColor(panel), QColor(0x496369));
  HoverMouseLeave(img);
  QCOMPARE(PanelColor(panel), QColor(0x0080FF));
  // Bound panels react to real enter/leave events too.
  enter(panel);
  QCOMPARE(PanelColor(panel), QColor(0x496369));
  leave(panel);
  QCOMPARE(PanelColor(panel), QColor(0x0080FF));
}

void tst_DialogControls::titleDragMovesWindowWithAnyButton() {
  QDialog d;
  TImage* close = nullptr;
  QFrame* title = MakeTitlePanel(&d, QStringLiteral("    Teste"), &close);
  d.resize(300, 200);
  title->setGeometry(0, 0, 300, 35);
  d.move(100, 100);
  d.show();
  const QPoint start = d.pos();
  // The right button is used to show that dragging is not tied to the left one. The global point
  // is fixed when the event is built, so the later window move does not alter it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), title->mapToGlobal(QPointF(10, 10)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(title, &press);
  QVERIFY(TitleDragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 25), title->mapToGlobal(QPointF(40, 25)), Qt::NoButton,
                   Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(title, &move);
  // The pointer went from (10, 10) to (40, 25), so the window must shift by the difference, (30,
  // 15).
  QCOMPARE(d.pos(), start + QPoint(30, 15));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 25), title->mapToGlobal(QPointF(40, 25)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(title, &release);
  QVERIFY(!TitleDragging());
  // The same move is sent once more. With the drag ended by the release, the window must stay
  // where it is.
  QApplication::sendEvent(title, &move);
  QCOMPARE(d.pos(), start + QPoint(30, 15));
}

// The frameless dialog: Escape from the focused control and the close image
// end it through its real modal loop; an own close action replaces the
// rejection; the title panel is the first thing in it.
void tst_DialogControls::framelessDialogClosesByEscapeAndItsImage_data() {
  QTest::addColumn<bool>("ownClose");
  QTest::addColumn<bool>("byImage");
  QTest::newRow("escape") << false << false;
  QTest::newRow("image rejects") << false << true;
  QTest::newRow("image runs its own close") << true << true;
}

void tst_DialogControls::framelessDialogClosesByEscapeAndItsImage() {
  QFETCH(bool, ownClose);
  QFETCH(bool, byImage);
  QDialog d;
  d.setWindowTitle(QStringLiteral("Próprio"));
  TImage* close = nullptr;
  FramelessDialogOptions o;
  o.closeName = QStringLiteral("Image4");
  o.extraFlags = Qt::WindowStaysOnTopHint;
  // 7 differs from both standard results, Rejected (0) and Accepted (1), so seeing it as the
  // outcome proves that this action ran in place of the rejection.
  if (ownClose) o.onClose = [&d] { d.done(7); };
  QVBoxLayout* body = MakeFramelessDialog(&d, QStringLiteral("    Teste"), &close, o);
  auto* edit = new QLineEdit(&d);
  body->addWidget(edit);
  QVERIFY(d.windowFlags().testFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
  QCOMPARE(d.windowTitle(), QStringLiteral("Próprio"));
  QCOMPARE(body->itemAt(0)->widget()->objectName(), QStringLiteral("PnTitulo"));
  QCOMPARE(TitleCaption(static_cast<QFrame*>(body->itemAt(0)->widget())), QStringLiteral("    Teste"));
  QCOMPARE(close->objectName(), QStringLiteral("Image4"));
  QCOMPARE(close->parentWidget()->objectName(), QStringLiteral("Panel8"));
  DialogScript::disable();
  bool closedByAct = false;
  // Queued before exec() and run once its event loop is turning, because exec() blocks.
  // closedByAct is taken before the fallback done(99), so a dialog that ignores the action fails
  // the test instead of hanging it.
  QTimer::singleShot(0, &d, [&] {
    edit->setFocus();
    if (byImage) QTest::mouseClick(close, Qt::LeftButton);
    else FocusKeys::key(Qt::Key_Escape);
    closedByAct = !d.isVisible();
    if (d.isVisible()) d.done(99);
  });
  const int r = d.exec();
  DialogScript::reset();
  QVERIFY(closedByAct);
  QCOMPARE(r, ownClose ? 7 : int(QDialog::Rejected));
  // Without a title of its own the dialog takes the caption, stripped of its leading spaces. The
  // title set on the first dialog was kept. The close image pointer may be null.
  QDialog untitled;
  MakeFramelessDialog(&untitled, QStringLiteral("    Sem Título"), nullptr);
  QCOMPARE(untitled.windowTitle(), QStringLiteral("Sem Título"));
}

void tst_DialogControls::waitMessageAnimatesWhileWorkRunsElsewhere() {
  // Written by the worker thread and read by the GUI loop below, hence atomic.
  std::atomic<bool> done{false};
  QWidget* box = nullptr;
  QWidget* overlay = nullptr;
  {
    ThreadMSG_Aguarde wait;
    box = wait.AForm();
    overlay = wait.FTran();
    QVERIFY(box->isVisible());
    QVERIFY(overlay->isVisible());
    QCOMPARE(wait.AForm()->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Processando ..."));
    QThread* worker = QThread::create([&] {
      QThread::msleep(400);
      done = true;
    });
    worker->start();
    // The GUI thread has to keep processing events, or the animation could not advance during the
    // 400 ms of work. At least two steps are expected in that time.
    while (!done) {
      QThread::msleep(10);
      QApplication::processEvents();
    }
    // A QThread must have finished before it is deleted, and the setting of done comes slightly
    // before the thread's actual end.
    worker->wait();
    delete worker;
    QVERIFY(wait.steps() >= 2);
    QVERIFY(wait.img() >= 0 && wait.img() <= 9);
  }
  // Destroyed: nothing of it is left among the top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QVERIFY(w->objectName() != QStringLiteral("sist_KernelMSG_Aguardar"));
    QVERIFY(w->objectName() != QStringLiteral("FTran"));
  }
}

void tst_DialogControls::waitMessageCannotBeClosed() {
  ThreadMSG_Aguarde wait;
  // close() returns false when the widget refuses the close event. The box and the overlay are
  // separate widgets, so both are tried.
  QVERIFY(!wait.AForm()->close());
  QVERIFY(wait.AForm()->isVisible());
  QVERIFY(!wait.FTran()->close());
  QVERIFY(wait.FTran()->isVisible());
  DialogScript::sendKey(wait.AForm(), Qt::Key_Escape);
  QVERIFY(wait.AForm()->isVisible());
  // Ten frames match the range 0 to 9 that the animation test allows for img().
  QCOMPARE(WaitStripFrames().size(), 10);
  QCOMPARE(WaitStripFrames().first().size(), QSize(208, 13));
}

void tst_DialogControls::waitMessageGoesAwayAfterException() {
  bool caught = false;
  try {
    // The object lives inside the try block, so stack unwinding destroys it before the handler
    // runs. An overlay left behind would still be found among the top-level widgets.
    ThreadMSG_Aguarde wait;
    QApplication::processEvents();
    throw std::runtime_error("falha no download");
  } catch (const std::runtime_error&) {
    caught = true;
  }
  QVERIFY(caught);
  for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(w->objectName() != QStringLiteral("FTran"));
}

void tst_DialogControls::chooseItemByClickDigitOrClose_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("result");
  // Digits count from 1 and results from 0, so "2" gives index 1. With two entries "3" matches
  // nothing and gives -1, the same result as closing the dialog.
  QTest::newRow("digit 1") << "1" << 0;
  QTest::newRow("digit 2") << "2" << 1;
  QTest::newRow("digit beyond the list") << "3" << -1;
  QTest::newRow("select second") << "select1" << 1;
  QTest::newRow("close image") << "close" << -1;
  QTest::newRow("Escape") << "esc" << -1;
}

void tst_DialogControls::chooseItemByClickDigitOrClose() {
  QFETCH(QString, action);
  QFETCH(int, result);
  // In its real modal loop the list has the focus, as it has for the user.
  DialogScript::setModalLoop(true);
  // The handler is queued first because ChooseItem blocks until the dialog ends. Capturing by
  // reference is sound here, since the call returns while action is still in scope.
  DialogScript::push([&](QDialog& d) {
    auto* list = d.findChild<QListWidget*>(QStringLiteral("ListView1"));
    QCOMPARE(list->count(), 2);
    // Selecting the entry is the whole action: no click or Enter follows, and the result must
    // still be 1.
    if (action == QLatin1String("select1")) list->item(1)->setSelected(true);
    else if (action == QLatin1String("close")) DialogScript::click(d.findChild<QWidget*>(QStringLiteral("form_ImgClose")));
    else if (action == QLatin1String("esc")) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else QTest::keyClick(QApplication::focusWidget(), action.at(0).toLatin1());
  });
  const int r = ChooseItem(QStringLiteral("Protesto de Títulos"),
                           {QStringLiteral("Exportar Arquivo Serasa"), QStringLiteral("Controle Administrativo")},
                           {7, 6});
  DialogScript::setModalLoop(false);
  QCOMPARE(r, result);
  // The caption was passed without leading spaces, so the four seen here are added by the dialog
  // code.
  QCOMPARE(DialogScript::shown().first().title, QStringLiteral("    Protesto de Títulos"));
  QCOMPARE(DialogScript::shown().first().buttons,
           (QStringList{QStringLiteral("Exportar Arquivo Serasa"), QStringLiteral("Controle Administrativo")}));
}

void tst_DialogControls::chooseReportListsExistingRowsInGivenOrder() {
  DbConnection db(QStringLiteral("DATABASE"));
  db.setParams(TestDatabase::freshSchema());
  db.open();
  db.exec(QStringLiteral("set sql_mode=\"\""));
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sistema_relatorios (id INT NOT NULL PRIMARY KEY, "
                         "titulo VARCHAR(100), tipo VARCHAR(20))"));
  // The table may already exist, and rows left in it could clash with the primary keys inserted
  // next.
  db.exec(QStringLiteral("DELETE FROM sistema_relatorios"));
  db.exec(QStringLiteral("INSERT INTO sistema_relatorios (id, titulo, tipo) VALUES "
                         "(1101, 'Notificação', 'FICHA'), (1102, 'Instrumento', 'CERTIDÃO'), (1103, 'Livro', 'XYZ')"));
  SetDefaultConnection(&db);
  QList<int> icons;
  DialogScript::push([&](QDialog& d) {
    auto* list = d.findChild<QListWidget*>(QStringLiteral("ListView1"));
    // The icon numbers are copied out while the dialog is open, because the list belongs to it.
    for (int i = 0; i < list->count(); ++i) icons << list->item(i)->data(Qt::UserRole).toInt();
    list->item(1)->setSelected(true);
  });
  // 9999 has no row; the listed order is the order of the ids.
  const int r = ChooseReport(QStringLiteral("Impressão"), {1103, 9999, 1102, 1101});
  // The result is the report id, not a position. With 9999 skipped the list is 1103, 1102, 1101,
  // so item 1 is 1102, although index 1 of the requested ids is 9999.
  QCOMPARE(r, 1102);
  QCOMPARE(DialogScript::shown().first().buttons,
           (QStringList{QStringLiteral("Livro"), QStringLiteral("Instrumento"), QStringLiteral("Notificação")}));
  // The icon follows the tipo column, in listed order: XYZ gives 0, CERTIDÃO 4 and FICHA 2.
  QCOMPARE(icons, (QList<int>{0, 4, 2}));
  // A digit beyond the listed reports names no report; typed into the list
  // that has the focus, a digit chooses.
  DialogScript::setModalLoop(true);
  DialogScript::push([](QDialog&) { QTest::keyClick(QApplication::focusWidget(), '3'); });
  QCOMPARE(ChooseReport(QStringLiteral("Impressão"), {1101, 9999}), -1);
  DialogScript::push([](QDialog& d) {
    QCOMPARE(QApplication::focusWidget(), d.findChild<QListWidget*>(QStringLiteral("ListView1")));
    QTest::keyClick(QApplication::focusWidget(), '1');
  });
  // Digits count the rows actually listed: 9998 is dropped, so "1" means 1101.
  QCOMPARE(ChooseReport(QStringLiteral("Impressão"), {9998, 1101}), 1101);
  DialogScript::setModalLoop(false);
  // db is local to this function, so the default connection is cleared before it goes out of
  // scope.
  SetDefaultConnection(nullptr);
  TestDatabase::dropSchema();
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_DialogControls)
#include "tst_DialogControls.moc"
