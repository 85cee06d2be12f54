#pragma once
// The seals a registration window picked since its record was loaded:
// reserved for this desk, used by the record's save, given back to the stock
// when the edit is cancelled or a seal is picked again.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DbConnection;

class PickedSeals {
 public:
  struct Picked {
    int tipo;
    QString selo;
  };

  // The clerk picked `novo` of this type in place of `antigo` (empty: none).
  void replace(DbConnection& db, int tipo, const QString& antigo, const QString& novo);
  // Gives one picked seal back; false when it was not picked here.
  bool giveBack(DbConnection& db, int tipo, const QString& selo);
  // The statements of the save that use every picked seal for the record.
  QStringList consumeSql(DbConnection& db, const QString& tabela, const QString& numero) const;
  // Gives back every seal not named in `used` ("tipo/selo") and forgets them all.
  void releaseAllBut(DbConnection& db, const QSet<QString>& used = {});
  // The save used them: nothing to give back.
  void clear() { picked_.clear(); }
  bool isEmpty() const { return picked_.isEmpty(); }
  const QList<Picked>& items() const { return picked_; }

 private:
  QList<Picked> picked_;
};
