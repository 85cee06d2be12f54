#pragma once
// The photo and fingerprint window "Autografo [ Foto e Biometria ]": it
// works on copies of the card's photo and templates, which the card takes
// only on "Confirmar".
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <memory>

#include "notes/autografo/Biometria.h"
#include "notes/autografo/Foto.h"

class QComboBox;
class QFrame;
class QLabel;
class QTimer;
class TClientDataSet;
class TImage;
class TPanelButton;

class TNotas_Autografo_FotoBio : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Autografo_FotoBio(QWidget* parent = nullptr);
  ~TNotas_Autografo_FotoBio() override;

  int Resultado = 0;
  QByteArray Esquerda;  // plain frames
  QByteArray Direita;
  QImage FotoAtual;  // the photo box's picture

  QFrame* pnFoto;
  QLabel* ImgFoto;
  QComboBox* cbDispositivo;
  QComboBox* cbResolucao;
  QFrame* pnMaoEsquerda;
  QFrame* pnMaoDireita;
  TImage* ImgEsquerdaVermelha;
  TImage* ImgEsquerdaVerde;
  TImage* ImgDireitaVermelha;
  TImage* ImgDireitaVerde;
  TPanelButton* btConfirmar;
  TPanelButton* btCancelar;
  TImage* form_ImgClose;
  std::unique_ptr<IFotoCamera> VideoImage;

  void FotoClick();
  void Enrolar(Biometria::Mao mao);
  void AtualizarIndicadores();
  void DispositivoEscolhido();
  void TamanhoEscolhido();
  // The last frame into the photo box.
  void DesenharQuadro();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void mostrarFoto();
  QTimer* frames_;
};

// The card side: opens the window on the card's photo and templates and,
// on "Confirmar", stores them back into the record (photo as JPEG of
// quality 20, templates protected). False when the templates could not be
// opened (the message was shown).
bool EditarFotoBio(TNotas_Autografo_FotoBio& w, TClientDataSet& card, QLabel* cardPhoto);
