#pragma once
// The day's remittance files of the electronic distribution: the day folder
// "CRA/yyyy-MM-dd/", which files are remittances of today and whether they
// were distributed, and their download from the CRA site.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "protest_exchange/CraSite.h"

class DbConnection;

struct ArquivoRemessa {
  int n = 0;
  QString arquivo;
  QString tipo;  // "REMESSA"
  QString banco;
  QDate data;
  int informacoes = 0;
  QString endereco;
  QString status;  // "AGUARDANDO" or "PROCESSADA"
};

namespace DistribuicaoEletronica {
// root/CRA/yyyy-MM-dd/ (made when missing), ending with a separator.
QString pastaDoDia(const QString& root, const QDate& dia);
// Reads the header of a remittance dated `hoje`; false for anything else.
bool lerArquivo(const QString& path, const QDate& hoje, DbConnection& db, ArquivoRemessa& out);
// The remittance files of the folder: plain writable files whose name begins
// with "B", read as above, numbered from 1.
QList<ArquivoRemessa> listar(const QString& pasta, const QDate& hoje, DbConnection& db);
// The confirmation file beside a remittance: first letter "C".
QString confirmacaoDe(const QString& remessa);
// The name of a downloaded remittance: "B" + presenter + "ddMM.yy" + sequence.
QString nomeRemessa(const QString& codapres, const QDate& data, const QString& sarq);
// Logs in, lists the day's remittances on the CRA site and writes each into
// the folder; returns their paths. Any failure raises.
QStringList baixar(const QString& usuario, const QString& senha, const QDate& dia, const QString& pasta,
                   const CraSiteAddresses& addresses);
}  // namespace DistribuicaoEletronica
