#pragma once
// Captures one page from a webcam: the live picture of the chosen device,
// the device and frame-size lists (remembered in config.ini [WEBCAM]), and
// Enter or a double click on the picture accepts the frame shown.
#include <QDialog>
#include <QImage>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class TVideoBackend;
class TVideoImage;

class Tsist_DigitalizacaoWebCam : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_DigitalizacaoWebCam(QWidget* parent = nullptr);
  explicit Tsist_DigitalizacaoWebCam(std::shared_ptr<TVideoBackend> backend, QWidget* parent = nullptr);
  ~Tsist_DigitalizacaoWebCam() override;

  TVideoImage* VideoImage = nullptr;
  QImage FImage;
  bool OnNewFrameBusy = false;
  bool Resultado = false;
  QComboBox* cbDispositivos;
  QComboBox* cbResolucoes;
  QScrollArea* ScrollBox1;
  QLabel* Image1;

  void Aceitar();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  void build(std::shared_ptr<TVideoBackend> backend);
  void NewFrame();
  void DeviceChosen(int index);
  void SizeChosen(int index);
  bool filling_ = false;
  bool stopped_ = false;
};
