#pragma once
// The pre-print dialog "Comandos de Impressão": printer, page range and
// copies, then print, preview or give up. The printer last printed on is
// remembered per report in config.ini, section "PRINTERS".
#include <QDialog>

#include "reports/runner/ReportPrinting.h"

class DotMatrixExport;
class QComboBox;
class QFrame;
class QGroupBox;
class QSpinBox;
class ReportEngine;
class TImage;
class TPanelButton;

enum class TResultado { Imprimir, Visualizar, Cancelar };

class Tsist_RelatorioPreImpressao : public QDialog {
 public:
  explicit Tsist_RelatorioPreImpressao(QWidget* parent = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QGroupBox* GroupBox1;
  QComboBox* Impressora;
  QSpinBox* Intervalo1;
  QSpinBox* Intervalo2;
  QSpinBox* Copias;
  TPanelButton* btCancelar;
  TPanelButton* btVisualizar;
  TPanelButton* btImprimir;
  TResultado Resultado = TResultado::Imprimir;

  // Fills the printers (the current one selected) and the page range for that many pages (0: unknown).
  void setup(int pages);
  // The options chosen.
  PrintOptions options() const;

  void btImprimirClick();
  void btVisualizarClick();
  void btCancelarClick();
  void Intervalo1Change();
  void Intervalo2Change();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool handleKey(QKeyEvent* e);
};

// The runner's output "Padrão": prepares the report, shows the dialog and
// prints or previews; true after print or preview, false when closed.
bool ExibirPreImpressao(ReportEngine& Report, int tag, const QString& title, const DotMatrixExport& matrix);
// The config.ini key of a report in "PRINTERS": its number in six digits.
QString PrinterKeyOf(int tag);
