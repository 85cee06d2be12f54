/*
 * Shows a prepared report as a scrollable column of pages, inside a dialog with buttons for
 * navigation, zoom, printing and export. The view keeps page positions in pixels, worked out again
 * whenever the zoom, the fit, the size or the page list changes; painting, the current page and
 * jumps read those positions together with the scroll bar. Page changes go out as a signal that
 * the dialog mirrors in its spin box, and the spin box in turn asks the view to jump. The dialog
 * works on a finished report or on an engine whose pages arrive during prepare(), which pumps
 * events so that the window stays usable. The report is held by reference throughout, so it must
 * outlive both the view and the dialog.
 */
#include "reports/runner/sist_RelatorioPreview_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/kernel/Exceptions.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"
#include "reports/runner/sist_RelatorioPreImpressao_Unit.h"

ReportPageView::ReportPageView(const PreparedReport& report, QWidget* parent)
    : QAbstractScrollArea(parent), report_(report) {
  setObjectName(QStringLiteral("PageView"));
  viewport()->setAutoFillBackground(true);
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Window, QColor(0x808080));
  viewport()->setPalette(p);
  setFocusPolicy(Qt::StrongFocus);
  relayout();
}

double ReportPageView::screenPixelsPerMm() { return 96.0 / 25.4; }

// Size in pixels of a page at the current zoom, rounded to nearest and never below 1x1. A 210 x
// 297 mm page at zoom 1.0 gives 793.7 x 1122.5, so 794 x 1123.
QSize ReportPageView::pageSize(int index) const {
  const PreparedPage& pg = report_.pages[size_t(index)];
  const double s = screenPixelsPerMm() * zoom_;
  return QSize(std::max(1, int(pg.widthMm * s + 0.5)), std::max(1, int(pg.heightMm * s + 0.5)));
}

// The page is read before the layout changes and restored afterwards, because the same scroll
// value means another page once the heights differ. The zoom is held between 10% and 800%.
void ReportPageView::setZoom(double zoom) {
  // A fit still in force would make relayout() overwrite the zoom set here.
  fit_ = Fit::None;
  const int page = currentPage();
  zoom_ = std::clamp(zoom, 0.1, 8.0);
  relayout();
  goToPage(page);
}

void ReportPageView::setFit(Fit fit) {
  const int page = currentPage();
  fit_ = fit;
  relayout();
  goToPage(page);
}

// Rebuilds the page positions and scroll ranges from the report as it stands now. It must run
// after every change to the zoom, the fit or the page list, since painting indexes tops_ up to
// pageCount(). It leaves the choice of page to the caller.
void ReportPageView::relayout() {
  if (fit_ != Fit::None && pageCount() > 0) {
    // The fit is measured on the first page and its zoom serves the whole report. With a viewport
    // 1024 pixels wide, the margins leave 1000, and a 210 mm page (793.7 pixels) gets a zoom of
    // about 1.26. The floor of 50 keeps the zoom positive in a tiny window.
    const PreparedPage& pg = report_.pages.first();
    const double w = std::max(50, viewport()->width() - 2 * kGap);
    const double h = std::max(50, viewport()->height() - 2 * kGap);
    const double byWidth = w / (pg.widthMm * screenPixelsPerMm());
    const double byHeight = h / (pg.heightMm * screenPixelsPerMm());
    zoom_ = fit_ == Fit::Width ? byWidth : std::min(byWidth, byHeight);
  }
  tops_.assign(size_t(pageCount()), 0);
  // Pages are stacked with a gap before, between and after them. With heights of 1123 the tops are
  // 12, 1147, 2282 and so on.
  int y = kGap;
  maxWidth_ = 0;
  for (int i = 0; i < pageCount(); ++i) {
    tops_[size_t(i)] = y;
    const QSize s = pageSize(i);
    y += s.height() + kGap;
    maxWidth_ = std::max(maxWidth_, s.width());
  }
  totalHeight_ = y;
  verticalScrollBar()->setRange(0, std::max(0, totalHeight_ - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setRange(0, std::max(0, maxWidth_ + 2 * kGap - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  viewport()->update();
}

// The page that covers the point one third down the viewport, counted from 1; 0 when nothing is
// laid out. The number of tops at or above that point is the page number. With tops 12 and 1147
// and a viewport 900 high, page 2 takes over at scroll value 847, since 847 + 300 = 1147. The
// minimum of 1 covers a point that lies above the first page.
int ReportPageView::currentPage() const {
  if (tops_.empty()) return 0;
  const int y = verticalScrollBar()->value() + viewport()->height() / 3;
  auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
  return int(std::max<ptrdiff_t>(1, it - tops_.begin()));
}

// Only the first arrival moves the view; later pages extend the scroll range and leave the reader
// where they are.
void ReportPageView::pagesAdded() {
  const bool wasEmpty = tops_.empty();
  relayout();
  if (wasEmpty) goToPage(1);
}

// Scrolls so that the gap above the page meets the top of the viewport: with a top of 1147 the
// scroll value is 1135. Numbers out of range are clamped, so callers can pass currentPage() - 1 or
// + 1 unchecked. The scroll bar stops at its maximum, so near the end the current page may differ
// from the one asked for, and the signal carries the page really reached.
void ReportPageView::goToPage(int page) {
  if (tops_.empty()) return;
  page = std::clamp(page, 1, pageCount());
  verticalScrollBar()->setValue(tops_[size_t(page - 1)] - kGap);
  const int now = currentPage();
  // When the scroll value changed, scrollContentsBy() has already reported the page and lastPage_
  // keeps it from being sent twice. This check covers a jump that did not move the scroll bar.
  if (now != lastPage_) {
    lastPage_ = now;
    emit currentPageChanged(now);
  }
}

// Returns the picture of a page (index from 0), rendering it only when it is not cached. The list
// runs from most to least recently used, so the entry dropped past kCacheLimit is the one unused
// for longest. The reference points into the cache and holds only until the next call.
const QImage& ReportPageView::pageImage(int index) {
  // The cached pictures fit one zoom only, so a new zoom drops them all. The decoded images in
  // images_ stay and serve the next rendering.
  if (cachedZoom_ != zoom_) {
    cache_.clear();
    cachedZoom_ = zoom_;
  }
  for (int i = 0; i < cache_.size(); ++i) {
    if (cache_[i].first != index) continue;
    if (i > 0) cache_.move(i, 0);
    return cache_.first().second;
  }
  // The resolution follows the zoom: 96 dpi at 100%, 144 dpi at 150%.
  const double dpi = screenPixelsPerMm() * zoom_ * 25.4;
  cache_.prepend({index, ReportRenderer::renderPage(report_.pages[size_t(index)], dpi, &images_)});
  ++rendered_;
  while (cache_.size() > kCacheLimit) cache_.removeLast();
  return cache_.first().second;
}

void ReportPageView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  const int left = -horizontalScrollBar()->value();
  // Starts at the last page whose top is at or above the visible area, so earlier pages are
  // neither walked nor rendered. With tops 12 and 1147 and a scroll value of 1200 that is index 1;
  // at scroll value 0 no top qualifies and the index is clamped to 0.
  auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
  int i = int(std::max<ptrdiff_t>(0, (first - tops_.begin()) - 1));
  for (; i < pageCount() && tops_[size_t(i)] < bottom; ++i) {
    const QSize s = pageSize(i);
    // The page may end above the visible area when the view begins in the gap after it; skipping
    // it saves a rendering.
    if (tops_[size_t(i)] + s.height() < top) continue;
    // Pages narrower than the viewport are centred; wider ones start at the gap and move with the
    // horizontal scroll bar.
    const int x = left + std::max(kGap, (viewport()->width() - s.width()) / 2);
    const QImage& img = pageImage(i);
    painter.fillRect(QRect(x + 3, tops_[size_t(i)] - top + 3, s.width(), s.height()), QColor(0x505050));
    painter.drawImage(QRect(QPoint(x, tops_[size_t(i)] - top), s), img);
  }
}

void ReportPageView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // With a fit the zoom follows the window, so the page has to be found again after the layout.
  // With a fixed zoom the page positions do not change and the scroll value can stay.
  const int page = currentPage();
  relayout();
  if (fit_ != Fit::None) goToPage(page);
}

// The base class is not called: painting places the pages from the scroll bar values, so a full
// repaint does the scrolling. lastPage_ limits the signal to real page changes rather than every
// scroll step.
void ReportPageView::scrollContentsBy(int, int) {
  viewport()->update();
  const int now = currentPage();
  if (now != lastPage_) {
    lastPage_ = now;
    emit currentPageChanged(now);
  }
}

// Page Up and Page Down move by report page instead of by screen height. Home and End jump only
// with Ctrl; without it they go to the base class like other keys.
void ReportPageView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_PageDown: goToPage(currentPage() + 1); return;
    case Qt::Key_PageUp: goToPage(currentPage() - 1); return;
    case Qt::Key_Home:
      if (e->modifiers() & Qt::ControlModifier) { goToPage(1); return; }
      break;
    case Qt::Key_End:
      if (e->modifiers() & Qt::ControlModifier) { goToPage(pageCount()); return; }
      break;
    default: break;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

namespace {
QToolButton* tool(const QString& name, const QString& text, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setMinimumHeight(30);
  return b;
}

// A failing print or export from a button shows its message; the preview stays.
template <class F>
void guarded(F&& fn) {
  // Only Exception is handled here; other types pass through.
  try {
    fn();
  } catch (const Exception& e) {
    ShowMessageBox(e.message());
  }
}
}  // namespace

// Builds the window around a report that may still be empty. The title and options are copied,
// while the report and matrix are kept as references and must outlive the dialog.
Tsist_RelatorioPreview::Tsist_RelatorioPreview(const PreparedReport& report, const QString& title,
                                               const PrintOptions& options, const DotMatrixExport& matrix,
                                               QWidget* parent)
    : QDialog(parent), report_(report), title_(title), options_(options), matrix_(matrix) {
  setObjectName(QStringLiteral("sist_RelatorioPreview"));
  setWindowTitle(QStringLiteral("Visualização - ") + title);
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("PnFerramentas"));
  SetPanelColor(bar, QColor(0xE3E3E3));
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(6, 3, 6, 3);
  btImprimir = tool(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir (Ctrl+P)"), bar);
  btExportarPDF = tool(QStringLiteral("btExportarPDF"), QStringLiteral("PDF"), QStringLiteral("Exportar para PDF"), bar);
  btExportarTXT = tool(QStringLiteral("btExportarTXT"), QStringLiteral("Matricial"), QStringLiteral("Exportar texto da impressora matricial"), bar);
  btPrimeira = tool(QStringLiteral("btPrimeira"), QStringLiteral("|<"), QStringLiteral("Primeira página"), bar);
  btAnterior = tool(QStringLiteral("btAnterior"), QStringLiteral("<"), QStringLiteral("Página anterior"), bar);
  Pagina = new QSpinBox(bar);
  Pagina->setObjectName(QStringLiteral("Pagina"));
  Pagina->setRange(report.pageCount() > 0 ? 1 : 0, std::max(1, report.pageCount()));
  // The value is sent when the entry is finished, not at each digit, so typing 12 does not jump to
  // page 1 on the way.
  Pagina->setKeyboardTracking(false);
  lbTotal = new QLabel(QStringLiteral("de %1").arg(report.pageCount()), bar);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  btProxima = tool(QStringLiteral("btProxima"), QStringLiteral(">"), QStringLiteral("Próxima página"), bar);
  btUltima = tool(QStringLiteral("btUltima"), QStringLiteral(">|"), QStringLiteral("Última página"), bar);
  Zoom = new QComboBox(bar);
  Zoom->setObjectName(QStringLiteral("Zoom"));
  // The order matters to zoomChanged(), which treats indexes 0 and 1 as fits and reads the others
  // as percentages. The first entry becomes current on its own and agrees with the view's initial
  // fit to width; the signal is connected only later, once PageView exists.
  Zoom->addItems({QStringLiteral("Largura da página"), QStringLiteral("Página inteira"), QStringLiteral("50%"),
                  QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
  btFechar = tool(QStringLiteral("btFechar"), QStringLiteral("Fechar [Esc]"), QStringLiteral("Fechar"), bar);
  for (QWidget* w : std::initializer_list<QWidget*>{btImprimir, btExportarPDF, btExportarTXT}) h->addWidget(w);
  h->addSpacing(20);
  for (QWidget* w : std::initializer_list<QWidget*>{btPrimeira, btAnterior, Pagina, lbTotal, btProxima, btUltima}) h->addWidget(w);
  h->addSpacing(20);
  h->addWidget(Zoom);
  h->addStretch(1);
  h->addWidget(btFechar);

  PageView = new ReportPageView(report, this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(bar);
  v->addWidget(PageView, 1);

  connect(btPrimeira, &QToolButton::clicked, this, [this] { PageView->goToPage(1); });
  connect(btAnterior, &QToolButton::clicked, this, [this] { PageView->goToPage(PageView->currentPage() - 1); });
  connect(btProxima, &QToolButton::clicked, this, [this] { PageView->goToPage(PageView->currentPage() + 1); });
  connect(btUltima, &QToolButton::clicked, this, [this] { PageView->goToPage(PageView->pageCount()); });
  connect(Pagina, &QSpinBox::valueChanged, this, [this](int p) {
    // A number equal to the current page is ignored, so the view does not snap back to the top of
    // a page the reader has partly scrolled.
    if (p != PageView->currentPage()) PageView->goToPage(p);
  });
  connect(PageView, &ReportPageView::currentPageChanged, this, [this](int p) {
    // The spin box only mirrors the view here; blocked signals keep the new value from coming back
    // as a jump.
    QSignalBlocker block(Pagina);
    Pagina->setValue(p);
  });
  connect(Zoom, &QComboBox::currentIndexChanged, this, &Tsist_RelatorioPreview::zoomChanged);
  connect(btFechar, &QToolButton::clicked, this, &QDialog::reject);
  connect(btImprimir, &QToolButton::clicked, this, [this] { guarded([this] { Imprimir(); }); });
  connect(btExportarPDF, &QToolButton::clicked, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar para PDF"), title_ + QStringLiteral(".pdf"),
                                                   QStringLiteral("PDF (*.pdf)"));
    // An empty name means the file dialog was cancelled.
    if (!f.isEmpty()) guarded([&] { ExportarPDF(f); });
  });
  connect(btExportarTXT, &QToolButton::clicked, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar texto matricial"), title_ + QStringLiteral(".txt"),
                                                   QStringLiteral("Texto (*.txt *.prn)"));
    if (!f.isEmpty()) guarded([&] { ExportarTXT(f); });
  });
  const QRect area = DimmedModal::workArea();
  resize(area.isValid() ? area.size() : QSize(1024, 768));
  PageView->setFocus();
  PageView->goToPage(1);
  Pagina->setValue(1);
}

// Passes its own page list to the other constructor as the report. own_ is declared before
// report_, so it is already constructed, and empty, when that constructor's body asks for the page
// count. The engine is not owned and must outlive the dialog.
Tsist_RelatorioPreview::Tsist_RelatorioPreview(ReportEngine& engine, const QString& title, const PrintOptions& options,
                                               const DotMatrixExport& matrix, QWidget* parent)
    : Tsist_RelatorioPreview(own_, title, options, matrix, parent) {
  engine_ = &engine;
}

// Runs the engine inside this call while the window is already open. Pages come in through the
// onPage hook, which also pumps events so that the user can scroll or close. Without an engine
// there is nothing to lay out and the result is true at once.
bool Tsist_RelatorioPreview::prepare() {
  if (!engine_) return true;
  own_.pages.clear();
  preparing_ = true;
  // Events are handled during the layout, so these buttons are off to keep a partial report from
  // being printed or exported.
  for (QWidget* w : std::initializer_list<QWidget*>{btImprimir, btExportarPDF, btExportarTXT}) w->setEnabled(false);
  // Set before show(), because Qt applies a change of modality only when the window is next shown.
  setWindowModality(Qt::ApplicationModal);
  show();
  QApplication::processEvents();  // the window is up before the first page is laid out
  bool closed = false;
  QElapsedTimer since;
  since.start();
  // Finished pages are shared with the engine's list, not copied; the window
  // takes in what came and answers the user a few times a second.
  engine_->onPage = [&](const PreparedReport& sofar, int total) {
    for (qsizetype i = own_.pages.size(); i < sofar.pages.size(); ++i) own_.pages.append(sofar.pages[i]);
    // The first page is shown at once; later ones are only collected until 100 ms have passed
    // since the last refresh. The page appended here is not in the view's layout yet, so
    // pagesArrived() has to run before events are processed and a paint can happen.
    if (own_.pages.size() > 1 && since.elapsed() < 100) return true;
    pagesArrived(total);
    QApplication::processEvents();
    since.restart();
    // The user may have closed the window while events were processed; the returned value tells
    // the engine whether to go on.
    closed = !isVisible();
    return !closed;
  };
  // Runs on success and on failure alike. The hook captures local variables by reference, so it
  // must not stay in the engine after this function returns.
  auto done = [&] {
    engine_->onPage = nullptr;
    preparing_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{btImprimir, btExportarPDF, btExportarTXT}) w->setEnabled(true);
  };
  try {
    const PreparedReport whole = engine_->prepare();
    // The hook saw every page; a report that ended without one (no page at
    // all) is taken whole.
    if (own_.pages.size() != whole.pages.size()) own_ = whole;
  } catch (...) {
    done();
    // Once the window was closed, whatever the engine throws counts as the end of a cancelled run;
    // otherwise the error goes to the caller.
    if (closed) return false;
    throw;
  }
  // preparing_ has to be false before the last pagesArrived(), which then writes the final count
  // without the ellipsis.
  done();
  pagesArrived(0);
  return true;
}

// Brings the view, the spin box and the label up to the pages present. While preparing, the label
// shows the total if it is known (de 40), or else the count so far with an ellipsis (de 7…).
void Tsist_RelatorioPreview::pagesArrived(int totalPages) {
  PageView->pagesAdded();
  const int n = report_.pageCount();
  {
    // A new range can change the value, for example from 0 to 1, and that must not start a jump.
    QSignalBlocker block(Pagina);
    Pagina->setRange(n > 0 ? 1 : 0, std::max(1, n));
  }
  if (!preparing_) lbTotal->setText(QStringLiteral("de %1").arg(n));
  else if (totalPages > 0) lbTotal->setText(QStringLiteral("de %1").arg(totalPages));
  else lbTotal->setText(QStringLiteral("de %1…").arg(n));
  emit pagesReady(n);
}

void Tsist_RelatorioPreview::zoomChanged(int index) {
  switch (index) {
    case 0: PageView->setFit(ReportPageView::Fit::Width); break;
    case 1: PageView->setFit(ReportPageView::Fit::Page); break;
    // The percentage comes from the entry's text: 75% loses its last character and becomes 0.75. A
    // new entry therefore needs to be a number followed by one sign.
    default: PageView->setZoom(Zoom->itemText(index).chopped(1).toDouble() / 100.0); break;
  }
}

void Tsist_RelatorioPreview::Imprimir() {
  // Works on a copy, so choices made in the dialog do not alter the options the preview was opened
  // with.
  PrintOptions o = options_;
  if (o.showDialog) {
    Tsist_RelatorioPreImpressao form;
    form.setup(report_.pageCount());
    const int i = form.Impressora->findText(o.printer);
    // A printer that is not in the list leaves the form's own selection in place.
    if (i >= 0) form.Impressora->setCurrentIndex(i);
    // The report is already in a preview, so the form does not offer another one.
    form.btVisualizar->hide();
    if (ShowModalDimmed(&form) != QDialog::Accepted || form.Resultado != TResultado::Imprimir) return;
    o = form.options();
  }
  ReportPrinting::print(report_, o);
}

void Tsist_RelatorioPreview::ExportarPDF(const QString& fileName) { ReportRenderer::exportPdf(report_, fileName, title_); }

void Tsist_RelatorioPreview::ExportarTXT(const QString& fileName) {
  QFile f(fileName);
  // Opening first means that a path that cannot be written fails before the report is converted.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Exception(QStringLiteral("Não foi possível gravar ") + fileName);
  const QByteArray bytes = matrix_.exportReport(report_);
  // Both an error result (-1) and a short count differ from the size and are reported.
  if (f.write(bytes) != bytes.size()) throw Exception(QStringLiteral("Não foi possível gravar ") + fileName);
}

void ShowReportPreview(const PreparedReport& report, const QString& title, const PrintOptions& options,
                       const DotMatrixExport& matrix) {
  Tsist_RelatorioPreview form(report, title, options, matrix);
  ShowModalPlain(&form);
}

void ShowReportPreview(ReportEngine& engine, const QString& title, const PrintOptions& options,
                       const DotMatrixExport& matrix) {
  Tsist_RelatorioPreview form(engine, title, options, matrix);
  // False means that the user closed the window during the layout, so it is not opened again.
  // Engine errors leave this function as exceptions.
  if (form.prepare()) ShowModalPlain(&form);
}
