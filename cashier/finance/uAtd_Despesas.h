#pragma once
// The expense form: what the expense is, its document, due date and value,
// whether it goes to the daily book and is deductible, and, once paid, the
// payment date, the receipt and the source of the money. Saved on the desk's
// open cash register.
#include <QDialog>

#include "cashier/finance/Expenses.h"

class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TImage;
class TMaskEdit;
class TPanelButton;

class TAtd_Despesas : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TAtd_Despesas(QWidget* owner = nullptr, DbConnection* db = nullptr);

  // 0 for a new expense, else its id; after a save the id saved; a cancel sets 0.
  int Resultado = 0;

  QLabel* dsp_dbtNumero;
  QComboBox* dsp_dbtTipo;
  QPushButton* dsp_dbtTipoBt;
  QLineEdit* dsp_dbtDescricao;
  QLineEdit* dsp_dbtDocumento;
  TMaskEdit* dsp_dbtVencimento;
  QLineEdit* dsp_dbtvrsValor;
  QComboBox* dsp_dbtDiario;
  QComboBox* dsp_dbtDedutivel;
  TMaskEdit* dsp_dbtPgtoDt;
  QLineEdit* dsp_dbtPgtoComprovante;
  QComboBox* dsp_dbtPgtoFonte;
  QPushButton* dsp_dbtFonteBt;
  TPanelButton* btAtdPagCancelar;
  TPanelButton* btAtdPagConcluir;
  TImage* ImgClose;

  // The form of a new expense.
  void Limpar();
  // The form filled from a stored expense.
  void Carregar(const Expenses::Row& r);
  Expenses::Form Formulario() const;
  void btAtdPagConcluirClick();
  void done(int r) override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  DbConnection& db() const;
  void loadTipos();
  void loadFontes();
  QList<QWidget*> order_;
  DbConnection* db_;
};

// Enters a new expense on the desk's open cash register; true when one was saved.
bool NovaDespesa(DbConnection* db = nullptr);
// Edits or pays expense Id; true when it was saved.
bool EditarDespesa(int Id, DbConnection* db = nullptr);
