#pragma once
// "Notificação de devedores": the boleto remittance of notification fees.
// Remessa lists the titles that need a boleto and writes a new remittance
// (file and stamps as one unit); Consulta lists an earlier remittance of a
// date and writes its file again, or undoes it.
#include <QDate>
#include <QDialog>
#include <QList>

#include "protest/boleto/BoletoRemessa.h"

class DbConnection;
class MarkedListModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class TImage;

class TProtesto_Notificar_Remessa : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto_Notificar_Remessa(DbConnection* db = nullptr, QWidget* parent = nullptr);

  QPushButton* btRemessa;
  QPushButton* btConsulta;
  QDateEdit* dtData;
  QWidget* PanelRemessa;
  QPushButton* btListar;
  QPushButton* btGerarArquivo;
  QPushButton* btVoltarRemessa;
  QWidget* PanelConsulta;
  QPushButton* btBuscarRemessas;
  QComboBox* cbRemessa;
  QPushButton* btRefazer;
  QPushButton* btDesfazer;
  QPushButton* btVoltarConsulta;
  QTableView* DBGrid;
  MarkedListModel* Lista;
  QLabel* lbTotal;
  QPushButton* btFechar;
  TImage* form_ImgClose;

  void btRemessaClick();
  void btConsultaClick();
  void btListarClick();
  void btVoltarRemessaClick();
  void btBuscarRemessasClick();
  void cbRemessaSelect();
  void btVoltarConsultaClick();
  void btGerarArquivoClick();
  void btRefazerClick();
  void btDesfazerClick();

  // The folder of the files ("Diretório de Arquivos"); empty when cancelled.
  static QString SelecionarDiretorio();
  // The path of the last file written (empty when none).
  QString UltimoArquivo;

 private:
  bool consulta() const;
  void carregar(const QList<BoletoRemessaTitulo>& titulos);
  QList<BoletoRemessaTitulo> marcados() const;
  void gerar(bool retificador);
  void contar();

  DbConnection* db_;
  QList<BoletoRemessaTitulo> titulos_;  // by list row id
};
