#pragma once
// The pending acts of the office's other modules: acts recorded in their own
// tables whose charge stamp (a cx_ column) is still empty. Each sector's acts
// are a union of row kinds; the client list and the act list are built from
// the same kinds, so a listed client always has acts of its own.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class DbConnection;

namespace Charging {

enum class Sector { None, Notas, Distribuicao, Protesto, Rtd, Rcpj };

// "Selecione um setor...", "NOTAS", "DISTRIBUIÇÃO", "PROTESTO", "RTD", "RCPJ".
const QStringList& SectorNames();
Sector SectorFromName(const QString& name);
QString SectorName(Sector s);

// How a kind's six amounts come from its catalogue row.
enum class FeeRule { Plain, Authenticity, Certificate, ValueBand };

// One kind of pending act, as SQL expressions over its table's aliases.
struct RowKind {
  QString servico;     // the service label (an SQL expression)
  QString referencia;  // catalogue reference
  QString from;        // table(s) with aliases
  QString id;          // key of the row that takes the stamp
  QString client;      // the name compared with the chosen client
  QString shownClient; // the name listed (empty: client)
  QString document;
  QString date;
  QString until;       // the date condition, when `date <= @data` would hide an index
  QString seal;
  QString vrDoc;
  QString nOrdem;
  QString pending;     // where the act is pending (its date condition apart)
  FeeRule rule = FeeRule::Plain;
  QString extra = QStringLiteral("0");
};

const std::vector<RowKind>& RowKinds(Sector s);

// Names of the settings that hold the eDUT presenter's name and CNPJ.
inline const QString kEdutNome = QStringLiteral("RTDEDTNOM");
inline const QString kEdutDocumento = QStringLiteral("RTDEDTDOC");

// "set @data = \"yyyy-MM-dd\";\r"
QString LimitDateStatement(const QDate& limit);
// The distinct client names of the sector's pending acts dated on or before
// @data, ordered by name.
QString ClientListSql(Sector s);
// The sector's pending acts of @apresentante (every client when `all`), each
// joined with its catalogue rows valid on @data for its document value.
QString ActListSql(Sector s, bool all);

}  // namespace Charging
