// ledrano_gallery: pictures of the program's windows for review.
//   ledrano_gallery CONFIG.ini OUTDIR
// Runs on a display of the size to be pictured (scripts/screenshot gallery
// starts one per size). Builds the main window as start-up does, opens the
// menu and every dialog the frame reaches, and saves each as OUTDIR/NN_name.png;
// a dialog is pictured over the dimmed main window, as the user sees it.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <map>
#include <QTimer>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/AppState.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/login/LoginWindows.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/AppStyle.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/app/Modules.h"
#include "core/app/gallery/GalleryKit.h"

namespace Gallery {
extern QString g_out;
extern Tsist_Principal* g_main;
std::map<std::string, std::function<void()>>& sections();
}  // namespace Gallery
using namespace Gallery;


int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    qCritical("usage: ledrano_gallery CONFIG.ini OUTDIR");
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(g_out);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallLedranoLook(app);
  InstallModules();
  ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });

  // Every dialog is pictured, then answered: cancelled, unless a step
  // below queued another answer for it.
  DialogScript::reset();
  DialogScript::setModalLoop(true);
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
    saveDialog(d, d.objectName().isEmpty() ? shown.kind : d.objectName());
    dismiss(d);
  });

  Tsist_DModule dmodule(QString::fromLocal8Bit(argv[1]));
  // The register of users shows what a MASTER sees.
  try {
    auto q = NewQryCONSULTA();
    q->setSQL(QStringLiteral("select id, nick from sistema_usuarios order by id limit 1"));
    q->open();
    if (!q->eof()) {
      dmodule.UsuarioID = q->fieldByName(QStringLiteral("id")).asInteger();
      dmodule.UsuarioNick = q->fieldByName(QStringLiteral("nick")).asString();
    }
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
  }

  Tsist_Principal main;
  g_main = &main;
  main.ShowFormChild(QStringLiteral("TAtd_Principal"));
  main.ShowFormChild(QStringLiteral("Tsist_Principal_Chield"));
  main.show();
  settle();
  saveMain(QStringLiteral("pagina_inicial"));

  // The login, as start-up shows it.
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) {
    saveDialog(d, d.objectName());
    dismiss(d);
  });
  ResetTerminateRequest();
  if (ShowLoginSeam) ShowLoginSeam(main);
  ResetTerminateRequest();
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
    saveDialog(d, d.objectName().isEmpty() ? shown.kind : d.objectName());
    dismiss(d);
  });

  // A tile under the pointer.
  auto* page = main.findChild<Tsist_Principal_Chield*>();
  if (QWidget* t = page->findChild<QWidget*>(QStringLiteral("btNt_PtProtesto_Img"))) {
    page->BtMouseEnter(t);
    saveMain(QStringLiteral("pagina_inicial_realce"));
    page->BtMouseLeave(t);
  }

  // The menu: its heads, then each group open.
  main.Pan_BtTopoConfigMouseEnter(main.Pan_BtTopoConfig);
  saveMain(QStringLiteral("menu"));
  for (int head : {0, 3, 6, 12}) {
    main.Pan_BtTopoConfigMenu_OficiosClick(main.menuEntry(head));
    if (head == 12) main.Pan_BtTopoConfigMouseEnter(main.menuEntry(15));
    saveMain(QStringLiteral("menu_grupo%1").arg(head));
  }
  main.Pan_BtTopoConfigMenu->hide();
  main.MenuVisible();

  // Every dialog of the menu (the users register among them).
  for (int tag : {15, 14, 13, 16, 17, 1, 4, 5, 7}) {
    main.Pan_BtTopoConfigMenu_OficiosClick(main.menuEntry(tag < 3 ? 0 : tag < 6 ? 3 : tag < 12 ? 6 : 12));
    main.menuItemClick(main.menuEntry(tag));
    settle();
  }
  main.Pan_BtTopoConfigMenu->hide();
  main.MenuVisible();

  // The kernel's boxes and the start page's own dialogs.
  ShowMessageBox(QStringLiteral("Módulo indisponível."));
  AskYesNo(UpdateQuestion(3));
  ChooseItem(QStringLiteral("Protesto de Títulos"),
             {QStringLiteral("Exportar Arquivo Serasa"), QStringLiteral("Controle Administrativo")}, {7, 6});
  AskPermission(QStringLiteral("USUCAD"));
  // The deed books' question, answered "LIVRO", then the imaging window.
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
    saveDialog(d, d.objectName().isEmpty() ? shown.kind : d.objectName());
    auto* ok = d.findChild<QWidget*>(QStringLiteral("btConfirmar"));
    if (ok && d.objectName() != QLatin1String("sist_Digitalizacao")) DialogScript::click(ok);
    else dismiss(d);
  });
  page->Image2Click();
  DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
    saveDialog(d, d.objectName().isEmpty() ? shown.kind : d.objectName());
    dismiss(d);
  });

  // Every module tab open: the strip scrolls the last one into view.
  for (const char* cls : {"TProtesto", "TDistribuicao", "TRI_00_Talao_00_Principal", "TNotas_Autografo",
                          "TNotas_Procuracao", "TRTD", "TRPJ", "TPN_Nascimento", "TPN_Obito"})
    main.ShowFormChild(QString::fromLatin1(cls));
  saveMain(QStringLiteral("abas"));
  // Each module window in front, as itself.
  for (const char* cls : {"TProtesto", "TDistribuicao"}) {
    if (TModuleForm* w = main.ShowFormChild(QString::fromLatin1(cls))) {
      settle();
      saveMain(w->objectName());
    }
  }
  main.ShowFormChild(QStringLiteral("TAtd_Principal"));
  saveMain(QStringLiteral("atendimento"));

  // Each module's own windows.
  for (auto& [key, run] : sections()) {
    pictureAndDismiss();
    run();
  }
  return 0;
}
