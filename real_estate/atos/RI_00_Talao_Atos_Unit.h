#pragma once
// TRI_00_Talao_Atos: the acts of one protocol during editing, kept in memory
// with what changed and written in one script on "Salvar".
#include <QDialog>

#include "real_estate/atos/AtosProtocolo.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class TImage;
class TMaskEdit;
class TPanelButton;

class TRI_00_Talao_Atos : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_Atos(QWidget* parent = nullptr);
  ~TRI_00_Talao_Atos() override;

  // Creates the window, loads the protocol, shows it modally and frees it.
  static void Lancar(int protocoloId);

  void Load(int AProtocoloID);
  bool NovoAto(bool Duplicar);
  void SetChange(bool Value);
  void TabVisible();
  void TabRefresh();
  void TabFirst();
  void TabNext();
  void TabPrior();
  void TabSetFocus();
  void Duplicar() {}
  void Salvar();
  void Excluir();
  void MudarProtocolo();
  // Moves to the act at that index of tb_atos (none: -1).
  void IrPara(int index);
  int Atual() const { return atual_; }
  int TabAtual() const { return FTab; }
  bool Alterado() const { return FChange; }

  TAtosProtocolo dados;  // tb_atos with its parties and properties
  bool FChange = false;
  bool FProcess = false;
  int FTab = 0;

  QLabel* lbProtocolo = nullptr;
  QDateEdit* edDtProtocolo = nullptr;
  QComboBox* cbNatureza = nullptr;
  QLabel* btNatureza = nullptr;
  QTableWidget* gridAtos = nullptr;
  QLabel* pnNenhumAto = nullptr;
  TPanelButton* FButton[4] = {};
  QWidget* FPanel[4] = {};
  // Page 0.
  QLineEdit* edTituloAux = nullptr;
  TMaskEdit* edDataAux = nullptr;
  QLabel* lbValorAux = nullptr;
  QLineEdit* edValorAux = nullptr;
  // Page 1.
  QComboBox* cbTitulo = nullptr;
  TMaskEdit* edData = nullptr;
  QLineEdit* edValorAlienacao = nullptr;
  QLineEdit* edValorAvaliacao = nullptr;
  TMaskEdit* edDoiDtAlienacao = nullptr;
  QComboBox* cbDoiFormaPgto = nullptr;
  QComboBox* cbDoiNatureza = nullptr;
  QLineEdit* edDoiNaturezaComplementar = nullptr;
  // Page 2: the act's properties.
  QTableWidget* gridReal = nullptr;
  TPanelButton* btRealNovo = nullptr;
  TPanelButton* btRealExcluir = nullptr;
  QWidget* pnRealEntrada = nullptr;
  QComboBox* cbIndicadoReal = nullptr;
  TPanelButton* btRealCancelar = nullptr;
  TPanelButton* btRealConfirmar = nullptr;
  TPanelButton* btRealSelecionar = nullptr;
  // Page 3: the act's parties.
  QTableWidget* gridPessoal = nullptr;
  TPanelButton* btPessoalNovo = nullptr;
  TPanelButton* btPessoalExcluir = nullptr;
  TPanelButton* btAnteriores = nullptr;
  QWidget* pnPessoalEntrada = nullptr;
  QLineEdit* edIdentificacao = nullptr;
  QComboBox* cbFigura = nullptr;
  QLineEdit* edParticipacao = nullptr;
  QLineEdit* edProcurador = nullptr;
  QLineEdit* edChaveCnib = nullptr;
  TPanelButton* btGerarChave = nullptr;
  TPanelButton* btPessoalConfirmar = nullptr;
  TPanelButton* btPessoalCancelar = nullptr;

  // The entries of tabs 2 and 3.
  void RealNovo();
  bool RealConfirmar();
  void RealExcluir();
  void RealSelecionar();
  void PessoalNovo();
  void PessoalEditar();
  bool PessoalConfirmar();
  void PessoalExcluir();
  // The modal window an entry panel is shown in; null when none is open.
  QDialog* Entrada() const { return entrada_; }

  TPanelButton* btNovo = nullptr;
  QLabel* btExcluir = nullptr;
  QLabel* btDuplicar = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void montarLista();
  void carregarCampos();
  void mostrarDetalhes();
  void alterado();
  TAtoMem* ato();
  void editarCampo(const std::function<void(TAtoMem&)>& set);
  void naturezaEscolhida();
  bool teclas(QKeyEvent* e);
  void fechar();

  void abrirEntrada(QWidget* panel, int page);
  void carregarPendentes();
  void parteNoPainel();

  QDialog* entrada_ = nullptr;
  TPessoalMem parte_;      // the party being entered
  int parteIndice_ = -1;   // its index in dados.pessoal; -1 for a new one
  QList<int> linhasReal_, linhasPessoal_;
  int atual_ = -1;
  bool filling_ = false;
  bool closing_ = false;
  QList<int> linhaDoAto_;  // grid row → act index, -1 for group rows
};

// The acts window through the process list's "Lançar Atos" and the frame.
void InstallRealEstateActsWindows();
