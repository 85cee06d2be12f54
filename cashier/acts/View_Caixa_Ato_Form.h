#pragma once
// The act dialog: the clerk types an act code, its description, the
// document value and the quantities, sees the six amounts of the fee record
// times the quantity, may give a percentage discount, and confirms.
#include <QDialog>
#include <memory>

#include "cashier/acts/AtoEntry.h"

class QLineEdit;
class QPushButton;
class QSpinBox;
class TImage;

class TAtd_AtoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAtd_AtoForm(QWidget* parent = nullptr);

  // The record to edit; Codigo is the code it had when the dialog opened.
  void SetAto(const ICaixaAtoPtr& ato);
  ICaixaAtoPtr Ato;
  int Codigo = 0;
  int Qtde() const { return entry_ ? entry_->qtde() : 0; }
  void SetQtde(int q);

  QLineEdit* edCodigo;
  QLineEdit* edDescricao;
  QLineEdit* edVrsValor;
  QSpinBox* edQtde;
  QSpinBox* edAux;
  QLineEdit* mmEMOLUMENTOS;
  QLineEdit* mmFermoju;
  QLineEdit* mmSelo;
  QLineEdit* mmFAADEP;
  QLineEdit* mmFRMMP;
  QLineEdit* mmISS;
  QLineEdit* mmTOTAL;
  QPushButton* btfind;
  QPushButton* btlimpar;
  QPushButton* btPercentual;
  QPushButton* btConfirmar;
  QPushButton* btCancelar;
  TImage* ImgClose;

  void AtualizarValores();
  void ProximoCampo();
  void btfindClick();
  void btlimparClick();
  void btPercentualClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  AtoFields fields() const;
  void disableAll();
  void apply(const AtoStep& step);
  bool refreshing_ = false;
  std::unique_ptr<AtoEntry> entry_;
};

// Opens the dialog on the record; the quantity confirmed, or 0 when cancelled.
// The record keeps whatever the clerk set.
int SelecionarAto(ICaixaAtoPtr& Ato);
