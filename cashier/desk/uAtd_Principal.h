#pragma once
#include <functional>
// The attendance desk: the module window the main window opens at start-up
// as its first tab. The clerk starts an attendance, types the client, adds
// acts with their fees, discounts them and finalises; the desk also keeps the
// logged-in user's open cash register.
#include <QDate>
#include <vector>

#include "cashier/attendance/AttendanceSave.h"
#include "core/frame/ModuleForms.h"

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QShortcut;
class QKeySequence;
class DbConnection;
class TAtd_Financeiro;

class TAtd_Principal : public TModuleForm {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TAtd_Principal(DbConnection* db = nullptr);
  ~TAtd_Principal() override;
  // The desk's single instance, or null.
  static TAtd_Principal* Instance();

  int Guiche = 0;
  bool Change() const { return FChange; }
  void SetChange(bool v) { FChange = v; }
  int Id() const { return FId; }
  void SetID(int Value);
  const QString& Atendimento() const { return FAtendimento; }
  int Caixa() const { return FCaixa; }
  Q_INVOKABLE void SetCAIXA(int Value);
  // The desk's keys are shortcuts of its pages; behind another module window
  // they are off, so that window's keys reach it.
  void SetFront(bool front) override;

  bool Abrir(int Identificador);
  bool Validar();
  bool Salvar();
  void Fechar();
  void tabDetalheAgrupar();
  void AddAto(int Identificador, const ICaixaAto& Ato);
  // Adds quantidade copies of a new line to the regrouped lines and changes
  // only the grid rows it touches.
  void AdicionarLinhas(const Attendance::Line& linha, int quantidade);

  // The actions of the page's buttons.
  void Iniciar();
  void NovoAto();
  void Apagar();
  void Desconto();
  void Detalhar();
  void CopiarDetalhe();
  void BuscarNome();
  void MostrarNumero();
  void Finalizar();
  void Cancelar();
  void AbrirCaixaMenu();
  void FecharCaixaMenu();
  void Faturado();

  // The lines as the desk holds them, and the grouped lines of the grid.
  const std::vector<Attendance::Line>& tabDetalhe() const { return lines_; }
  const std::vector<Attendance::Group>& tabGrupo() const { return groups_; }
  bool Detalhado() const { return detalhado_; }
  Attendance::Header header() const;

  bool CanClose() override { return false; }

  QTabWidget* pcPrincipal;
  QWidget* tsAtendimento;
  QWidget* tsFinanceiro;
  TAtd_Financeiro* Financeiro = nullptr;  // the page "Controle Financeiro", once it has been current
  QWidget* pnLista;
  QWidget* pnEntrada;
  QLineEdit* AtendEdNumero;
  QDateEdit* AtendEdData;
  QLineEdit* AtendEdDocumento;
  QLineEdit* AtendEdNome;
  QPlainTextEdit* AtendEdObservacao;
  QTableWidget* DBGridAtos;
  QLabel* lbTotal;
  QPushButton* btIniciar;
  QPushButton* btBusca;
  QPushButton* btImprimir;
  QPushButton* btFuncoes;
  QPushButton* btNomeBusca;
  QPushButton* btNumero;
  QPushButton* btNovo;
  QPushButton* btApagar;
  QPushButton* btDesconto;
  QPushButton* btDetalhar;
  QPushButton* btFinalizar;
  QPushButton* btCancelar;
  QMenu* pmFuncoes;
  QAction* miFaturado;
  QAction* miAbrirCaixa;
  QAction* miFecharCaixa;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  DbConnection& db() const;
  void fillGrid();
  void setGridRow(int row, const Attendance::Line& l, int qtde);
  // The act lines the grid's selection stands for (the current row when none is selected).
  std::vector<int> selectedLines();
  void documentoEnter();
  void documentoLeave();
  // A key of the page, working wherever the focus is while the page shows.
  void pageKey(QWidget* page, const QKeySequence& key, std::function<void()> run);

  DbConnection* db_;
  bool FChange = false;
  int FId = 0;
  QString FAtendimento;
  int FCaixa = 0;
  bool detalhado_ = false;
  std::vector<Attendance::Line> lines_;
  std::vector<Attendance::Group> groups_;
  bool regrouped_ = false;  // groups_ and the grid stand for lines_
  Money total_;
  QList<QShortcut*> keys_;
};

// Registers the desk with the main window's module windows.
void InstallAttendanceWindows();
