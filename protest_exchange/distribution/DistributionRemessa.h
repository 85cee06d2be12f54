#pragma once
// Distribution of a CRA remittance among the protest offices: reading and
// numbering its titles, and the confirmation that records them in
// tb_pt_distribuicao and writes the confirmation file and one distributed
// file per office. Windows and tests call this directly.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/kernel/Exceptions.h"

class DbConnection;

// One title of the remittance, as the window lists it.
struct RemessaTitle {
  qint64 procId = 0;     // distribution number; 0 while it has none
  int office = -1;       // protest office; -1 while it has none
  QString irregularidade;  // refusal code; empty: accepted
  QByteArray linha;      // the detail line as read
  int lineNumber = 0;    // its line in the file, the header being 0
  QDate dtEmissao, dtVencimento;
  // The register's columns (lower case) as text.
  QHash<QString, QString> v;
  QString value(const char* column) const { return v.value(QString::fromLatin1(column)); }
  bool accepted() const { return irregularidade.trimmed().isEmpty(); }
};

// The full name of a title kind's abbreviation (empty when unknown).
using EspecieNomeFn = std::function<QString(const QString& sigla)>;

class DistributionRemessa {
 public:
  // Reads the remittance whole (ReadWholeCraFile, the counts exact): a file cut
  // short, without its trailler, with counts or sums that do not stand or
  // with bytes that are not text raises ECraLineError naming the line and the
  // field. A detail whose dates or numbers do not read raises Exception naming
  // the line and the columns; today decides the "01" refusal.
  static DistributionRemessa read(const QString& fileName, const QDate& today, const EspecieNomeFn& especieNome);

  // Numbers the acceptable titles from `first`, the rotation starting at
  // `office`. proposalTaken tells that first and office are the register's
  // proposal as it was read (the confirmation then follows the register if
  // another desk distributed meanwhile). Throws Exception for an office
  // outside the list.
  void number(qint64 first, int office, const QStringList& offices, bool proposalTaken, qint64 proposalId = 0);

  // The confirmation line of a title, the header of the confirmation and
  // the statement that records an accepted title.
  QByteArray confirmationLine(const RemessaTitle& t, qint64 feeCents, const QDate& today) const;
  QByteArray confirmedHeader() const;
  // The title's fee: none for the kind "CDA".
  static qint64 feeOf(const RemessaTitle& t, qint64 feeCents);
  QString insertSql(DbConnection& db, const RemessaTitle& t, qint64 feeCents, const QDate& today) const;

  struct OutFile {
    QString name;  // file name without folder
    QByteArray bytes;
  };
  // The confirmation file first, then one file per office 1 to 99 that some
  // title carries.
  std::vector<OutFile> outputFiles(qint64 feeCents, const QDate& today) const;

  // Records the accepted titles in one transaction under the numbering lock
  // and writes the files beside the remittance: to temporary names first,
  // renamed once the transaction committed. Titles accepted in the window
  // after being refused at reading get numbers after the others. Returns the
  // paths written; on failure nothing is recorded and no file is left.
  QStringList confirm(DbConnection& db, qint64 feeCents, const QDate& today);

  const QString& filePath() const { return path_; }
  QString fileName() const;
  QString confirmationFileName() const;
  const QByteArray& header() const { return header_; }
  const QByteArray& trailer() const { return trailer_; }

  std::vector<RemessaTitle> titles;
  QStringList offices;

 private:
  // Gives numbers to the titles accepted without one, and follows the
  // register when the proposal moved. Runs under the lock.
  void settleNumbers(DbConnection& db);
  QString path_;
  QByteArray header_;
  QByteArray trailer_;
  int startIndex_ = 0;
  bool proposalTaken_ = false;
  qint64 proposalId_ = 0;
};

// The distribution fee in cents from the act catalogue: the acts "DSTPRT" and
// "XX5023" of the state "CE" valid now, each the sum of its emolument,
// FERMOJU, seal amount and its ISS, FAADEP and FRMMP rates on the emolument,
// each rounded to cents. 0 unless CADPDSNUM holds a number above 0.
qint64 DistributionFeeCents(DbConnection& db);
