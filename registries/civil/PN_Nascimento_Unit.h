#pragma once
// The birth register "Registro de Nascimento" (tb_pn_nacimento).
#include "registries/civil/CivilRegisterForm.h"

class QMenu;

namespace Nascimento {
// The note "Paternidade" puts in Observacao.
QString paternidadeText();
QList<CivilForm::Field> fields();
}  // namespace Nascimento

class TPN_Nascimento : public TCivilRegisterForm {
  Q_OBJECT
 public:
  explicit TPN_Nascimento(QWidget* parent = nullptr);
  QMenu* pmAverbacoes;
  // Replaces the note; a note already written is replaced only when the clerk agrees.
  void Paternidade();

 protected:
  void defaults() override;
};

void InstallCivilRegisterWindows();
