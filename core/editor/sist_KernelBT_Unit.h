#pragma once
// The vertical button bar of a record editor's window: new, edit, save,
// cancel, delete, view, back and print panels, shown as the editor's state asks.
#include <QFrame>
#include <QPointer>
#include <vector>

class TTabela;
class QLabel;

class Tsist_KernelBT : public QWidget {
  Q_OBJECT
 public:
  explicit Tsist_KernelBT(QWidget* parent = nullptr);

  TTabela* Tabela = nullptr;
  QPointer<QWidget> pnCadastro;
  QPointer<QWidget> pnConsulta;

  QFrame* Ct_Salvar_Pn;
  QFrame* Ct_Novo_Pn;
  QFrame* Ct_Voltar_Pn;
  QFrame* Ct_Editar_Pn;
  QFrame* Ct_Visualizar_Pn;
  QFrame* Ct_Cancelar_Pn;
  QFrame* Ct_Imprimir_Pn;
  QFrame* Ct_Excluir_Pn;

  // Order: Novo, Alterar, Salvar, Cancelar, Excluir, Visualizar, Voltar, Impressão.
  void showPanels(const std::vector<bool>& visible);
  std::vector<QFrame*> panelsInStateOrder() const;

  // The click of any panel.
  void Ct_Voltar_PnClick(QWidget* panel);
  // The click of a panel's image or label.
  void Botoes_Parent_Click(QWidget* sender);
  // Hover colours; other windows install them on panels of their own.
  static void Botoes_MouseEnter(QWidget* sender);
  static void Botoes_MouseLeave(QWidget* sender);
  // Makes a panel and its image and label click and hover like the bar's.
  void attach(QFrame* panel);

 signals:
  // Every click, after the bar's own action (hosts act on Excluir and Impressão).
  void panelClicked(QWidget* panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFrame* makePanel(QWidget* row, const char* name, const QString& caption);
};
