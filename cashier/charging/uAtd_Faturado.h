#pragma once
// "Faturado": the acts done in the office's other modules that are not charged
// yet, per sector and client; the marked ones are posted as one attendance.
#include <QDialog>
#include <vector>

#include "cashier/charging/PendingActs.h"

class DbConnection;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class TImage;

class TAtd_Faturado : public QDialog {
  Q_OBJECT
 public:
  // Works on the connection given (none: the data module's).
  explicit TAtd_Faturado(QWidget* parent = nullptr, DbConnection* connection = nullptr);

  QComboBox* fatCbSetor;
  QDateEdit* fatDtLimite;
  QWidget* fatPnParamsProtesto;
  QComboBox* fatProtestoClientes;
  QLabel* lbTitulo;
  QPushButton* fatbtNovo;
  QCheckBox* cbAtendimento;
  QTableWidget* GridFaturado;
  TImage* ImgClose;

  void fatCbSetorChange();
  void fatDtLimiteChange();
  void fatProtestoClientesChange();
  void fatbtConfSelosClick();

  // The pending-act list as shown.
  const std::vector<Charging::PendingAct>& tbFaturadoServicos() const { return rows_; }
  // The user who posts (the logged-in user unless a test sets another).
  int usuarioId = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void cxGridDBTableView1KeyDown(int key);
  void fill(std::vector<Charging::PendingAct> rows);
  void setMark(int row, bool on);
  void refill();
  Charging::Sector sector() const;
  DbConnection& db();
  DbConnection* connection_;
  std::vector<Charging::PendingAct> rows_;
  bool filling_ = false;
};

// Opens the window from the desk: one instance, named "FFaturado", shown
// modally and freed.
void AbrirFaturado(QWidget* owner = nullptr);
// Registers "TAtd_Faturado", which the attendance desk opens.
void InstallChargingWindows();
