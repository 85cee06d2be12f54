#pragma once
// The SASE remittance listing: per sector of the office, the charged act
// items not yet reported up to a limit date, each with its SASE element built
// from its family's query and template, and the check of that element.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/kernel/Money.h"

class DbConnection;

// One row of the list: an act item.
struct SaseListRow {
  int chaveZadodovu = 0;
  int protocolo = 0;
  QDateTime data;
  int ato_codigo = 0;
  int ato_selo_codigo = 0;
  QString talao;
  Money valorDocumento;
  QString serieInicial, serieFinal;
  Money valor_emolumento, valor_fermoju, valor_ferc, valor_faadep, valor_frmmp, valor_iss;
  QString sd_dados;  // the element that will be sent
  QString xml;       // the element freshly built from the template
  int statusI = 0;   // 0 no pendências, 1 pendências
  QString pendencias;
  bool sn = false;
  QString statusS() const;
};

// A query row by column name; nullopt is a null value.
using SaseQueryRow = QHash<QString, std::optional<QString>>;

struct SaseFamily {
  int numero;
  QString setor;
  int templateNumero;
};

namespace SaseListing {
// The sectors in the order the window offers them.
const QStringList& Setores();
// The families of a sector in the order they run; empty for any other text.
QList<SaseFamily> Families(const QString& setor);
// The query text of a family (its file), without the limit-date prefix.
QString FamilySql(int numero);
// The template of that number (1 to 30), as text.
QString Template(int numero);

// One act's element from a template and a query row; the limit date sets
// the floor of the act's date (the Monday of its week).
QString MontarItemSase(const QString& Template, const SaseQueryRow& Row, const QDate& LimitDate);
// True when the element has pendências; Pendencias receives their text.
// Throws on text that is not well-formed XML.
bool VerificarPendencias(const QString& Element, QString& Pendencias);
// The day no act date may lie before: the limit date moved back to the
// Monday of its week (a Sunday stays).
QDate DateFloor(const QDate& LimitDate);

// Appends the rows of one family to List.
void ListarFamilia(DbConnection& db, const SaseFamily& Family, const QDate& LimitDate, bool Overwrite,
                   QList<SaseListRow>& List);
// Appends the sector's rows to List. A database error ends the listing and
// propagates; the rows appended until then stay.
void ListarSetor(DbConnection& db, const QString& Setor, const QDate& LimitDate, bool Overwrite,
                 QList<SaseListRow>& List);
}  // namespace SaseListing
