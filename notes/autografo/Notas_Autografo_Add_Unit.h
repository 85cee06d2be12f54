#pragma once
// The kind picker "Visualizar Firma": the holder's photo and the scanned
// pages of the card beside the three kinds of recognition.
#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class TImage;
class TPanelButton;
class TSmartScanner;

class TNotas_Autografo_Add : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Autografo_Add(QWidget* parent = nullptr);
  ~TNotas_Autografo_Add() override;

  int Resultado = 0;
  QFrame* pnCentral;
  QFrame* pnArquivo;
  QFrame* pnThumbnail;
  QWidget* pnPreview;  // the inner borderless black window of the page set
  QLabel* ImgFoto;
  TPanelButton* btSemelhanca;
  TPanelButton* btAutenticidade;
  TPanelButton* btDut;
  TImage* form_ImgClose;
  std::unique_ptr<TSmartScanner> Scanner;

  void Escolher(int resultado);
  // Loads the card's photo and pages.
  void Carregar(int cardId);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool forwarding_ = false;
};

// The kind chosen for the card: 1 "SEMELHANÇA", 2 "AUTENTICIDADE", 3 "DUT", 0 none.
int SelecionarForma(int cardId);
