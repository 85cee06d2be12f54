#pragma once
// "Conclusão de Serviços [RTD]": the eDUT registrations still to send to the
// eDUT system, ticked; "Processar" sends the ticked ones.
#include <QDialog>

#include "registries/edut/EdutEnvio.h"

class QLabel;
class QTableWidget;
class TImage;
class TPanelButton;
class DbConnection;

class TRTD_B_SVR : public QDialog {
  Q_OBJECT
 public:
  explicit TRTD_B_SVR(QWidget* parent = nullptr);

  QTableWidget* DBGrid;
  QLabel* lbTitulo;
  TPanelButton* btProcessar;
  TPanelButton* btFechar;
  TImage* form_ImgClose;
  QList<EdutEnvio::Item> Itens;

  // Fills the list from the database.
  void Carregar();
  void btProcessarClick();
  // A click on a cell of the first column ticks or unticks its row; on the
  // first column's title, every row.
  void DBGridCellClick(int row, int column);
  void DBGridTitleClick(int column);

 private:
  void refresh();
  void updateLabel();
};

// Opens the batch sender over the RTD window (the functions menu).
void AbrirRTD_B_SVR(QWidget* owner);
// Registers the batch sender with the frame.
void InstallEdutWindows();
