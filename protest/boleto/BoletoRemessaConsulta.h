#pragma once
// The titles of the boleto remittance as SQL, and their rows read into the
// writer's titles: those that still need a boleto, with the amount of the
// fee catalogue, and the titles of an earlier remittance with their stored
// amount.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "protest/boleto/BoletoRemessa.h"

class DbConnection;
class DbResult;

namespace BoletoRemessaConsulta {

// Titles not yet in a remittance, notified otherwise than by public notice on
// or after entry, whose deadline is today or later, "APONTADO" and not waiting
// for fees; ordered by number.
QString sqlTitulosSemBoleto();
// The distinct remittance numbers of an emission date.
QString sqlRemessasDoDia(DbConnection& db, const QDate& emissao);
// The titles of one remittance, vr_total being the stored boleto amount.
QString sqlTitulosDaRemessa(DbConnection& db, const QDate& emissao, int remessa);

// The rows of either title list.
QList<BoletoRemessaTitulo> titulos(const DbResult& r);

// The file's settings through a reader of the settings table.
BoletoRemessaCedente cedente(const std::function<QString(const QString&)>& valor);

}  // namespace BoletoRemessaConsulta
