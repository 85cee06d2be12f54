#pragma once
// TRI_99_Logradouros_Busca, "Pesquisar logradouro": the street search; in
// pick mode a double click hands back the dated name.
#include <QDialog>

class QLabel;
class QLineEdit;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_99_Logradouros_Busca : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_99_Logradouros_Busca(QWidget* parent = nullptr);
  // True when a dated name was picked; its id in Id, else Id unchanged.
  static bool Get(int& Id);

  void Localizar();
  void Visualizar();
  void Cadastrar();
  void Escolher();
  // The dated name of the current row; 0 with an empty list.
  int IdAtual() const;

  QLabel* lbTitulo = nullptr;
  QLineEdit* edBusca = nullptr;
  TPanelButton* btBuscar = nullptr;
  TClientDataSet* tb_ri_99_logradouros = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TPanelButton* btVisualizar = nullptr;
  TPanelButton* btCadastrar = nullptr;
  TImage* form_ImgClose = nullptr;
  bool Selecionar = false;

 private:
  void seguirLista();
};
