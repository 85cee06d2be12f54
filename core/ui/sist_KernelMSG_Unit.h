#pragma once
#include <functional>
// The kernel's message box: information ("Ok"), yes/no question ("&Sim",
// "&Não") and the error box of unhandled exceptions, all shown through
// ShowModalDimmed and answerable by script.
#include <QDialog>
#include <QFont>
#include <QStringList>
#include <exception>

class QFrame;
class QLabel;
class QTextEdit;
class TImage;
class TPanelButton;

// The display lines of a message: its paragraphs, each word-wrapped at width pixels.
QStringList MessageDisplayLines(const QString& text, const QFont& font, int width);
// Label1's caption: each line followed by two breaks (fewer than four lines) or one.
QString MessageLabelText(const QStringList& lines);
QFont MessageFont();

class Tsist_KernelMSG : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_KernelMSG(QWidget* parent = nullptr);

  void setText(const QString& text);
  void showOk();
  void showYesNo();
  bool Resposta = false;

  QFrame* PnTitulo;
  QFrame* Panel1;
  QLabel* Image1;
  QLabel* Label1;
  QTextEdit* RichEdit1;
  QFrame* Panel2;
  TPanelButton* BtOK;
  TPanelButton* BtNAO;
  TPanelButton* BtSIM;
  TImage* form_ImgClose;

  void FormShow();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void yes();
  void no();
  QString text_;
};

void ShowMessageBox(const QString& text);
bool AskYesNo(const QString& text);
// Shows the text and puts the input focus on the control.
bool ShowMessageFocus(const QString& text, QWidget* control);
// The framework's standard error box: the exception's message, "Ok".
void ShowExceptionBox(const std::exception& e);
// Runs a window's action; what it throws is shown in that box.
void ShowingExceptions(const std::function<void()>& work);

// Makes the data layer's questions and messages use these boxes; calls from
// worker threads wait for the box on the user-interface thread.
void InstallDialogKit();
