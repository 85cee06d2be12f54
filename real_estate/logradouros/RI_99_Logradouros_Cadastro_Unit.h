#pragma once
// TRI_99_Logradouros_Cadastro: a street with its "Histórico de Denominações",
// edited in the window and written together by "Salvar".
#include <QDialog>
#include <QList>

#include "real_estate/logradouros/Logradouros.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class TImage;
class TPanelButton;

class TRI_99_Logradouros_Cadastro : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_99_Logradouros_Cadastro(QWidget* parent = nullptr);
  // True when saved; Id then holds the street id the window was opened with.
  static bool CRUD(int& Id);

  void Carregar(int id);
  // The navigator on the names.
  void Inserir();
  bool Postar();
  void Cancelar();
  void Apagar();
  bool Salvar();

  const QList<LogradouroDenominacao>& Nomes() const { return nomes_; }
  bool Editando() const { return editando_; }

  QLineEdit* edNumero = nullptr;
  QLineEdit* edCep = nullptr;
  QPlainTextEdit* mmDescricao = nullptr;
  QListWidget* lbHistorico = nullptr;
  QLineEdit* edData = nullptr;
  QLineEdit* edLogradouro = nullptr;
  QComboBox* cbBairro = nullptr;
  QPlainTextEdit* mmLegislacao = nullptr;
  QToolButton* btNavInserir = nullptr;
  QToolButton* btNavApagar = nullptr;
  QToolButton* btNavEditar = nullptr;
  QToolButton* btNavPostar = nullptr;
  QToolButton* btNavCancelar = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;
  int Id = 0;

 private:
  void mostrarLista(int selecionar);
  void mostrarAtual();
  LogradouroDenominacao campos() const;
  QList<LogradouroDenominacao> nomes_;
  QList<int> removidos_;
  int atual_ = -1;
  bool editando_ = false;
  bool inserindo_ = false;
  bool carregando_ = false;
};
