/*
 * Shows the live picture of a webcam in a maximized dialog and leaves the accepted frame in
 * FImage. Both constructors run build, which starts the stream with the remembered device and
 * frame size before the two lists are connected to their handlers. Frames reach NewFrame through a
 * callback, which copies each one to FImage and the label. Aceitar turns the presence of a frame
 * into Resultado, so the caller reads Resultado and FImage once the dialog has ended. The stream
 * is stopped in done, and again in the destructor for a dialog that never got that far.
 */
#include "imaging/windows/sist_DigitalizacaoWebCam_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/data/sist_DModule_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/camera/TVideoImage.h"

namespace {
const QString kWebcam = QStringLiteral("WEBCAM");
// Null while the data module or its configuration does not exist; the callers test it, so the
// camera still works and only the remembering is skipped.
IniFile* ini() { return sist_DModule && sist_DModule->ConfigIni ? sist_DModule->ConfigIni.get() : nullptr; }
}  // namespace

Tsist_DigitalizacaoWebCam::Tsist_DigitalizacaoWebCam(QWidget* parent) : QDialog(parent) { build(DefaultVideoBackend()); }

Tsist_DigitalizacaoWebCam::Tsist_DigitalizacaoWebCam(std::shared_ptr<TVideoBackend> backend, QWidget* parent)
    : QDialog(parent) {
  build(std::move(backend));
}

void Tsist_DigitalizacaoWebCam::build(std::shared_ptr<TVideoBackend> backend) {
  setObjectName(QStringLiteral("sist_DigitalizacaoWebCam"));
  setWindowTitle(QStringLiteral("Webcam"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowState(Qt::WindowMaximized);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  QPalette p = ScrollBox1->palette();
  p.setColor(QPalette::Window, Qt::black);
  ScrollBox1->setPalette(p);
  ScrollBox1->setBackgroundRole(QPalette::Window);
  ScrollBox1->setAutoFillBackground(true);
  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->installEventFilter(this);
  ScrollBox1->setWidget(Image1);
  // The label keeps the size NewFrame gives it, so a frame larger than the window is scrolled and
  // not squeezed.
  ScrollBox1->setWidgetResizable(false);
  l->addWidget(ScrollBox1, 1);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PanelRodape"));
  auto* row = new QHBoxLayout(bar);
  cbDispositivos = new QComboBox(bar);
  cbDispositivos->setObjectName(QStringLiteral("cbDispositivos"));
  cbResolucoes = new QComboBox(bar);
  cbResolucoes->setObjectName(QStringLiteral("cbResolucoes"));
  cbDispositivos->setMinimumWidth(260);
  cbResolucoes->setMinimumWidth(180);
  cbDispositivos->hide();
  cbResolucoes->hide();
  row->addWidget(cbDispositivos);
  row->addWidget(cbResolucoes);
  row->addStretch();
  l->addWidget(bar);
  resize(900, 700);

  // Starts as 1 so that an exception before VideoStart returns is reported like a failed start.
  int started = 1;
  try {
    Resultado = false;
    VideoImage = new TVideoImage(std::move(backend), this);
    VideoImage->OnNewVideoFrame = [this](TVideoImage*, int, int, const uint8_t*) { NewFrame(); };
    QStringList devices;
    VideoImage->GetListOfDevices(devices);
    const QString driver = ini() ? ini()->readString(kWebcam, QStringLiteral("DRIVER"), QString()) : QString();
    filling_ = true;
    cbDispositivos->addItems(devices);
    // A remembered device that is not in the list gives -1, which leaves nothing selected and
    // makes the start below pass an empty name.
    cbDispositivos->setCurrentIndex(devices.indexOf(driver));
    cbDispositivos->show();
    filling_ = false;
    try {
      started = VideoImage->VideoStart(cbDispositivos->currentIndex() >= 0 ? cbDispositivos->currentText() : QString());
    } catch (...) {
      // Second attempt without a device name; if this throws too, the outer catch leaves started
      // at 1.
      started = VideoImage->VideoStart(QString());
    }
    QStringList sizes;
    VideoImage->GetListOfSupportedVideoSizes(sizes);
    const int index = ini() ? ini()->readInteger(kWebcam, QStringLiteral("INDEX"), 0) : 0;
    filling_ = true;
    cbResolucoes->addItems(sizes);
    // The stored position may belong to a longer list: with three sizes 0 to 2 are selected, while
    // 5 or -1 selects nothing and no resolution is set below.
    cbResolucoes->setCurrentIndex(index >= 0 && index < sizes.size() ? index : -1);
    cbResolucoes->show();
    filling_ = false;
  } catch (...) {
    filling_ = false;
  }
  connect(cbDispositivos, &QComboBox::activated, this, &Tsist_DigitalizacaoWebCam::DeviceChosen);
  connect(cbResolucoes, &QComboBox::activated, this, &Tsist_DigitalizacaoWebCam::SizeChosen);
  if (started != 0) {
    // After the window is up, as the clerk sees it.
    QMetaObject::invokeMethod(
        this, [started] { ShowMessageBox(QStringLiteral("Could not start video (Error %1)").arg(started)); },
        Qt::QueuedConnection);
  } else if (cbResolucoes->currentIndex() >= 0) {
    VideoImage->SetResolutionByIndex(cbResolucoes->currentIndex());
  }
}

Tsist_DigitalizacaoWebCam::~Tsist_DigitalizacaoWebCam() {
  // Stops the stream while the members used by the frame callback still exist; VideoImage is a
  // child and is deleted later, by the QObject destructor.
  if (VideoImage) VideoImage->VideoStop();
}

void Tsist_DigitalizacaoWebCam::NewFrame() {
  // A frame that arrives while another is being shown is dropped, not nested.
  if (OnNewFrameBusy) return;
  OnNewFrameBusy = true;
  VideoImage->GetBitmap(FImage);
  Image1->setPixmap(QPixmap::fromImage(FImage));
  Image1->resize(FImage.size());
  OnNewFrameBusy = false;
}

void Tsist_DigitalizacaoWebCam::DeviceChosen(int index) {
  if (filling_ || index < 0) return;
  VideoImage->VideoStop();
  const int r = VideoImage->VideoStart(cbDispositivos->itemText(index));
  if (r != 0) {
    ShowMessageBox(QStringLiteral("Could not start video (Error %1)").arg(r));
    return;
  }
  // Reached only after a start that returned 0, so a device that failed to start does not replace
  // the remembered one.
  if (ini()) ini()->writeString(kWebcam, QStringLiteral("DRIVER"), cbDispositivos->itemText(index));
  QStringList sizes;
  VideoImage->GetListOfSupportedVideoSizes(sizes);
  filling_ = true;
  cbResolucoes->clear();
  cbResolucoes->addItems(sizes);
  // The sizes are those of the new device, so none counts as chosen until the user picks one.
  cbResolucoes->setCurrentIndex(-1);
  filling_ = false;
}

void Tsist_DigitalizacaoWebCam::SizeChosen(int index) {
  if (filling_ || index < 0) return;
  VideoImage->SetResolutionByIndex(index);
  if (ini()) ini()->writeInteger(kWebcam, QStringLiteral("INDEX"), index);
}

void Tsist_DigitalizacaoWebCam::Aceitar() {
  // The frame shown is the one taken; none yet: the newest one now.
  if (FImage.isNull() && VideoImage && VideoImage->VideoRunning()) VideoImage->GetBitmap(FImage);
  // The dialog is accepted even without a picture, so callers must test Resultado and not the
  // dialog's result code.
  Resultado = !FImage.isNull();
  accept();
}

void Tsist_DigitalizacaoWebCam::keyPressEvent(QKeyEvent* e) {
  if (IsEnterKey(e->key())) {
    e->accept();
    Aceitar();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool Tsist_DigitalizacaoWebCam::eventFilter(QObject* o, QEvent* e) {
  if (o == Image1 && e->type() == QEvent::MouseButtonDblClick) {
    Aceitar();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

void Tsist_DigitalizacaoWebCam::done(int r) {
  if (!stopped_) {
    // Set before the events are processed, so that a done reached from one of them skips this
    // block.
    stopped_ = true;
    // Frames already posted are handled before the stream goes.
    QCoreApplication::processEvents();
    if (VideoImage) VideoImage->VideoStop();
  }
  QDialog::done(r);
}
