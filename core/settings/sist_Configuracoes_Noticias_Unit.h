#pragma once
// The news window: pictures added by double-click replace the stored news
// pictures of the attendance when the user saves.
#include <QDialog>
#include <QString>
#include <QThread>
#include <functional>

class QFrame;
class QLabel;
class TClientDataSet;
class TImage;
class TPanelButton;

namespace NewsSeams {
// The picture dialog: a JPEG file's path, empty when cancelled.
extern std::function<QString(QWidget* parent)> ChoosePicture;
}  // namespace NewsSeams

class Tsist_Configuracoes_Noticias;

// Writes the window's pictures over the shared connection while the window waits.
class TExecute : public QThread {
  Q_OBJECT
 public:
  explicit TExecute(Tsist_Configuracoes_Noticias* form) : AForm(form) {}
  Tsist_Configuracoes_Noticias* AForm;
  bool failed() const { return failed_; }
  const QString& error() const { return error_; }

 protected:
  void run() override;

 private:
  bool failed_ = false;
  QString error_;
};

class Tsist_Configuracoes_Noticias : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Configuracoes_Noticias(QWidget* parent = nullptr);

  TClientDataSet* cds;  // one row per picture added, field imagem
  QFrame* PnTitulo;
  TImage* n;
  QLabel* Label1;
  QFrame* PanelImagem;
  QLabel* Image1;
  TPanelButton* form_btBuscaConfirmar;
  TPanelButton* form_btBuscaCancelar;

  void Image1DblClick();
  // Appends the file's bytes as a picture and shows it; throws when the file
  // cannot be read or is not a readable picture.
  void AddPicture(const QString& path);
  void form_btBuscaConfirmarClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

void OpenNews();
