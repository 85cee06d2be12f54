#pragma once
// TRI_00_Talao_00_Processos, "Controle de Processos": the receipt books whose
// current state belongs to the chosen status group, with their days open and
// the actions that fit the selected book's state.
#include <QMap>

#include "real_estate/talao/TalaoEstados.h"
#include "real_estate/talao/TalaoSubForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TClientDataSet;
class TDBGrid;
class TPanelButton;

class TRI_00_Talao_00_Processos : public TRI_SubForm {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_00_Processos(TButtonSelected botao, QWidget* parent = nullptr);

  void Localizar() override;
  // The action panel of the current row; null with none shown.
  QFrame* painelVisivel() const;

  TButtonSelected ButtonSelected;
  QComboBox* cbLocal = nullptr;
  QLineEdit* edValor = nullptr;
  QDateEdit* edDataInicial = nullptr;
  QDateEdit* edDataFinal = nullptr;
  QCheckBox* ckDatas = nullptr;
  TPanelButton* btLocalizar = nullptr;
  QLabel* lbRelacao = nullptr;
  TClientDataSet* tb_ri_00_talao = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QMap<PainelAcoes, QFrame*> paineis;

  void Historico();
  void Ocorrencia();
  void Abrir();
  void LancarAtos();
  void EmitirCertidao();
  void ExtornarTalao();

 private:
  QPushButton* acao(QFrame* painel, const QString& name, const QString& caption);
  void seguirCursor();
  int idAtual() const;
  // Runs a click's work; a failure reaches the error box.
  void guarded(const std::function<void()>& work);
};
