// The pre-print dialog "Comandos de Impressão" and the preview window: keys
// in the real modal loop, the page range, the printer remembered per report
// only after printing, and pages drawn only when they come into view.
#include "SourceTree.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "common/ReportDatabase.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/ui/DialogScript.h"
#include "reports/engine/ReportEngine.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportPrinting.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_RelatorioPreImpressao_Unit.h"
#include "reports/runner/sist_RelatorioPreview_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"
#include "support/SampleReports.h"

namespace {
// A list report of that many pages over in-memory rows.
struct ListReport {
  // Asks for exactly as many rows as fill the pages. The engine holds a bare pointer to the rows,
  // so rows is declared before engine and is destroyed after it.
  explicit ListReport(int pages) : rows(SampleReports::listData(pages * perPage())) {
    engine.loadTemplate(ReportTemplate::read(SampleReports::listTemplate()));
    engine.addDataSource(rows.get());
  }
  // Rows that fit on one page: the cast drops the fraction of a unit and the integer division
  // drops a row that would not fit whole. The numbers have to agree with
  // SampleReports::listTemplate(), since the tests below count on exact totals such as 120 and 300
  // pages.
  static int perPage() { return int((297 - 20) * kUnitsPerMm - 30 - 20) / 24; }
  std::unique_ptr<MemoryDataSource> rows;
  ReportEngine engine;
};

// Does nothing unless the environment variable names a folder, so ordinary runs leave no images.
// The result of save() does not affect the test.
void saveShot(QWidget& w, const char* name) {
  const QByteArray dir = qgetenv("LEDRANO_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}
}  // namespace

class tst_ReportPreImpressao : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void pageRangeFollowsThePreparedPages();
  void keysChooseInTheModalLoop_data();
  void keysChooseInTheModalLoop();
  void printerIsRememberedPerReportAfterPrintingOnly();
  void seededReportThroughTheDialog();
  void previewDrawsOnlyThePagesInView();
  void previewShowsTheFirstPageWhileTheRestIsLaidOut();
  void closingThePreviewStopsTheLayout();

 private:
  // Opened once in initTestCase() and shared by the slots. cleanupTestCase() closes it while dir_,
  // where the database was opened, still exists.
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
  QString pdf_;
};

void tst_ReportPreImpressao::initTestCase() {
  dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
  QVERIFY(dm_->DATABASE.isConnected());
  // The permissions are selected from sistema_usuarios, so that statement has to follow the insert
  // of the users.
  ExecInTransaction(QStringLiteral(
      "insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DO 1º OFÍCIO'), ('CADGRLCID', 'Teresina'),"
      " ('CADGRLUFE', 'PI'), ('CADGRLEND', 'Praça da Liberdade, 1'), ('CADGRLCNP', '12.345.678/0001-95');"
      "insert into sistema_usuarios (nome, nick, funcao, nivel) values ('ANA MARIA', 'ana', 'TABELIÃ', 'MASTER'),"
      " ('JOSÉ CARLOS', 'jose', 'ESCREVENTE', 'NIVEL1');"
      "insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) select id, 'PRTCT20030', 'S' from sistema_usuarios;"));
  pdf_ = dir_.filePath(QStringLiteral("printed.pdf"));
}

void tst_ReportPreImpressao::cleanupTestCase() {
  ReportPrinting::setSimulatedPrinters({}, QString(), QString());
  ReportDatabase::close(dm_);
}

// Runs before each test and each data row. The simulated printers, the scripted dialogs and the
// INI file outlive a test, so they are put back here: Caixa is the current printer, and with
// PRINTERS erased no report has a printer remembered from an earlier test.
void tst_ReportPreImpressao::init() {
  DialogScript::reset();
  DialogScript::setModalLoop(true);
  ReportPrinting::setSimulatedPrinters({QStringLiteral("Caixa"), QStringLiteral("Balcao"), QStringLiteral("Arquivo")},
                                       QStringLiteral("Caixa"), pdf_);
  dm_->ConfigIni->eraseSection(QStringLiteral("PRINTERS"));
}

void tst_ReportPreImpressao::pageRangeFollowsThePreparedPages() {
  Tsist_RelatorioPreImpressao form;
  form.setup(3);
  QCOMPARE(form.Intervalo1->value(), 1);
  QCOMPARE(form.Intervalo2->value(), 3);
  QCOMPARE(form.Intervalo1->maximum(), 3);
  QCOMPARE(form.Intervalo2->maximum(), 3);
  QCOMPARE(form.Impressora->currentText(), QStringLiteral("Caixa"));
  form.Intervalo1->setValue(3);
  QCOMPARE(form.Intervalo2->value(), 3);
  form.Intervalo1->setValue(2);
  // An end below the start pulls the start down with it: from 2 and to 1 becomes 1-1, so the range
  // is not left reversed.
  form.Intervalo2->setValue(1);
  QCOMPARE(form.Intervalo1->value(), 1);
  QCOMPARE(form.options().pageNumbers, QStringLiteral("1-1"));
  // No pages: 1 to 1, disabled.
  form.setup(0);
  // The fields fall back to 1 even with no pages, and are disabled so that no range can be chosen.
  QCOMPARE(form.Intervalo2->value(), 1);
  QVERIFY(!form.Intervalo1->isEnabled() && !form.Intervalo2->isEnabled());
}

// Printing and previewing both return true and closing returns false, so the last two columns are
// needed to tell the first two apart.
void tst_ReportPreImpressao::keysChooseInTheModalLoop_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("result");
  QTest::addColumn<bool>("printed");
  QTest::addColumn<bool>("previewed");
  QTest::newRow("Enter imprime") << int(Qt::Key_Return) << "\r" << true << true << false;
  QTest::newRow("V visualiza") << int(Qt::Key_V) << "v" << true << false << true;
  QTest::newRow("Esc fecha") << int(Qt::Key_Escape) << "" << false << false << false;
}

void tst_ReportPreImpressao::keysChooseInTheModalLoop() {
  QFETCH(int, key);
  QFETCH(QString, text);
  QFETCH(bool, result);
  QFETCH(bool, printed);
  QFETCH(bool, previewed);
  ListReport r(3);
  // Queued before the call, because ExibirPreImpressao() does not return until its dialog is
  // closed.
  DialogScript::pushKey(key, text);
  QCOMPARE(ExibirPreImpressao(r.engine, 1109, QStringLiteral("Recibo"), DotMatrixExport()), result);
  QCOMPARE(DialogScript::shown().first().name, QStringLiteral("sist_RelatorioPreImpressao"));
  QCOMPARE(!ReportPrinting::simulatedLog().isEmpty(), printed);
  QCOMPARE(DialogScript::shown().size() == 2 && DialogScript::shown().last().name == QLatin1String("sist_RelatorioPreview"), previewed);
  // The INI key is the report number padded with zeros to six digits, 1109 giving 001109.
  // Previewing or closing leaves it unwritten, so the read returns its empty default.
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("001109"), QString()),
           printed ? QStringLiteral("Caixa") : QString());
}

void tst_ReportPreImpressao::printerIsRememberedPerReportAfterPrintingOnly() {
  ListReport r(2);
  // Choose Balcao in the list with the keyboard, then Enter.
  DialogScript::push([](QDialog& d) {
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("Impressora"));
    // The Down key is meant for the printer list, so the list takes the focus first. It stands on
    // Caixa, the current printer, and one step down is Balcao.
    combo->setFocus();
    DialogScript::sendKey(&d, Qt::Key_Down);
    DialogScript::sendKey(&d, Qt::Key_Return, QStringLiteral("\r"));
  });
  QVERIFY(ExibirPreImpressao(r.engine, 1109, QString(), DotMatrixExport()));
  QCOMPARE(ReportPrinting::simulatedLog(), QStringList{QStringLiteral("Balcao")});
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("001109"), QString()), QStringLiteral("Balcao"));

  // The next dialog of 1109 starts on Balcao; another report on the current printer.
  QString chosen1109, chosenOther;
  // The script stores what the dialog shows on opening, before any key is sent. Capturing by
  // reference works because the script runs during the call below, while the locals still exist.
  DialogScript::push([&](QDialog& d) {
    chosen1109 = d.findChild<QComboBox*>(QStringLiteral("Impressora"))->currentText();
    DialogScript::sendKey(&d, Qt::Key_V, QStringLiteral("V"));
  });
  QVERIFY(ExibirPreImpressao(r.engine, 1109, QString(), DotMatrixExport()));
  // Report 1110 has no entry of its own under PRINTERS, so it shows whether the choice made for
  // 1109 leaks into other reports.
  DialogScript::push([&](QDialog& d) {
    chosenOther = d.findChild<QComboBox*>(QStringLiteral("Impressora"))->currentText();
    DialogScript::sendKey(&d, Qt::Key_Escape);
  });
  QVERIFY(!ExibirPreImpressao(r.engine, 1110, QString(), DotMatrixExport()));
  QCOMPARE(chosen1109, QStringLiteral("Balcao"));
  QCOMPARE(chosenOther, QStringLiteral("Caixa"));
  // The preview did not change what is remembered; a printer no longer installed is not chosen.
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("001109"), QString()), QStringLiteral("Balcao"));
  // Balcao is still written in the INI file but no longer among the printers, so the dialog has to
  // fall back to Caixa.
  ReportPrinting::setSimulatedPrinters({QStringLiteral("Caixa")}, QStringLiteral("Caixa"), pdf_);
  DialogScript::push([&](QDialog& d) {
    chosen1109 = d.findChild<QComboBox*>(QStringLiteral("Impressora"))->currentText();
    DialogScript::sendKey(&d, Qt::Key_Escape);
  });
  ExibirPreImpressao(r.engine, 1109, QString(), DotMatrixExport());
  QCOMPARE(chosen1109, QStringLiteral("Caixa"));
}

void tst_ReportPreImpressao::seededReportThroughTheDialog() {
  bool shot = false;
  // Scripts are used up in the order in which dialogs open: this one answers the pre-print dialog,
  // the next one the preview that V leads to.
  DialogScript::push([&](QDialog& d) {
    saveShot(d, "preimpressao.png");
    shot = true;
    DialogScript::sendKey(&d, Qt::Key_V, QStringLiteral("v"));
  });
  DialogScript::push([&](QDialog& d) {
    d.resize(1000, 760);
    // Lets the resize and the repaint take effect before the picture is taken.
    QApplication::processEvents();
    saveShot(d, "preview.png");
    auto* preview = qobject_cast<Tsist_RelatorioPreview*>(&d);
    QVERIFY(preview);
    QCOMPARE(preview->lbTotal->text(), QStringLiteral("de 1"));
    // The preview runs modally too, so it has to be closed here for Abrir() to return.
    d.reject();
  });
  QVERIFY(TRelatorio().Abrir(1001, false, {}, QStringLiteral("Padrão")));
  // Shows that the first script ran at all; the checks inside the scripts would otherwise be
  // skipped without a failure.
  QVERIFY(shot);
  QCOMPARE(DialogScript::shown().size(), 2);
  QVERIFY(ReportPrinting::simulatedLog().isEmpty());
}

void tst_ReportPreImpressao::previewDrawsOnlyThePagesInView() {
  ListReport r(300);
  const PreparedReport prepared = r.engine.prepare();
  QCOMPARE(prepared.pageCount(), 300);
  DotMatrixExport matrix;
  Tsist_RelatorioPreview preview(prepared, QStringLiteral("Lista"), PrintOptions(), matrix);
  preview.resize(900, 700);
  preview.show();
  QVERIFY(QTest::qWaitForWindowExposed(&preview));
  // Pages are drawn when the view is painted, which happens in the event loop, so the check
  // retries. Once the first page is there, a window of this size may have drawn two at most.
  QTRY_VERIFY(preview.PageView->renderedPages() >= 1);
  QVERIFY(preview.PageView->renderedPages() <= 2);
  QCOMPARE(preview.lbTotal->text(), QStringLiteral("de 300"));
  // Page number entry and the last-page button move the view.
  preview.Pagina->setValue(150);
  QCOMPARE(preview.PageView->currentPage(), 150);
  QTest::mouseClick(preview.btUltima, Qt::LeftButton);
  QCOMPARE(preview.PageView->currentPage(), 300);
  QCOMPARE(preview.Pagina->value(), 300);
  // Page Down through a stretch of pages keeps only a few as images.
  preview.PageView->goToPage(1);
  preview.PageView->setFocus();
  for (int i = 0; i < 40; ++i) {
    // The key goes to whichever widget really has the focus, as it would for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    // repaint() draws at once. Without it the paint requests would wait for the event loop and the
    // pages passed on the way might not be drawn at all.
    preview.PageView->viewport()->repaint();
  }
  QCOMPARE(preview.PageView->currentPage(), 41);
  // renderedPages() counts every drawing so far, while cachedPages() counts the images held now.
  // Both are needed: the first proves that 40 pages were drawn, the second that old ones were let
  // go.
  QVERIFY(preview.PageView->renderedPages() >= 40);
  QVERIFY(preview.PageView->cachedPages() <= ReportPageView::kCacheLimit);
  // Zoom and fit.
  preview.Zoom->setCurrentIndex(preview.Zoom->findText(QStringLiteral("200%")));
  QCOMPARE(preview.PageView->zoom(), 2.0);
  // Changing the zoom changes the height of all pages, yet the view has to stay on the page it
  // showed.
  QCOMPARE(preview.PageView->currentPage(), 41);
  preview.Zoom->setCurrentIndex(1);
  QCOMPARE(preview.PageView->fit(), ReportPageView::Fit::Page);
  // Print from the preview asks "Comandos de Impressão" when told to.
  QTemporaryDir out;
  preview.ExportarPDF(out.filePath(QStringLiteral("lista.pdf")));
  // The size limit tells a real export from a file that was merely created.
  QVERIFY(QFileInfo(out.filePath(QStringLiteral("lista.pdf"))).size() > 1000);
  preview.ExportarTXT(out.filePath(QStringLiteral("lista.txt")));
  QVERIFY(QFileInfo(out.filePath(QStringLiteral("lista.txt"))).size() > 1000);
  // No answer is queued for a dialog, and with the default PrintOptions one job still reaches the
  // printer log.
  preview.Imprimir();
  QCOMPARE(ReportPrinting::simulatedLog().size(), 1);
}

QTEST_MAIN(tst_ReportPreImpressao)
void tst_ReportPreImpressao::previewShowsTheFirstPageWhileTheRestIsLaidOut() {
  ListReport r(120);
  DotMatrixExport matrix;
  // Built from the engine instead of a finished report, so the layout runs inside prepare() and
  // pages arrive through pagesReady.
  Tsist_RelatorioPreview preview(r.engine, QStringLiteral("Lista"), PrintOptions(), matrix);
  preview.resize(900, 700);
  // The starting values are the ones that fail the checks below, so a signal that does not come
  // cannot pass for a good result. The -1 also marks that no signal has been seen yet.
  int firstCount = -1, firstRendered = 0;
  bool firstPreparing = false, printable = true;
  QString firstTotal;
  // Connected before prepare() is called, since the signal comes while that call is still running.
  // Later signals return at once, so the values describe the first one.
  connect(&preview, &Tsist_RelatorioPreview::pagesReady, &preview, [&](int n) {
    if (firstCount >= 0) return;
    firstCount = n;
    firstPreparing = preview.preparing();
    firstTotal = preview.lbTotal->text();
    printable = preview.btImprimir->isEnabled() || preview.btExportarPDF->isEnabled();
    (void)preview.PageView->viewport()->grab();
    // The grab just before paints the view on the spot, so the count includes page 1 without
    // waiting for the event loop.
    firstRendered = preview.PageView->renderedPages();
  });
  QVERIFY(preview.prepare());
  // Page 1 was on screen with the report still being laid out; the list
  // counts its pages first, so the total was known already.
  QCOMPARE(firstCount, 1);
  QVERIFY(firstPreparing);
  QCOMPARE(firstRendered, 1);
  QCOMPARE(firstTotal, QStringLiteral("de 120"));
  QVERIFY(!printable);
  // Once prepare() has returned true the layout is over, and printing and exporting, disabled
  // until then, are available.
  QVERIFY(!preview.preparing());
  QCOMPARE(preview.PageView->pageCount(), 120);
  QCOMPARE(preview.lbTotal->text(), QStringLiteral("de 120"));
  QVERIFY(preview.btImprimir->isEnabled() && preview.btExportarPDF->isEnabled() && preview.btExportarTXT->isEnabled());
  preview.Pagina->setValue(120);
  QCOMPARE(preview.PageView->currentPage(), 120);
}

void tst_ReportPreImpressao::closingThePreviewStopsTheLayout() {
  ListReport r(120);
  // Without [TotalPages#] the count grows as the pages come.
  QByteArray bytes = SampleReports::listTemplate();
  bytes.replace(" de [TotalPages#]", "");
  r.engine.loadTemplate(ReportTemplate::read(bytes));
  // The full layout, taken before any interruption, is the reference for the run at the end.
  const QString whole = r.engine.prepare().dump();
  DotMatrixExport matrix;
  QStringList totals;
  {
    Tsist_RelatorioPreview preview(r.engine, QStringLiteral("Lista"), PrintOptions(), matrix);
    // Escape is pressed from within the layout, as soon as the first page arrives. The list of
    // totals then shows whether another signal follows the closing: a single entry means none did.
    connect(&preview, &Tsist_RelatorioPreview::pagesReady, &preview, [&](int) {
      totals << preview.lbTotal->text();
      QTest::keyClick(preview.PageView, Qt::Key_Escape);
    });
    // A layout that was broken off returns false, with the window hidden and fewer than the 120
    // pages in it.
    QVERIFY(!preview.prepare());
    QVERIFY(!preview.isVisible());
    QVERIFY(!preview.preparing());
    QVERIFY(preview.PageView->pageCount() < 120);
  }
  QCOMPARE(totals, QStringList{QStringLiteral("de 1…")});
  // The engine is left as it was: the next run lays the whole report out.
  QVERIFY(!r.engine.onPage);
  // The preview is already destroyed when this run starts, so the engine must not report pages to
  // it any more. An equal dump shows that no position or count was left over from the broken run.
  QCOMPARE(r.engine.prepare().dump(), whole);
}

#include "tst_ReportPreImpressao.moc"
