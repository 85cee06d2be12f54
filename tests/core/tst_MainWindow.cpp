// The main window: start-up, module tabs, the tab strip, the drop-down menu,
// the start page, the top bar and the connection dialog.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/frame/AppState.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/Startup.h"
#include "core/frame/sist_DModule_Conect_Unit.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
void clickOn(QWidget* w) { DialogScript::click(w); }

// Sends the event straight to the widget, so hovering is tested without moving the real pointer,
// and the effect can be checked on the next line.
void enterEvent(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}
void leaveEvent(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// A port on which nothing listens.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one, which getsockname then reports.
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

QString writeConfig(const QTemporaryDir& dir, const DbParams& p) { return TestDatabase::writeConfigIni(dir.path(), p, true); }

// A module window with unsaved edits that asks before closing.
class EditingWindow : public TModuleForm {
 public:
  EditingWindow() : TModuleForm(QStringLiteral("TEditando"), QStringLiteral("Editando"), QStringLiteral("Editando"), Qt::white) {}
  // The answer decides: true lets the tab close, false keeps the window and its edits.
  bool CanClose() override { return AskYesNo(QStringLiteral("Descartar as alterações?")); }
};
}  // namespace

// A window that notes where it was built, with a module window of its own inside.
class ProbeWindow : public TModuleForm {
 public:
  // The parent is noted inside the constructor, because the main window may move a finished window
  // to another parent.
  ProbeWindow(const QString& name, QWidget** builtIn, QWidget** innerBuiltIn)
      : TModuleForm(QStringLiteral("T") + name, name, name, Qt::white) {
    *builtIn = parentWidget();
    // Lives only until the constructor ends; the test needs nothing but the parent it was given.
    TModulePending inner(QStringLiteral("TSondaInterna"), QStringLiteral("SondaInterna"), QStringLiteral("Interna"),
                         Qt::white);
    *innerBuiltIn = inner.parentWidget();
  }
};

// Most functions here work on a window from frame(), without the start-up or a database. The
// globals they touch, namely the dialog script, the terminate flag and the login and update hooks,
// are set back in init().
class tst_MainWindow : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startUpWithUnreachableDatabaseReachesMainWindow();
  void terminateBeforeMainWindowEndsStartUp();
  void tabsOfModuleWindows();
  void closingTabs();
  void closingAsksWindowWithUnsavedEdits();
  void windowThatFailsGetsNoTab();
  void windowsOfTheStartAreBuiltInPlace();
  void stripScrollsWhenTabsDoNotFit();
  void dropDownOpensAndCloses();
  void dropDownGroups();
  void menuItemsOpenTheirWindows();
  void startPageTiles();
  void startPageDeedBookImaging();
  void startPageHoverRestoresColours();
  void topBarUpdateAndLogOff();
  void connectionDialogDefaults();
  void connectionDialogTestAndConfirm();
  void connectionTestRunsOffTheWindowsThread();

 private:
  // Builds a main window with the desk and the start page, so tests begin with two tabs. The
  // window is not shown, and the caller owns it.
  std::unique_ptr<Tsist_Principal> frame();
  Tsist_Principal_Chield* startPage(Tsist_Principal& p) {
    // Found by object name, after which the cast is unchecked; a page of another class under this
    // name would break it.
    return static_cast<Tsist_Principal_Chield*>(p.findChild<QWidget*>(QStringLiteral("sist_Principal_Chield")));
  }
};

void tst_MainWindow::initTestCase() {
  InstallDialogKit();
  ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });
}

void tst_MainWindow::init() {
  DialogScript::reset();
  ResetTerminateRequest();
  // With no login hook a test does not open a login unless it installs one itself.
  ShowLoginSeam = nullptr;
  // Puts empty update hooks in place, so lambdas of an earlier test are not called by the next
  // main window.
  UpdateSeam() = UpdateSeams{};
}

// Also runs after a failed test. The hook refers to local variables of the test that installed it,
// so it must not outlive that test.
void tst_MainWindow::cleanup() { ShowLoginSeam = nullptr; }

std::unique_ptr<Tsist_Principal> tst_MainWindow::frame() {
  auto p = std::make_unique<Tsist_Principal>();
  // Fixed size that the strip's numbers are based on.
  p->resize(1280, 800);
  p->ShowFormChild(QStringLiteral("TAtd_Principal"));
  // Opened last and therefore active; a test that closes the active window right away starts with
  // this page.
  p->ShowFormChild(QStringLiteral("Tsist_Principal_Chield"));
  return p;
}

void tst_MainWindow::startUpWithUnreachableDatabaseReachesMainWindow() {
  QTemporaryDir dir;
  DbParams p;
  p.server = QStringLiteral("127.0.0.1");
  // The refused connection fails quickly, so the start-up does not sit through a time-out.
  p.port = QString::number(closedPort());
  p.database = QStringLiteral("ledrano_v4");
  p.userName = QStringLiteral("root");
  const QString config = writeConfig(dir, p);
  int logins = 0;
  bool shownAtLogin = false;
  // Stands in for the login and notes whether the main window was already visible behind it.
  ShowLoginSeam = [&](Tsist_Principal& w) {
    ++logins;
    shownAtLogin = w.isVisible();
  };
  {
    // Lives in a block of its own, so that the two globals can be checked after it has been
    // destroyed.
    LedranoProgram program;
    QVERIFY(StartLedrano(program, config));
    QVERIFY(program.principal);
    QVERIFY(program.principal->isVisible());
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Ledrano 16.2"));
    QCOMPARE(program.principal->windowTitle(), QStringLiteral("Ledra"));
    QCOMPARE(logins, 1);
    QVERIFY(shownAtLogin);
    // The error box must name the server that could not be reached, which is what the user needs
    // in order to mend it.
    bool driverError = false;
    for (const DialogScript::Shown& s : DialogScript::shown())
      if (s.kind == QLatin1String("exception") && s.text.contains(QStringLiteral("127.0.0.1"))) driverError = true;
    QVERIFY2(driverError, qPrintable(DialogScript::texts().join(QStringLiteral(" | "))));
    // This list stays empty without a database, yet the start-up still goes on to the main window.
    QVERIFY(program.dmodule->ListaEstadoCivil.isEmpty());
    // The start page, opened last, is active; the desk's tab is to its left.
    Tsist_Principal& w = *program.principal;
    QCOMPARE(w.activeWindow()->objectName(), QStringLiteral("sist_Principal_Chield"));
    QCOMPARE(w.tabs().size(), 2);
    QWidget* desk = w.findChild<QWidget*>(QStringLiteral("Bt_Form_Atd_Principal"));
    QWidget* start = w.findChild<QWidget*>(QStringLiteral("Bt_Form_sist_Principal_Chield"));
    QVERIFY(desk && start);
    QVERIFY(desk->x() < start->x());
    QVERIFY(w.lbBuild->text().startsWith(QStringLiteral("Build: 100780.")));
    // The login hands the desk the user's cash register by name.
    QWidget* deskWindow = w.findChild<QWidget*>(QStringLiteral("Atd_Principal"));
    // Called by name, so the method must stay invokable through Qt's meta-object; after a rename
    // this returns false instead of failing to compile. The direct connection runs it at once, and
    // the next line can read the value.
    QVERIFY(QMetaObject::invokeMethod(deskWindow, "SetCAIXA", Qt::DirectConnection, Q_ARG(int, 12)));
    QCOMPARE(static_cast<TAtdPrincipalPending*>(deskWindow)->CAIXA, 12);
    // No splash is left.
    for (QWidget* tl : QApplication::topLevelWidgets()) QVERIFY(tl->objectName() != QStringLiteral("sist_FSplash"));
  }
  // Both globals must be cleared when the program ends, or code running later would use deleted
  // objects.
  QCOMPARE(sist_DModule, nullptr);
  QCOMPARE(sist_Principal, nullptr);
}

void tst_MainWindow::terminateBeforeMainWindowEndsStartUp() {
  QTemporaryDir dir;
  DbParams p;
  p.port = QString::number(closedPort());
  const QString config = writeConfig(dir, p);
  // The close image of the splash is used while the error box is open.
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& s) {
    if (s.kind == QLatin1String("exception")) {
      // The splash is not reachable through the program object, so it is searched for among the
      // top-level windows.
      for (QWidget* tl : QApplication::topLevelWidgets())
        if (tl->objectName() == QLatin1String("sist_FSplash"))
          DialogScript::click(tl->findChild<QWidget*>(QStringLiteral("btTopFechar")));
    }
    // Every box is closed here; otherwise the start-up would wait for an answer.
    d.reject();
  });
  LedranoProgram program;
  // A start-up ended on the splash returns false and never builds the main window.
  QVERIFY(!StartLedrano(program, config));
  QVERIFY(TerminateRequested());
  QVERIFY(!program.principal);
  QCOMPARE(sist_Principal, nullptr);
}

void tst_MainWindow::tabsOfModuleWindows() {
  auto w = frame();
  TModuleForm* first = w->ShowFormChild(QStringLiteral("TProtesto"));
  // Asking for an open class again brings back the same window; no second one is built.
  TModuleForm* again = w->ShowFormChild(QStringLiteral("TProtesto"));
  QCOMPARE(first, again);
  QCOMPARE(w->moduleWindows().size(), 3);
  QCOMPARE(w->tabs().size(), 3);
  // The tab is named after the window: the class TProtesto gives the window Protesto and the tab
  // Bt_Form_Protesto.
  auto* tab = w->findChild<QLabel*>(QStringLiteral("Bt_Form_Protesto"));
  QVERIFY(tab);
  QCOMPARE(tab->text(), QStringLiteral("Protesto de Títulos"));
  QCOMPARE(tab->width(), 200);
  QCOMPARE(tab->property("tag").toInt(), 55555);
  // Third tab: two tabs of 200 pixels lie before it.
  QCOMPARE(tab->x(), 400);
  QVERIFY(first->isWindow() == false);
  QCOMPARE(first->geometry(), w->ModuleArea->rect());
  // Close buttons on every tab but the desk's and the start page's.
  QVERIFY(w->findChild<QWidget*>(QStringLiteral("Bt_Form_ProtestoimgCloseP")));
  // Permanent windows have no close picture at all, rather than a hidden one.
  QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Bt_Form_Atd_PrincipalimgCloseP")));
  QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Bt_Form_sist_Principal_ChieldimgCloseP")));
  // The active tab is white with black text; the others show the strip's colour.
  QCOMPARE(PanelColor(tab), QColor(Qt::white));
  QWidget* startTab = w->findChild<QWidget*>(QStringLiteral("Bt_Form_sist_Principal_Chield"));
  QCOMPARE(PanelColor(startTab), QColor(0x496369));
  QCOMPARE(TextColor(startTab), QColor(Qt::white));
  // Hover colours only the tabs that are not active.
  enterEvent(startTab);
  QCOMPARE(PanelColor(startTab), QColor(0x88A6AC));
  leaveEvent(startTab);
  QCOMPARE(PanelColor(startTab), QColor(0x496369));
  // The active tab is already white, and hovering must not take that away.
  enterEvent(tab);
  QCOMPARE(PanelColor(tab), QColor(Qt::white));
  // Clicking a tab brings its window to the front.
  clickOn(startTab);
  QCOMPARE(w->activeWindow()->objectName(), QStringLiteral("sist_Principal_Chield"));
  // isVisibleTo() is used because the main window itself is not shown here, so isVisible() would
  // be false for any child.
  QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Bt_Form_ProtestoimgCloseP"))->isVisibleTo(tab));
}

void tst_MainWindow::closingTabs() {
  auto w = frame();
  // Permanent windows ignore the close handler even when active.
  w->ImgCloseClick();
  QCOMPARE(w->tabs().size(), 2);
  // Makes the other permanent window active, so both of them are tried.
  clickOn(w->findChild<QWidget*>(QStringLiteral("Bt_Form_Atd_Principal")));
  w->ImgCloseClick();
  QCOMPARE(w->tabs().size(), 2);
  TModuleForm* a = w->ShowFormChild(QStringLiteral("TProtesto"));
  w->ShowFormChild(QStringLiteral("TDistribuicao"));
  // Becomes null when the window is deleted, which proves that closing a tab destroys its window
  // instead of hiding it.
  QPointer<TModuleForm> pa = a;
  // Protesto is brought to the front again, which makes Distribuicao the window that was in front
  // just before it.
  w->ShowFormChild(QStringLiteral("TProtesto"));
  QWidget* bTab = w->findChild<QWidget*>(QStringLiteral("Bt_Form_Distribuicao"));
  // 600 at this point, with the desk, the start page and Protesto before it.
  const int bLeft = bTab->x();
  clickOn(w->findChild<QWidget*>(QStringLiteral("Bt_Form_ProtestoimgCloseP")));
  QVERIFY(pa.isNull());
  QCOMPARE(w->tabs().size(), 3);
  QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Bt_Form_Protesto")));
  // B keeps its place; the window now in front is the one B was before A.
  QCOMPARE(w->findChild<QWidget*>(QStringLiteral("Bt_Form_Distribuicao")), bTab);
  // The tabs after the closed one move up by its width: 600 - 200 = 400.
  QCOMPARE(bTab->x(), bLeft - 200 < 0 ? 0 : 400);
  QCOMPARE(w->activeWindow()->objectName(), QStringLiteral("Distribuicao"));
  QCOMPARE(PanelColor(bTab), QColor(Qt::white));
}

void tst_MainWindow::closingAsksWindowWithUnsavedEdits() {
  ModuleForms::registerWindow(QStringLiteral("TEditando"), [] { return new EditingWindow(); });
  auto w = frame();
  w->ShowFormChild(QStringLiteral("TEditando"));
  // Answers the question with no, so the first attempt to close leaves all three tabs.
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
  w->ImgCloseClick();
  QCOMPARE(w->tabs().size(), 3);
  // Exactly one question, so the window is not asked twice for one click.
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Descartar as alterações?")});
  // Answers yes, and the same click now removes the tab.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  w->ImgCloseClick();
  QCOMPARE(w->tabs().size(), 2);
}

void tst_MainWindow::windowsOfTheStartAreBuiltInPlace() {
  QWidget* builtIn = nullptr;
  QWidget* innerBuiltIn = nullptr;
  // Two names are needed because a class that is already open is not built again, and the second
  // probe has to be built after the window is shown.
  for (const QString name : {QStringLiteral("Sonda"), QStringLiteral("SondaDepois")})
    ModuleForms::registerWindow(QStringLiteral("T") + name,
                                [&, name] { return new ProbeWindow(name, &builtIn, &innerBuiltIn); });
  // The return type is written out, since a lambda that only throws would be deduced to return
  // void.
  ModuleForms::registerWindow(QStringLiteral("TSondaQuebrada"), []() -> TModuleForm* {
    throw Exception(QStringLiteral("Falha ao criar a janela"));
  });
  // Builds a throwaway module window and reports its parent. Anything but null would mean that the
  // place set for one window is still in force for the next.
  auto outside = [] {
    return TModulePending(QStringLiteral("TFora"), QStringLiteral("Fora"), QStringLiteral("Fora"), Qt::white)
        .parentWidget();
  };
  auto w = frame();
  // Before the main window shows: built inside the module area, and only the
  // outer window; nothing built afterwards lands there, not even after a failure.
  QCOMPARE(w->ShowFormChild(QStringLiteral("TSondaQuebrada")), nullptr);
  // The failed build before this must have given up its place as well.
  QCOMPARE(outside(), nullptr);
  TModuleForm* probe = w->ShowFormChild(QStringLiteral("TSonda"));
  QVERIFY(probe);
  QCOMPARE(builtIn, w->ModuleArea);
  // Just the outer window is built in the module area; a window created inside its constructor
  // must not become a second child there.
  QCOMPARE(innerBuiltIn, nullptr);
  QCOMPARE(outside(), nullptr);
  QVERIFY(!probe->isWindow());
  QCOMPARE(probe->geometry(), w->ModuleArea->rect());
  // Once shown, a window is built on its own and moved in.
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  // Preset to something that is not null, so the null found afterwards must have been written by
  // the new probe.
  builtIn = w.get();
  probe = w->ShowFormChild(QStringLiteral("TSondaDepois"));
  QVERIFY(probe);
  QCOMPARE(builtIn, nullptr);
  QCOMPARE(probe->parentWidget(), w->ModuleArea);
  // Qt hides a widget when it gets a new parent, so the window has to be shown again after the
  // move.
  QVERIFY(probe->isVisible());
}

void tst_MainWindow::windowThatFailsGetsNoTab() {
  // Throws in place of building, as a window may do whose data cannot be loaded.
  ModuleForms::registerWindow(QStringLiteral("TQuebrado"), []() -> TModuleForm* {
    throw Exception(QStringLiteral("Falha ao criar a janela"));
  });
  auto w = frame();
  QCOMPARE(w->ShowFormChild(QStringLiteral("TQuebrado")), nullptr);
  QCOMPARE(w->tabs().size(), 2);
  // Painting is held back while a tab is opened. It must be on again after an exception, or the
  // main window would stop repainting.
  QVERIFY(w->updatesEnabled());
  // The error is shown to the user, while the caller simply gets a null pointer.
  QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
  QCOMPARE(DialogScript::shown().last().text, QStringLiteral("Falha ao criar a janela"));
}

void tst_MainWindow::stripScrollsWhenTabsDoNotFit() {
  auto w = frame();
  w->show();
  // The size is set again after showing, and the next line makes sure that the numbers below start
  // from a bar of 1280.
  w->resize(1280, 800);
  QCOMPARE(w->Pan_Menu->width(), 1280);
  QVERIFY(w->mnLeft->isHidden());
  // Six modules and the two permanent windows make eight tabs, 1600 pixels in all, where 1280 -
  // 170 = 1110 are available.
  for (const char* cls : {"TProtesto", "TDistribuicao", "TRI_00_Talao_00_Principal", "TNotas_Autografo",
                          "TNotas_Procuracao", "TRTD"})
    w->ShowFormChild(QString::fromLatin1(cls));
  QCOMPARE(w->Pan_Menu_Topo->width(), 1600);
  QVERIFY(!w->mnLeft->isHidden());
  QVERIFY(!w->mnRight->isHidden());
  const int room = 1280 - 170;
  w->mnLeftMouseDown(w->mnLeft);
  // The steps are called by hand instead of waiting for the timer. At 20 pixels each, 40 of them
  // cover more than the 490 pixels that do not fit, so the strip has to stop by itself.
  for (int i = 0; i < 40; ++i) w->scrollStep();
  w->mnLeftMouseUp();
  // The stop is where the strip's right end meets the end of the room, at x = 1110 - 1600 = -490.
  QCOMPARE(w->Pan_Menu_Topo->x() + w->Pan_Menu_Topo->width(), room);
  // Pressing moves at once, then every 100 ms while held.
  w->mnLeftMouseDown(w->mnRight);
  w->scrollStep();
  w->mnLeftMouseUp();
  // Two moves of 20 pixels, one from pressing and one from the step: -490 + 40 = -450.
  QCOMPARE(w->Pan_Menu_Topo->x(), room - 1600 + 40);
  // After the button is released a step that still arrives must not move anything.
  w->scrollStep();
  QCOMPARE(w->Pan_Menu_Topo->x(), room - 1600 + 40);
  // Each call closes the window that is active at that moment. Five tabs remain, 1000 pixels,
  // which fit again, so the arrows go and the strip returns to 0.
  for (int i = 0; i < 3; ++i) w->ImgCloseClick();
  QCOMPARE(w->Pan_Menu_Topo->width(), 1000);
  QVERIFY(w->mnLeft->isHidden());
  QCOMPARE(w->Pan_Menu_Topo->x(), 0);
  // Already at the left end, so there is nothing to scroll.
  QCOMPARE(ScrollStrip(0, 1600, 1110, false), 0);
  // A full step would give -500, which is limited to 1110 - 1600 = -490.
  QCOMPARE(ScrollStrip(-480, 1600, 1110, true), -490);
}

void tst_MainWindow::dropDownOpensAndCloses() {
  auto w = frame();
  w->show();
  QWidget* menu = w->Pan_BtTopoConfigMenu;
  QVERIFY(menu->isHidden());
  w->Pan_BtTopoConfigMouseEnter(w->Pan_BtTopoConfig);
  QVERIFY(!menu->isHidden());
  // Four group heads of 30 pixels each; the sub-entries are hidden when the menu opens.
  QCOMPARE(menu->height(), 120);
  QCOMPARE(menu->width(), 216);
  QCOMPARE(static_cast<QLabel*>(w->menuEntry(0))->text(), QStringLiteral("              Controle de Oficios"));
  // Moving down into the drop-down keeps it open.
  const QPoint inside = menu->mapToGlobal(QPoint(10, 10));
  // The pointer's place is passed in as an argument, so the test decides where the pointer went.
  // This point lies inside the drop-down.
  w->Pan_BtTopoConfigMouseLeave(w->Pan_BtTopoConfig, inside);
  QVERIFY(!menu->isHidden());
  // Called with a child of the entry, because the pointer usually enters the picture on it; the
  // colour must still change on the entry itself.
  w->Pan_BtTopoConfigMouseEnter(w->menuEntry(3)->findChild<QWidget*>());
  QCOMPARE(PanelColor(w->menuEntry(3)), QColor(0x34474B));
  w->Pan_BtTopoConfigMouseLeave(w->menuEntry(3), inside);
  QCOMPARE(PanelColor(w->menuEntry(3)), QColor(0xFF8000));
  // Anywhere else closes it.
  w->Pan_BtTopoConfigMouseLeave(menu, menu->mapToGlobal(QPoint(300, 300)));
  QVERIFY(menu->isHidden());
}

void tst_MainWindow::dropDownGroups() {
  auto w = frame();
  w->Pan_BtTopoConfigMouseEnter(w->Pan_BtTopoConfig);
  w->Pan_BtTopoConfigMenu_OficiosClick(w->menuEntry(12));
  // Four heads and the five entries of the opened group make nine rows.
  QCOMPARE(w->Pan_BtTopoConfigMenu->height(), 30 * 9);
  // Opening another group closes the one opened before, as the list below shows: none of the
  // entries 13 to 17 is in it.
  clickOn(w->menuEntry(6));
  QStringList shown;
  for (int tag = 0; tag <= 17; ++tag)
    if (!w->menuEntry(tag)->isHidden()) shown << w->menuEntry(tag)->objectName();
  QCOMPARE(shown, (QStringList{"Pan_BtTopoConfigMenu_Oficios", "Pan_BtTopoConfigMenu_Financeiro",
                               "Pan_BtTopoConfigMenu_Protocolos", "Pan_BtTopoProtocoloRTD", "Pan_BtTopoProtocoloRPJ",
                               "Pan_BtTopoProtocoloPRTAPT", "Pan_BtTopoProtocoloPRTPRT", "Pan_BtTopoProtocoloPRTDST",
                               "Pan_BtTopoConfigMenu_Config"}));
  // Hidden entries take no room. The heads 0, 3 and 6 lie at 0, 30 and 60, the five sub-entries
  // follow from 90 to 210, and the next head comes at 240.
  QCOMPARE(w->menuEntry(6)->y(), 60);
  QCOMPARE(w->menuEntry(7)->y(), 90);
  QCOMPARE(w->menuEntry(11)->y(), 210);
  QCOMPARE(w->menuEntry(12)->y(), 240);
  // The open group stays open when its head is clicked again.
  clickOn(w->menuEntry(6));
  QVERIFY(!w->menuEntry(9)->isHidden());
}

void tst_MainWindow::menuItemsOpenTheirWindows() {
  auto w = frame();
  // Starts as true, so that false at the end also proves that the SASE dialog was opened.
  bool overlayDuringSase = true;
  DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown&) {
    if (d.objectName() == QLatin1String("Atd_SASE")) overlayDuringSase = DimmedModal::overlay() != nullptr;
    // Closes each dialog at once, or menuItemClick would not return.
    d.reject();
  });
  for (int tag : {1, 2, 4, 5, 13, 14, 15, 16, 17}) {
    w->Pan_BtTopoConfigMouseEnter(w->Pan_BtTopoConfig);
    w->menuItemClick(w->menuEntry(tag));
    // Choosing an entry hides the drop-down, with tag 1 as the one exception among these entries.
    QCOMPARE(w->Pan_BtTopoConfigMenu->isHidden(), tag != 1);
  }
  QStringList names;
  for (const DialogScript::Shown& s : DialogScript::shown()) names << s.name;
  // One dialog for each tag in the order of the loop. Tags 2 and 16 lead to the same settings
  // dialog.
  QCOMPARE(names, (QStringList{"sist_Oficio_Recebido", "sist_Configuracoes", "Caixa_Selos_Cadastro", "Atd_SASE",
                               "sist_Configuracoes_Noticias", "sist_Feriados", "sist_LoginUsuarios",
                               "sist_Configuracoes", "sist_DModule_Conect"}));
  QVERIFY(!overlayDuringSase);
  // No dimming may be left over the main window once the last dialog is closed.
  QCOMPARE(DimmedModal::overlay(), nullptr);
}

void tst_MainWindow::startPageTiles() {
  auto w = frame();
  Tsist_Principal_Chield* page = startPage(*w);
  QVERIFY(page);
  QCOMPARE(page->windowTitle(), QStringLiteral("Página Inicial"));
  // Short lookup by name; the result is null for a tile that does not exist.
  auto tile = [&](const char* name) { return page->findChild<QFrame*>(QString::fromLatin1(name)); };
  QCOMPARE(tile("bt_NtFirma")->height(), 177);
  QCOMPARE(tile("btNt_PtProtesto")->width(), 230);
  QCOMPARE(tile("btNt_PtProtesto")->property("tag").toInt(), 1010);
  clickOn(page->findChild<QWidget*>(QStringLiteral("btNt_PtProtesto_Img")));
  // The picture and the tile itself lead to the same window, so the second click adds no tab.
  clickOn(tile("btNt_PtProtesto"));
  QCOMPARE(w->tabs().size(), 3);
  QCOMPARE(w->activeWindow()->objectName(), QStringLiteral("Protesto"));
  // The border of a tile stands for the tile.
  clickOn(tile("bt_NtProcuracao"));
  QCOMPARE(w->activeWindow()->className(), QStringLiteral("TNotas_Procuracao"));
  QCOMPARE(w->activeWindow()->windowTitle(), QStringLiteral("Procuração"));
  clickOn(page->findChild<QWidget*>(QStringLiteral("btRPJ_Caption")));
  QCOMPARE(w->activeWindow()->objectName(), QStringLiteral("RPJ"));
  // The two permanent windows and the three modules opened so far.
  QCOMPARE(w->tabs().size(), 5);
  // Tiles that react to nothing.
  page->imgFirmaClick(tile("bt_NtAutenticacao"));
  // The handler is called directly, since a disabled tile gets no mouse clicks; it has to ignore
  // the tile on its own.
  page->imgFirmaClick(tile("Panel4"));
  page->imgFirmaClick(tile("btNt_CivilCasamento"));
  QVERIFY(!tile("Panel4")->isEnabled());
  QVERIFY(!tile("btNt_CivilCasamento")->isEnabled());
  QCOMPARE(w->tabs().size(), 5);
  QCOMPARE(DialogScript::shown().size(), 0);
  // On this tile the caption and the picture act differently: the caption reports that the module
  // is not available, while the picture starts the imaging.
  clickOn(page->findChild<QWidget*>(QStringLiteral("Panel2_Caption")));
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Módulo indisponível.")});
  QVERIFY(page->findChild<QLabel*>(QStringLiteral("btNt_RITalao_Caption"))->isHidden());
  QVERIFY(tile("bt_NtAtoNotarial")->isHidden());
  // Every pending module window says so.
  QVERIFY(w->activeWindow()->findChild<QLabel*>(QStringLiteral("lbPendente")));
}

void tst_MainWindow::startPageDeedBookImaging() {
  auto w = frame();
  Tsist_Principal_Chield* page = startPage(*w);
  QWidget* picture = page->findChild<QWidget*>(QStringLiteral("Panel2_Img"));
  // A copy of the settings, as the imaging window they are read from does not last beyond its
  // click.
  TArquivo seen;
  // Starts as true because the first answer, LIVRO, has to turn it to false.
  bool producao = true;
  int updates = 0;
  // Stands in for the imaging window and counts the calls of Atualizar().
  struct Probe : TDigitalizacaoWindow {
    int* updates;
    explicit Probe(int* u) : updates(u) { setObjectName(QStringLiteral("sist_Digitalizacao")); }
    void Atualizar() override { ++*updates; }
  };
  // The factory is a global. It is put back at the end, because the replacement refers to a local
  // counter.
  auto old = DigitalizacaoFactory;
  DigitalizacaoFactory = [&] { return new Probe(&updates); };
  // Cancelled: no imaging window.
  DialogScript::pushClick(QStringLiteral("btCancelar"));
  clickOn(picture);
  // Only the choice was shown; cancelling it must not reach the factory.
  QCOMPARE(DialogScript::shown().size(), 1);
  QCOMPARE(DialogScript::shown().first().title, QStringLiteral("    Diditalização"));
  QCOMPARE(DialogScript::shown().first().buttons, QStringList{QStringLiteral("Livro")});
  QCOMPARE(updates, 0);
  for (const QString& answer : {QStringLiteral("LIVRO"), QStringLiteral("DOCUMENTOS")}) {
    // First answer of each round. The choice must offer LIVRO again even after DOCUMENTS... was
    // never stored, so each round starts from the same default.
    DialogScript::push([answer](QDialog& d) {
      auto* cb = d.findChild<QComboBox*>(QStringLiteral("PRM001"));
      QCOMPARE(cb->currentText(), QStringLiteral("LIVRO"));
      cb->setCurrentText(answer);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
    // Second answer, given to the imaging window. The settings are read here, while it is open,
    // and it is then closed.
    DialogScript::push([&](QDialog& d) {
      auto& p = static_cast<TDigitalizacaoWindow&>(d);
      seen = p.Arquivo;
      producao = p.FProducao;
      d.reject();
    });
    clickOn(picture);
    // The main table and the picture settings are the same for both answers; table, type and
    // FProducao depend on the choice.
    QCOMPARE(seen.Matriz, QStringLiteral("tb_notas_escritura"));
    QCOMPARE(seen.Quality, 40);
    QVERIFY(!seen.Gracycale);
    if (answer == QLatin1String("LIVRO")) {
      QCOMPARE(seen.Tabela, QStringLiteral("tb_notas_escritura_livro"));
      QCOMPARE(seen.Tipo, TArquivo::LF);
      QVERIFY(!producao);
    } else {
      QCOMPARE(seen.Tabela, QStringLiteral("tb_notas_escritura_docs"));
      QCOMPARE(seen.Tipo, TArquivo::PT);
      QVERIFY(producao);
    }
  }
  // One refresh for each opened window and none for the cancelled choice.
  QCOMPARE(updates, 2);
  DigitalizacaoFactory = old;
}

void tst_MainWindow::startPageHoverRestoresColours() {
  auto w = frame();
  Tsist_Principal_Chield* page = startPage(*w);
  QStringList names{"btNt_PtProtesto", "btNt_PtDistribuicao", "btRTD_Integral"};
  for (const QString& n : names) {
    QWidget* img = page->findChild<QWidget*>(n + QStringLiteral("_Img"));
    QWidget* cap = page->findChild<QWidget*>(n + QStringLiteral("_Caption"));
    enterEvent(img);
    QCOMPARE(PanelColor(page->findChild<QWidget*>(n)), QColor(0x0080C0));
    // The caption is entered before the picture is left, so the two overlap. The tile must still
    // find its way back to its resting colour.
    enterEvent(cap);
    leaveEvent(img);
    leaveEvent(cap);
  }
  // Checked after all the tiles were visited, so a colour kept from one tile and given to another
  // would show.
  for (const QString& n : names) QCOMPARE(PanelColor(page->findChild<QWidget*>(n)), QColor(0xF5F5F5));
  QCOMPARE(page->Bt_Active_Color, QColor(Qt::white));
}

void tst_MainWindow::topBarUpdateAndLogOff() {
  int pending = 3;
  int checks = 0;
  int applied = 0;
  int started = 0;
  int stopped = 0;
  // The hooks must be in place before frame(), because the main window starts the checker while it
  // is being built.
  UpdateSeam().pendingCount = [&] { return pending; };
  UpdateSeam().checkNow = [&] { ++checks; };
  UpdateSeam().apply = [&] { ++applied; };
  UpdateSeam().startChecker = [&](Tsist_Principal&) { ++started; };
  UpdateSeam().stopChecker = [&] { ++stopped; };
  int logins = 0;
  ShowLoginSeam = [&](Tsist_Principal&) { ++logins; };
  {
    auto w = frame();
    QCOMPARE(started, 1);
    QCOMPARE(w->lbBuild->text(), QStringLiteral("Build: 100780."));
    QVERIFY(w->btTopUpdate->isHidden());
    // Queued before the click, as the question waits for its answer inside btTopUpdateClick.
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    w->btTopUpdateClick(w->btTopUpdate);
    // The number is padded to two digits: 3 becomes 03, while 12 stays as it is.
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Há 03 atualizações disponíveis, deseja aplicá-las agora?"));
    QCOMPARE(applied, 1);
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    w->btTopUpdateClick(w->btTopUpdate);
    // Still 1, so answering no applies nothing.
    QCOMPARE(applied, 1);
    DialogScript::pushKey(Qt::Key_Return);
    // The same handler serves both pictures; called with the "off" one it gives a message instead
    // of a question.
    w->btTopUpdateClick(w->btTopUpdateOff);
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("Não foi possivel verificar a disponibilidade de atualizações. Verifique sua conexão."));
    // Ctrl held: the update check instead of the log-off.
    w->btTopLogofClick(true);
    QCOMPARE(checks, 1);
    QCOMPARE(logins, 0);
    // Three updates are pending, so the check brings up the update picture.
    QVERIFY(!w->btTopUpdate->isHidden());
    // The hook reads this variable by reference, so the next check finds no updates and hides the
    // picture again.
    pending = 0;
    w->btTopLogofClick(true);
    QVERIFY(w->btTopUpdate->isHidden());
    w->btTopLogofClick(false);
    // Only the click without Ctrl leads to the login.
    QCOMPARE(logins, 1);
    QCOMPARE(w->tabs().size(), 2);
    w->btTopFecharClick();
    // Closing sets the request to end and leaves the window in place, so the test can go on.
    QVERIFY(TerminateRequested());
  }
  // The checker is stopped by the main window's destructor at the end of the block above.
  QCOMPARE(stopped, 1);
  QCOMPARE(UpdateQuestion(12), QStringLiteral("Há 12 atualizações disponíveis, deseja aplicá-las agora?"));
}

void tst_MainWindow::connectionDialogDefaults() {
  // Nothing is stored here, so each field below shows its built-in default.
  const IniFile empty{QString()};
  const ConnectionFields f = ReadConnectionFields(empty);
  QCOMPARE(f.servidor, QStringLiteral("127.0.0.1"));
  QCOMPARE(f.porta, QStringLiteral("3308"));
  QCOMPARE(f.banco, QStringLiteral("ledrano_v4"));
  QCOMPARE(f.usuario, QStringLiteral("root"));
  QCOMPARE(f.senha, QString());
  QCOMPARE(f.servicos, 3309);
  QCOMPARE(f.limitador, 100);
  QCOMPARE(f.guiche, QStringLiteral("0"));
  Tsist_DModule_Conect dlg;
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Configurar conexão"));
  QCOMPARE(dlg.edConf_Servidor->text(), QStringLiteral("127.0.0.1"));
  QCOMPARE(dlg.Lab_ConectStatus->text(), QStringLiteral("Conexao nao estabelecida"));
  QTemporaryDir dir;
  IniFile ini(dir.filePath(QStringLiteral("config.ini")));
  ConnectionFields typed = f;
  // The blank inside the address is dropped when the fields are written, but the parameters made
  // from the same fields keep it.
  typed.servidor = QStringLiteral("192.168. 0.10");
  // Below the smallest limit that is accepted; 100 is stored in its place.
  typed.limitador = 50;
  WriteConnectionFields(ini, typed);
  // A second object on the same path, so the values come from the file and not from what the first
  // one remembers.
  IniFile back(dir.filePath(QStringLiteral("config.ini")));
  QCOMPARE(back.readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_IP"), QString()), QStringLiteral("192.168.0.10"));
  QCOMPARE(back.readInteger(QStringLiteral("SISTEMA"), QStringLiteral("LIMITE"), 0), 100);
  QCOMPARE(ConnectionParamsOf(typed).server, QStringLiteral("192.168. 0.10"));
}

void tst_MainWindow::connectionDialogTestAndConfirm() {
  const DbParams good = TestDatabase::freshSchema();
  QTemporaryDir dir;
  const QString config = writeConfig(dir, good);
  Tsist_DModule dm(config);
  QVERIFY(dm.DATABASE.isConnected());
  Tsist_DModule_Conect dlg;
  // The stored password is never shown; an untouched field keeps it.
  const QString storedPassword = IniFile(config).readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PASS"), QString());
  QVERIFY(!storedPassword.isEmpty());
  QVERIFY(dlg.edConf_Senha->text().isEmpty());
  QVERIFY(dlg.edConf_Senha->placeholderText().contains(QStringLiteral("mantida")));
  // An empty password field stands for "unchanged", and fields() then hands out the stored text as
  // it is.
  QCOMPARE(dlg.fields().senha, storedPassword);
  QCOMPARE(dlg.edConf_Banco->text(), good.database);
  QCOMPARE(dlg.edConf_Porta->text(), good.port);
  // A failed test leaves the running connection alone.
  const QString goodPort = dlg.edConf_Porta->text();
  // Nothing listens on this port, so the test fails quickly.
  dlg.edConf_Porta->setText(QString::number(closedPort()));
  // Closes the error message that the failed test shows.
  DialogScript::pushKey(Qt::Key_Return);
  QVERIFY(!dlg.btTeste1Click());
  QVERIFY(DialogScript::texts().last().startsWith(QStringLiteral("Classe: EDatabaseError\rMensagem: ")));
  QCOMPARE(dlg.Lab_ConectStatus->text(), QStringLiteral("Erro: Conexão não estabelecida!"));
  QVERIFY(!dlg.form_btConfirmar->isEnabled());
  QVERIFY(!dlg.Img_ConectErro->isHidden());
  // The test uses a connection of its own, so the program can go on working while the user tries
  // other settings.
  QVERIFY(dm.DATABASE.ping());
  // Confirm tests first and writes nothing when the test fails.
  DialogScript::pushKey(Qt::Key_Return);
  // Called directly, since the button is disabled after the failed test.
  dlg.form_btConfirmarClick();
  // Read from the file anew; the port still is the one that works.
  QCOMPARE(IniFile(config).readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PORT"), QString()), good.port);
  dlg.edConf_Porta->setText(goodPort);
  dlg.edLimitador->setText(QStringLiteral("50"));
  dlg.edGuiche->setText(QStringLiteral("3"));
  // A successful test enables Confirm again.
  QVERIFY(dlg.btTeste1Click());
  QCOMPARE(dlg.Lab_ConectStatus->text(), QStringLiteral("Conexão estabelecida com sucesso!"));
  QVERIFY(dlg.form_btConfirmar->isEnabled());
  DialogScript::pushKey(Qt::Key_Return);
  dlg.form_btConfirmarClick();
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Configurações aplicadas com sucesso."));
  // The typed 50 is raised to 100, both in the running program and in the file, without a new
  // start.
  QCOMPARE(dm.LIMITE, 100);
  IniFile stored(config);
  QCOMPARE(stored.readInteger(QStringLiteral("SISTEMA"), QStringLiteral("LIMITE"), 0), 100);
  QCOMPARE(stored.readString(QStringLiteral("ATENDIMENTO"), QStringLiteral("GUICHE"), QString()), QStringLiteral("3"));
  QCOMPARE(stored.readInteger(QStringLiteral("SISTEMA"), QStringLiteral("SRV_SERV"), 0), 3309);
  // The program's connection must be usable after the new settings have been applied to it.
  QVERIFY(dm.DATABASE.ping());
  // Saving with an untouched password field writes the same stored text back, not an empty or
  // newly encoded one.
  QCOMPARE(stored.readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PASS"), QString()), storedPassword);
  TestDatabase::dropSchema();
}

namespace {
// Counts its repaints, which serves as a sign that the event loop is still turning.
class PaintCount : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};
}  // namespace

// A server that takes the connection and never answers: the test gives up
// at the connect time-out, and meanwhile the window goes on repainting.
void tst_MainWindow::connectionTestRunsOffTheWindowsThread() {
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QCOMPARE(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Connections are never accepted by the program. The kernel completes them from the queue on its
  // own, so the client gets through and then waits for a greeting that does not come.
  QCOMPARE(::listen(silent, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  Tsist_DModule_Conect dlg;
  // Just the port is replaced; the other fields keep what the dialog has loaded.
  dlg.edConf_Porta->setText(QString::number(ntohs(a.sin_port)));
  PaintCount window;
  window.resize(200, 100);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Atomic, as one thread writes it while the other reads it.
  std::atomic<bool> done{false};
  // Asks for a repaint every 100 ms from outside, because the window's own thread is busy inside
  // the button's handler.
  std::thread poke([&] {
    while (!done) {
      // Widgets may be touched only in their own thread, so the call is queued there. It runs only
      // if that thread handles events during the test.
      QMetaObject::invokeMethod(&window, [&] { window.update(); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Drops the repaints that came from showing the window.
  window.paints = 0;
  QElapsedTimer clock;
  clock.start();
  DialogScript::pushKey(Qt::Key_Return);
  // Returns when the attempt has given up and its error message has been closed.
  const bool ok = dlg.btTeste1Click();
  const qint64 took = clock.elapsed();
  done = true;
  // The thread is joined before the first check. A failing check leaves the function, and
  // destroying a thread that is still joinable ends the whole process.
  poke.join();
  ::close(silent);
  QVERIFY(!ok);
  // Keeps the attempt within a bounded wait; without a time-out it would go on for as long as the
  // server stays silent.
  QVERIFY2(took < 9000, qPrintable(QString::number(took)));
  // At one request every 100 ms, ten repaints mean that events were handled for about a second or
  // more of the wait.
  QVERIFY2(window.paints >= 10, qPrintable(QString::number(window.paints)));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
