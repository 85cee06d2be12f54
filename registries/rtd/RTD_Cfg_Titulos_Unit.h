#pragma once
// "RTD - Cadastro de Titulos": the natures of each category and the figures
// (roles) of the parties of each nature, on the register-form controller.
#include <QDialog>

#include "core/controller/ControlesHost.h"

class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TClientDataSet;
class TDBGrid;
class TListQuery;
class Tsist_Controles_Botoes;

class TRTD_Cfg_Titulos : public QDialog, public TControlesHost {
  Q_OBJECT
 public:
  explicit TRTD_Cfg_Titulos(DbConnection* db = nullptr, QWidget* parent = nullptr);
  ~TRTD_Cfg_Titulos() override;

  static QString ListSQL() { return QStringLiteral("select * from tb_rtd_titulos <%WHERE%> "); }

  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_rtd_titulos;
  TListQuery* tb_rtd_titulos_partes;
  TClientDataSet* ds_tb_rtd_titulos_partes;

  QLineEdit* DBTID;
  QComboBox* DBTTIPO;
  QLineEdit* DBTNATUREZA;
  TDBGrid* dbgFiguras;
  QLineEdit* edFigura;
  // The figures' navigator.
  QPushButton* nvFirst;
  QPushButton* nvPrior;
  QPushButton* nvNext;
  QPushButton* nvLast;
  QPushButton* nvInsert;
  QPushButton* nvDelete;
  QPushButton* nvEdit;
  QPushButton* nvPost;
  QPushButton* nvCancel;

  // A click on a cell of the figure grid (its "Padrão" or "Apresentante" column).
  void FiguraCellClick(int row, const QString& column);
  void FiguraInserir();
  void FiguraGravar();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool editando() const;
  DbConnection* db_;
};
