#pragma once
// The payment of an attendance: the cashier takes payment lines (form,
// document, due date, destination, value) until they cover exactly what is
// still due, and they are recorded on the desk's cash register in one unit.
#include <QDialog>
#include <vector>

#include "cashier/attendance/Payment.h"

class DbConnection;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TImage;

class TAtd_Recebimento : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TAtd_Recebimento(QWidget* owner = nullptr, DbConnection* db = nullptr);

  // Takes the payment of the attendance whose act lines come to Debito.
  // Payments taken before stay and count as paid. True when the lines were
  // recorded; on a failure Msg holds the database's message.
  bool ReceberPgto(int FAtendimento, Money Debito, QString& Msg);

  Money vrDebito;  // what is still due, to the cent
  bool Resultado = false;
  // The lines taken so far.
  const std::vector<Payment::Line>& Linhas() const { return lines_; }

  QStackedWidget* pnPaginas;
  QWidget* pnLista;
  QWidget* pnItem;
  QTableWidget* ds_caixa_mov_pgto;
  QPushButton* btAtdRecItemNovo;
  QPushButton* btAtdRecItemExcluir;
  QComboBox* edDestino;
  QPushButton* btDestinoLista;
  QComboBox* edForma;
  QPushButton* btFormaLista;
  QLineEdit* edFormaDoc;
  QDateEdit* edVencimento;
  QLineEdit* btAtdRecEdValor;
  QPushButton* btAtdRecItemLimpar;
  QPushButton* btAtdRecItemCancelar;
  QLabel* lbTotal;
  QLabel* lbPago;
  QLabel* lbSaldo;
  TImage* ImgClose;

  void NovaEntrada();
  void TomarLinha();
  void ExcluirLinha();
  void MostrarLista();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  DbConnection& db() const;
  void loadLists();
  void refreshFooter();
  void fillGrid();
  DbConnection* db_;
  std::vector<Payment::Line> lines_;
};
