#pragma once
// The confirmation window of a protest workflow step: it shows the selection
// with "Confirmar" and "Cancelar"; a stored confirmation hides them and shows
// "Imprimir" and "Fechar". F7 confirms and Ctrl+P prints only while their
// button shows, so a second F7 after a stored step does nothing; Esc closes.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TImage;

class TProtestoConfirmacao : public QDialog {
  Q_OBJECT
 public:
  TProtestoConfirmacao(const QString& objectName, const QString& heading, const QString& confirmCaption,
                       QWidget* parent = nullptr);

  QPushButton* btConfirmar;
  QPushButton* btCancelar;
  QPushButton* btImprimir;
  QPushButton* btFechar;
  QLabel* lbTitulo;
  TImage* Image4;
  // The step was stored.
  bool Resultado = false;
  // Where the window's own content goes.
  QVBoxLayout* corpo;

  void btConfirmarClick();
  void btImprimirClick();
  void Image4Click() { reject(); }

  // Stores the step (one script); throws on failure. Set by the step.
  std::function<void()> Gravar;
  // Prints the stored step. Set by the step; unset prints nothing.
  std::function<void()> Imprimir;
  // Shown when Gravar fails.
  QString MensagemFalha = QStringLiteral("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!");

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
