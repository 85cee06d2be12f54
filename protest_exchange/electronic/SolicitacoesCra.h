#pragma once
// Withdrawal (DP) and cancellation (CP) requests of the CRA: the titles they
// name, and their confirmation: a withdrawn title gets its return scheduled
// (dv_data), a cancelled protest becomes "CANCELADO". Each confirmation is
// one transaction with an audit row per title.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/kernel/Money.h"

class DbConnection;

// One row of ClientDS_DP / ClientDS_CA.
struct TituloSolicitacao {
  qint64 id = 0;
  qint64 numero = 0;
  QDate data;
  QString ap_livro, ap_folha, ap_folhan, ap_flado;
  QString tit_especie_sigla, tit_endosso, tit_venc, tit_numero;
  Money tit_valor;
  QString apres_nome, dev_nome, situacao, proc_ds_protocolo;
  QDate dv_data, pt_data;
};

namespace SolicitacoesCra {
// The titles with these distribution protocols (none: no query).
std::vector<TituloSolicitacao> Titulos(DbConnection& db, const QStringList& protocolos,
                                       const QString& condicao = QString());

// Reads one withdrawal request file into DataSet: the titles "APONTADO"
// without a scheduled return, each once. Returns the warning about titles
// already protested (empty when there are none).
QString ReadDPFile(DbConnection& db, const QString& FileName, std::vector<TituloSolicitacao>& DataSet);
// The days from the first to today, in order (one request per day).
QList<QDate> Dias(const QDate& inicio, const QDate& hoje);
// Schedules the return (dv_data := the server's date) of the listed titles
// that are still "APONTADO" without one; returns how many. Nothing listed:
// nothing is sent.
int ConfirmarDesistencia(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& usuario);

// The protocols of a cancellation request file; a name without "CP" raises
// "    ATENÇÃO\r\r    Arquivo inválido!".
QStringList ProtocolosCancelamento(const QString& FileName);
// Makes the protocols' titles eligible again for a cancellation occurrence
// (proc_ret_canc_numero := null: only "PROTESTADO" ones for a file, any for
// the CRA page), then lists those "PROTESTADO".
std::vector<TituloSolicitacao> LerCancelamentos(DbConnection& db, const QStringList& protocolos, bool daPagina);
// Cancels the listed protests (situacao "CANCELADO", ca_data the server's
// date) that are still "PROTESTADO", with their audit rows; returns how many.
int ConfirmarCancelamento(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& usuario);
}  // namespace SolicitacoesCra
