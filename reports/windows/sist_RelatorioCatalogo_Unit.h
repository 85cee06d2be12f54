#pragma once
// "Módulo de Impressão", the report catalogue of a module: its reports as
// icon buttons under collapsible group headings, and (Ctrl+Alt and a click
// on the body, for users with the right) the configuration face listing all
// the module's definitions, where definitions are created, edited and the
// office's own deleted.
#include <QDialog>
#include <QList>

#include "reports/definitions/DataPacket.h"

class QFrame;
class QLabel;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QPushButton;
class TImage;

// A collapsible group of report buttons.
class TCategoryPanel : public QWidget {
  Q_OBJECT
 public:
  TCategoryPanel(const QString& caption, QWidget* parent);
  QString caption() const;
  QWidget* body() const { return body_; }
  bool collapsed() const { return collapsed_; }
  void setCollapsed(bool on);
  void setBodyHeight(int h);
  QToolButton* header() const { return header_; }

 signals:
  void expanded(TCategoryPanel* panel);

 private:
  QToolButton* header_;
  QWidget* body_;
  bool collapsed_ = false;
  int bodyHeight_ = 0;
};

class Tsist_Relatorio : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Relatorio(QWidget* parent = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QFrame* Panel1;
  QScrollArea* PanelRelatorios;
  QWidget* PanelConfiguracoes;
  QTableWidget* DBGrid1;
  QPushButton* novo;
  QPushButton* bteditar;
  QPushButton* btapagar;

  // The list behind the grid (fields of cdsRelatorios).
  DataPacket cdsRelatorios;
  QString FLocal;
  QList<TCategoryPanel*> panels() const { return panels_; }

  void ListarRelatorios(const QString& Local);
  void ImprimirClick(int id);
  void DBGrid1DblClick();
  void novoClick();
  void bteditarClick();
  void btapagarClick();
  // Swaps the report buttons and the configuration face (asks the right first).
  void AlternarConfiguracoes();
  void CategoryPanelExpand(TCategoryPanel* panel);

  // The definition editor the catalogue opens (tests may replace the runner's).
  static QString kPermissao;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void fillGrid();
  QWidget* buttonsHost_;
  QLabel* lbSemRelatorios_;
  QVBoxLayout* buttonsLayout_;
  QList<TCategoryPanel*> panels_;
};

// Opens the catalogue of the module modally over the dimmed screen.
void AbrirModuloImpressao(const QString& Local);
// Wires the catalogue, the definition editor and the designer into the
// controller's report button and the settings form's layout-model button.
void InstallReportWindows();
