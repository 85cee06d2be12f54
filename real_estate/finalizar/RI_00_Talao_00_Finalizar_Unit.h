#pragma once
// TRI_00_Talao_00_Finalizar: the acts budgeted in an attendance beside the
// acts performed for the receipt book, whose SASE descriptions the clerk
// completes in the SASE act editor. It stores nothing.
#include <QDialog>
#include <functional>
#include <memory>

#include "real_estate/finalizar/FinalizarListas.h"

class QLabel;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_00_Talao_00_Finalizar : public QDialog {
  Q_OBJECT
 public:
  explicit TRI_00_Talao_00_Finalizar(QWidget* parent = nullptr);

  // A fresh window for each request, so that one request's acts never show
  // in the next one's.
  static std::unique_ptr<TRI_00_Talao_00_Finalizar> GetInstance();

  TRI_00_Talao_00_Finalizar& Load(const IModelSaseAtendimentoPtr& AAtendimento);
  TRI_00_Talao_00_Finalizar& Add(const IModelSaseAtoPtr& AAto, const QString& AOrigem);
  // The double click on the performed acts: the current one in the SASE editor.
  void Detalhar();

  // The SASE editor; unset: TSaseCadastro. Tests put their own.
  static std::function<void(IModelSaseAtoPtr& ato, bool& change)> EditorSeam;

  TFinalizarListas* listas = nullptr;
  QLabel* lbAtendimento = nullptr;
  TDBGrid* gridOrcamento = nullptr;
  TDBGrid* gridPraticado = nullptr;
  TPanelButton* btConfirmar = nullptr;
  TPanelButton* btAdicionar = nullptr;
  TPanelButton* btDesconto = nullptr;
  TPanelButton* btFechar = nullptr;
  TImage* form_ImgClose = nullptr;
};

// The colours of a budget row by its sd_lote: background and text.
struct CoresOrcamento {
  QColor fundo;
  QColor texto;
};
CoresOrcamento CoresDoOrcamento(int sd_lote);
