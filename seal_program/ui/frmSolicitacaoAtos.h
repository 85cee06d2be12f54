#pragma once
// "Atos do Atendimento": the act lines of one attendance with their seals and
// dates, ticked for the images. "Praticar Ato" binds a seal and a date to the
// current act, "Gerar Imagens" writes the seal and fee images of the ticked
// acts, "Confirmar" ends the dialog confirmed (the attendance may then be
// finished), "Fechar" ends it unconfirmed.
#include <vector>

#include "seal_program/requests/AttendanceActs.h"
#include "seal_program/ui/SealDialog.h"

class QAction;
class QStandardItemModel;
class QTableView;

namespace SealProgram {

class TfrmSolicitacaoAtos : public TSealDialog {
  Q_OBJECT
 public:
  explicit TfrmSolicitacaoAtos(QWidget* parent = nullptr);

  // Opens the dialog of the attendance; whether it ended confirmed.
  static bool SalvarSelos(int AtendimentoId);

  void Load(int atendimentoId, std::vector<ActRow> rows);
  const std::vector<ActRow>& Rows() const { return rows_; }
  int FId = 0;

  QTableView* grdAtos;
  QStandardItemModel* db_atendimento_atos;
  QAction* acPraticarAto;
  QPushButton* btGerarImagens;
  QPushButton* btConfirmar;
  QPushButton* btFechar;

  void PraticarAto();
  void GerarImagens();

 private:
  void showRow(int row);
  int currentRow() const;
  std::vector<ActRow> rows_;
};

}  // namespace SealProgram
