#pragma once
// The power-of-attorney register "Procuração": the list, the record with its
// party tree, powers and annotations, and the way to the drafting window.
#include <QColor>
#include <QVector>
#include <memory>
#include <optional>

#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/frame/ModuleForms.h"
#include "notes/procuracao/ProcuracaoTexto.h"

class FieldBinder;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QFrame;
class TClientDataSet;
class TPanelButton;
class TTabela;
class Tsist_KernelBT;

// The list's search with the register's own rules and queries.
class TMySist_KernelPQ : public Tsist_KernelPQ {
  Q_OBJECT
 public:
  using Tsist_KernelPQ::Tsist_KernelPQ;
  void PnPesquisarClick(QObject* sender) override;
  // Copies the rows of a statement of the list's shape into the list.
  void Listar(const QString& sql);
};

class TNotas_Procuracao : public TModuleForm {
  Q_OBJECT
 public:
  explicit TNotas_Procuracao(QWidget* parent = nullptr);
  ~TNotas_Procuracao() override;

  TClientDataSet* ds_procuracao;
  TClientDataSet* ds_partes;
  std::unique_ptr<TTabela> Tabela;
  std::unique_ptr<TTabela> Partes;
  Tsist_KernelBT* KernelBT;
  TMySist_KernelPQ* KernelPQ;
  FieldBinder* Campos;
  QFrame* pnConsulta;
  QScrollArea* pnCadastro;
  QFrame* btListarNaoFinalizadas;
  QFrame* btProcuracaoTraslado;
  QFrame* btRemessaCENSEC;
  QFrame* btDuplicarProcuracao;
  QLineEdit* dbtnumero;
  QLineEdit* dbtdata;
  QLineEdit* edPaginacao;
  QLineEdit* dbtdescricao;
  QTabWidget* PageControl;
  QTreeWidget* DBGridPartes;
  TPanelButton* btAdicionar;
  TPanelButton* btEditarParte;
  TPanelButton* btApagarParte;
  QStackedWidget* pnPartes;
  QLineEdit* edNome;
  QLineEdit* edCPF_CNPJ;
  TPanelButton* btBuscarCartao;
  QComboBox* cbFigura;
  QComboBox* cbMotivo;
  QPlainTextEdit* edQualificacao;
  QComboBox* cbGenero;
  TPanelButton* btCancelarParte;
  TPanelButton* btConfirmarParte;
  QPlainTextEdit* dbtpoderes;
  TPanelButton* btModelos;
  QComboBox* dbtav_situacao;
  QPlainTextEdit* dbtav_complemento;

  void Novo();
  void Editar();
  void Visualizar();
  void Salvar();
  void Cancelar();
  void Voltar();
  void Imprimir();
  void ListarNaoFinalizadas();
  void ProcuracaoTraslado();
  void DuplicarProcuracao();
  void Pesquisar();
  bool editing() const;
  // The font colour of a list row: red while the act carries an annotation.
  QColor CorDaLinha(int recNo) const;

  // The party set as rows, and the party being added or edited (-1 none).
  QVector<ParteProcuracao> PartesAtuais() const;
  int ParteAtual() const;
  void Adicionar();
  void EditarParte();
  void ApagarParte();
  void ConfirmarParte();
  void CancelarParte();
  void BuscarCartao();
  void AtualizarPartes();
  void AtualizarBotoesPartes();
  void AtualizarPaineis();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* buildRecordArea();
  void mostrarEntrada(bool on);
  void carregarEntrada(const ParteProcuracao& p);
  int selectedParty() const;  // row in ds_partes of the tree's current item
  int editingRow_ = -1;       // row in ds_partes; -2 while adding
  ParteProcuracao novo_;
};

void InstallNotesProcuracaoWindows();
