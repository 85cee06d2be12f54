#pragma once
// The eDUT client: drives the state eDUT system's pages in an off-screen
// browser page (sign-in, the list of transfers waiting for registration, a
// transfer's page, the registration form) and shows what it is doing in a
// small status window on top of the desk. Built as a module of its own
// (ledrano_edut_web), opened on first use through NewEdutClient.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include "registries/edut/EdutAddresses.h"
#include "registries/edut/IEdutClient.h"

class QLabel;
class QWebEngineProfile;
class QWidget;
class EdutPage;

class TDutWB : public QObject, public IEdutClient {
  Q_OBJECT
 public:
  // Page titles of the eDUT system.
  static QString tituloLogin();
  static QString tituloUsuario();
  static QString tituloDute();
  // Milliseconds a page may take to load.
  static constexpr int kPageWaitMs = 10000;
  // Pages read by one listing at most.
  static constexpr int kMaxListPages = 200;
  static void setMaxListPages(int pages);
  static int maxListPages();
  // The message box of a refused registration (the kernel's, lent by the
  // program when it opens the module).
  static void setMessageRoutine(void (*show)(const QString&));

  explicit TDutWB(const EdutAddresses::Addresses& addresses, QObject* owner = nullptr);
  ~TDutWB() override;

  QString Usuario;
  QString Senha;

  void setUsuario(const QString& u) override { Usuario = u; }
  void setSenha(const QString& s) override { Senha = s; }
  // Loads the address and waits for it (at most kPageWaitMs); a blank
  // address only waits for the page already on its way. False when the page
  // did not load: time-out, network or certificate error, refused address.
  bool Navegar(const QUrl& url);
  bool Login() override;
  bool Listar() override;
  bool listingComplete() const override { return listed_; }
  bool Get(int index) override;
  bool Registrar(int cecaf, int numero, const QString& selo) override;
  QString Status() const override { return status_; }
  void setStatus(const QString& text);
  QList<TDut>& Duts() override { return duts_; }
  bool rejected() const override { return rejected_; }
  // While an operation waits for a page, another one is refused.
  bool busy() const { return busy_; }
  // Whether the last page was refused for its certificate.
  bool certificateRefusedSeen() const { return certificateRefused_; }

  QWidget* statusWindow() const { return statusWindow_; }
  QLabel* statusPanel() const { return statusPanel_; }
  // The browser profile every client shares (its cookies keep the sign-in).
  static QWebEngineProfile* profile();
  // The address of the page on show.
  QUrl currentUrl() const;

 private:
  void build();
  // Runs the script in the page and returns its value (invalid after a
  // failure or kPageWaitMs).
  QVariant eval(const QString& script);
  QString title();
  QString bodyText();
  bool waitLoad(int remainingMs);
  bool submitted(const QString& script);
  enum class Attempt { Ok, Failed, Rejected, Refused };
  Attempt loginAttempt();

  EdutAddresses::Addresses addr_;
  EdutPage* page_ = nullptr;
  QWidget* statusWindow_ = nullptr;
  QLabel* statusPanel_ = nullptr;
  QString status_;
  QList<TDut> duts_;
  bool listed_ = false;
  bool loaded_ = false;
  bool loadOk_ = false;
  bool busy_ = false;
  bool rejected_ = false;
  bool certificateRefused_ = false;
};
