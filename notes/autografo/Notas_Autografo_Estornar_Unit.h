#pragma once
// The recognition history "Autografo [ Histórico de Reconhecimentos ]": the
// search, the reprint of a stamp and the same-day reversal.
#include <QDialog>
#include <QList>
#include <functional>

#include "notes/autografo/Estorno.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;
class TImage;
class TPanelButton;

class TNotas_Autografo_Estornar : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Autografo_Estornar(QWidget* parent = nullptr);

  QList<Estorno::Linha> Lista;
  QComboBox* cbLocal;
  QLineEdit* edValor;
  QDateEdit* edDataInicial;
  QDateEdit* edDataFinal;
  TPanelButton* btPesquisar;
  TPanelButton* btReimprimir;
  TPanelButton* btEstornar;
  QTableWidget* DBGrid;
  TImage* form_ImgClose;
  // The card window's stamp print.
  std::function<void(const QString& chave)> Imprimir;

  void Pesquisar();
  void Reimprimir();
  void Estornar();
  int Atual() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
};
