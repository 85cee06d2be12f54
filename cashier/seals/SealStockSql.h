#pragma once
// The statements of the seal stock window and the picker: search, series
// registration, reversal and write-off. Values are quoted on the connection.
#include <QString>
#include <QStringList>
#include <optional>

class DbConnection;

namespace SealStockSql {
// The thirteen list columns, in list order.
const QStringList& listColumns();

// The search condition of the stock window: a range when the text has a blank
// as its ninth character ("AB000100 AB000199"), else a prefix of at most
// eight characters. Nullopt for a blank text.
std::optional<QString> searchCondition(DbConnection& db, int tipo, const QString& text);
// Used seals and stock under one condition, ordered by seal. A stock row
// recorded as used is listed once, as the used seal.
QString searchSql(const QString& condition);

// The condition "Tipo = T and Selo from F to L" of a registration.
QString rangeCondition(DbConnection& db, const QString& tipo, const QString& first, const QString& last);
// The used seals of a range, ordered by seal (all thirteen columns).
QString usedInRangeSql(const QString& condition);
QString stockInRangeSql(const QString& condition);
// Reversal of a registered range.
QString reverseSql(const QString& condition);

// The series insert: the first seal, then prefix + every number after the
// first up to `last` in six digits. A last number below the first inserts
// the first seal alone. The stock window tags it after its last line.
QString seriesInsertSql(DbConnection& db, const QString& tipo, const QString& prefix, const QString& firstNumber,
                        int first, int last, bool tagged);

// Write-off: the count of a type's stock from F to L, and its delete.
QString writeOffCountSql(DbConnection& db, const QString& tipo, const QString& first, const QString& last);
QString writeOffSql(DbConnection& db, const QString& tipo, const QString& first, const QString& last);
// "    ATENÇÃO\r\r    Confirmar baixa de 3(AB000001-AB000010) selos do estoque?"
QString writeOffQuestion(const QString& count, const QString& first, const QString& last);

// The seals of the stock rows that the condition selects (a range of
// registration or write-off) that are reserved or used, in seal order; the
// rows are locked until the transaction ends.
QString blockedInRangeSql(const QString& stockWhere);
// "where 1 and (tipo = …) and (selo >= …) and (selo <= …)" of the write-off.
QString writeOffWhere(DbConnection& db, const QString& tipo, const QString& first, const QString& last);
}  // namespace SealStockSql
