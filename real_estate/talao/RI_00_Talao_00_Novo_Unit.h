#pragma once
// TRI_00_Talao_00_Novo, "Solicitações": the paid attendances that still lack
// a receipt book; and TRI_00_Talao_00_NovoCadastro, the dialog that opens a
// book for one of them.
#include <QDialog>
#include <QList>

#include "real_estate/talao/TalaoNovo.h"
#include "real_estate/talao/TalaoSubForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_00_Talao_00_Novo : public TRI_SubForm {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_00_Novo(QWidget* parent = nullptr);
  void Localizar() override;
  void Abrir();

  QComboBox* cbCampo = nullptr;
  QLineEdit* edValor = nullptr;
  TPanelButton* btAbrir = nullptr;
  TPanelButton* btLocalizar = nullptr;
  QLabel* lbAtendimentos = nullptr;
  TClientDataSet* dsAtendimentos = nullptr;
  TDBGrid* DBGrid1 = nullptr;

 private:
  void seguirCursor();
};

class TRI_00_Talao_00_NovoCadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_00_NovoCadastro(QWidget* parent = nullptr);

  // The dialog for one attendance; true when a book was created, its id in TalaoId.
  static bool New(int AtendimentoId, int& TalaoId);

  // The dialog's values as the write takes them.
  NovoTalao dados() const;
  void SairCpfCnpj();
  void SairContato();

  QLineEdit* edAtendimento = nullptr;
  QLineEdit* edApresentante = nullptr;
  QLineEdit* edCpfCnpj = nullptr;
  QToolButton* btCpfCnpj = nullptr;
  QLineEdit* edContato = nullptr;
  QToolButton* btContato = nullptr;
  QLineEdit* edTelefone = nullptr;
  QLineEdit* edEmail = nullptr;
  QTabWidget* pcPaginas = nullptr;
  TClientDataSet* dsAtosAgrupados = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QPlainTextEdit* mmInformacoes = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;
  int AtendimentoId = 0;
  QList<AtoLinha> Atos;
  QList<AtoLinha> AtosAgrupados;
  bool Resultado = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void mostrarAtos();
};
