#pragma once
// TRI_04_Real_Entrada, "Indicador Real do Registro de Imóveis": the
// properties attached to a receipt book, the property search, and the write
// of the attachments at "Confirmar".
#include <QDialog>
#include <QList>

#include "real_estate/real/RealEntrada.h"

class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_04_Real_Entrada : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_04_Real_Entrada(QWidget* parent = nullptr);
  // True when closed by "Confirmar".
  static bool Selecinar(const int Talao);

  void Abrir(int talao);
  void AplicarFiltro();
  void Adicionar();
  void Apagar();
  bool Confirmar();
  // The property buttons.
  void Novo();
  void Visualizar();
  void Relacionar();
  void Desmembrar();

  const QList<RealSelecionado>& Selecao() const { return selecao_; }
  // The workstation file the two search choices are kept in (the data module's when unset).
  static IniFile* (*Configuracao)();

  QComboBox* cbCampo = nullptr;
  QComboBox* cbOperador = nullptr;
  QLineEdit* edBusca = nullptr;
  QCheckBox* ckDerivacoes = nullptr;
  QCheckBox* ckHistorico = nullptr;
  TPanelButton* btAplicarFiltro = nullptr;
  QLabel* lbAgrupamento = nullptr;
  TClientDataSet* tb_ri_04_real = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TClientDataSet* tbSelecionados = nullptr;
  TDBGrid* DBGrid2 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TPanelButton* btNovo = nullptr;
  TPanelButton* btVisualizar = nullptr;
  TPanelButton* btRelacionar = nullptr;
  TPanelButton* btDesmembrar = nullptr;
  TPanelButton* btConfirmar = nullptr;
  TImage* form_ImgClose = nullptr;
  int Talao = 0;

 private:
  void mostrarSelecao();
  int resultadoAtual() const;
  void propriedade(bool (*operacao)(int&), int id);
  QList<RealSelecionado> selecao_;
  QList<int> visiveis_;  // selection rows shown, by index into selecao_
  bool abrindo_ = false;
};
