#pragma once
// TRI_00_Talao_02_Entrada, "Solicitações": the entry data of a receipt book
// in "ENTRADA": presenter and contact, its properties and persons, and the
// save that moves it to "ANÁLISE".
#include <QDialog>
#include <QList>

#include "real_estate/entrada/TalaoEntrada.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_00_Talao_02_Entrada : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_02_Entrada(QWidget* parent = nullptr);
  // Shows the dialog of that receipt book; true when it was saved.
  static bool Encaminhar(const int TalaoId);

  void Carregar(int talaoId);
  void CarregarImoveis();
  void SelecionarImoveis();
  void AdicionarCliente();
  void ApagarPessoa();
  void SairCpfCnpj();
  bool Salvar();

  const QList<TalaoEntradaPessoa>& Pessoas() const { return pessoas_; }
  int Imoveis() const { return int(imoveis_.size()); }

  QLineEdit* edAtendimento = nullptr;
  QLineEdit* edContato = nullptr;
  QLineEdit* edTelefone = nullptr;
  QLineEdit* edEmail = nullptr;
  QLineEdit* edApresentante = nullptr;
  QLineEdit* edCpfCnpj = nullptr;
  QToolButton* btCpfCnpj = nullptr;
  QTabWidget* pcPaginas = nullptr;
  TClientDataSet* tb_ri_00_talao_imoveis = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QLabel* lbHintImoveis = nullptr;
  TPanelButton* btSelecionarImoveis = nullptr;
  TClientDataSet* tb_ri_00_talao_pessoas = nullptr;
  TDBGrid* DBGrid2 = nullptr;
  QLabel* lbHintPessoas = nullptr;
  TPanelButton* btAdicionarCliente = nullptr;
  QPlainTextEdit* mmInformacoes = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;
  int FTalaoId = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void mostrarPessoas();
  TalaoEntradaDados dados_;
  QList<TalaoEntradaImovel> imoveis_;
  QList<TalaoEntradaPessoa> pessoas_;
};
