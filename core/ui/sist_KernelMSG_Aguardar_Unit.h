#pragma once
// The wait message of long operations: a dimming overlay and a small
// "Processando ..." box with an animated strip. Creating the object shows
// them; destroying it removes them. The work itself runs elsewhere (a worker
// thread, or steps between which the caller processes events); the animation
// moves whenever the user-interface thread processes events.
#include <QDialog>
#include <QImage>
#include <QList>
#include <QThread>
#include <atomic>
#include <memory>

class QLabel;

// The ten frames of the strip, 208 x 13.
QList<QImage> WaitStripFrames();

class Tsist_KernelMSG_Aguardar : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_KernelMSG_Aguardar(QWidget* parent = nullptr);
  QLabel* Label1;
  QLabel* Image1;
  QList<QImage> ImageList1;

 protected:
  void closeEvent(QCloseEvent* e) override;  // FormClose: refuses every close
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;      // FormDeactivate
};

class ThreadMSG_Aguarde {
 public:
  ThreadMSG_Aguarde();
  ~ThreadMSG_Aguarde();
  ThreadMSG_Aguarde(const ThreadMSG_Aguarde&) = delete;
  ThreadMSG_Aguarde& operator=(const ThreadMSG_Aguarde&) = delete;

  int img() const { return img_; }
  Tsist_KernelMSG_Aguardar* AForm() const { return form_.get(); }
  QWidget* FTran() const { return tran_.get(); }
  // Steps shown so far (for tests).
  int steps() const { return steps_; }

 private:
  class Animator;
  void step();
  int img_ = 0;
  int steps_ = 0;
  std::unique_ptr<QWidget> tran_;
  std::unique_ptr<Tsist_KernelMSG_Aguardar> form_;
  std::unique_ptr<QObject> receiver_;
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> stop_{false};
};
