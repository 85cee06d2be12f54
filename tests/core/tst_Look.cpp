// The program's look: a distinct picture on every tile, menu entry and
// image-list index, readable hover and tag colours, disabled buttons that
// look disabled, "*" in password fields, Qt's own texts in Portuguese, the
// start page over the whole window, the tab strip following a new tab, one
// "Fechar" on every stand-in and a word for a typed date that does not exist.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/settings/sist_Feriados_Unit.h"
#include "core/ui/AppStyle.h"
#include "core/ui/DateGuard.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"

namespace {
// A picture with nothing drawn in it counts as missing.
bool drawn(const QPixmap& pm) {
  if (pm.isNull()) return false;
  // One known pixel format, so that qAlpha reads the transparency whatever format the pixmap had.
  const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 128) ++opaque;
  // More than one percent of the pixels must be over half opaque. For 68 x 68 that is 4624 / 100 =
  // 46, so at least 47 pixels; for 16 x 16 it is at least 3.
  return opaque > img.width() * img.height() / 100;
}

// Nine modules. Together with the desk and the start page they give eleven tabs, more than the
// strip can show at 1366 pixels.
const char* const kModules[] = {"TProtesto", "TDistribuicao", "TRI_00_Talao_00_Principal", "TNotas_Autografo",
                                "TNotas_Procuracao", "TRTD", "TRPJ", "TPN_Nascimento", "TPN_Obito"};
}  // namespace

// The look is installed once for the application, while init() builds a new main window for each
// test function and each data row.
class TestLook : public QObject {
  Q_OBJECT
  std::unique_ptr<Tsist_Principal> w_;

  // Looked up anew on each call, because the page belongs to the current w_ and dies with it in
  // cleanup().
  Tsist_Principal_Chield* page() { return w_->findChild<Tsist_Principal_Chield*>(); }

 private slots:
  void initTestCase() {
    InstallLedranoLook(*qApp);
    // Registered before the first main window, so that ShowFormChild finds a factory for the real
    // start page.
    ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    w_ = std::make_unique<Tsist_Principal>();
    // The desk comes first and the start page last, since the window opened last is the active
    // one.
    w_->ShowFormChild(QStringLiteral("TAtd_Principal"));
    w_->ShowFormChild(QStringLiteral("Tsist_Principal_Chield"));
    w_->resize(1366, 768);
    w_->show();
    // Visibility, positions and grabbed pixels mean something only once the window is really on
    // the screen.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }
  // Also deletes the buttons that tests create with w_ as their parent.
  void cleanup() { w_.reset(); }

  void everyTileHasAPictureOfItsOwn() {
    // File names and drawn pictures are compared separately, because two files with different
    // names may hold the same picture.
    QSet<QString> files;
    QList<QImage> pictures;
    const QList<QFrame*> tiles = page()->tiles;
    // A fixed count, so a tile that is missing from the list is noticed too.
    QCOMPARE(tiles.size(), 14);
    for (QFrame* tile : tiles) {
      const QString name = tile->objectName();
      // The picture is found by naming rule: the tile btRPJ has a child btRPJ_Img.
      auto* img = tile->findChild<TImage*>(name + QStringLiteral("_Img"));
      QVERIFY2(img && drawn(img->pixmap()), qPrintable(name));
      const QString file = Icons::find(QStringLiteral("tile"), name).file;
      QVERIFY2(QFile::exists(file), qPrintable(name));
      QVERIFY2(!files.contains(file), qPrintable(name + QStringLiteral(" shares ") + file));
      files.insert(file);
      const QImage shown = img->pixmap().toImage();
      // Compares with each earlier picture, 0 + 1 + ... + 13 = 91 comparisons for 14 tiles.
      for (const QImage& other : pictures) QVERIFY2(shown != other, qPrintable(name));
      pictures << shown;
    }
  }

  void everyMenuEntryHasAPictureOfItsOwn() {
    QSet<QString> files;
    // Covers the group heads and their sub-entries alike; both kinds share one run of tags from 0
    // to 17.
    for (int tag = 0; tag <= 17; ++tag) {
      QWidget* entry = w_->menuEntry(tag);
      QVERIFY(entry);
      auto* img = entry->findChild<TImage*>(entry->objectName() + QStringLiteral("_Img"));
      QVERIFY2(img && drawn(img->pixmap()), qPrintable(entry->objectName()));
      const QString file = Icons::find(QStringLiteral("menu"), QString::number(tag)).file;
      QVERIFY2(!files.contains(file), qPrintable(entry->objectName()));
      files.insert(file);
      // Drawn white on the entries' colours.
      QCOMPARE(Icons::find(QStringLiteral("menu"), QString::number(tag)).tint, QColor(Qt::white));
    }
  }

  void imageListsAndButtonsArePictured() {
    QSet<QString> choice;
    for (int i = 0; i <= 9; ++i) {
      QVERIFY2(drawn(ChoiceIcon(i)), qPrintable(QString::number(i)));
      QCOMPARE(ChoiceIcon(i).size(), QSize(68, 68));
      choice.insert(Icons::find(QStringLiteral("choice"), QString::number(i)).file);
    }
    // A set drops duplicates, so ten entries mean ten different files.
    QCOMPARE(choice.size(), 10);
    for (const char* name : {"btTopLogof", "btTopMinimizar", "btTopFechar", "btTopUpdate", "btTopUpdateOff", "mnLeft",
                             "mnRight", "ImgCloseP"}) {
      auto* img = w_->findChild<TImage*>(QString::fromLatin1(name));
      QVERIFY2(img && drawn(img->pixmap()), name);
    }
    // Covers uses that no widget in this window shows: a registered picture whose file is absent
    // fails here by name.
    for (const Icons::Use& u : Icons::all()) QVERIFY2(QFile::exists(u.file), qPrintable(u.file));
    QVERIFY(drawn(Icons::pixmap(QStringLiteral("grid"), 0, QSize(16, 16))));
    QVERIFY(drawn(Icons::pixmap(QStringLiteral("grid"), 1, QSize(16, 16))));
    // An unknown name must give a null pixmap and not some other picture, or the checks for
    // missing pictures would prove nothing.
    QVERIFY(Icons::pixmap(QStringLiteral("tile"), QStringLiteral("nada"), QSize(16, 16)).isNull());
  }

  void contrastRatioFollowsWcag_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // The largest possible ratio: luminance 1 against 0 gives (1 + 0.05) / (0 + 0.05) = 21.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x496369) << QColor(0x496369) << 1.0;
    // The luminance of this blue is about 0.192, and 1.05 / 0.242 gives 4.33. White therefore
    // misses 4.5 on the tile hover, and the caption needs another colour there.
    QTest::newRow("white on tile hover") << QColor(Qt::white) << QColor(0x0080C0) << 4.33;
    QTest::newRow("white on tab hover") << QColor(Qt::white) << QColor(0x88A6AC) << 2.59;
  }
  void contrastRatioFollowsWcag() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY(qAbs(ContrastRatio(a, b) - ratio) < 0.01);
    // The lighter colour is divided by the darker one whichever way the two are passed.
    QVERIFY(qAbs(ContrastRatio(b, a) - ratio) < 0.01);
  }

  // Text read on every hover and tag colour, as the windows colour it.
  void hoverAndTagColoursKeepTheirText_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("least");
    // 4.5 : 1 is the WCAG minimum for text of normal size.
    QTest::newRow("tile under the pointer") << "tile" << 4.5;
    QTest::newRow("tab under the pointer") << "tab" << 4.5;
    QTest::newRow("menu entry under the pointer") << "menu" << 4.5;
    QTest::newRow("confirm button under the pointer") << "hover1" << 4.5;
    QTest::newRow("grey button under the pointer") << "hover4" << 4.5;
    QTest::newRow("cancel button") << "tag2" << 4.5;
    QTest::newRow("grey button") << "tag4" << 4.5;
    // The confirm blue is the office's own colour; its bold white caption
    // is held to the 3 : 1 of large text.
    QTest::newRow("confirm button") << "tag1" << 3.0;
  }
  // Each branch puts a widget into its coloured state through the window's own handler, then sets
  // shown to the widget carrying the text and background to the colour behind it. For a tile these
  // are two widgets, the caption and the frame.
  void hoverAndTagColoursKeepTheirText() {
    QFETCH(QString, what);
    QFETCH(double, least);
    QWidget* shown = nullptr;
    QColor background;
    if (what == QLatin1String("tile")) {
      QFrame* tile = page()->findChild<QFrame*>(QStringLiteral("btNt_PtProtesto"));
      // The pointer enters the picture, not the tile, so the handler has to find the tile the
      // picture belongs to.
      page()->BtMouseEnter(tile->findChild<TImage*>(QStringLiteral("btNt_PtProtesto_Img")));
      shown = tile->findChild<QLabel*>(QStringLiteral("btNt_PtProtesto_Caption"));
      background = PanelColor(tile);
      // The background is pinned as well, so the ratio cannot be met by quietly changing the hover
      // colour.
      QCOMPARE(background, QColor(0x0080C0));
    } else if (what == QLatin1String("tab")) {
      shown = w_->findChild<QWidget*>(QStringLiteral("Bt_Form_Atd_Principal"));
      w_->ShowFormChildOnMouseEnter(shown);
      background = PanelColor(shown);
      QCOMPARE(background, QColor(0x88A6AC));
    } else if (what == QLatin1String("menu")) {
      shown = w_->menuEntry(3);
      w_->Pan_BtTopoConfigMouseEnter(shown);
      background = PanelColor(shown);
      QCOMPARE(background, QColor(0x34474B));
    } else {
      // The last character is the button's tag: "hover4" gives 4 and "tag2" gives 2.
      const int tag = what.right(1).toInt();
      auto* b = new TPanelButton(QStringLiteral("b"), QStringLiteral("Ok"), tag, w_.get());
      if (what.startsWith(QLatin1String("hover"))) HoverMouseEnter(b);
      shown = b;
      background = PanelColor(b);
      // A hovered button shows the common hover colour whatever its tag; otherwise the colour
      // follows the tag.
      QCOMPARE(background, what.startsWith(QLatin1String("hover")) ? HoverColor() : TagColor(tag));
    }
    const double ratio = ContrastRatio(TextColor(shown), background);
    QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 : 1").arg(ratio)));
  }

  void tileCaptionGetsItsColourBack() {
    QFrame* tile = page()->findChild<QFrame*>(QStringLiteral("btRPJ"));
    auto* caption = tile->findChild<QLabel*>(QStringLiteral("btRPJ_Caption"));
    // Read before the pointer enters, so the test does not fix which colour the caption normally
    // has.
    const QColor before = TextColor(caption);
    page()->BtMouseEnter(caption);
    // Guards the last comparison: if hovering changed nothing, getting the colour back would prove
    // nothing.
    QVERIFY(TextColor(caption) != before);
    page()->BtMouseLeave(caption);
    QCOMPARE(TextColor(caption), before);
    QCOMPARE(PanelColor(tile), QColor(0xF5F5F5));
  }

  void disabledPanelButtonLooksAndActsDisabled() {
    auto* b = new TPanelButton(QStringLiteral("btPermissaoConceder"), QStringLiteral("Conceder"), 1, w_.get());
    b->setEnabled(false);
    QCOMPARE(PanelColor(b), DisabledButtonColor());
    QCOMPARE(TextColor(b), DisabledButtonTextColor());
    // Hovering must not bring a disabled button to life, so its colour stays the same.
    HoverMouseEnter(b);
    QCOMPARE(PanelColor(b), DisabledButtonColor());
    // Enabling has to restore the colours of tag 1, and hovering must work again afterwards.
    b->setEnabled(true);
    QCOMPARE(PanelColor(b), QColor(0x0080FF));
    QCOMPARE(TextColor(b), QColor(Qt::white));
    HoverMouseEnter(b);
    QCOMPARE(PanelColor(b), QColor(0x496369));
    HoverMouseLeave(b);
    QCOMPARE(PanelColor(b), QColor(0x0080FF));
  }

  void passwordFieldsShowAsterisks() {
    QLineEdit e;
    e.setEchoMode(QLineEdit::Password);
    e.setText(QStringLiteral("s3nh@"));
    // displayText() is what the field paints: one mask character for each of the five typed ones.
    // The default mask of many styles is a dot.
    QCOMPARE(e.displayText(), QStringLiteral("*****"));
  }

  // The desktop fonts the windows ask for resolve to their metric matches.
  void desktopFontsHaveSubstitutes_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Tahoma") << "Tahoma" << "DejaVu Sans";
    QTest::newRow("Segoe UI") << "Segoe UI" << "Liberation Sans";
    QTest::newRow("Calibri") << "Calibri" << "Carlito";
  }
  void desktopFontsHaveSubstitutes() {
    QFETCH(QString, asked);
    QFETCH(QString, shown);
    // QFontInfo names the font really used, while QFont would simply repeat the family that was
    // asked for.
    const QFontInfo info(QFont(asked, 10));
    // Compared by its beginning, because the matched family may carry an addition such as
    // Condensed.
    QVERIFY2(info.family().startsWith(shown), qPrintable(info.family()));
    if (asked == QLatin1String("Tahoma")) {
      // Condensed: narrower than the plain face Qt would fall back to.
      QVERIFY(QFontMetrics(QFont(asked, 10)).horizontalAdvance(QStringLiteral("Número da Certidão")) <
              QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 10)).horizontalAdvance(QStringLiteral("Número da Certidão")));
    }
  }

  // A combo box and a date box show their arrow: the drop-down area has dark pixels.
  void dropDownsShowTheirArrow() {
    QWidget host;
    auto* combo = new QComboBox(&host);
    combo->addItems({QStringLiteral("DINHEIRO"), QStringLiteral("CARTÃO")});
    // Placed by hand without a layout, so the pixel areas searched below are known exactly.
    combo->setGeometry(0, 0, 160, 24);
    auto* date = new QDateEdit(&host);
    date->setCalendarPopup(true);
    date->setGeometry(0, 30, 160, 24);
    host.resize(170, 60);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage img = host.grab().toImage();
    // Both areas span x 140 to 157 in boxes 160 wide, and y starts 4 pixels below the box's top.
    // The inset keeps the border lines out, which would otherwise count as dark pixels.
    for (const QRect& area : {QRect(140, 4, 18, 16), QRect(140, 34, 18, 16)}) {
      int dark = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          if (qGray(img.pixel(x, y)) < 110) ++dark;
      // At least 8 dark pixels, enough for a small arrow but not for a stray dot.
      QVERIFY2(dark >= 8, qPrintable(QString::number(dark)));
    }
  }

  void qtSpeaksPortuguese() {
    QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
    // Brazilian format: a point between the thousands and a comma before the decimals.
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QStringLiteral("d 'de' MMMM")), QStringLiteral("5 de março"));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    QLineEdit e;
    QStringList menu;
    // The caller owns the menu that createStandardContextMenu() returns.
    std::unique_ptr<QMenu> m(e.createStandardContextMenu());
    // Qt appends the shortcut after a tab character, so "&Copiar", tab, "Ctrl+C" is cut down to
    // "&Copiar".
    for (QAction* a : m->actions()) menu << a->text().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(menu.contains(QStringLiteral("&Copiar")), qPrintable(menu.join(QLatin1Char('|'))));
    QVERIFY(menu.contains(QStringLiteral("Selecionar tudo")));
  }

  void startPageFillsTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
  }
  void startPageFillsTheWindow() {
    QFETCH(QSize, size);
    w_->resize(size);
    // The layout works on posted events; they have to run before the tiles are measured, or the
    // old places would be read.
    QTest::qWait(0);
    QApplication::processEvents();
    Tsist_Principal_Chield* p = page();
    // Starts empty and grows to the rectangle around the visible tiles, in the page's coordinates.
    QRect used;
    for (QFrame* t : p->tiles)
      if (t->isVisible()) used |= QRect(t->mapTo(p, QPoint(0, 0)), t->size());
    // The tiles must reach close to all four sides. On a page 1366 wide the first one starts left
    // of 170 and the last one ends right of 1024.
    QVERIFY2(used.left() < p->width() / 8, qPrintable(QString::number(used.left())));
    QVERIFY2(used.right() > p->width() * 3 / 4, qPrintable(QString::number(used.right())));
    QVERIFY2(used.top() < p->height() / 8, qPrintable(QString::number(used.top())));
    QVERIFY2(used.bottom() > p->height() * 3 / 5, qPrintable(QString::number(used.bottom())));
    // The tiles keep their sizes.
    QCOMPARE(p->findChild<QFrame*>(QStringLiteral("bt_NtFirma"))->size(), QSize(230, 177));
    QCOMPARE(p->findChild<QFrame*>(QStringLiteral("btRPJ"))->size(), QSize(230, 86));
  }

  // Dialogs lie centred over the window they belong to and whole inside the
  // screen's work area, never over the main title bar at the top.
  void dialogsLieInsideTheScreen_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    const QRect hd(0, 0, 1366, 768);
    // Plain centring: (1366 - 1100) / 2 = 133 and (768 - 650) / 2 = 59.
    QTest::newRow("SASE over the main window") << QSize(1100, 650) << hd << hd << QPoint(133, 59);
    QTest::newRow("seal register over the main window") << QSize(1000, 600) << hd << hd << QPoint(183, 84);
    QTest::newRow("full HD") << QSize(1100, 650) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QPoint(410, 215);
    // Centring gives y = 600 + (160 - 300) / 2 = 530, which would end at 830. The dialog is pushed
    // up to 768 - 300 = 468.
    QTest::newRow("over a dialog near the bottom") << QSize(400, 300) << QRect(900, 600, 400, 160) << hd << QPoint(900, 468);
    // Centring gives x = -300, which is moved to the left edge of the area; y = 100 already fits.
    QTest::newRow("over a window partly off the left") << QSize(400, 300) << QRect(-300, 100, 400, 300) << hd << QPoint(0, 100);
    // Centring gives y = -66, and aligning the bottom would give -132. The top edge wins, so the
    // title stays reachable.
    QTest::newRow("taller than the area") << QSize(1000, 900) << hd << hd << QPoint(183, 0);
    // Centred on the window, not on the work area: x = 1366 + (1920 - 600) / 2 = 2026 and y =
    // (1080 - 400) / 2 = 340, which is already below the panel's 32 pixels.
    QTest::newRow("second monitor with a panel") << QSize(600, 400) << QRect(1366, 0, 1920, 1080)
                                                 << QRect(1366, 32, 1920, 1048) << QPoint(2026, 340);
  }
  void dialogsLieInsideTheScreen() {
    QFETCH(QSize, size);
    QFETCH(QRect, over);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    // The rule is computed from plain rectangles, so monitors that are not attached can be tested
    // too.
    const QRect r = DimmedModal::placeOver(size, over, area);
    QCOMPARE(r.topLeft(), expected);
    QCOMPARE(r.size(), size);
    // The dialog that is taller than the area cannot lie inside it, so just the sizes that fit are
    // held to this.
    if (size.height() <= area.height() && size.width() <= area.width()) QVERIFY(area.contains(r));
  }

  // A dialog shown by the frame is placed by that rule, not by the
  // platform's guess of a frame it does not have.
  void aShownDialogIsPlacedOverTheMainWindow() {
    QDialog d;
    d.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);  // as the program's dialogs are
    d.resize(300, 200);
    QRect at;
    // Queued before the dialog opens, because ShowModalPlain returns only after it has been
    // closed. The geometry is taken while the dialog is still open.
    DialogScript::push([&](QDialog& shown) {
      at = shown.geometry();
      shown.reject();
    });
    ShowModalPlain(&d);
    const QRect area = DimmedModal::workArea();
    QWidget* host = DimmedModal::host();
    QVERIFY(host && host->isVisible());
    QCOMPARE(at.size(), QSize(300, 200));
    // Calculated from the host's real geometry, since a window manager may have put the main
    // window somewhere other than asked.
    QCOMPARE(at.topLeft(), DimmedModal::placeOver(QSize(300, 200), host->geometry(), area).topLeft());
    QVERIFY(area.contains(at));
  }

  void stripLeftShowingATab_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("tabLeft");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("expected");
    // The tab ends at 200 + 200 = 400, inside a room of 1000, so the strip does not move.
    QTest::newRow("already shown") << 0 << 200 << 1000 << 0;
    // The tab's right end at 1800 + 200 = 2000 is brought to the room's end: 1196 - 2000 = -804.
    QTest::newRow("beyond the right end") << 0 << 1800 << 1196 << -804;
    // At left = -100 the tab covers 1100 to 1300 and sticks out beyond 1196; 1196 - 1400 = -204
    // shows it whole.
    QTest::newRow("partly beyond") << -100 << 1200 << 1196 << -204;
    // At left = -900 the tab would begin at -700, so the strip moves until the tab starts at 0,
    // which is left = -200.
    QTest::newRow("left of the room") << -900 << 200 << 1196 << -200;
    QTest::newRow("first tab") << -400 << 0 << 1196 << 0;
  }
  void stripLeftShowingATab() {
    QFETCH(int, left);
    QFETCH(int, tabLeft);
    QFETCH(int, room);
    QFETCH(int, expected);
    // 200 is the width of a tab.
    QCOMPARE(StripLeftShowing(left, tabLeft, 200, room), expected);
  }

  void aNewTabIsScrolledIntoView() {
    // The last 170 pixels of the bar are not available to the tabs; at 1366 this leaves 1196.
    const int room = w_->Pan_Menu->width() - 170;
    for (const char* cls : kModules) {
      w_->ShowFormChild(QString::fromLatin1(cls));
      QWidget* tab = w_->tabOf(w_->activeWindow());
      // Measured in the bar and not in the strip, because the strip itself moves.
      const int x = tab->mapTo(w_->Pan_Menu, QPoint(0, 0)).x();
      QVERIFY2(x >= 0 && x + tab->width() <= room, cls);
    }
    // Eleven tabs of 200 take 2200 pixels, well over 1196, so the scroll arrows must be there.
    QVERIFY(w_->mnLeft->isVisible());
    // Back to the first tab: the strip follows it to the left end.
    w_->ShowFormChildOnClick(w_->tabs().first());
    QCOMPARE(w_->Pan_Menu_Topo->x(), 0);
    // Closing the last tabs leaves no gap at the right end.
    w_->ShowFormChild(QString::fromLatin1(kModules[8]));
    // The close works on the active window, here the last tab. The strip shrinks from 2200 to
    // 2000; left at -1004 it would end at 996, so it has to move back to -804.
    w_->ImgCloseClick();
    QVERIFY(w_->Pan_Menu_Topo->x() + w_->Pan_Menu_Topo->width() >= room);
  }

  void everyStandInClosesWithFechar_data() {
    QTest::addColumn<QString>("cls");
    for (const char* c : {"Tsist_Oficio_Recebido", "TCaixa_Selos_Cadastro", "TAtd_SASE", "Tsist_Configuracoes"})
      QTest::newRow(c) << QString::fromLatin1(c);
    // The empty name stands for the imaging window, which comes from its own factory and not from
    // the register.
    QTest::newRow("Digitalização") << QString();
  }
  void everyStandInClosesWithFechar() {
    QFETCH(QString, cls);
    std::unique_ptr<QDialog> d(cls.isEmpty() ? DigitalizacaoFactory() : ModuleForms::createDialog(cls));
    if (!cls.isEmpty() && !qobject_cast<TDialogPending*>(d.get())) QSKIP("the real window is built");
    auto* fechar = d->findChild<TPanelButton*>(QStringLiteral("btFechar"));
    QVERIFY(fechar);
    QCOMPARE(fechar->text(), QStringLiteral("Fechar"));
    // Queued first, as the modal call below does not return until something closes the dialog.
    DialogScript::pushClick(QStringLiteral("btFechar"));
    QCOMPARE(ShowModalDimmed(d.get()), int(QDialog::Rejected));
    // Shows that the dialog was closed by the queued click and not in some other way.
    QCOMPARE(DialogScript::pending(), 0);
    QVERIFY(DialogScript::shown().last().buttons.contains(QStringLiteral("Fechar")));
  }

  void aTypedDateThatDoesNotExistIsRefused() {
    Tsist_Feriados f;
    auto* picker = f.findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"));
    QVERIFY(picker);
    // February of a leap year: a typed 31 does not exist, while the 29 typed later does.
    picker->setDate(QDate(2024, 2, 10));
    f.show();
    // Without an active window there is no focus widget to receive the keys.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    picker->setFocus();
    // With the day selected, the typed digits replace the day and leave month and year alone.
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("31"));
    // Polled, because the message may come only after control has gone back to the event loop.
    QTRY_VERIFY(DialogScript::texts().contains(QString::fromUtf8(InvalidDateText())));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));
    // A date that exists goes through without a word.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("29"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // Checked after the events have run, so a message that was merely queued would have appeared
    // by now.
    QVERIFY(DialogScript::texts().isEmpty());
    QCOMPARE(picker->date(), QDate(2024, 2, 29));
  }
};

QTEST_MAIN(TestLook)
#include "tst_Look.moc"
