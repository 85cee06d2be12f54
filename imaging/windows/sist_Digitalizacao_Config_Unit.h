#pragma once
// The imaging settings: the office-wide capture settings of sistema_cadastro
// and this workstation's scanner or webcam, plus the small wait dialog the
// imaging window keeps ready.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QSlider;
class QSpinBox;
class QTimer;
class TPanelButton;
class TScanDevice;

namespace DigitalizacaoConfig {
// The integer of a setting as the window reads it: "0" put in front, blanks
// trimmed; a value that is still not a number counts as 0 and ok is false.
int SettingInteger(const QString& value, bool* ok = nullptr);
// The seven REPLACE statements, in their order, with quoted values.
struct Values {
  bool uid = false, cfg = false, del = false, prg = false;
  int pix = 1, cor = 200;
  QString scnCor;
};
QString StoreScript(const Values& v, const std::function<QString(const QString&)>& quote);
// The workstation's scanner, kept in config.ini [DIGITALIZACAO] under our own key.
QString ChosenScanner();
void SetChosenScanner(const QString& device);
bool WebcamWorkstation();
}  // namespace DigitalizacaoConfig

class Tsist_Digitalizacao_Config : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Digitalizacao_Config(QWidget* parent = nullptr);
  ~Tsist_Digitalizacao_Config() override;

  QCheckBox* cbConfiguracoes;
  QCheckBox* cbProgresso;
  QSpinBox* edCor;
  QCheckBox* cbApagarBrancas;
  QSlider* tbPixel;
  QLabel* lbPixel;
  QSlider* tbCor;
  QLabel* lbCor;
  QCheckBox* cbUsarID;
  QCheckBox* cbWebcam;
  TPanelButton* btSelecionarScanner;
  TPanelButton* btSalvar;
  TPanelButton* btCancelar;

  // The scanners "Selecionar Scanner" lists (SANE unless a test sets its own).
  std::function<std::unique_ptr<TScanDevice>()> ScannerFactory;

  void FormShow();
  void Salvar();
  void SelecionarScanner();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void updateLabels();
};

enum class TResultado { Digitalizando, Salvando, Editando, Aguardando };

class Tsist_Digitalizacao_Aguardar : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Digitalizacao_Aguardar(QWidget* parent = nullptr);
  TResultado Resposta = TResultado::Aguardando;
  std::function<void(QKeyEvent*)> KeyEvent;
  QLabel* Label1;
  QProgressBar* ProgressBar1;
  TPanelButton* btOk;
  TPanelButton* btCancelar;
  QTimer* Timer1;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
