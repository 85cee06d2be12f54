#pragma once
// The update service: the check of the maker's service for items of this
// office, build and database version (at once and then about every ten
// minutes, on a thread of its own), and applying the items on request, each
// verified by its signature before anything of it is used.
#include <QDialog>
#include <QMutex>
#include <QString>
#include <QThread>
#include <vector>

#include "core/update/UpdateItems.h"

class QLabel;
class QProgressBar;
class QFrame;
class TPanelButton;
class Tsist_Principal;

// Where the service is and how it is reached; read from the settings on the
// user-interface thread.
struct UpdateParams {
  QString endpoint;  // empty: the service cannot be asked
  QString cnpj;
  QString versao;    // UPDVERSAO as stored
  int build = 0;
};

// Knobs of the machine, for tests and installers.
struct UpdateConfig {
  QString appDir;        // empty: the program's folder
  QString caFile;        // authorities for https; empty: the system's
  int readTimeoutMs = 10000;
  int stepWaitMs = 500;  // the pause after each step label
  int pauseMs = 1000;    // one pause of the checking loop
};
UpdateConfig& UpdateSettings();

// The update list of the data module.
std::vector<TUpdateItem>& CDSUpdate();
// The settings the service reads (the service address "UPDSRVEND", "UPDSRVHTP"
// "SIM" to allow plain http, the public key "UPDCHVPUB").
UpdateParams ReadUpdateParams();
// The two answers of one check; false when a request failed.
// The items of both, read where the answers came (off the window thread);
// an answer that cannot be read leaves no item and makes ok false.
struct UpdateAnswers {
  bool ok = true;
  QString program, database;
  std::vector<TUpdateItem> items;
};
UpdateAnswers FetchUpdateAnswers(const UpdateParams& p);
// One check on the calling thread: empties and refills the list.
bool sist_UPDATE_VERIFICAR();
// Downloads, verifies and applies every item of the list.
void sist_UPDATE_APLICAR();

class Tsist_Update : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Update(QWidget* parent = nullptr);
  QFrame* PnTitulo;
  QLabel* LbProgresso;
  QProgressBar* Progresso;
  TPanelButton* form_btFechar;
  bool FCancelar = false;
  void form_btFecharClick() { FCancelar = true; }
};

// The checking loop: only the HTTP exchange runs here; the list and the
// icons are handled on the user-interface thread through queued signals.
class TThreadUpdateVerificar : public QThread {
  Q_OBJECT
 public:
  explicit TThreadUpdateVerificar(QObject* parent = nullptr);
  ~TThreadUpdateVerificar() override;
  // New parameters for the next check (user-interface thread).
  void SetParams(const UpdateParams& p);
  void Stop();

 signals:
  void Answered(bool ok, const std::vector<TUpdateItem>& items);

 protected:
  void run() override;

 private:
  QMutex mutex_;
  UpdateParams params_;
};

// Puts the service behind the main window's update seams.
void InstallUpdateService();
// What the main window shows after a check's answers (user-interface thread).
void ShowUpdateAnswers(Tsist_Principal& main, bool ok, const std::vector<TUpdateItem>& items);
