/*
 * Opens reports and follow-up windows through replaceable function objects, so a caller never
 * names the concrete window. Abrir prefers AbrirSeam when set; the TalaoJanelas openers default to
 * a modal dialog shown by pendente.
 */
#include "real_estate/talao/TalaoRelatorio.h"

#include <memory>

#include "core/frame/ModuleForms.h"
#include "core/ui/ModalDimmed.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace TalaoRelatorio {
std::function<void(int, bool, const QStringList&)> AbrirSeam;

void Abrir(int id, bool exibirPerguntas, const QStringList& respostas) {
  if (AbrirSeam) {
    AbrirSeam(id, exibirPerguntas, respostas);
    return;
  }
  TRelatorio r;
  r.Abrir(id, exibirPerguntas, respostas);
}
}  // namespace TalaoRelatorio

namespace TalaoJanelas {
namespace {
void pendente(const char* cls, const char* name, const QString& caption) {
  // Takes the registered dialog if the class name is known, else a TDialogPending; either is owned
  // here and destroyed after the modal call.
  std::unique_ptr<QDialog> d(
      ModuleForms::hasDialog(QString::fromLatin1(cls))
          ? ModuleForms::createDialog(QString::fromLatin1(cls))
          : new TDialogPending(QString::fromLatin1(cls), QString::fromLatin1(name), caption));
  ShowModalDimmed(d.get());
}
}  // namespace

// The default returns false whatever happens in the dialog, so callers see nothing as saved.
std::function<bool(int)> Encaminhar = [](int) {
  pendente("TRI_00_Talao_02_Entrada", "RI_00_Talao_02_Entrada", QStringLiteral("Talão RI - Entrada"));
  return false;
};
std::function<void(int)> LancarAtos = [](int) {
  pendente("TRI_00_Talao_Atos", "RI_00_Talao_Atos", QStringLiteral("Editoração [ Registro de Imóveis ]"));
};
std::function<bool(const QString&)> EmitirCertidao = [](const QString&) {
  pendente("TRI_00_Talao_Certidoes", "RI_00_Talao_Certidoes", QStringLiteral("Certidão RI"));
  return false;
};
}  // namespace TalaoJanelas
