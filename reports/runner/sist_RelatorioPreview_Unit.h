#pragma once
// The preview window: the prepared pages one under the other, drawn only
// when they come into view (a few rendered pages are kept, never all), with
// page navigation, page number entry, zoom and fit, printing and export to
// PDF and to the dot-matrix text.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPair>
#include <vector>

#include "reports/engine/PreparedReport.h"
#include "reports/output/ReportRenderer.h"
#include "reports/output/DotMatrixExport.h"
#include "reports/runner/ReportPrinting.h"

class QComboBox;
class ReportEngine;
class QLabel;
class QSpinBox;
class QToolButton;

class ReportPageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit ReportPageView(const PreparedReport& report, QWidget* parent = nullptr);

  enum class Fit { None, Width, Page };
  // Pixels per millimetre on screen at 100 %.
  static double screenPixelsPerMm();
  void setZoom(double zoom);  // 1.0 = 100 %
  double zoom() const { return zoom_; }
  void setFit(Fit fit);
  Fit fit() const { return fit_; }

  int pageCount() const { return report_.pageCount(); }
  // 1-based page shown at the top of the view.
  int currentPage() const;
  void goToPage(int page);
  // More pages came into the report (it is still being laid out).
  void pagesAdded();

  // Pages rendered so far and pages held as images now.
  int renderedPages() const { return rendered_; }
  int cachedPages() const { return int(cache_.size()); }
  static constexpr int kCacheLimit = 6;

 signals:
  void currentPageChanged(int page);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void relayout();
  const QImage& pageImage(int index);
  QSize pageSize(int index) const;
  const PreparedReport& report_;
  double zoom_ = 1.0;
  Fit fit_ = Fit::Width;
  std::vector<int> tops_;  // top of each page in view pixels
  int totalHeight_ = 0;
  int maxWidth_ = 0;
  int lastPage_ = 0;
  int rendered_ = 0;
  QList<QPair<int, QImage>> cache_;  // most recent first
  ReportRenderer::ImageCache images_;  // the report's pictures, decoded once
  double cachedZoom_ = 0;
  static constexpr int kGap = 12;
};

class Tsist_RelatorioPreview : public QDialog {
  Q_OBJECT
 public:
  Tsist_RelatorioPreview(const PreparedReport& report, const QString& title, const PrintOptions& options,
                         const DotMatrixExport& matrix, QWidget* parent = nullptr);
  // A preview of the report the engine is about to lay out: prepare() fills it.
  Tsist_RelatorioPreview(ReportEngine& engine, const QString& title, const PrintOptions& options,
                         const DotMatrixExport& matrix, QWidget* parent = nullptr);

  // Shows the window and lays the engine's report out into it: the first
  // page is on screen as soon as it is ready while the rest follow. False
  // when the window was closed first; the engine's errors are thrown.
  bool prepare();
  bool preparing() const { return preparing_; }

  ReportPageView* PageView;
  QToolButton* btPrimeira;
  QToolButton* btAnterior;
  QSpinBox* Pagina;
  QLabel* lbTotal;
  QToolButton* btProxima;
  QToolButton* btUltima;
  QComboBox* Zoom;
  QToolButton* btImprimir;
  QToolButton* btExportarPDF;
  QToolButton* btExportarTXT;
  QToolButton* btFechar;

  // Prints with the options; with showDialog the "Comandos de Impressão" dialog asks them first.
  void Imprimir();
  void ExportarPDF(const QString& fileName);
  void ExportarTXT(const QString& fileName);

 signals:
  // Pages ready so far (the total is in lbTotal once known).
  void pagesReady(int count);

 private:
  void pagesArrived(int totalPages);
  void zoomChanged(int index);
  PreparedReport own_;  // the pages prepare() lays out
  ReportEngine* engine_ = nullptr;
  bool preparing_ = false;
  const PreparedReport& report_;
  QString title_;
  PrintOptions options_;
  const DotMatrixExport& matrix_;
};

// Shows the preview modally.
void ShowReportPreview(const PreparedReport& report, const QString& title, const PrintOptions& options,
                       const DotMatrixExport& matrix);
// Shows the preview modally while the engine lays the report out.
void ShowReportPreview(ReportEngine& engine, const QString& title, const PrintOptions& options,
                       const DotMatrixExport& matrix);
