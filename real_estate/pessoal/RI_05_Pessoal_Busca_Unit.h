#pragma once
// TRI_05_Pessoal_Busca, "Indicador Pessoal do Registro de Imóveis": the
// person search over the client register that hands back a personal-index
// record, making it on demand.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class TClientDataSet;
class TImage;
class TPanelButton;

class TRI_05_Pessoal_Busca : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_05_Pessoal_Busca(QWidget* parent = nullptr);
  // True when a person was chosen; id then holds the personal-index record.
  static bool Localizar(int& id);

  void Pesquisar();
  void Escolher();
  void Visualizar();
  void Cadastrar();
  // The personal-index record of the current row; 0 when it has none.
  int IdAtual() const;

  QLabel* lbTitulo = nullptr;
  QLineEdit* edBusca = nullptr;
  TPanelButton* btBuscar = nullptr;
  TClientDataSet* tb_ri_05_pessoal = nullptr;
  QListWidget* lista = nullptr;
  TPanelButton* btVisualizar = nullptr;
  TPanelButton* btCadastrar = nullptr;
  TImage* form_ImgClose = nullptr;

 private:
  void mostrarLista();
  void seguirLista();
};
