#pragma once
// The import of a CNIB order file into the letters register: every new order
// becomes a letter of origin "CNIB" with its asset lines, every cancellation
// marks the lines it reaches. The whole file is one transaction, sent as
// scripts of at most 1000 orders each; the first error undoes all of it.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "real_estate/oficios/CnibOrders.h"

class DbConnection;

namespace CnibImport {

// A new order waiting for its batch, with its order key.
struct Pending {
  Cnib::Ordem ordem;
  QString key;
};
// Sends a batch of new orders on db: one insert of the letters not imported
// yet, one look-up of their ids and one insert of their asset lines.
// imported: the numbers of "CNIB" letters known so far, completed from the
// database.
void insertBatch(DbConnection& db, const QList<Pending>& orders, QSet<QString>& imported);
QStringList cancelStatements(DbConnection& db, const Cnib::Ordem& o);
// The order key: a new record key and the order's position as "000000".
QString orderKey(const QString& recordKey, int position);

struct Batch {
  bool cancelamentos = false;
  int ordens = 0;
};

struct Result {
  bool ok = false;
  QString msg;  // AMsg
  int novos = 0, cancelamentos = 0;
  QList<Batch> batches;
};

struct Options {
  int batchSize = 1000;
  // Called before each batch is sent (tests make one fail here).
  std::function<void(const Batch&)> beforeBatch;
};

// Imports the file on db; never throws.
Result run(DbConnection& db, const QString& fileName, const Options& options = {});

// The texts of a failure.
QString failureHead(const QString& fileName);

}  // namespace CnibImport
