#pragma once
// TRI_00_Talao_00_Principal, "Registro de Imóveis": the real-estate
// registry's module window, with its status buttons counting the receipt
// books of each group of states, the body showing one sub-window at a time,
// and the module menu.
#include <QMap>
#include <functional>
#include <memory>

#include "core/frame/ModuleForms.h"
#include "real_estate/talao/TalaoEstados.h"

class QFrame;
class TImage;
class TPanelButton;
class TRI_SubForm;
class TalaoRefresh;

class TRI_00_Talao_00_Principal : public TModuleForm {
  Q_OBJECT
 public:
  TRI_00_Talao_00_Principal();
  ~TRI_00_Talao_00_Principal() override;

  // The module window; one is made (without owner) when none exists.
  static TRI_00_Talao_00_Principal* GetInstance();
  // The window when one exists, else null.
  static TRI_00_Talao_00_Principal* Instance();

  TButtonSelected ButtonSelected() const { return selected_; }
  void SetButtonSelected(TButtonSelected value);
  // Shows a new sub-window in the body, releasing the one shown until now.
  void CarregarModulo(const std::function<TRI_SubForm*(QWidget* parent)>& create);
  // One count refresh in the background; returns at once.
  void RefreshBts();
  // The click on a status button.
  void BotaoClick(TButtonSelected button);
  void MenuClick();
  bool TaskProcess() const;

  QFrame* pnFrame = nullptr;
  QFrame* pnBotoes = nullptr;
  TPanelButton* btMenu = nullptr;
  TImage* imgMenu = nullptr;
  QMap<TButtonSelected, TPanelButton*> botoes;
  QFrame* PanelCorpo = nullptr;
  TRI_SubForm* FormAtual = nullptr;

 private:
  void setLegendas(const QStringList& legendas);
  TButtonSelected selected_ = TButtonSelected::Entrada;
  std::unique_ptr<TalaoRefresh> ThreadAtualizaCaptionBotoes;
};

// The module menu over the module window: "Relatórios" opens the module's
// report catalogue; the other entries have no action yet.
class TRI_00_Talao_00_Principal_Menu : public QWidget {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_00_Principal_Menu(QWidget* host);
  QFrame* pnColuna = nullptr;
  TPanelButton* btRelatorios = nullptr;
  TPanelButton* btProtocolo = nullptr;
  TPanelButton* btReal = nullptr;
  TPanelButton* btPessoal = nullptr;
  TPanelButton* btAuxiliar = nullptr;
  TPanelButton* btDigitalizacao = nullptr;
  TPanelButton* btCancelar = nullptr;
  void Relatorios();
  void Fechar();

  // The catalogue opener; unset opens the report catalogue of that pattern.
  static std::function<void(const QString& local)> AbrirModuloImpressaoSeam;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

void InstallRealEstateWindows();
