#pragma once
// The two web systems of the protest exchange: the CRA site (login, upload of
// confirmation and return files, download of withdrawal requests, the
// cancellation page) and the distribution exchange (upload of a confirmation,
// folder and file listings, file download). Credentials come from the caller.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/kernel/Http.h"

// Where both systems are and how they are reached.
struct CraSiteAddresses {
  QString craSite;   // setting "PRTCRAEND", e.g. "https://host"; must be https
  QString exchange;  // setting "DSPTRCEND", e.g. "https://host"; paths go below "/app/distribuicao/"
  // Setting "DSPTRCHTP" = "SIM": the exchange's passwords may go over plain http.
  bool exchangeAllowsPlainHttp = false;
  // Folder whose "CRA/yyyy-MM-dd/" receives downloads; the program's folder by default.
  QString downloadRoot;
  HttpOptions http;  // 10 s read time-out; the system's authorities
};

// The addresses from the office's settings.
CraSiteAddresses ReadCraSiteAddresses();

// One request file offered by the CRA site.
struct TDados {
  QDate data;
  QString tipo;
  QString modo;
  QString codapres;
  QString sarq;
};

// A download link's href: apostrophes removed, items split at commas and
// blanks; item 1 tipo, item 2 codapres, item 3 data (dd/MM/yyyy; left as it
// was when it is not a date), the first character of item 4 sarq.
TDados ParseCraDownloadLink(const QString& href, const TDados& start = TDados());

// A file name from a server reduced to a base name that stays in its folder:
// the part after the last slash or backslash, without "..", control
// characters or ':'; empty when nothing usable remains.
QString SafeBaseName(const QString& name);

// The protocol numbers of the CRA's cancellation page: in every table of width
// "800", the second cell of every row of its first section but the first row.
QStringList ReadCraCancelamentoPage(const QString& html);

class IProtestoCRA {
 public:
  virtual ~IProtestoCRA() = default;
  virtual IProtestoCRA& SetUsuario(const QString& usuario) = 0;
  virtual IProtestoCRA& SetSenha(const QString& senha) = 0;
  // Uploads a confirmation file; True once the site confirms it. A missing file,
  // a failed post and a refusal raise.
  virtual bool PostCF(const QString& AFileName) = 0;
  // Uploads a return file; True once the site confirms it; a failure raises, so
  // that no caller marks titles as sent that the CRA never got.
  virtual bool PostRT(const QString& AFileName) = 0;
  // Downloads the withdrawal request files offered for the day and appends
  // their paths to Arquivos.
  virtual bool DownloadDP(const QDate& Data, QStringList& Arquivos) = 0;
};

class TProtestoCRA : public IProtestoCRA {
 public:
  static std::shared_ptr<TProtestoCRA> New(const CraSiteAddresses& addresses = ReadCraSiteAddresses());

  IProtestoCRA& SetUsuario(const QString& usuario) override;
  IProtestoCRA& SetSenha(const QString& senha) override;
  bool PostCF(const QString& AFileName) override;
  bool PostRT(const QString& AFileName) override;
  bool DownloadDP(const QDate& Data, QStringList& Arquivos) override;
  // Logs in once for the client's life; a refusal or an unreachable site raises
  // "Não foi possível acessar ao sistema da CRA. ...".
  bool Login();

 private:
  explicit TProtestoCRA(const CraSiteAddresses& addresses);
  QString GetDownloadFolder() const;
  QString DownloadFile(const TDados& dados);
  void postFile(const QString& path, const QString& fileName);

  CraSiteAddresses addresses_;
  HttpCookieManager FCookie;
  bool FLogin = false;
  QString FUsuario;
  QString FSenha;
};

// Logs in with a client of its own and leaves the login cookie in
// CookieManager (made when empty) for the caller's next requests. A refusal or
// a failure raises "Erro001\r\rMensagem: ...".
bool CraSiteLogin(std::shared_ptr<HttpCookieManager>& CookieManager, const QString& User, const QString& Password,
                  const CraSiteAddresses& addresses = ReadCraSiteAddresses());

// The cancellation page of the CRA site (no login) for the CRA user and the
// municipality's IBGE code: its protocol numbers.
QStringList DownloadCraCancelamentos(const QString& usuario, const QString& ibge,
                                     const CraSiteAddresses& addresses = ReadCraSiteAddresses());

// ---- distribution exchange

struct ExchangeLogin {
  QString cnpj;     // the office's CNPJ
  QString usuario;  // the office's CRA user
  QString senha;
};

// Uploads the confirmation file of the remittance FileName (same folder, first
// letter "C"); True exactly when the exchange answers "ok". False when that
// file is missing; a transport failure raises.
bool UploadDistributionFile(const QString& FileName, const ExchangeLogin& login,
                            const CraSiteAddresses& addresses = ReadCraSiteAddresses());

// Adds to list every non-blank "file" of the answer's "value" array, in order.
void ReadExchangeList(const QByteArray& answer, QStringList& list);
// The folders of the office for the day.
QStringList ListExchangeFolders(const ExchangeLogin& login, const QDate& data,
                                const CraSiteAddresses& addresses = ReadCraSiteAddresses());
// The files of one folder (paths relative to "/app/distribuicao/").
QStringList ListExchangeFiles(const QString& path, const CraSiteAddresses& addresses = ReadCraSiteAddresses());
// One file's bytes.
QByteArray DownloadExchangeFile(const QString& path, const CraSiteAddresses& addresses = ReadCraSiteAddresses());

// Writes bytes into folder under SafeBaseName(name) (overwriting); the path.
// A name with nothing usable left raises.
QString SaveDownloadedFile(const QString& folder, const QString& name, const QByteArray& bytes);
