/*
 * Builds the SASE remittance file and keeps the lote stamp in caixa_mov_itens in step with it.
 * Generate renders the bytes first, then takes a lock, numbers the lote, stamps the items and
 * writes a temporary file inside one transaction, and renames that file only after the commit. The
 * column sd_lote carries the state: null means not yet reported, and the next number is derived
 * from its maximum. FindRemessa and Estornar work from the same stamp, one to look a remittance up
 * and the other to release its items.
 */
#include "cashier/sase/SaseRemessa.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"

namespace {
// The ampersand must be replaced first; done last, it would turn the "&lt;" made from "<" into
// "&amp;lt;". Quotes stay as they are, so the result fits element text but not attribute values.
QString xmlEscape(const QString& t) {
  QString s = t;
  s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  return s;
}

// Walks code points rather than QChars, so a surrogate pair yields one character reference instead
// of two invalid halves. For example "ā" (U+0101) is absent from Windows-1252 and becomes
// "&#257;".
QByteArray encodeLine(const QString& line) {
  QByteArray out;
  const QList<uint> codes = line.toUcs4();
  for (uint c : codes) {
    const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    if (Cp1252::canEncode(ch))
      out += Cp1252::encode(ch);
    else
      out += "&#" + QByteArray::number(c) + ';';
  }
  return out + "\r\n";
}

}  // namespace

namespace SaseRemessa {

// Only the office code is escaped. The items are already XML elements, and escaping them would
// turn their tags into text.
QByteArray BuildFile(const QString& codigoServentia, const QStringList& items) {
  QByteArray out;
  out += encodeLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
  out += encodeLine(QStringLiteral("<movimentacao>"));
  out += encodeLine(QStringLiteral("<codigoServentia>") + xmlEscape(codigoServentia) +
                    QStringLiteral("</codigoServentia>"));
  for (const QString& item : items) out += encodeLine(item);
  out += encodeLine(QStringLiteral("</movimentacao>"));
  return out;
}

// Six digits is a minimum width: 42 gives "000042", while 1234567 keeps its seven digits. Generate
// compares against this exact text, so both must use the same format.
QString ProposedFileName(int lote, const QDate& limitDate) {
  return QStringLiteral("%1_%2.xml").arg(lote, 6, 10, QLatin1Char('0')).arg(limitDate.toString(QStringLiteral("dd-MM-yyyy")));
}

// With no lote stamped yet max() is null, and ifnull makes the first number 1.
int ProposedLote(DbConnection& db) {
  return db.query(QStringLiteral("select ifnull(max(sd_lote),0)+1 from caixa_mov_itens")).text(0, 0).toInt();
}

Result Generate(DbConnection& db, const QString& chosenPath, int proposedLote, const QDate& limitDate,
                const QString& codigoServentia, const QList<Item>& items, const std::function<void()>& beforeCommit) {
  if (items.isEmpty()) throw Exception(QStringLiteral("Não é possivel gerar o arquivo sem atos selecionados!"));
  QStringList lines;
  // The count below returns one row per id, so a repeated id would make ids.size() larger than the
  // count and fail the remittance.
  QStringList ids;  // each item once
  for (const Item& i : items) {
    lines << i.sd_dados;
    if (!ids.contains(QString::number(i.chaveZadodovu))) ids << QString::number(i.chaveZadodovu);
  }
  // The content does not depend on the lote, so it can be built before the lock is taken.
  const QByteArray bytes = BuildFile(codigoServentia, lines);
  const QFileInfo chosen(chosenPath);
  // Only the name is compared, not the folder. A name the user typed is kept even when the lote
  // changes.
  const bool proposedName = chosen.fileName() == ProposedFileName(proposedLote, limitDate);

  // The file is written before the commit and takes its name after it.
  std::unique_ptr<QSaveFile> file;
  Result result = WriteRetry::run(db, [&] {
    // The lock comes first: every read after it sees the lotes of the desk
    // before; the bump makes two desks on two nodes of a cluster conflict.
    if (db.query(QStringLiteral("select versao from caixa_sase_remessa_trava where id = 1 for update")).rowCount() == 0)
      throw Exception(QStringLiteral("Controle de remessas SASE ausente no banco de dados."));
    db.exec(QStringLiteral("update caixa_sase_remessa_trava set versao = versao + 1 where id = 1"));
    // Read again under the lock, because the proposed number may be taken by now. If 42 was
    // proposed and another desk used it, this gives 43 and a proposed file name follows it.
    const int lote = ProposedLote(db);
    Result r;
    r.lote = lote;
    r.path = proposedName && lote != proposedLote ? chosen.dir().filePath(ProposedFileName(lote, limitDate))
                                                  : chosen.filePath();
    const QString referencia = QFileInfo(r.path).fileName();
    const QString stamp = QStringLiteral("update caixa_mov_itens set sd_lote = %1, sd_referencia = %2 where id in (%3) "
                                         "and sd_lote is null;")
                              .arg(db.quote(QString::number(lote)), db.quote(referencia), ids.join(QLatin1Char(',')));
    // Counts the items still free and locks their rows, so the stamp hits exactly those counted.
    // With three ids and one already stamped, the count is 2 and the whole remittance stops.
    const int free = db.query(QStringLiteral("select count(*) from caixa_mov_itens where id in (%1) and sd_lote is null "
                                             "for update")
                                  .arg(ids.join(QLatin1Char(','))))
                         .text(0, 0)
                         .toInt();
    if (free != ids.size())
      throw Exception(QStringLiteral("Há atos já informados em outra remessa. Liste os atos novamente."));
    ExecInTransaction(stamp, &db);
    if (beforeCommit) beforeCommit();

    // Opened and written before the commit, so an unwritable folder throws while the stamp can
    // still be rolled back. A QSaveFile destroyed without commit() discards its temporary file.
    file = std::make_unique<QSaveFile>(r.path);
    if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size())
      throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(r.path) +
                      QStringLiteral(": ") + file->errorString());
    return r;
  });
  if (!file->commit()) {
    // The stamp is already committed: take it back, so no act is reported without its file.
    ExecInTransaction(QStringLiteral("update caixa_mov_itens set sd_lote = null, sd_referencia = null where sd_lote = %1 "
                                     "and id in (%2);")
                          .arg(db.quote(QString::number(result.lote)), ids.join(QLatin1Char(','))),
                      &db);
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(result.path) +
                    QStringLiteral(": ") + file->errorString());
  }
  return result;
}

// Only the file name of the path is matched, so a moved file is still found. If several lotes
// share a name, the highest one wins. Without a match the inner max() is null, no row compares
// equal to it, and the lote is returned as "000000".
Found FindRemessa(DbConnection& db, const QString& filePath) {
  QString sql;
  if (filePath.isEmpty())
    sql = QStringLiteral("select sd_referencia, sd_lote from caixa_mov_itens\rwhere sd_lote = (select max(sd_lote) from "
                         "caixa_mov_itens)");
  else
    sql = QStringLiteral("select sd_referencia, sd_lote from caixa_mov_itens\rwhere sd_lote = (\r\tselect max(sd_lote) "
                         "from caixa_mov_itens\r\twhere sd_referencia = ") +
          db.quote(QFileInfo(filePath).fileName()) + QStringLiteral("\r)");
  const DbResult r = db.query(sql);
  Found f;
  f.found = r.rowCount() > 0;
  f.arquivo = f.found ? r.text(0, 0) : QString();
  f.lote = QStringLiteral("%1").arg(f.found ? r.text(0, 1).toInt() : 0, 6, 10, QLatin1Char('0'));
  return f;
}

// Leaves sd_referencia in place, yet FindRemessa no longer finds the released rows because max()
// ignores null lotes. Releasing the highest lote also frees its number: after 42 is cleared,
// ProposedLote can offer 42 again.
void Estornar(DbConnection& db, const QString& lote) {
  ExecInTransaction(QStringLiteral("update caixa_mov_itens set sd_lote = null where sd_lote = ") + db.quote(lote) +
                        QStringLiteral(";"),
                    &db);
}

}  // namespace SaseRemessa
