#pragma once
// The SASE remittance file and the lote stamp of the reported act items.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;

namespace SaseRemessa {

// The file: an XML declaration naming Windows-1252, "<movimentacao>", the
// office's code, one line per act element, "</movimentacao>"; every line ends
// with CR LF. Characters outside Windows-1252 become character references.
QByteArray BuildFile(const QString& codigoServentia, const QStringList& items);

// "000042_08-07-2024.xml"
QString ProposedFileName(int lote, const QDate& limitDate);

// The lote a remittance would get now (max + 1); only a proposal, the lote is
// taken under the lock when the remittance is written.
int ProposedLote(DbConnection& db);

struct Item {
  int chaveZadodovu;
  QString sd_dados;
};

struct Result {
  int lote = 0;
  QString path;  // the file written
};

// Writes the remittance: takes the lote under the remittance lock, stamps
// every item (sd_lote and the file's name in sd_referencia) in one
// transaction and, once it committed, puts the file in place. The file is
// written under a temporary name and renamed at the end, so a failure leaves
// neither the file nor the stamp. When another desk took the proposed lote
// meanwhile and the chosen name is the proposed one, the file is named after
// the lote it got. An item already reported by another desk fails the whole.
// beforeCommit (tests) runs inside the transaction after the stamp.
Result Generate(DbConnection& db, const QString& chosenPath, int proposedLote, const QDate& limitDate,
                const QString& codigoServentia, const QList<Item>& items,
                const std::function<void()>& beforeCommit = {});

struct Found {
  bool found = false;
  QString arquivo;
  QString lote;  // six digits
};
// The remittance of a chosen file (by its name) or, with an empty path, the latest one.
Found FindRemessa(DbConnection& db, const QString& filePath);
// Clears the lote of its items in one transaction.
void Estornar(DbConnection& db, const QString& lote);

}  // namespace SaseRemessa
