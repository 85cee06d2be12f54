#pragma once
// Distribution numbers and the rotation of the protest offices.
//
// The proposal a window shows is read without a lock; the number and office
// a row really gets are taken again inside the transaction that inserts it,
// after locking the numbering row, so two desks never give the same number
// or skip an office.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

#include "core/kernel/Exceptions.h"

class DbConnection;

namespace DistributionOffices {
// The offices of the setting DSPCRTNUM ("1, 2,3") as two-digit texts in
// rotation order; blank items are skipped, an empty setting gives "00".
// Throws Exception naming the item that is not an integer.
QStringList parse(const QString& setting);
// The office after `last` in the list: the first when last is the last
// office or is not in the list.
QString next(const QStringList& offices, int last);
// The position of the office in the list, -1 when it is not there.
int indexOf(const QStringList& offices, int office);
}  // namespace DistributionOffices

// What a new entry is offered.
struct DistributionProposal {
  qint64 id = 1;
  QString office = QStringLiteral("00");
  QString apresCpfCnpj;
  QString apresNome;
  QString selo;  // the smallest free seal of type 1, empty when there is none
  int lastOffice = 0;  // the office of the row the proposal follows
};

// A number taken by a desk that another row already has.
class EDistributionNumberTaken : public Exception {
 public:
  explicit EDistributionNumberTaken(qint64 id)
      : Exception(QStringLiteral("Protocolo já existente: %1").arg(id)), id_(id) {}
  qint64 id() const { return id_; }
  QString className() const override { return QStringLiteral("EDistributionNumberTaken"); }

 private:
  qint64 id_;
};

namespace DistributionNumbering {
// The proposal of a manual entry: the last manual row's number + 1, the office
// after its office, its presenter, and the smallest free distribution seal.
DistributionProposal proposeManual(DbConnection& db, const QStringList& offices);
// The proposal of a remittance: the last row's number + 1 (manual or
// electronic) and the office after its office.
DistributionProposal proposeRemessa(DbConnection& db, const QStringList& offices);
// Whether a row has the number.
bool exists(DbConnection& db, qint64 id);

// Runs work in one transaction after locking the numbering row; the unit is
// repeated whole after a deadlock or a write conflict (work must be
// repeatable). Any other failure rolls back and is thrown again.
void underLock(DbConnection& db, const std::function<void()>& work);

// The columns a manual entry may set (the window's entry fields).
bool isEntryColumn(const QString& column);

// A manual entry, saved in one transaction under the numbering lock.
struct ManualEntry {
  // id 0: take the proposal under the lock; otherwise this number, as chosen.
  qint64 id = 0;
  // The office when the number was chosen; ignored otherwise.
  int office = -1;
  QDate date;  // the distribution date; today when invalid
  std::vector<std::pair<QString, QVariant>> values;  // entry columns
};
struct ManualResult {
  qint64 id = 0;
  int office = 0;
  QString protocolo;
};
// Inserts the entry with its number, office, date and protocol. A chosen
// number or a proposal that another row has raises EDistributionNumberTaken
// and writes nothing.
ManualResult insertManual(DbConnection& db, const QStringList& offices, const ManualEntry& entry);
}  // namespace DistributionNumbering
