#pragma once
// The transfers of paid amounts to presenters: TProtesto_Repassar lists one
// presenter's paid titles not yet transferred and confirms a numbered batch;
// TProtesto_RepassarControle lists the batches of a date range, prints one
// and reverses one.
#include <QDialog>

#include "core/kernel/Money.h"

class DbConnection;
class MarkedListModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TImage;

class TProtesto_Repassar : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto_Repassar(DbConnection* db = nullptr, QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QPushButton* btListar;
  QTableView* DBGrid1;
  QLabel* lbTotalListado;
  QLabel* lbTotalSelecionado;
  QPushButton* btPagar;
  QPushButton* btControle;
  TImage* Image4;
  MarkedListModel* ClientDS;

  void CarregarApresentantes();
  void btListarClick();
  void btPagarClick();
  void btControleClick();
  void DBGrid1CellClick(int row, int column);
  void DBGrid1DblClick(int row);
  void DBGrid1TitleClick(int column);

  // The aggregates of the list.
  Money Soma_Listado() const;
  Money Soma_Repasse() const;
  Money Soma_Eletronico() const;
  Money Soma_Distribuicao() const;
  Money Soma_CustasPagas() const;
  Money Soma_Titulos() const;

 private:
  DbConnection& Connection() const;
  void atualizar();
  DbConnection* db_;
};

class TProtesto_RepassarControle : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_RepassarControle(DbConnection* db = nullptr, QWidget* parent = nullptr);

  QDateEdit* DataInicial;
  QDateEdit* DataFinal;
  QPushButton* PngSpeedButton1;
  QTableView* DBGrid1;
  QPushButton* btEstornar;
  QPushButton* btImprimir;
  TImage* Image4;
  QStandardItemModel* ClientDS;

  void PngSpeedButton1Click();
  void btEstornarClick();
  void btImprimirClick();
  // The batch number of the current row (0 without rows).
  int RepasseAtual() const;

 private:
  DbConnection& Connection() const;
  void ClientDSAfterScroll();
  DbConnection* db_;
};
