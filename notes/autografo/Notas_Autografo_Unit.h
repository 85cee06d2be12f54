#pragma once
// The signature-card register "Notas Autografo": the paged list and the card
// record on the record editor, the pickers of number, opening date and
// digitisation seal, the card's scanned pages, photo and fingerprints, and
// the recognition list and history it hosts.
#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/frame/ModuleForms.h"

class FieldBinder;
class QButtonGroup;
class QGroupBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class TNotas_Autografo_Reconhecimento;
class TPanelButton;
class TTabela;
class Tsist_KernelBT;
class Tsist_KernelPQ;

class TNotas_Autografo : public TModuleForm {
  Q_OBJECT
 public:
  explicit TNotas_Autografo(QWidget* parent = nullptr);
  ~TNotas_Autografo() override;

  int TempoVencimento = 10;
  TClientDataSet* Tabela;
  std::unique_ptr<TTabela> Cadastro;
  Tsist_KernelBT* KernelBT;
  Tsist_KernelPQ* KernelPQ;
  FieldBinder* Campos;
  QFrame* pnConsulta;
  QScrollArea* pnCadastro;
  QGroupBox* rgTipo;
  QButtonGroup* rgTipoGrupo;
  QFrame* btNumero;
  QFrame* btAbertura;
  QFrame* btBuscarSelo;
  QFrame* btDigDocs;
  QFrame* btDigAutografo;
  QFrame* btExibirRecs;
  QLabel* lbExibirRecs;
  QFrame* btHistorico;
  QFrame* pnFoto;
  QLabel* ImgFoto;
  TNotas_Autografo_Reconhecimento* FReconhecimentos;

  // The photo and fingerprint window and the reversal window; tests open
  // them through these.
  std::function<void()> AbrirFotoBio;

  void ClickbtNovo();
  void ClickbtEditar();
  void ClickbtSalvar();
  void ClickbtCancelar();
  void ClickbtExcluir();
  void ClickbtImprimir();
  void PickNumero();
  void PickAbertura();
  void BuscarSelo();
  // The typed CPF/CNPJ formatted and checked against the holder's valid cards.
  void CpfCnpjExit();
  void Renovar();
  void VisualizarFicha();
  void AdicionarReconhecimento();
  void Digitalizar(bool ficha);
  void ExibirRecs();
  void Historico();
  void FotoClick();
  // The stamp of a recognition key, in this desk's print kind.
  void Imprimir(const QString& Chave);

  bool editing() const;
  QWidget* campo(const QString& field) const;
  void AtualizarPaineis();
  void AtualizarListas();
  // The digitisation seal reserved by the picker and not yet used.
  const QString& seloReservado() const { return seloReservado_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildRecordArea();
  void ListaAlterada(int n);
  void releaseSeal();
  void printCard(bool aposSalvar);
  QString seloReservado_;
};

void InstallAutografoWindows();
