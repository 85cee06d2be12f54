#include "cashier/seals/SealReservations.h"

#include <QSet>
#include <QUuid>
#include <algorithm>
#include <map>
#include <vector>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
// No gap locks: desks reserving and using seals of one type at once wait only
// for the rows they both touch. Conflicts (a cluster's at commit included)
// repeat the unit whole.
template <class F>
auto inSealTransaction(DbConnection& db, F&& work) -> decltype(work()) {
  return WriteRetry::run(db, std::forward<F>(work));
}

// The server a reservation's session lives on. Not @@server_id: the nodes of
// a cluster usually share it, and a node would take another node's live
// sessions for gone ones.
#define LEDRANO_SEAL_SERVER "CRC32(CONCAT(@@hostname, ':', @@port, ':', @@datadir))"

QString inList(DbConnection& db, const QStringList& values) {
  QStringList quoted;
  quoted.reserve(values.size());
  for (const QString& v : values) quoted << db.quote(v);
  return quoted.join(QStringLiteral(", "));
}

// The columns a reservation writes.
QString reserveSet(DbConnection& db, const SealHolder& h) {
  return QStringLiteral("SET EMPENHO = %1, empenho_usuario = %2, empenho_data = NOW(),"
                        " empenho_sessao = CONNECTION_ID(), empenho_servidor = " LEDRANO_SEAL_SERVER)
      .arg(db.quote(h.key), db.quote(h.usuario.left(50)));
}

constexpr auto kFreeSet = "SET EMPENHO = NULL, empenho_usuario = NULL, empenho_data = NULL,"
                          " empenho_sessao = NULL, empenho_servidor = NULL";

QString idList(const DbResult& r) {
  QStringList ids;
  for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0);
  return ids.join(QStringLiteral(", "));
}

// The stale rule before a reservation: housekeeping, so a failure of its own
// (a lock wait, say) does not stop the desk from taking seals.
void tidyStale(DbConnection& db) {
  try {
    Seals::releaseStale(db);
  } catch (const EDatabaseError& e) {
    if (e.isConnectionLoss()) throw;
  }
}

// The stock rows of the listed seals (normalized, so each once). A series
// taken in one go (an entry of a remittance takes tens of thousands of
// seals) is a run of consecutive numbers of one prefix and width: each run
// of kMinRun or more is a range of the (tipo, selo) key, read in key order
// and checked to be exactly the run's seals (same prefix, that many digits),
// so the server reads no list of every number; the other seals are listed.
// Runs are kept apart by their own prefix and width, so the selection is the
// list's, seal for seal, as "selo IN (list)" compares them.
QString stockSelection(DbConnection& db, const QStringList& list) {
  constexpr qsizetype kMinRun = 8;
  constexpr int kMaxDigits = 18;
  struct Numbered {
    qint64 n;
    QString selo;
  };
  std::map<std::pair<QString, int>, std::vector<Numbered>> series;
  QStringList rest;
  for (const QString& s : list) {
    qsizetype k = s.size();
    while (k > 0 && s[k - 1] >= u'0' && s[k - 1] <= u'9') --k;
    const int width = int(s.size() - k);
    if (width == 0 || width > kMaxDigits) {
      rest << s;
      continue;
    }
    series[{s.left(k), width}].push_back({s.mid(k).toLongLong(), s});
  }
  QStringList ranges;
  for (auto& [key, seals] : series) {
    std::sort(seals.begin(), seals.end(), [](const Numbered& a, const Numbered& b) { return a.n < b.n; });
    for (size_t from = 0; from < seals.size();) {
      size_t to = from + 1;
      while (to < seals.size() && seals[to].n == seals[to - 1].n + 1) ++to;
      if (qsizetype(to - from) < kMinRun) {
        for (size_t i = from; i < to; ++i) rest << seals[i].selo;
      } else {
        const QString& prefix = key.first;
        const int width = key.second;
        // Concatenated, not through arg(): a seal's text may hold a "%1".
        QString range = QStringLiteral("(selo BETWEEN ") + db.quote(seals[from].selo) + QStringLiteral(" AND ") +
                        db.quote(seals[to - 1].selo) + QStringLiteral(" AND CHAR_LENGTH(RTRIM(selo)) = ") +
                        QString::number(prefix.size() + width);
        if (!prefix.isEmpty())
          range += QStringLiteral(" AND LEFT(selo, ") + QString::number(prefix.size()) + QStringLiteral(") = ") +
                   db.quote(prefix);
        range += QStringLiteral(" AND SUBSTRING(selo, ") + QString::number(prefix.size() + 1) + QStringLiteral(", ") +
                 QString::number(width) + QStringLiteral(") NOT REGEXP '[^0-9]')");
        ranges << range;
      }
      from = to;
    }
  }
  if (ranges.isEmpty()) return QStringLiteral("selo IN (") + inList(db, rest) + QLatin1Char(')');
  if (!rest.isEmpty()) ranges << QStringLiteral("selo IN (") + inList(db, rest) + QLatin1Char(')');
  return QLatin1Char('(') + ranges.join(QStringLiteral("\r     OR ")) + QLatin1Char(')');
}

void checkTipo(int tipo) {
  if (tipo < 1 || tipo > 15) throw Exception(QStringLiteral("Tipo de selo inválido: %1").arg(tipo));
}
}  // namespace

SealHolder SealHolder::current() {
  static const QString key = QUuid::createUuid().toString(QUuid::Id128);
  SealHolder h;
  h.key = key;
  if (sist_DModule) h.usuario = sist_DModule->UsuarioNick;
  return h;
}

namespace Seals {

QStringList normalized(const QStringList& seals) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& s : seals) {
    const QString t = s.trimmed();
    if (t.isEmpty() || seen.contains(t)) continue;
    seen.insert(t);
    out << t;
  }
  std::sort(out.begin(), out.end());
  return out;
}

QStringList reserveNext(DbConnection& db, int tipo, int quantidade, const SealHolder& holder) {
  checkTipo(tipo);
  if (quantidade <= 0) return {};
  tidyStale(db);
  const QString next = QStringLiteral("SELECT id, selo FROM caixa_selos_estoque"
                                      " WHERE tipo = %1 AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                                      " ORDER BY selo LIMIT %2 FOR UPDATE")
                           .arg(tipo)
                           .arg(quantidade);
  return inSealTransaction(db, [&]() -> QStringList {
    DbResult r = db.query(next + QStringLiteral(" SKIP LOCKED"));
    // Seals another desk holds for a moment (taking, using or freeing them)
    // are not missing: the second read waits for them and sees what became
    // of them, so the answer is short only when the stock is.
    if (r.rowCount() < quantidade) r = db.query(next);
    if (r.rowCount() < quantidade) return {};
    db.exec(QStringLiteral("/*ERRO_STM_000030*/ UPDATE caixa_selos_estoque %1 WHERE id IN (%2)")
                .arg(reserveSet(db, holder), idList(r)));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 1);
    return out;
  });
}

QStringList reserveChosen(DbConnection& db, int tipo, const QStringList& seals, const SealHolder& holder) {
  checkTipo(tipo);
  const QStringList wanted = normalized(seals);
  if (wanted.isEmpty()) return {};
  tidyStale(db);
  return inSealTransaction(db, [&]() -> QStringList {
    const DbResult r = db.query(QStringLiteral("SELECT id, selo FROM caixa_selos_estoque"
                                               " WHERE tipo = %1 AND selo IN (%2)"
                                               " AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                                               " FOR UPDATE SKIP LOCKED")
                                    .arg(tipo)
                                    .arg(inList(db, wanted)));
    QSet<QString> got;
    for (int i = 0; i < r.rowCount(); ++i) got.insert(r.text(i, 1));
    QStringList missing;
    for (const QString& s : wanted)
      if (!got.contains(s)) missing << s;
    if (!missing.isEmpty()) return missing;  // nothing written: the transaction ends empty
    db.exec(QStringLiteral("/*ERRO_STM_000030*/ UPDATE caixa_selos_estoque %1 WHERE id IN (%2)")
                .arg(reserveSet(db, holder), idList(r)));
    return {};
  });
}

QString consumeSql(DbConnection& db, int tipo, const QStringList& seals, const SealUse& use, const SealHolder& holder) {
  checkTipo(tipo);
  for (const QString& s : seals)
    if (s.trimmed().isEmpty()) throw Exception(QStringLiteral("Número de selo vazio: o ato não pode ser gravado."));
  const QStringList list = normalized(seals);
  if (list.isEmpty()) throw Exception(QStringLiteral("Nenhum selo informado: o ato não pode ser gravado."));
  const QString selection = stockSelection(db, list);
  QString shown = list.join(QStringLiteral(", "));
  if (shown.size() > 300) shown = shown.left(300) + QStringLiteral("...");
  const QString message =
      QStringLiteral("Selo(s) não reservado(s) para esta estação ou já utilizado(s): %1").arg(shown);
  // The update reads the stock by its (tipo, selo) key: the rows are locked
  // in seal order, and only the listed seals' rows (a scan of the whole stock
  // would lock every seal of the office until the act commits).
  // An act's few seals go in as one row of values each, not INSERT … SELECT:
  // on one server that form holds the table's auto-increment lock to the end
  // of the statement, and a desk waiting there for a seal record another desk
  // gave back (deleted) deadlocks with that desk's own insert. A remittance's
  // tens of thousands are read from the stock rows this unit has just locked
  // (a statement of that many rows of values takes minutes to prepare).
  constexpr qsizetype kRowsOfValues = 500;
  const QString caixa = use.caixa > 0 ? QString::number(use.caixa) : QStringLiteral("NULL");
  const QString local = db.quote(use.local.left(200)), numero = db.quote(use.numero.left(20));
  QString insert;
  if (list.size() <= kRowsOfValues) {
    QStringList rows;
    rows.reserve(list.size());
    for (const QString& seal : list) {
      const QString key = QStringLiteral("tipo = %1 AND selo = %2").arg(QString::number(tipo), db.quote(seal));
      rows << QStringLiteral("(%1, %2, (SELECT observacao FROM caixa_selos_estoque WHERE %3),"
                             " (SELECT data FROM caixa_selos_estoque WHERE %3), CURDATE(), %4, %5, %6)")
                  .arg(QString::number(tipo), db.quote(seal), key, caixa, local, numero);
    }
    insert = QStringLiteral("  VALUES ") + rows.join(QStringLiteral(",\r    ")) + QStringLiteral(";\r");
  } else {
    insert = QStringLiteral("  SELECT tipo, selo, observacao, data, CURDATE(), ") + caixa + QStringLiteral(", ") + local +
             QStringLiteral(", ") + numero +
             QStringLiteral("\r    FROM caixa_selos_estoque FORCE INDEX (ux_caixa_selos_estoque) WHERE tipo = ") +
             QString::number(tipo) + QStringLiteral(" AND ") + selection + QStringLiteral(";\r");
  }
  return QStringLiteral(
             "/*ERRO_STM_000031*/\r"
             "BEGIN NOT ATOMIC\r"
             "  UPDATE caixa_selos_estoque FORCE INDEX (ux_caixa_selos_estoque) SET UTILIZADO = NOW()\r"
             "   WHERE tipo = %1 AND %2 AND EMPENHO = %3 AND UTILIZADO IS NULL;\r"
             "  IF ROW_COUNT() <> %4 THEN\r"
             "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = %5;\r"
             "  END IF;\r"
             "  INSERT INTO caixa_selos_utilizados\r"
             "    (tipo, selo, observacao, entrada_data, saida_data, saida_caixa, saida_local, saida_numero)\r"
             "%6"
             "END;\r")
      .arg(QString::number(tipo), selection, db.quote(holder.key), QString::number(list.size()), db.quote(message),
           insert);
}

void consume(DbConnection& db, int tipo, const QStringList& seals, const SealUse& use, const SealHolder& holder) {
  ExecInTransaction(consumeSql(db, tipo, seals, use, holder), &db);
}

QString releaseSql(DbConnection& db, int tipo, const QStringList& seals, const SealHolder& holder) {
  checkTipo(tipo);
  const QStringList list = normalized(seals);
  if (list.isEmpty()) return QString();
  return QStringLiteral(
             "/*ERRO_STM_000032*/ UPDATE caixa_selos_estoque %1\r"
             " WHERE tipo = %2 AND selo IN (%3) AND EMPENHO = %4 AND UTILIZADO IS NULL;\r")
      .arg(QLatin1String(kFreeSet), QString::number(tipo), inList(db, list), db.quote(holder.key));
}

int release(DbConnection& db, int tipo, const QStringList& seals, const SealHolder& holder) {
  const QString sql = releaseSql(db, tipo, seals, holder);
  if (sql.isEmpty()) return 0;
  return inSealTransaction(db, [&] {
    db.exec(sql);
    return int(db.lastAffectedRows());
  });
}

int releaseAll(DbConnection& db, const SealHolder& holder) {
  return inSealTransaction(db, [&] {
    db.exec(QStringLiteral("/*ERRO_STM_000032*/ UPDATE caixa_selos_estoque %1"
                           " WHERE EMPENHO = %2 AND UTILIZADO IS NULL AND empenho_sessao IS NOT NULL")
                .arg(QLatin1String(kFreeSet), db.quote(holder.key)));
    return int(db.lastAffectedRows());
  });
}

int releaseStale(DbConnection& db) {
  const QString stale = QStringLiteral(
      " empenho_sessao IS NOT NULL AND UTILIZADO IS NULL\r"
      "   AND ((empenho_servidor = " LEDRANO_SEAL_SERVER "\r"
      "         AND (empenho_data < NOW() - INTERVAL (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
      " WHERE VARIABLE_NAME = 'UPTIME') SECOND\r"
      "              OR empenho_sessao NOT IN (SELECT ID FROM information_schema.PROCESSLIST)))\r"
      "        OR (empenho_servidor <> " LEDRANO_SEAL_SERVER " AND empenho_data < NOW() - INTERVAL 1 DAY))");
  // Found by a plain read, which locks nothing, and freed by key with the
  // rule checked again: the sweep locks only the rows it frees, never the
  // free seals other desks are taking. It waits for no row: one that another
  // unit holds (a seal being bound, say, when the read was older than that
  // unit) is left to a later sweep. A sweep inside a unit that already holds
  // seals would otherwise wait on another such unit that waits on it.
  const DbResult found = db.query(QStringLiteral("SELECT id FROM caixa_selos_estoque WHERE") + stale);
  if (found.rowCount() == 0) return 0;
  return inSealTransaction(db, [&] {
    // By the primary key alone: through the index of reservations the
    // statement would lock the entries of rows other units are changing.
    const DbResult free = db.query(
        QStringLiteral("SELECT id FROM caixa_selos_estoque FORCE INDEX (PRIMARY) WHERE id IN (%1) AND").arg(idList(found)) +
        stale + QStringLiteral(" ORDER BY id FOR UPDATE SKIP LOCKED"));
    if (free.rowCount() == 0) return 0;
    // Locked and found stale just now: freed by key.
    db.exec(QStringLiteral("/*ERRO_STM_000033*/ UPDATE caixa_selos_estoque %1\r WHERE id IN (%2)")
                .arg(QLatin1String(kFreeSet), idList(free)));
    return int(db.lastAffectedRows());
  });
}

}  // namespace Seals
