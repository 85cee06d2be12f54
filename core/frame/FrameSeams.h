#pragma once
// Where the frame hands over to parts of the program built elsewhere: the
// login dialog, the update service and the imaging window. Each is set by
// its own subsystem; unset, the frame does without.
#include <QDialog>
#include <QString>
#include <functional>

class Tsist_Principal;

// Shows the login modally over the dimming overlay (start-up and log-off);
// unset, start-up stops before the login.
extern std::function<void(Tsist_Principal&)> ShowLoginSeam;

// The update service of the main window.
struct UpdateSeams {
  std::function<void(Tsist_Principal&)> startChecker;  // main window created
  std::function<void()> stopChecker;                   // main window destroyed: stop and wait
  std::function<void()> checkNow;                      // log-off with Ctrl held
  std::function<int()> pendingCount;                   // items of the update list
  std::function<void()> apply;                         // apply the pending updates
};
UpdateSeams& UpdateSeam();

// The capture target of the imaging window.
struct TArquivo {
  enum TArquivoTipo { PT, LF, PTID };
  TArquivoTipo Tipo = PT;
  QString Tabela;
  QString Matriz;
  bool Gracycale = false;
  int Quality = 40;
};

// The imaging window as the start page sees it; the imaging subsystem
// registers its window class "Tsist_Digitalizacao" as one of these.
class TDigitalizacaoWindow : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;
  TArquivo Arquivo;
  bool FProducao = true;
  // Where capture starts: the protocol before the one offered (PT), and the
  // book, first and last page and verso a book target (LF) offers.
  int PTN = 0;
  QString LV;
  int FI = 0, FF = 0;
  bool UV = true;
  virtual void Atualizar() {}
};
extern std::function<TDigitalizacaoWindow*()> DigitalizacaoFactory;
