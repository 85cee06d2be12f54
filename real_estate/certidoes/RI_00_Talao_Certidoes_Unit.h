#pragma once
// TRI_00_Talao_Certidoes: the objects of a certificate request, checked
// against the receipt books of the last 30 days, and on confirmation the
// certificate and search acts handed to the finalisation window.
#include <QDialog>

#include "real_estate/certidoes/Certidoes.h"

class QDateEdit;
class QLineEdit;
class QToolButton;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_00_Talao_Certidoes : public QDialog {
  Q_OBJECT
 public:
  enum TEstado { Consultar = 0, Adicionar = 1, Confirmar = 2 };
  explicit TRI_00_Talao_Certidoes(QWidget* parent = nullptr);

  // Shows the window; after "Confirmar" builds the acts, concludes the
  // attendance's book, shows the finalisation and returns true.
  static bool New(const QString& AtendimentoNumero);

  void SetEstado(TEstado e);
  TEstado Estado() const { return estado_; }
  void ConsultarClick();
  void AdicionarClick();
  TCertidao Dados() const;

  int Resultado = 0;
  TClientDataSet* cdsLista = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QLineEdit* edObjeto = nullptr;
  QLineEdit* edNumero = nullptr;
  QDateEdit* edData = nullptr;
  QLineEdit* EdDescricao = nullptr;
  QToolButton* btConsultar = nullptr;
  QToolButton* btCancelarItem = nullptr;
  QToolButton* btAdicionar = nullptr;
  TPanelButton* btProcessar = nullptr;
  TPanelButton* btConfirmar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void listaMudou();
  TEstado estado_ = Consultar;
};
