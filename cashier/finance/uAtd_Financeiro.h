#pragma once
// The desk's page "Controle Financeiro", shown while the user has an open
// cash register: today's receipts, taken or reversed on the register, and
// the office's expenses with their filters.
#include <QWidget>
#include <vector>

#include "cashier/finance/Receipts.h"

class DbConnection;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TAtd_Principal;

class TAtd_Financeiro : public QWidget {
  Q_OBJECT
 public:
  // db null: the data module's connection.
  TAtd_Financeiro(TAtd_Principal* desk, DbConnection* db, QWidget* parent = nullptr);

  // "Atualizar [F5]": today's receipts of the ticked kinds.
  void Atualizar();
  // "Receber[F6]" / "Estornar[F6]" on the current receipt.
  void ReceberEstornar();
  // The details box of the current receipt.
  void Detalhar();
  // The expense buttons and the filter.
  void Cadastrar();
  void Pagar();
  void Filtrar();
  // F5 and F6 while the page is active; true when the key was taken.
  bool handleKey(int key);

  const std::vector<Receipts::Receipt>& Recebimentos() const { return receipts_; }
  const std::vector<Receipts::ExpenseLine>& Despesas() const { return expenses_; }
  Receipts::ExpenseFilter Filtro() const;

  QCheckBox* ckPendentes;
  QCheckBox* ckPagos;
  QPushButton* btAtualizar;
  QPushButton* btReceber;
  QTableWidget* tabOrcamento;
  QComboBox* cbFiltro;
  QStackedWidget* pnFiltros;
  QLineEdit* edNumero;
  QDateEdit* edPagamentoDe;
  QDateEdit* edPagamentoAte;
  QDateEdit* edVencimentoDe;
  QDateEdit* edVencimentoAte;
  QPushButton* btFiltrarNumero;
  QPushButton* btFiltrarPagamento;
  QPushButton* btFiltrarVencimento;
  QPushButton* btCadastrar;
  QPushButton* btPagar;
  QTableWidget* tabDespesas;

 private:
  DbConnection& db() const;
  const Receipts::Receipt* current() const;
  void updateCaption();
  void fillReceipts();
  void fillExpenses();
  void clearExpenses();
  bool mayReverse();
  TAtd_Principal* desk_;
  DbConnection* db_;
  std::vector<Receipts::Receipt> receipts_;
  std::vector<Receipts::ExpenseLine> expenses_;
};
