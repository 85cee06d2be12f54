#pragma once
// "Controle de Atendimento": attendances by number, or by date range and
// client, a page of 100 at a time with the count of all; for the current one
// the acts dialog ("Salvar Selos"), or the acts dialog and, when it ends
// confirmed, the attendance finished ("Finalizar").
#include <QWidget>
#include <memory>
#include <vector>

#include "seal_program/requests/AttendanceListing.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace SealProgram {

class TfrmSolicitacao : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSolicitacao(QWidget* parent = nullptr);
  static TfrmSolicitacao* New(QWidget* parent = nullptr);

  QLabel* lbTitulo;
  QLineEdit* edtAtendimento;
  QDateEdit* edtDataInicial;
  QDateEdit* edtDataFinal;
  QComboBox* cbSituacao;
  QLineEdit* edtCliente;
  QPushButton* btAlterarSolicitacao;
  QPushButton* btListar;
  QPushButton* btSalvarSelos;
  QPushButton* btFinalizar;
  QTableView* grdAtendimentos;
  QStandardItemModel* tb_db_atendimento;
  QPushButton* btAnterior;
  QPushButton* btProxima;
  QLabel* lbContagem;

  void Listar();
  void SalvarSelos();
  void Finalizar();
  // Shows or hides the buttons for the current row.
  void ButtonRule();
  const std::vector<AttendanceRow>& Rows() const { return rows_; }

 private:
  void CarregarAtendimentos(std::vector<AttendanceRow> rows);
  void showCount();
  int currentRow() const;
  std::unique_ptr<AttendanceListing> listing_;
  std::vector<AttendanceRow> rows_;
};

}  // namespace SealProgram
