#pragma once
// What the remittances window asks of the database: the protests and
// cancellations not sent yet, the titles of a remittance, the remittance
// numbers in use, the numbering and stamping of a new remittance, and the
// titles of the five-year CENPROT file.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/kernel/Exceptions.h"

class DbConnection;

// One row of the window's list, in the columns of its data set.
struct RemessaRow {
  qint64 id = 0;
  qint64 numero = 0;
  QString dev_nome;
  QString dev_cpf_cnpj;
  QString situacao;  // "PROTESTADO" or "CANCELADO"
  QDate pt_data;
  QDate ca_data;
  QString tit_especie;
  double tit_valorprotestado = 0;
};

// The number proposed to the user was taken by another desk meanwhile.
class ERemessaNumeroTomado : public Exception {
 public:
  ERemessaNumeroTomado(int proposto, int livre)
      : Exception(QStringLiteral("A remessa n. %1 já foi gerada em outro terminal.")
                      .arg(QString::number(proposto).rightJustified(6, u'0'))),
        proposto_(proposto),
        livre_(livre) {}
  int proposto() const { return proposto_; }
  int livre() const { return livre_; }
  QString className() const override { return QStringLiteral("ERemessaNumeroTomado"); }

 private:
  int proposto_;
  int livre_;
};

namespace BureauRemessas {
// Protests, then cancellations, not sent yet up to the date (inclusive).
std::vector<RemessaRow> Pendentes(DbConnection& db, const QDate& ate);
// The protests and then the cancellations stamped with the number.
std::vector<RemessaRow> DaRemessa(DbConnection& db, int numero);
// One more than the highest number of either stamp column; 1 when none.
int ProximoNumero(DbConnection& db);
// The numbers in use, highest first, at most 240, as six digits.
QStringList Numeros(DbConnection& db);
// The stamping script: the protest ids, then the cancellation ids, each list
// led by 0 so that neither is empty. A title already stamped keeps its stamp.
QString ScriptCarimbo(int numero, const QList<qint64>& protestos, const QList<qint64>& cancelamentos);
// Stamps the number on the titles in one transaction, after locking the
// numbering row: when the number is no longer the next free one (another desk
// took it), nothing is stamped and ERemessaNumeroTomado says which is free now.
void Carimbar(DbConnection& db, int numero, const QList<qint64>& protestos, const QList<qint64>& cancelamentos);
// Protested titles of the last five years already sent to a bureau, with a
// debtor document, in id order.
QList<int> CenprotIds(DbConnection& db);
// uf + "-" + ibge + office (two digits) + "P" + yyMMdd + "01": CE-230440002P24031501.
// An office number that is not a whole number throws.
QString CenprotFileName(const QString& uf, const QString& ibge, const QString& cartorio, const QDate& hoje);
}  // namespace BureauRemessas
