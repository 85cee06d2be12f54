#pragma once
// "Distribuição [Importar Remessa]": the distribution office's desk for the
// day's CRA remittances: the day folder, its remittance files with their
// state, the download from the CRA site, the distribution of a waiting file
// and the upload of its confirmation to the CRA and to the exchange.
#include <QDate>
#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>

#include "protest_exchange/CraSite.h"
#include "protest_exchange/distribution/DistribuicaoEletronica.h"

class DbConnection;
class QLabel;
class QPushButton;
class QTableWidget;

class TDistribuicao_Eletronica : public QDialog {
  Q_OBJECT
 public:
  enum Col { cNumero, cData, cApresentante, cArquivo, cTipo, cInformacoes, cStatus, cCRA, cFTP, cCount };
  // Null: the data module's connection; an empty root: the program's folder.
  explicit TDistribuicao_Eletronica(DbConnection* db = nullptr, const QString& root = QString(),
                                    const QDate& hoje = QDate::currentDate());
  DbConnection& Connection() const;

  QString Pasta;  // the day folder, ending with a separator
  QList<ArquivoRemessa> ClientDS;
  CraSiteAddresses Enderecos;  // the CRA site and the exchange

  QLabel* lbPasta;
  QPushButton* btPasta;
  QPushButton* btAtualizar;
  QPushButton* btArquivo;
  QPushButton* btDownload;
  QTableWidget* DBGrid1;

  void btPastaClick();
  void btAtualizarClick();
  void btArquivoClick();
  void btDownloadClick();
  void DBGrid1CellClick(int row, int column);
  bool AddListFile(const QString& FileName);

  // The desktop seam: the folder in the file manager, a page in the browser.
  static std::function<void(const QUrl&)> AbrirUrl;
  // The file chosen by hand; empty when none.
  static std::function<QString(QWidget* parent, const QString& folder)> EscolherArquivo;
  // The distribution of one remittance (its windows and files).
  static std::function<bool(const QString& file, DbConnection& db, const QDate& hoje)> Distribuir;

 private:
  void fillGrid();
  ExchangeLogin exchangeLogin() const;
  DbConnection* db_;
  QDate hoje_;
};

// Registers the window for the distribution register's "Funções Diversas".
void InstallDistribuicaoEletronica();
