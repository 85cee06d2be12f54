/*
 * Shows a dimming overlay and a small box with a moving strip while a long operation runs.
 * ThreadMSG_Aguarde owns both windows, a receiver object and a thread. The thread does no drawing:
 * it posts a step to the receiver, waits on a semaphore until that step has run, pauses, and posts
 * the next, so steps never pile up in the queue. The atomic stop_ ends the thread, which must be
 * over before the receiver and the windows go.
 */
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QVBoxLayout>

#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

QList<QImage> WaitStripFrames() {
  QList<QImage> frames;
  for (int f = 0; f < 10; ++f) {
    QImage img(208, 13, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
      // A bright block runs along the strip, the others stay pale.
      const int d = (i - f + 10) % 10;
      // The 10 added to d keeps the remainder from going negative. In frame 3, block 3 has d 0
      // (alpha 255), block 2 has 9 (150) and block 1 has 8 (90), so the bright block drags a
      // fading tail.
      const int alpha = d == 0 ? 255 : d == 9 ? 150 : d == 8 ? 90 : 40;
      p.setBrush(QColor(0, 128, 255, alpha));
      p.drawRoundedRect(QRectF(2 + i * 20.6, 1, 16, 11), 2, 2);
    }
    p.end();
    frames << img;
  }
  return frames;
}

Tsist_KernelMSG_Aguardar::Tsist_KernelMSG_Aguardar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_KernelMSG_Aguardar"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(263, 86);
  SetPanelColor(this, Qt::white);
  auto* p1 = new QFrame(this);
  p1->setObjectName(QStringLiteral("Panel1"));
  SetPanelColor(p1, Qt::black);
  p1->setGeometry(0, 0, 263, 86);
  auto* p2 = new QFrame(p1);
  p2->setObjectName(QStringLiteral("Panel2"));
  SetPanelColor(p2, Qt::white);
  p2->setGeometry(1, 1, 261, 84);
  Label1 = new QLabel(QStringLiteral("Processando ..."), p2);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont f(QStringLiteral("Calibri"));
  f.setPixelSize(16);
  Label1->setFont(f);
  Label1->setGeometry(80, 18, 120, 19);
  Image1 = new QLabel(p2);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(26, 48, 208, 13);
  QPixmap blank(208, 13);
  blank.fill(Qt::white);
  Image1->setPixmap(blank);
  ImageList1 = WaitStripFrames();
  const QRect wa = DimmedModal::workArea();
  move(wa.center() - rect().center());
}

// The owner takes the box away with hide(), which sends no close event and so is not refused here.
void Tsist_KernelMSG_Aguardar::closeEvent(QCloseEvent* e) { e->ignore(); }

void Tsist_KernelMSG_Aguardar::keyPressEvent(QKeyEvent* e) {
  // Escape would reject the dialog; the box cannot be closed by the user.
  e->accept();
}

void Tsist_KernelMSG_Aguardar::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // The isVisible() test keeps a box that is being hidden from being raised again.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) BringToFront(this);
}

namespace {
class WaitOverlay : public QWidget {
 public:
  WaitOverlay() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FTran"));
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(DimmedModal::workArea());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 160));
  }
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};
}  // namespace

class ThreadMSG_Aguarde::Animator : public QThread {
 public:
  Animator(ThreadMSG_Aguarde* owner, QObject* receiver) : owner_(owner), receiver_(receiver) {}
  void run() override {
    while (!owner_->stop_) {
      // The step runs on the user-interface thread; wait for it, but keep
      // looking at the stop request so that destruction never blocks on it.
      QSemaphore* done = &done_;
      ThreadMSG_Aguarde* owner = owner_;
      QMetaObject::invokeMethod(
          receiver_,
          [owner, done] {
            owner->step();
            done->release();
          },
          Qt::QueuedConnection);
      // The 20 ms limit matters when the destructor sits in wait() on the thread that should run
      // the step: the step can't run then, so the loop must notice stop_ by itself.
      while (!done_.tryAcquire(1, 20)) {
        if (owner_->stop_) return;
      }
      // Pauses about 50 ms between steps, in slices of 10 ms so that a stop request is seen early.
      for (int i = 0; i < 5 && !owner_->stop_; ++i) msleep(10);
    }
  }

 private:
  ThreadMSG_Aguarde* owner_;
  QObject* receiver_;
  QSemaphore done_;
};

ThreadMSG_Aguarde::ThreadMSG_Aguarde() {
  receiver_ = std::make_unique<QObject>();
  form_ = std::make_unique<Tsist_KernelMSG_Aguardar>();
  tran_ = std::make_unique<WaitOverlay>();
  tran_->show();
  form_->show();
  // The thread starts last, because its steps use form_ and are posted to receiver_.
  thread_ = std::make_unique<Animator>(this, receiver_.get());
  thread_->start(QThread::TimeCriticalPriority);
}

ThreadMSG_Aguarde::~ThreadMSG_Aguarde() {
  // The flag comes first, then the wait: run() uses receiver_ until it returns, so the receiver
  // may go only after that.
  stop_ = true;
  thread_->wait();
  // Deleting the receiver drops a step still queued for it.
  receiver_.reset();
  form_->hide();
  tran_->hide();
  form_.reset();
  tran_.reset();
}

void ThreadMSG_Aguarde::step() {
  // Runs through 0 to 9 and back to 0. As img_ starts at 0, the first step shows frame 1.
  img_ = img_ >= 9 ? 0 : img_ + 1;
  ++steps_;
  QPixmap pm(208, 13);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.drawImage(0, 0, form_->ImageList1.at(img_));
  p.end();
  form_->Image1->setPixmap(pm);
  form_->Image1->repaint();
}
