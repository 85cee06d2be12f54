/*
 * Installs the functions that open the login, the connection window and the dialogs of the menu,
 * and the one that logs off. No window is made here: the stored functions find or create theirs
 * when they are called, so this must run before any of them is needed.
 */
#include "core/login/LoginWindows.h"

#include <QGuiApplication>
#include <memory>

#include "core/frame/AppState.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_DModule_Conect_Unit.h"
#include "core/login/sist_LoginUsuarios_Unit.h"
#include "core/login/sist_Login_Unit.h"
#include "core/settings/sist_Configuracoes_Noticias_Unit.h"
#include "core/settings/sist_Configuracoes_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/settings/sist_Feriados_Unit.h"
#include "core/ui/AppComponents.h"
#include "core/ui/ModalDimmed.h"

void InstallLoginWindows() {
  ShowLoginSeam = [](Tsist_Principal&) {
    if (!ShowLoginDialog()) RequestTerminate();
  };
  LoginSeams::OpenConnectionDialog = [] {
    auto* form = FindOwnedForm<Tsist_DModule_Conect>(QStringLiteral("sist_DModule_Conect"));
    // Frees the form only if it was made here; one found open is left to its owner. It dies with
    // this function, so ShowModalDimmed must not return before the window is closed.
    std::unique_ptr<Tsist_DModule_Conect> owned;
    if (!form) {
      owned = std::make_unique<Tsist_DModule_Conect>();
      form = owned.get();
    }
    ShowModalDimmed(form);
  };
  ModuleForms::registerDialog(QStringLiteral("Tsist_LoginUsuarios"), [] { return CreateUsersRegister(); });
  ModuleForms::registerDialog(QStringLiteral("Tsist_Feriados"), [] { return new Tsist_Feriados; });
  ModuleForms::registerDialog(QStringLiteral("Tsist_Configuracoes"), [] { return CreateConfiguracoes(); });
  ConfiguracoesSeams::Logoff = [] {
    // Ctrl is read at the moment of the log-off, not at installation. Without a main window
    // nothing happens.
    if (auto* main = FindOwnedForm<Tsist_Principal>(QStringLiteral("sist_Principal")))
      main->btTopLogofClick(QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
  };
  ModuleForms::registerDialog(QStringLiteral("Tsist_Configuracoes_Noticias"),
                              [] { return new Tsist_Configuracoes_Noticias; });
}
