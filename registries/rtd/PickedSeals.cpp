/*
 * Keeps the list of seals picked during an edit, each with its type, and releases them or builds
 * the statements that use them.
 */
#include "registries/rtd/PickedSeals.h"

#include "cashier/seals/SealReservations.h"

void PickedSeals::replace(DbConnection& db, int tipo, const QString& antigo, const QString& novo) {
  if (!antigo.isEmpty()) giveBack(db, tipo, antigo);
  picked_ << Picked{tipo, novo};
}

bool PickedSeals::giveBack(DbConnection& db, int tipo, const QString& selo) {
  for (int i = 0; i < picked_.size(); ++i)
    if (picked_[i].tipo == tipo && picked_[i].selo == selo) {
      // Released before it is removed: if the release throws, the seal is still listed and can be
      // given back later.
      Seals::release(db, tipo, {selo});
      picked_.removeAt(i);
      return true;
    }
  return false;
}

QStringList PickedSeals::consumeSql(DbConnection& db, const QString& tabela, const QString& numero) const {
  QStringList out;
  const SealUse use{0, tabela, numero};
  for (const Picked& p : picked_) out << Seals::consumeSql(db, p.tipo, {p.selo}, use);
  return out;
}

void PickedSeals::releaseAllBut(DbConnection& db, const QSet<QString>& used) {
  for (const Picked& p : picked_) {
    if (used.contains(QString::number(p.tipo) + u'/' + p.selo)) continue;
    // Caught for each seal, so one failure does not stop the others from being released.
    try {
      Seals::release(db, p.tipo, {p.selo});
    } catch (const std::exception&) {
      // A reservation left behind is freed as stale later.
    }
  }
  picked_.clear();
}
