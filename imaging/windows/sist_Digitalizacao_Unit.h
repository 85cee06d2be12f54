#pragma once
// The imaging window: the clerk asks for a document, captures its pages from
// the scanner (off the user-interface thread) or the webcam window, checks
// them in the strip and preview, saves them into the target's page table
// while the next document is asked for, exports them to PDF or prints them.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "core/frame/FrameSeams.h"

class QFrame;
class QLabel;
class QPrinter;
class QThread;
class TImage;
class TPanelButton;
class ImagingDocument;
class TScanDevice;
class Tsist_Digitalizacao_Aguardar;
struct ImagingTarget;

namespace DigitalizacaoRules {
// The capture settings the window reads; a value that is not a number
// counts as 0 and its code is named in `invalid`.
struct Settings {
  bool showUI = false;
  bool showIndicator = false;
  int colorFormat = 0;
  bool brcDel = false;
  int brcPix = 0;
  int brcCor = 0;
  bool useId = false;
  QStringList invalid;
};
Settings Read(const std::function<QString(const QString&)>& value);
// The question texts of the window.
QString StoredProtocolQuestion(int numero, int imagens);
QString SaveQuestion(int imagens);
QString CancelQuestion();
QString DuplicateGroupQuestion(int numero, int imagens);
QString DuplicateConfirmQuestion(int numero, int imagens);
QString DeviceEventText(const QString& device, const QString& event);
QString NotReadyQuestion();
// The status line while pages come in.
QString PageStatus(int scanned, int toScan);
}  // namespace DigitalizacaoRules

class Tsist_Digitalizacao : public TDigitalizacaoWindow {
  Q_OBJECT
 public:
  explicit Tsist_Digitalizacao(QWidget* parent = nullptr);
  ~Tsist_Digitalizacao() override;

  void Atualizar() override;
  void SmartNew();
  void SmartScan();
  void ConfigRefresh();

  // Top bar.
  QFrame* PanelTopo;
  TImage* ImageTopo;
  TPanelButton* btImprimir;
  TPanelButton* btExportar;
  TPanelButton* btDigScanner;
  TPanelButton* btDigConfig;
  TPanelButton* btDigNovo;
  TPanelButton* btDigSalvar;
  TPanelButton* btDigFechar;
  TPanelButton* btDigCancelar;
  // Left panel.
  QFrame* PanelEsquerdo;
  QLabel* ImageLogo;
  QLabel* LabelStatus;
  QFrame* PanelResize;
  QFrame* PanelThumbnailHost;
  QWidget* PanelThumbnail;
  // Centre.
  QFrame* PanelCentral;
  QWidget* FPanelCentral;
  Tsist_Digitalizacao_Aguardar* FAguardar;

  // Capture settings.
  int FResolution = 300;
  int FPaperSize = 0;
  int FImagesToScan = -1;
  int FImagesScanned = 0;
  bool FShowUI = false;
  bool FShowIndicator = false;
  bool FDuplex = true;
  int FColorFormat = 0;
  bool DIGBRCDEL = false;
  int DIGBRCPIX = 0;
  int DIGBRCCOR = 0;
  bool DIGSCNUID = false;

  ImagingDocument* SmartScanner() const { return doc_.get(); }
  bool Scanning() const { return scanning_; }

  // Where the window reaches outside: the save dialog (empty: cancelled),
  // the program that opens an exported file, the print dialog, and the
  // scanners. Tests put their own in place.
  std::function<QString(const QString& folder)> AskSaveFile;
  std::function<void(const QString& file)> OpenExported;
  std::function<bool(QPrinter& printer)> AskPrinter;
  std::function<std::unique_ptr<TScanDevice>()> ScannerFactory;

  void Exportar();
  void Imprimir();
  void Duplicar();

 signals:
  // An acquisition ended (its pages are in the set).
  void ScanFinished();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void done(int r) override;

 private:
  void ButtonClick(TPanelButton* b);
  bool FormKeyDown(QKeyEvent* e);
  void Salvar();
  void Cancelar();
  void Finalizar();
  void Config();
  void makeDocument(const std::function<void(ImagingDocument&)>& setup);
  void adopt(ImagingDocument* doc);
  void takeBackReturned();
  void imageReady(const QImage& image);
  void scanEnded(int end, const QString& device);
  void startScanner();
  ImagingTarget target() const;

  std::unique_ptr<ImagingDocument> doc_;
  // Sets whose save failed, waiting for the window to be free of a set.
  QList<ImagingDocument*> returned_;
  bool asking_ = false;
  bool scanning_ = false;
  bool closing_ = false;
  bool inWheel_ = false;
  int resizePos_ = -1;
  QThread* scanThread_ = nullptr;
  std::atomic<bool> cancelScan_{false};
};

// Registers "Tsist_Digitalizacao", "Tsist_Digitalizacao_Config" and
// "Tsist_DigitalizacaoWebCam" and makes the frame open this window.
void InstallImagingWindows();
