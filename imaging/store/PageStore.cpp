/*
 * Loads, reads and saves the pages of a capture target through the connection it is given. The
 * target's Tipo picks the way: an LF target finds its rows by book and leaf range, the others by
 * the id of a header row. Loading hands the LF rows to PageRules, which marks repeats and adds
 * empty slots. Saving removes what it replaces and inserts the new pages inside one transaction,
 * so a failure at any step leads to a rollback.
 */
#include "imaging/store/PageStore.h"

#include <QFile>
#include <QFileInfo>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"

namespace PageStore {
namespace {
QString missingHeader(HeaderTable table, int numero) {
  switch (table) {
    case HeaderTable::NotasAutografo:
      return QStringLiteral("Não existe ficha de autógrafo de número %1.").arg(numero);
    case HeaderTable::RtdRegistro:
      return QStringLiteral("Não existe registro de número %1.").arg(numero);
    default:
      return QStringLiteral("Não existe documento de número %1.").arg(numero);
  }
}

// The id of the protocol's header row; 0 when it has none.
int headerId(DbConnection& db, const TArquivo& a) {
  // For PTID the number already is the header's id, so it is returned without a query and nothing
  // here checks that the row exists.
  if (a.Tipo == TArquivoTipo::PTID) return a.PTN;
  if (a.Matriz == HeaderTable::None) throw Exception(QStringLiteral("Tabela principal não informada."));
  TQryCONSULTA q(&db);
  // MIN settles on the lowest id when a number has several rows. Without a match the aggregate
  // still returns one row, holding null, which becomes 0.
  q.setSQL(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE NUMERO = :numero").arg(HeaderTableName(a.Matriz)));
  q.setParam(QStringLiteral("numero"), a.PTN);
  q.open();
  return q.eof() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

// Builds the condition that both the load and the delete of an LF target use. For book 12, leaves
// 1 to 3, without UV, the load gets the book test, FOLHA BETWEEN 1 AND 3 and FOLHA_VERSO = 0;
// eitherSide drops the last test. With AB the result has a top-level OR, so it must stay the whole
// WHERE or be put in parentheses before another AND is added.
QString lfRange(DbConnection& db, const TArquivo& a, bool eitherSide) {
  QString where = QStringLiteral("(LIVRO %1 AND FOLHA BETWEEN %2 AND %3%4)")
                      .arg(a.LV.trimmed().isEmpty() ? QStringLiteral("IS NULL") : QStringLiteral("= ") + db.quote(a.LV))
                      .arg(a.FI)
                      .arg(a.FF)
                      .arg(eitherSide || a.UV ? QString() : QStringLiteral(" AND FOLHA_VERSO = 0"));
  // The opening and closing pages are stored as leaves 0 and 999999, outside a normal range, so
  // they need a branch of their own.
  if (a.AB)
    where += QStringLiteral(" OR (LIVRO %1 AND FOLHA IN (%2, %3))")
                 .arg(a.LV.trimmed().isEmpty() ? QStringLiteral("IS NULL") : QStringLiteral("= ") + db.quote(a.LV))
                 .arg(PageRules::kAbertura)
                 .arg(PageRules::kEncerramento);
  return where;
}

void rollbackQuietly(DbConnection& db) {
  // Called while another exception is being handled: a throw from here would replace the error
  // that caused the rollback.
  try {
    db.rollbackTransaction();
  } catch (const std::exception&) {
    // The connection is gone: the server has undone the transaction itself.
  }
}
}  // namespace

std::vector<PageRules::LoadedPage> LoadPages(DbConnection& db, const TArquivo& a) {
  const QString table = PageTableName(a.Tabela);
  std::vector<PageRules::LoadedPage> pages;
  if (a.Tipo == TArquivoTipo::LF) {
    // LayOutLeaves compares each row only with its neighbours, so it depends on this order by leaf
    // and side; ID keeps repeated rows in a fixed order.
    const DbResult r = db.query(QStringLiteral("SELECT ID, LIVRO, FOLHA, FOLHA_VERSO FROM %1 WHERE %2 "
                                               "ORDER BY LIVRO, FOLHA, FOLHA_VERSO, ID")
                                    .arg(table, lfRange(db, a, false)));
    std::vector<PageRules::StoredLeaf> rows;
    rows.reserve(size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i)
      rows.push_back({r.text(i, 0).toInt(), r.text(i, 2).toInt(), r.text(i, 3).toInt() == 1});
    return PageRules::LayOutLeaves(rows, a.UV);
  }
  const int header = headerId(db, a);
  if (header == 0) {
    // A deed's header row is created by the first save, so its absence means an empty set here and
    // not an error.
    if (a.Tipo == TArquivoTipo::PT && a.Matriz == HeaderTable::NotasEscritura) return pages;
    throw Exception(missingHeader(a.Matriz, a.PTN));
  }
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT ID, INDICE, FOLHA FROM %1 WHERE INDICE = :indice ORDER BY ID, FOLHA").arg(table));
  q.setParam(QStringLiteral("indice"), header);
  q.open();
  for (q.first(); !q.eof(); q.next()) pages.push_back({q.field(0).asInteger(), false});
  return pages;
}

std::optional<QByteArray> ReadStream(DbConnection& db, PageTable table, int id) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT STREAM FROM %1 WHERE ID = :id").arg(PageTableName(table)));
  q.setParam(QStringLiteral("id"), id);
  q.open();
  // A missing row gives nullopt, which callers can tell from a row whose bytes are empty.
  if (q.eof()) return std::nullopt;
  return q.field(0).asBytes();
}

// The order matters: the leaves past the range are checked, the old pages deleted, then the new
// ones inserted, all before the commit. agrupar is consulted only for targets with a header; an LF
// save always replaces its range.
void SavePages(DbConnection& db, const TArquivo& a, const std::vector<SavePage>& pages, bool agrupar,
               const std::function<void(int)>& beforeScript) {
  if (pages.empty()) return;
  const QString table = PageTableName(a.Tabela);
  DbConnection::Hold hold(db);
  db.beginTransaction();
  try {
    int header = 0;
    if (a.Tipo == TArquivoTipo::LF) {
      // Leaves past the range are not replaced by this save: they must be free.
      std::vector<PageRules::PageNumber> numbers;
      for (const SavePage& p : pages) numbers.push_back({p.folha, p.verso, QString()});
      // With FF 10 and pages numbered up to 12, leaves 11 and 12 are returned. The delete below
      // does not reach them, so rows already there would end up beside the new ones.
      const std::vector<int> past = PageRules::LeavesPastRange(a, numbers);
      if (!past.empty()) {
        QStringList list;
        for (int f : past) list << QString::number(f);
        // FOR UPDATE makes this a locking read inside the transaction, so the leaves found stay
        // locked until it ends.
        const DbResult held = db.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LIVRO %2 AND FOLHA IN (%3) FOR UPDATE")
                                           .arg(table,
                                                a.LV.trimmed().isEmpty() ? QStringLiteral("IS NULL")
                                                                         : QStringLiteral("= ") + db.quote(a.LV),
                                                list.join(QLatin1Char(','))));
        if (held.text(0, 0).toInt() > 0)
          throw Exception(QStringLiteral("As folhas %1 do livro %2 já possuem páginas gravadas; as páginas além da "
                                         "folha %3 não podem ser gravadas sobre elas.")
                              .arg(list.join(QStringLiteral(", ")), a.LV)
                              .arg(a.FF));
      }
      // eitherSide is true: the delete takes the backs too, including those a load without UV
      // leaves out.
      db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, lfRange(db, a, true)));
    } else {
      // Must come before headerId, which then finds the new row within the same transaction.
      if (a.Tipo == TArquivoTipo::PT && a.Matriz == HeaderTable::NotasEscritura)
        db.execute(QStringLiteral("INSERT IGNORE INTO tb_notas_escritura (NUMERO) VALUES (%1)").arg(a.PTN));
      header = headerId(db, a);
      if (header == 0) throw Exception(missingHeader(a.Matriz, a.PTN));
      if (!agrupar) db.execute(QStringLiteral("DELETE FROM %1 WHERE INDICE = %2").arg(table).arg(header));
    }
    const QString livro = a.LV.trimmed().isEmpty() ? QStringLiteral("null") : db.quote(a.LV);
    std::vector<qint64> sizes;
    // The sizes are gathered before any page is read so that the scripts can be planned. A missing
    // file counts as 0 here and is reported when it is opened below.
    for (const SavePage& p : pages) sizes.push_back(QFileInfo(p.jpegPath + QStringLiteral(".JPG")).size());
    const std::vector<int> ends = PageRules::ScriptEnds(sizes);
    QString script;
    size_t sent = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      QFile f(pages[i].jpegPath + QStringLiteral(".JPG"));
      // Throwing here also undoes the delete above, so the pages stored before stay in place.
      if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler a página %1 (%2).").arg(i + 1).arg(f.fileName()));
      const QByteArray bytes = f.readAll();
      if (a.Tipo == TArquivoTipo::LF)
        script += QStringLiteral("INSERT INTO %1 (LIVRO, FOLHA, FOLHA_VERSO, STREAM) VALUES (%2, %3, %4, %5);\n")
                      .arg(table, livro)
                      .arg(pages[i].folha)
                      .arg(pages[i].verso ? 1 : 0)
                      .arg(StreamToSQLBinary(bytes));
      else
        script += QStringLiteral("INSERT INTO %1 (INDICE, STREAM) VALUES (%2, %3);\n")
                      .arg(table)
                      .arg(header)
                      .arg(StreamToSQLBinary(bytes));
      // ends holds the last page index of each script, and its final entry is the last page, so no
      // insert is left unsent when the loop finishes.
      if (sent < ends.size() && int(i) == ends[sent]) {
        if (beforeScript) beforeScript(int(sent));
        db.execute(script);
        ++sent;
        // Without the clear, the next script would insert the earlier pages a second time.
        script.clear();
      }
    }
    db.commitTransaction();
  } catch (...) {
    rollbackQuietly(db);
    throw;
  }
}
}  // namespace PageStore
