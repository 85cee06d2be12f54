#pragma once
// The death register "Registro de Óbito" (tb_pn_obito).
#include "registries/civil/CivilRegisterForm.h"

class QMenu;

namespace Obito {
// The complement a civil state proposes for a blank complement (empty for single).
QString complementoEstadoCivil(const QString& estadoCivil);
// The complement after a change of the civil state: one already typed stays.
QString complementoApos(const QString& estadoCivil, const QString& atual);
// The one birthplace choice: the office's city and state.
QString naturalidade(const QString& cidade, const QString& estado);
QList<CivilForm::Field> fields();
}  // namespace Obito

class TPN_Obito : public TCivilRegisterForm {
  Q_OBJECT
 public:
  explicit TPN_Obito(QWidget* parent = nullptr);
  QMenu* pmAverbacoes;
  void EstadoCivilChange();

 protected:
  void defaults() override;
};
