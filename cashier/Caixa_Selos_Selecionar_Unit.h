#pragma once
// The seal picker: the free seals of one type, as many preselected as the act
// needs; the clerk may move the selection, search, register a new series or
// write seals off. The seals handed out are reserved for this desk: the act
// uses them in its save (Seals::consumeSql) or lets them go when it is given
// up (Seals::release).
#include <QDialog>
#include <QStringList>
#include <functional>

#include "core/ui/sist_RelatorioFiltro_Unit.h"

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

class TCaixa_Selos_Selecionar : public QDialog {
  Q_OBJECT
 public:
  explicit TCaixa_Selos_Selecionar(QWidget* parent = nullptr);

  int QTDE = 0;
  int SELO = 0;
  bool OK = false;

  QLabel* Image1;
  QLabel* lbSolicitado;
  QLabel* lbSelecionado;
  QListWidget* ListNUMERO;
  QPushButton* btBuscar;
  QPushButton* btLimpar;
  QPushButton* btNovo;
  QPushButton* btExcluir;
  QPushButton* RelatorioEstoque;
  QPushButton* btCancelar;
  QPushButton* btConfirmar;
  QAction* AcCancelar;
  QAction* AcConfirmar;

  // Fills the list with the free seals of SELO (neither reserved nor used).
  void Carregar();
  // The selection step: completes the selection to QTDE walking forward from
  // the last selected item, round to the first.
  void ListNUMEROClick();
  void btBuscarClick();
  void btLimparClick();
  void btNovoClick();
  void btExcluirClick();
  void btConfirmarClick();
  void btCancelarClick();
  void RelatorioEstoqueClick();
  // The selected seal numbers from the top of the list down, trimmed.
  QStringList Selecionados() const;
  // The seals reserved on confirmation.
  QStringList Reservados;

 private:
  void reloadAndSelect();
};

// Asks the clerk for Quantidade.size() seals of type Tipo and returns them
// reserved for this desk, or an empty array: cancelled, cleared ("Limpar"),
// confirmed with a selection of other than N seals, or too few free seals.
// A caller that replaces seals it holds releases the old ones (Seals::release).
TArrayString SelecionarSelos(const TArrayString& Quantidade, int Tipo);

// Opens the seal stock report (1105) in the runner's preview; tests replace it.
extern std::function<void(QWidget* owner)> SealStockReportSeam;
// The number of the seal stock report.
constexpr int kSealStockReport = 1105;
