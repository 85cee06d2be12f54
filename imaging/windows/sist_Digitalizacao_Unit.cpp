/*
 * Runs the scanning window: it asks for a book or protocol number, collects pages for it and hands
 * them over for saving, export or printing. Buttons and keys meet in ButtonClick, and doc_, the
 * open page set, decides which actions apply. SmartNew builds the set through makeDocument and
 * adopt, a scan thread or the webcam adds pages, and Salvar gives the set away and asks for the
 * next number. A set whose save failed comes back through Devolvido and is either adopted at once
 * or queued in returned_. Scan results are posted to the main thread, so the window and doc_ are
 * changed only there.
 */
#include "imaging/windows/sist_Digitalizacao_Unit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/data/CadastroCache.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "imaging/pdf/PdfJpegWriter.h"
#include "imaging/scan/BlankPage.h"
#include "imaging/scan/TScanDevice.h"
#include "imaging/windows/ImagingDocument.h"
#include "imaging/windows/sist_DigitalizacaoWebCam_Unit.h"
#include "imaging/windows/sist_Digitalizacao_Config_Unit.h"

namespace {
const QString kCaption = QStringLiteral("Modulo de Digitalização");
// Pads without cutting: n6(42) gives "000042" and n3(7) gives "007", while n3(1234) stays "1234".
QString n6(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }
QString n3(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// The application's message box with the window's caption.
class DigMSG : public Tsist_KernelMSG {
 public:
  enum class Triple { Yes, No, Cancel };
  using Tsist_KernelMSG::Tsist_KernelMSG;
  // Chooses the key handling: false leaves the keys to the base class, true uses the three-way
  // answers.
  bool triple = false;
  // Cancel is the starting value, so a box that closes without going through end counts as
  // cancelled.
  Triple answer = Triple::Cancel;
  // Builds on the yes/no layout and reuses the OK button as Cancel. The existing connections of
  // the three buttons are dropped first, so that a click runs end and nothing else.
  void makeTriple() {
    showYesNo();
    triple = true;
    BtOK->setText(QStringLiteral("Cancelar"));
    BtOK->show();
    disconnect(BtOK, nullptr, nullptr, nullptr);
    connect(BtOK, &TPanelButton::clicked, this, [this] { end(Triple::Cancel); });
    disconnect(BtSIM, nullptr, nullptr, nullptr);
    connect(BtSIM, &TPanelButton::clicked, this, [this] { end(Triple::Yes); });
    disconnect(BtNAO, nullptr, nullptr, nullptr);
    connect(BtNAO, &TPanelButton::clicked, this, [this] { end(Triple::No); });
    setProperty("scriptButtons", QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("&Cancelar")});
  }

 protected:
  void showEvent(QShowEvent* e) override {
    Tsist_KernelMSG::showEvent(e);
    // Set after the base handler has run, so that the window's caption is the one that remains.
    SetTitleCaption(PnTitulo, QStringLiteral("    ") + kCaption);
    setProperty("scriptTitle", QStringLiteral("    ") + kCaption);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!triple) {
      Tsist_KernelMSG::keyPressEvent(e);
      return;
    }
    // Keys other than these do nothing and are not passed on, so a stray key cannot close the box.
    const int k = e->key();
    if (k == Qt::Key_S || k == Qt::Key_Return || k == Qt::Key_Enter) end(Triple::Yes);
    if (k == Qt::Key_N) end(Triple::No);
    if (k == Qt::Key_C || k == Qt::Key_Escape) end(Triple::Cancel);
  }

 private:
  // No and Cancel both reject the dialog and both leave Resposta false; only answer tells them
  // apart, which is why AskTriple returns that.
  void end(Triple t) {
    answer = t;
    Resposta = t == Triple::Yes;
    if (t == Triple::Yes)
      accept();
    else
      reject();
  }
};

void Tell(const QString& text) {
  DigMSG box;
  box.setText(text);
  box.showOk();
  ShowModalDimmed(&box);
}
bool Ask(const QString& text) {
  DigMSG box;
  // Cleared first, so a box closed without an answer counts as No.
  box.Resposta = false;
  box.setText(text);
  box.showYesNo();
  ShowModalDimmed(&box);
  return box.Resposta;
}
DigMSG::Triple AskTriple(const QString& text) {
  DigMSG box;
  box.setText(text);
  box.makeTriple();
  ShowModalDimmed(&box);
  return box.answer;
}

// One question; false when cancelled.
bool AskOne(const QString& caption, const QString& mask, int size, TTipos kind, const QString& def, QString& out) {
  TArrayString v;
  PerguntarValores(QStringLiteral("Digitalizar"), {caption}, {mask}, {size}, {kind}, {def}, {QString()}, v);
  if (v.isEmpty()) return false;
  out = v.first();
  return true;
}
// Blanks around the number are allowed: " 12 " gives 12. For an empty text or "12a" the result is
// false and n is 0.
bool IsNumber(const QString& s, int& n) {
  bool ok = false;
  n = s.trimmed().toInt(&ok);
  return ok;
}

TPanelButton* topButton(const char* name, const QString& caption, int tag, int width, QWidget* parent) {
  auto* b = new TPanelButton(QString::fromLatin1(name), caption, tag, parent);
  b->setFixedSize(width, 34);
  return b;
}
}  // namespace

namespace DigitalizacaoRules {

// The lookup is a parameter, so the rules do not depend on where the settings live. A number that
// does not parse is returned as 0 and its code is listed in invalid, while an empty one is a plain
// 0 and is not listed.
Settings Read(const std::function<QString(const QString&)>& value) {
  Settings s;
  s.showUI = value(QStringLiteral("DIGSCNCFG")) == QLatin1String("SIM");
  s.showIndicator = value(QStringLiteral("DIGSCNPRG")) == QLatin1String("SIM");
  const auto integer = [&](const char* code) {
    bool ok = false;
    const int n = DigitalizacaoConfig::SettingInteger(value(QString::fromLatin1(code)), &ok);
    if (!ok) s.invalid << QString::fromLatin1(code);
    return n;
  };
  s.colorFormat = integer("DIGSCNCOR");
  s.brcPix = integer("DIGBRCPIX");
  s.brcCor = integer("DIGBRCCOR");
  s.brcDel = value(QStringLiteral("DIGBRCDEL")) == QLatin1String("SIM");
  s.useId = value(QStringLiteral("DIGSCNUID")) == QLatin1String("SIM");
  return s;
}

// The number gets six digits and the page count at least three, so protocol 42 with 7 pages reads
// 000042 and 007. The \r characters are the line breaks of the message box.
QString StoredProtocolQuestion(int numero, int imagens) {
  return QStringLiteral("    ATENÇÃO \r\r    Protocolo já cadastrado, Deseja continuar?\r\r\r    Protocolo -> ") + n6(numero) +
         QStringLiteral("\r") + QStringLiteral("    Imagens   -> ") + n3(imagens);
}
QString SaveQuestion(int imagens) {
  return QStringLiteral(
             "    ATENÇÃO [SALVAR TRABALHO]\r\r    Todas as imagens salvas com a mesma indicação serão\rsubstituidas. "
             "Deseja continuar?\r\r\r    Imagens -> ") +
         QString::number(imagens);
}
QString CancelQuestion() {
  return QStringLiteral("    ATENÇÃO [CANCELAR TRABALHO]\r\r    Todas as alterações serão perdidas. Deseja continuar?");
}
QString DuplicateGroupQuestion(int numero, int imagens) {
  return QStringLiteral(
             "    ATENÇÃO [DUPLICAR]\r\r    Já existem imagens cadastradas com o numero informado, click em: \"SIM\" - "
             "para agrupar, \"NÃO\" - para substituir\r\r\r    Número -> ") +
         n6(numero) + QStringLiteral("\r") + QStringLiteral("    Imagens   -> ") + QString::number(imagens);
}
QString DuplicateConfirmQuestion(int numero, int imagens) {
  return QStringLiteral("    ATENÇÃO [DUPLICAR]\r\r    Confirmar duplicação de protocolo?\r\r\r    Protocolo -> ") + n6(numero) +
         QStringLiteral("\r") + QStringLiteral("    Imagens   -> ") + QString::number(imagens);
}
QString DeviceEventText(const QString& device, const QString& event) {
  return device + QStringLiteral("\r") + QStringLiteral("fired the following event:") + QStringLiteral("\r") + event;
}
QString NotReadyQuestion() {
  return QStringLiteral(
      "Dispositivo não conectado ou ligado!\rVerifique se o seu scanner esteja ligado e conectado.\rGostaria de tentar "
      "novamente?");
}
// A toScan of -1 stands for an unknown number of pages and never counts as complete: PageStatus(3,
// -1) gives "Status: Page 3 of -1". With a known number, 1 of 2 is still a page status and 2 of 2
// is complete.
QString PageStatus(int scanned, int toScan) {
  if (scanned < toScan || toScan == -1)
    return QStringLiteral("Status: Page ") + QString::number(scanned) + QStringLiteral(" of ") + QString::number(toScan);
  return QStringLiteral("Status: Scan complete");
}
}  // namespace DigitalizacaoRules

Tsist_Digitalizacao::Tsist_Digitalizacao(QWidget* parent) : TDigitalizacaoWindow(parent) {
  setObjectName(QStringLiteral("sist_Digitalizacao"));
  setWindowTitle(QStringLiteral("Digitalização"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The scanner, file, viewer and printer steps are function members, so each can be replaced
  // without touching the methods that call it.
  ScannerFactory = [] { return NewSaneScanner(); };
  AskSaveFile = [this](const QString& folder) {
    QFileDialog d(this, QString(), folder, QStringLiteral("Arquivo de Imagem (*.pdf)"));
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without an extension, so "livro" becomes "livro.pdf".
    d.setDefaultSuffix(QStringLiteral("pdf"));
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // Cancelling returns an empty name, which Exportar takes as the end of the export.
    if (ShowModalPlain(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
    return d.selectedFiles().first();
  };
  OpenExported = [](const QString& f) { QDesktopServices::openUrl(QUrl::fromLocalFile(f)); };
  AskPrinter = [this](QPrinter& printer) {
    QPrintDialog d(&printer, this);
    return ShowModalPlain(&d) == QDialog::Accepted;
  };

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  PanelTopo = new QFrame(this);
  PanelTopo->setObjectName(QStringLiteral("PanelTopo"));
  PanelTopo->setFixedHeight(46);
  SetPanelColor(PanelTopo, QColor(0x34, 0x47, 0x4B));
  auto* top = new QHBoxLayout(PanelTopo);
  top->setContentsMargins(8, 6, 8, 6);
  top->setSpacing(6);
  ImageTopo = new TImage(QStringLiteral("ImageTopo"), PanelTopo);
  ImageTopo->setText(QStringLiteral("Digitalização"));
  SetTextColor(ImageTopo, Qt::white);
  QFont tf = ImageTopo->font();
  tf.setBold(true);
  tf.setPointSize(12);
  ImageTopo->setFont(tf);
  ImageTopo->installEventFilter(this);
  top->addWidget(ImageTopo);
  top->addStretch();
  btImprimir = topButton("btImprimir", QStringLiteral("Imprimir"), 4, 100, PanelTopo);
  btExportar = topButton("btExportar", QStringLiteral("Exportar"), 4, 100, PanelTopo);
  btDigScanner = topButton("btDigScanner", QStringLiteral("Scanner"), 4, 100, PanelTopo);
  btDigConfig = topButton("btDigConfig", QStringLiteral("V"), 4, 24, PanelTopo);
  btDigNovo = topButton("btDigNovo", QStringLiteral("Novo"), 1, 100, PanelTopo);
  btDigSalvar = topButton("btDigSalvar", QStringLiteral("Salvar"), 1, 100, PanelTopo);
  btDigFechar = topButton("btDigFechar", QStringLiteral("Finalizar"), 2, 100, PanelTopo);
  btDigCancelar = topButton("btDigCancelar", QStringLiteral("Cancelar"), 2, 100, PanelTopo);
  for (TPanelButton* b : {btImprimir, btExportar, btDigScanner, btDigConfig, btDigNovo, btDigSalvar, btDigFechar,
                          btDigCancelar}) {
    top->addWidget(b);
    // The button is captured by value, since b changes with each turn of the loop. Clicks and
    // shortcut keys then share ButtonClick and the refresh at its end.
    connect(b, &TPanelButton::clicked, this, [this, b] { ButtonClick(b); });
  }
  root->addWidget(PanelTopo);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  PanelEsquerdo = new QFrame(this);
  PanelEsquerdo->setObjectName(QStringLiteral("PanelEsquerdo"));
  PanelEsquerdo->setFixedWidth(170);
  SetPanelColor(PanelEsquerdo, QColor(0xE3, 0xE3, 0xE3));
  auto* left = new QHBoxLayout(PanelEsquerdo);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  auto* leftColumn = new QVBoxLayout;
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(0);
  ImageLogo = new QLabel(QStringLiteral("Ledrano"), PanelEsquerdo);
  ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
  ImageLogo->setAlignment(Qt::AlignCenter);
  ImageLogo->setFixedHeight(40);
  PanelThumbnailHost = new QFrame(PanelEsquerdo);
  PanelThumbnailHost->setObjectName(QStringLiteral("PanelThumbnailHost"));
  PanelThumbnail = new QWidget(PanelThumbnailHost);
  PanelThumbnail->setObjectName(QStringLiteral("PanelThumbnail"));
  // PanelThumbnail is in no layout; the event filter gives it the host's size whenever the host is
  // resized.
  PanelThumbnailHost->installEventFilter(this);
  LabelStatus = new QLabel(PanelEsquerdo);
  LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
  LabelStatus->setFixedHeight(22);
  LabelStatus->setContentsMargins(4, 0, 4, 0);
  leftColumn->addWidget(ImageLogo);
  leftColumn->addWidget(PanelThumbnailHost, 1);
  leftColumn->addWidget(LabelStatus);
  left->addLayout(leftColumn, 1);
  PanelResize = new QFrame(PanelEsquerdo);
  PanelResize->setObjectName(QStringLiteral("PanelResize"));
  PanelResize->setFixedWidth(5);
  PanelResize->setCursor(Qt::SizeHorCursor);
  SetPanelColor(PanelResize, QColor(0xC8, 0xC8, 0xC8));
  PanelResize->installEventFilter(this);
  left->addWidget(PanelResize);
  middle->addWidget(PanelEsquerdo);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("PanelMoldura"));
  SetPanelColor(frame, Qt::white);
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(10, 10, 10, 10);
  PanelCentral = new QFrame(frame);
  PanelCentral->setObjectName(QStringLiteral("PanelCentral"));
  PanelCentral->setFrameShape(QFrame::Box);
  auto* cl = new QVBoxLayout(PanelCentral);
  cl->setContentsMargins(1, 1, 1, 1);
  FPanelCentral = new QWidget(PanelCentral);
  FPanelCentral->setObjectName(QStringLiteral("FPanelCentral"));
  FPanelCentral->setFocusPolicy(Qt::NoFocus);
  SetPanelColor(FPanelCentral, Qt::black);
  cl->addWidget(FPanelCentral);
  fl->addWidget(PanelCentral);
  middle->addWidget(frame, 1);
  root->addLayout(middle, 1);

  FAguardar = new Tsist_Digitalizacao_Aguardar(this);
  FAguardar->Resposta = TResultado::Aguardando;
  // Keys pressed in the wait dialog act as if they were pressed in this window.
  FAguardar->KeyEvent = [this](QKeyEvent* e) { FormKeyDown(e); };

  // The window itself takes the keys: none of its controls is a tab stop.
  setFocusPolicy(Qt::StrongFocus);
  // Installed on the application so that keys are seen whichever child has the focus. The
  // destructor must remove it.
  qApp->installEventFilter(this);
  resize(1100, 720);
  ConfigRefresh();
  Atualizar();
}

Tsist_Digitalizacao::~Tsist_Digitalizacao() {
  qApp->removeEventFilter(this);
  // The scan thread reads cancelScan_ through a reference into this object, so the thread has to
  // end before the members go. The flag is set first to keep the wait short.
  cancelScan_ = true;
  if (scanThread_) {
    scanThread_->wait();
    delete scanThread_;
  }
  // Sets waiting in returned_ belong to this window and were not adopted by doc_, so they are
  // freed here.
  qDeleteAll(returned_);
}

// Copies the frame's capture target into the plain structure that ImagingDocument and
// ImagingHeaders take. Any kind other than LF and PTID becomes 0.
ImagingTarget Tsist_Digitalizacao::target() const {
  ImagingTarget t;
  t.tipo = Arquivo.Tipo == TArquivo::LF ? 1 : Arquivo.Tipo == TArquivo::PTID ? 2 : 0;
  t.tabela = Arquivo.Tabela;
  t.matriz = Arquivo.Matriz;
  t.gracycale = Arquivo.Gracycale;
  t.quality = Arquivo.Quality;
  return t;
}

// Runs at construction and again after the settings dialog. Duplex and the resolution of 300 are
// fixed here and do not come from the settings.
void Tsist_Digitalizacao::ConfigRefresh() {
  FDuplex = true;
  FResolution = 300;
  const DigitalizacaoRules::Settings s = DigitalizacaoRules::Read([](const QString& c) { return GetCadastroValue(c); });
  FShowUI = s.showUI;
  FShowIndicator = s.showIndicator;
  FColorFormat = s.colorFormat;
  DIGBRCPIX = s.brcPix;
  DIGBRCCOR = s.brcCor;
  DIGBRCDEL = s.brcDel;
  DIGSCNUID = s.useId;
  // A value that is not a number counts as 0; the clerk is told which.
  for (const QString& code : s.invalid)
    Tell(QStringLiteral("A configuração %1 não é um número e vale 0.").arg(code));
}

void Tsist_Digitalizacao::Atualizar() {
  // The two pairs of buttons take turns: Novo and Finalizar without a page set, Salvar and
  // Cancelar with one. The method only reads doc_, so it can be called after any step, and most
  // handlers end with it.
  const bool has = doc_ != nullptr;
  btDigNovo->setVisible(!has);
  btDigFechar->setVisible(!has);
  btDigNovo->setEnabled(true);
  btDigFechar->setEnabled(true);
  btDigSalvar->setVisible(has);
  btDigCancelar->setVisible(has);
  btDigSalvar->setEnabled(true);
  btDigCancelar->setEnabled(true);
  // The test of has comes first because doc_ is null without a page set.
  btExportar->setEnabled(has && doc_->Count() > 0);
  // Stays enabled without a page set; SmartScan itself returns when there is none.
  btDigScanner->setEnabled(true);
  btDigConfig->setEnabled(true);
  btImprimir->setVisible(true);
}

void Tsist_Digitalizacao::ButtonClick(TPanelButton* b) {
  if (b == btDigNovo) {
    // The key handler also ends up here, so the state is tested again and not left to the button's
    // visibility.
    if (!doc_) SmartNew();
  } else if (b == btDigFechar) {
    if (!doc_) Finalizar();
  } else if (b == btDigSalvar) {
    Salvar();
  } else if (b == btDigCancelar) {
    Cancelar();
  } else if (b == btDigScanner) {
    SmartScan();
  } else if (b == btDigConfig) {
    Config();
  } else if (b == btExportar) {
    Exportar();
  } else if (b == btImprimir) {
    Imprimir();
  }
  Atualizar();
}

void Tsist_Digitalizacao::makeDocument(const std::function<void(ImagingDocument&)>& setup) {
  const bool webcam = DigitalizacaoConfig::WebcamWorkstation();
  // Held locally until the load has succeeded. If the constructor, setup or Carregar throws, the
  // half-made set is freed and doc_ stays empty.
  auto doc = std::make_unique<ImagingDocument>(target(), PanelThumbnail, FPanelCentral, FProducao, webcam);
  // The book or protocol must be set before Carregar, as it decides which stored pages are loaded.
  setup(*doc);
  doc->Carregar();
  adopt(doc.release());
}

void Tsist_Digitalizacao::adopt(ImagingDocument* doc) {
  // Takes ownership, and a set still held would be deleted, so the callers come here only while
  // doc_ is empty.
  doc_.reset(doc);
  // The connection outlives doc_.release(), which is how a set given to a save can still report
  // back. A set adopted a second time has two connections; the second call then finds it already
  // in doc_ and stops.
  connect(doc, &ImagingDocument::Devolvido, this, [this](ImagingDocument* d) {
    // The set came back from a failed save: it is this window's again.
    if (doc_.get() == d) return;
    // Adopted directly only when no other set is open and no question is on screen; otherwise it
    // is queued for takeBackReturned.
    if (!doc_ && !asking_) {
      adopt(d);
      Atualizar();
      if (isVisible()) setFocus(Qt::OtherFocusReason);
      return;
    }
    if (!returned_.contains(d)) returned_ << d;
  });
}

void Tsist_Digitalizacao::takeBackReturned() {
  // Takes one set, the oldest, and only when the window is empty. Further ones stay queued until
  // SmartNew next ends without a set.
  if (doc_ || returned_.isEmpty()) return;
  ImagingDocument* d = returned_.takeFirst();
  // Puts the set's pages back into the window's hosts before it becomes the current one.
  d->Reanexar();
  adopt(d);
  // Its strip came back into the window: the keys go to the window again.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
}

void Tsist_Digitalizacao::SmartNew() {
  if (doc_) return;
  // The questions run their own event loop, so a failed save may report back in the middle of
  // them. While this is set, the returned set is queued and does not become doc_ behind the
  // question.
  asking_ = true;
  // Needed on each way out from here on: it clears asking_ and lets a waiting set in if no new one
  // was made.
  const auto finish = [this] {
    asking_ = false;
    takeBackReturned();
    Atualizar();
  };
  try {
    if (Arquivo.Tipo == TArquivo::LF) {
      TArrayString v;
      // Each turn starts again from the window's stored values, not from the rejected answers.
      for (;;) {
        PerguntarValores(QStringLiteral("Digitalizar"),
                         {QStringLiteral("Livro"), QStringLiteral("Folha Inicial"), QStringLiteral("Folha Final"),
                          QStringLiteral("Usa Verso"), QStringLiteral("Abert./Enc.")},
                         {QStringLiteral("999999"), QStringLiteral("999"), QStringLiteral("999")}, {6, 3, 3, 3, 3},
                         {TTipos::tpTexto, TTipos::tpTexto, TTipos::tpTexto, TTipos::tpOpcoes, TTipos::tpOpcoes},
                         {LV, FI > 0 ? QString::number(FI) : QString(), FF > 0 ? QString::number(FF) : QString(),
                          UV ? QStringLiteral("SIM") : QStringLiteral("NÃO"), QStringLiteral("SIM")},
                         {QString(), QString(), QString(), QStringLiteral("SIM,NÃO"), QStringLiteral("SIM,NÃO")}, v);
        if (v.isEmpty()) {
          finish();
          return;
        }
        int livro, fi, ff;
        // An answer that is not a number asks again.
        if (IsNumber(v.value(0), livro) && IsNumber(v.value(1), fi) && IsNumber(v.value(2), ff)) {
          // Book 12 is passed on as "000012".
          const QString lv = QStringLiteral("%1").arg(livro, 6, 10, QLatin1Char('0'));
          const bool uv = v.value(3) == QLatin1String("SIM"), ab = v.value(4) == QLatin1String("SIM");
          asking_ = false;
          makeDocument([&](ImagingDocument& d) { d.SetBook(lv, fi, ff, uv, ab); });
          break;
        }
        Tell(QStringLiteral("Livro, folha inicial e folha final devem ser números."));
      }
    } else {
      // After protocol 41 the question offers 42.
      int def = PTN + 1;
      int accepted = -1;
      for (;;) {
        QString answer;
        if (!AskOne(QStringLiteral("Número"), QStringLiteral("999999"), 6, TTipos::tpInteiro, QString::number(def),
                    answer)) {
          // Cancelling resets the number, so the next question offers 0.
          PTN = -1;
          finish();
          return;
        }
        int n;
        if (!IsNumber(answer, n)) continue;
        PTN = n;
        // Selects how stored pages are looked up: by the number itself as INDICE, or through the
        // header row that carries the number.
        const bool byId = DIGSCNUID || Arquivo.Tipo == TArquivo::PTID;
        const int stored = ImagingHeaders::StoredPagesOfProtocol(target(), n, byId);
        // A number without stored pages is taken without asking. For one that has pages the clerk
        // must agree; a refusal of 42 asks again with 43 offered.
        if (stored == 0 || Ask(DigitalizacaoRules::StoredProtocolQuestion(n, stored))) {
          accepted = n;
          break;
        }
        def = n + 1;
      }
      asking_ = false;
      makeDocument([&](ImagingDocument& d) { d.SetProtocol(accepted); });
      Atualizar();
      // At a webcam workstation the camera opens as soon as the set exists, without a further
      // click.
      if (DigitalizacaoConfig::WebcamWorkstation()) SmartScan();
    }
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  finish();
}

void Tsist_Digitalizacao::SmartScan() {
  if (!doc_ || scanning_) return;
  if (DigitalizacaoConfig::WebcamWorkstation()) {
    std::unique_ptr<Tsist_DigitalizacaoWebCam> cam(new Tsist_DigitalizacaoWebCam());
    ShowModalDimmed(cam.get());
    // doc_ is tested again because events were handled while the camera dialog was open.
    if (cam->Resultado && doc_) doc_->AddPicture(cam->FImage);
    Atualizar();
    return;
  }
  FPaperSize = 0;
  // The number of pages is not known beforehand, so -1 keeps PageStatus from ever reporting
  // completion.
  FImagesToScan = -1;
  FImagesScanned = 0;
  FResolution = 300;
  FShowIndicator = false;
  startScanner();
  Atualizar();
}

void Tsist_Digitalizacao::startScanner() {
  // Shared so that the thread's function keeps the device alive after this method has returned.
  std::shared_ptr<TScanDevice> scanner(ScannerFactory ? ScannerFactory().release() : nullptr);
  if (!scanner) return;
  ScanOptions o;
  o.resolution = FResolution;
  o.colorFormat = FColorFormat;
  o.duplex = FDuplex;
  // The device name and the options are read here, on the window's thread, and copied into the
  // scan.
  const QString device = DigitalizacaoConfig::ChosenScanner();
  scanning_ = true;
  cancelScan_ = false;
  // The posted calls may run after the window is gone; they test this pointer before they touch
  // it.
  QPointer<Tsist_Digitalizacao> self(this);
  // scanEnded is posted from inside the thread, so a retry can get here while the old thread is
  // still finishing. It must have ended before it is deleted.
  if (scanThread_) {
    scanThread_->wait();
    delete scanThread_;
  }
  scanThread_ = QThread::create([this, self, scanner, o, device] {
    ScanEvents ev;
    ev.status = [this, self](const QString& s) {
      QMetaObject::invokeMethod(qApp, [self, s] {
        if (self) self->LabelStatus->setText(s);
      }, Qt::QueuedConnection);
    };
    // Called during Acquire on the scan thread, so the picture is posted to the main thread, where
    // widgets and doc_ may be used.
    ev.page = [this, self](const QImage& img) {
      QMetaObject::invokeMethod(qApp, [self, img] {
        if (self) self->imageReady(img);
      }, Qt::QueuedConnection);
    };
    const ScanEnd end = scanner->Acquire(device, o, ev, cancelScan_);
    const QString name = scanner->LastDevice();
    // Posted after the pages and to the same receiver, so the queued pages are handled before the
    // end of the scan.
    QMetaObject::invokeMethod(qApp, [self, end, name] {
      if (self) self->scanEnded(int(end), name);
    }, Qt::QueuedConnection);
  });
  scanThread_->start();
}

void Tsist_Digitalizacao::imageReady(const QImage& image) {
  // A page that arrives when no set is open is dropped.
  if (image.isNull() || !doc_) return;
  // Blank pages are filtered before they are added, so they neither become files nor count in
  // FImagesScanned.
  if (DIGBRCDEL && BlankPage::IsBlank(image, DIGBRCPIX, DIGBRCCOR)) return;
  if (!doc_->AddPicture(image)) return;
  ++FImagesScanned;
  LabelStatus->setText(DigitalizacaoRules::PageStatus(FImagesScanned, FImagesToScan));
  Atualizar();
}

void Tsist_Digitalizacao::scanEnded(int end, const QString& device) {
  // Cleared before any box is shown, because startScanner is allowed again only when no scan is
  // running.
  scanning_ = false;
  switch (ScanEnd(end)) {
    case ScanEnd::Jammed:
      // Pages taken before the jam stay in the set; only the message is shown.
      Tell(DigitalizacaoRules::DeviceEventText(device, QStringLiteral("Paper jam.")));
      break;
    case ScanEnd::NotReady:
      LabelStatus->setText(QStringLiteral("Dispositivo não conectado ou ligado!"));
      if (Ask(DigitalizacaoRules::NotReadyQuestion())) {
        // The device gets half a second before it is tried again.
        QTimer::singleShot(500, this, [this] {
          if (doc_ && !scanning_) startScanner();
        });
        // ScanFinished is not emitted here, since the retried scan will report its own end.
        return;
      }
      break;
    default:
      break;
  }
  Atualizar();
  emit ScanFinished();
}

void Tsist_Digitalizacao::Salvar() {
  // Refused during a scan, because pages still to come would have no set to go into.
  if (!doc_ || scanning_) return;
  if (!Ask(DigitalizacaoRules::SaveQuestion(doc_->Count()))) return;
  // When nothing was handed over, the set stays open and stays owned by this window.
  if (!doc_->Salvar(false)) return;
  doc_.release();  // its save thread frees it
  Atualizar();
  // Must follow the release, since SmartNew returns at once while doc_ is set.
  SmartNew();
}

void Tsist_Digitalizacao::Cancelar() {
  if (!doc_ || scanning_) return;
  if (!Ask(DigitalizacaoRules::CancelQuestion())) return;
  // Deletes the set together with its unsaved work, then the next number is asked for.
  doc_.reset();
  Atualizar();
  SmartNew();
}

void Tsist_Digitalizacao::Finalizar() {
  closing_ = true;
  // Calls the base class directly and so passes by this class's own done. ButtonClick gets here
  // only without a page set.
  QDialog::done(QDialog::Accepted);
  closing_ = false;
}

void Tsist_Digitalizacao::done(int r) {
  // With a page set the window does not close: the clerk is asked to cancel it.
  if (doc_) {
    // The window stays open even when the clerk confirms: cancelling removes the set and asks for
    // the next number, and a later close finds doc_ empty.
    Cancelar();
    Atualizar();
    return;
  }
  // Stops a scan that is still running, so that no thread works on behind a closed window.
  if (scanning_) {
    cancelScan_ = true;
    if (scanThread_) scanThread_->wait();
  }
  QDialog::done(r);
}

void Tsist_Digitalizacao::Config() {
  auto* existing = qobject_cast<Tsist_Digitalizacao_Config*>(FindAppComponent(QStringLiteral("sist_Digitalizacao_Config")));
  // A settings dialog that already exists is taken over and deleted after use, just like a new
  // one.
  std::unique_ptr<Tsist_Digitalizacao_Config> d(existing ? existing : new Tsist_Digitalizacao_Config());
  ShowModalDimmed(d.get());
  d.reset();
  // Runs after cancelling too, which simply reads the same settings again.
  ConfigRefresh();
}

void Tsist_Digitalizacao::Exportar() {
  if (!doc_ || doc_->Count() == 0) return;
  const QString file = AskSaveFile ? AskSaveFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   : QString();
  if (file.isEmpty()) return;
  try {
    {
      // The inner block ends the wait form before the viewer opens. If the writing throws, it is
      // gone before the error box appears.
      ThreadMSG_Aguarde wait;
      // Lets pending events through before the writing, which does not return to the event loop.
      QCoreApplication::processEvents();
      PdfJpeg::WriteFile(file, doc_->JpegFiles(), 300);
    }
    if (QFile::exists(file) && OpenExported) OpenExported(file);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  // The wait form took the focus with it.
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void Tsist_Digitalizacao::Imprimir() {
  if (!doc_ || doc_->Count() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  // A missing printer hook is treated like a cancelled print dialog.
  if (!AskPrinter || !AskPrinter(printer)) return;
  ThreadMSG_Aguarde wait;
  QPainter p;
  if (!p.begin(&printer)) return;
  const QStringList files = doc_->BitmapFiles();
  const QStringList jpegs = doc_->JpegFiles();
  for (int i = 0; i < files.size(); ++i) {
    QImage img(files[i]);
    // When the bitmap cannot be loaded, the JPEG at the same position is used; value(i) gives an
    // empty name if that list is shorter.
    if (img.isNull()) img = QImage(jpegs.value(i));
    if (img.isNull() || img.width() == 0) continue;
    if (i > 0) printer.newPage();
    const int pageWidth = p.viewport().width();
    // Fits the page width and scales the height by the same whole percentage. A 2480 x 3508
    // picture on a width of 4960 gives 200 percent and a height of 7016; fractions of a percent
    // are cut. The 64-bit products keep large pictures from overflowing int.
    const int h = int(qint64(img.height()) * (qint64(pageWidth) * 100 / img.width()) / 100);
    p.drawImage(QRect(0, 0, pageWidth, h), img);
  }
  p.end();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void Tsist_Digitalizacao::Duplicar() {
  if (!doc_ || Arquivo.Tipo != TArquivo::PT) return;
  try {
    QString answer;
    int n;
    if (!AskOne(QStringLiteral("Protocolo"), QString(), 6, TTipos::tpInteiro, QString::number(PTN + 1), answer) ||
        !IsNumber(answer, n))
      return;
    const ImagingTarget t = target();
    bool agrupar = false;
    bool created = false;
    // The result 0 means that the number has no header row yet, so one has to be inserted.
    const int header = ImagingHeaders::HeaderRow(t, n);
    if (header != 0) {
      // The choice between grouping and replacing is put only when the number already has pages. A
      // header without pages goes straight to the confirmation with agrupar false.
      if (ImagingHeaders::PagesOfHeader(t, header) > 0) {
        const DigMSG::Triple a = AskTriple(DigitalizacaoRules::DuplicateGroupQuestion(n, doc_->Count()));
        if (a == DigMSG::Triple::Cancel) return;
        agrupar = a == DigMSG::Triple::Yes;
      }
    } else {
      created = true;
    }
    if (!Ask(DigitalizacaoRules::DuplicateConfirmQuestion(n, doc_->Count()))) return;
    // The header row is made only once the duplication is confirmed.
    if (created) ImagingHeaders::InsertHeader(t, n);
    // Moves the current number along, so that SmartNew offers n + 1 after the duplicate.
    PTN = n;
    // The set must carry the new number before it is handed to the save, which would otherwise use
    // the old one.
    doc_->SetProtocol(n);
    if (!doc_->Salvar(agrupar)) return;
    doc_.release();
    Atualizar();
    SmartNew();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

// Returns true when the key was used, and the event filter then keeps it from the focused control.
// With a page set every key is used, as those without a meaning here go to the strip; without one
// the remaining keys return false.
bool Tsist_Digitalizacao::FormKeyDown(QKeyEvent* e) {
  const int k = e->key();
  const bool has = doc_ != nullptr;
  if (k == Qt::Key_D && (e->modifiers() & Qt::ControlModifier) && (e->modifiers() & Qt::AltModifier)) {
    if (has) Duplicar();
  } else if (k == Qt::Key_Escape) {
    // Escape and Enter follow the visible pair of buttons: cancel or save with a set, finish or
    // new without one.
    ButtonClick(has ? btDigCancelar : btDigFechar);
  } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    ButtonClick(has ? btDigSalvar : btDigNovo);
  } else if (k == Qt::Key_Insert) {
    ButtonClick(btDigScanner);
  } else if (k == Qt::Key_End) {
    if (has) ButtonClick(btDigSalvar);
  } else if (has) {
    doc_->KeyDown(k, e->modifiers());
  } else {
    return false;
  }
  Atualizar();
  return true;
}

bool Tsist_Digitalizacao::eventFilter(QObject* o, QEvent* e) {
  // The filter sits on the application and sees the keys of all its windows, so only widgets
  // inside this window are served and the rest pass untouched.
  if (e->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(o);
    // Keys of this window are seen before its focused control.
    if (w && w->isWidgetType() && w->window() == this) return FormKeyDown(static_cast<QKeyEvent*>(e));
    return false;
  }
  if (o == ImageTopo && e->type() == QEvent::MouseButtonDblClick) {
    lower();
    return true;
  }
  if (o == PanelResize) {
    // The cast is made before the event's type is known, so m may be used only after a test for a
    // mouse event, as the conditions below do.
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
      resizePos_ = int(m->globalPosition().x());
      return true;
    }
    // resizePos_ is the pointer's last x and is negative when no drag is in progress.
    if (e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton) && resizePos_ >= 0) {
      const int x = int(m->globalPosition().x());
      // From a width of 170, moving from x 500 to 520 gives 190. Moving from 500 to 400 would give
      // 70 and is held at 90.
      PanelEsquerdo->setFixedWidth(std::max(90, PanelEsquerdo->width() + x - resizePos_));
      // Each move adds only the distance since the previous one, so the position must be kept up
      // to date.
      resizePos_ = x;
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && resizePos_ >= 0) {
      resizePos_ = -1;
      // The strip is laid out once when the button is released, not on each step of the drag.
      if (doc_) doc_->Relayout();
      return true;
    }
  }
  if (o == PanelThumbnailHost && e->type() == QEvent::Resize) {
    // The strip's host keeps the full size of its surrounding panel.
    PanelThumbnail->setGeometry(PanelThumbnailHost->rect());
  }
  return TDigitalizacaoWindow::eventFilter(o, e);
}

void Tsist_Digitalizacao::showEvent(QShowEvent* e) {
  TDigitalizacaoWindow::showEvent(e);
  setFocus(Qt::ActiveWindowFocusReason);
}

void Tsist_Digitalizacao::resizeEvent(QResizeEvent* e) {
  TDigitalizacaoWindow::resizeEvent(e);
  PanelThumbnail->setGeometry(PanelThumbnailHost->rect());
  Atualizar();
}

void Tsist_Digitalizacao::wheelEvent(QWheelEvent* e) {
  // The wheel goes to the control under the pointer, once.
  if (inWheel_) {
    e->ignore();
    return;
  }
  QWidget* target = childAt(mapFromGlobal(e->globalPosition().toPoint()));
  if (!target) {
    e->ignore();
    return;
  }
  inWheel_ = true;
  // The copy carries the pointer position in the child's own coordinates; the global position and
  // the deltas stay the same.
  QWheelEvent copy(target->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                   e->buttons(), e->modifiers(), e->phase(), e->inverted());
  QCoreApplication::sendEvent(target, &copy);
  inWheel_ = false;
  e->accept();
}

// Registers the three dialogs by name and sets the factory for the scanning window. Nothing is
// created here; each function builds a new dialog without a parent when it is called.
void InstallImagingWindows() {
  ModuleForms::registerDialog(QStringLiteral("Tsist_Digitalizacao"), [] { return new Tsist_Digitalizacao(); });
  ModuleForms::registerDialog(QStringLiteral("Tsist_Digitalizacao_Config"), [] { return new Tsist_Digitalizacao_Config(); });
  ModuleForms::registerDialog(QStringLiteral("Tsist_DigitalizacaoWebCam"), [] { return new Tsist_DigitalizacaoWebCam(); });
  DigitalizacaoFactory = [] { return new Tsist_Digitalizacao(); };
}

// Compiled here, not with the library's other moc output: this window sees the
// frame's capture target, the page set the store's.
#include "moc_sist_Digitalizacao_Unit.cpp"
