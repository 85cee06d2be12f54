#pragma once
// The transfers of paid amounts to presenters as SQL and write units: the
// presenters with paid titles not yet transferred, their titles with the
// distribution part and the fees the presenter advanced, the numbered batch
// that stamps them, the batches of a date range and the reversal of a batch.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

namespace Repasse {
// "Not transferred": no batch number, or one below 1.
QString naoRepassadoSql(const QString& t = QStringLiteral("t"));

// The trimmed, non-empty, distinct names of the presenters of paid titles not
// yet transferred, in ordinal order.
QStringList apresentantes(DbConnection& db);

// The transfer list of one presenter (compared trimmed), by payment date and
// protocol, each row with CustasDistribuicao and CustasPagas.
QString titulosSql(DbConnection& db, const QString& apresentante);

// Stamps the titles of the ids (those still paid and not transferred) with the
// next batch number and today's server date, in one unit under the batch
// lock; returns the number. Tag "/*ERRO_PRT_000018*/".
int confirmar(DbConnection& db, const QList<qint64>& ids);
// The script of that unit (its last statement reads the number back).
QString confirmarSql(const QList<qint64>& ids);

// One row per batch stamped from `de` to `ate` (both included), by number.
QString lotesSql(const QDate& de, const QDate& ate);

// Makes every title of the batch not transferred again. Tag "/*ERRO_PRT_000012*/".
QString estornarSql(int numero);
void estornar(DbConnection& db, int numero);
}  // namespace Repasse
