#include "registries/civil/CivilBook.h"

#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/RecordSaveScript.h"
#include "core/editor/TTabela.h"

namespace CivilBook {

Position next(const std::optional<Last>& last) {
  if (!last) return {};
  Position p;
  p.numero = last->numero + 1;
  p.livro = last->livro.value_or(1);
  p.folha = last->folha.value_or(0) + 1;
  if (p.folha > kLeavesPerBook) {
    ++p.livro;
    p.folha = 1;
  }
  return p;
}

std::optional<Last> last(DbConnection& db, const QString& table, bool lock) {
  // The unique index on numero serves the order, so the lock covers the last
  // row and the gap after it: a second desk waits here for the first to commit.
  const DbResult r = db.query(QStringLiteral("SELECT numero, livro, folha FROM ") + table +
                              QStringLiteral(" WHERE numero IS NOT NULL ORDER BY numero DESC LIMIT 1") +
                              (lock ? QStringLiteral(" FOR UPDATE") : QString()));
  if (r.rowCount() == 0) return std::nullopt;
  Last l;
  l.numero = r.text(0, 0).toInt();
  if (!r.isNull(0, 1)) l.livro = r.text(0, 1).toInt();
  if (!r.isNull(0, 2)) l.folha = r.text(0, 2).toInt();
  return l;
}

Position propose(DbConnection& db, const QString& table) { return next(last(db, table, false)); }

namespace {
bool sameLast(const std::optional<Last>& a, const std::optional<Last>& b) {
  if (!a || !b) return !a && !b;
  return a->numero == b->numero && a->livro == b->livro && a->folha == b->folha;
}

// A locking read that had to wait returns the row it waited for, not the row
// the other desk added meanwhile; read again until two reads agree.
std::optional<Last> lockLast(DbConnection& db, const QString& table) {
  std::optional<Last> seen = last(db, table, true);
  for (;;) {
    std::optional<Last> again = last(db, table, true);
    if (sameLast(seen, again)) return again;
    seen = again;
  }
}

constexpr unsigned kDuplicateKey = 1062;
constexpr int kAttempts = 40;
}  // namespace

Saved saveNew(DbConnection& db, TTabela& editor) {
  TClientDataSet& ds = *editor.Tabela;
  const QString table = ds.objectName();
  for (int attempt = 1;; ++attempt) {
    try {
      return WriteRetry::run(db, [&] {
        Saved s;
        s.position = next(lockLast(db, table));
        if (ds.state() == TClientDataSet::State::Browse) ds.edit();
        ds.fieldByName(QStringLiteral("numero"))->setValue(s.position.numero);
        ds.fieldByName(QStringLiteral("livro"))->setValue(s.position.livro);
        ds.fieldByName(QStringLiteral("folha"))->setValue(s.position.folha);
        RecordSaveScript builder(db);
        const QStringList lines = builder.build(editor, &s.chave);
        db.exec(lines.join(QStringLiteral("\r\n")));
        s.id = db.query(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" WHERE chave = ") + db.quote(s.chave))
                   .text(0, 0)
                   .toInt();
        return s;
      });
    } catch (const EDatabaseError& e) {
      // Without a row to lock (the first registration) two desks meet at the
      // unique key instead; the one refused numbers again.
      if (e.code() != kDuplicateKey || attempt >= kAttempts) throw;
      WriteRetry::pause(attempt);
    }
  }
}

QString takenByAnotherText(const Position& proposed, const Position& saved) {
  const auto fmt = [](const Position& p) {
    return QStringLiteral("Nº %1, Livro %2, Fls %3")
        .arg(p.numero, 6, 10, QLatin1Char('0'))
        .arg(p.livro, 5, 10, QLatin1Char('0'))
        .arg(p.folha, 3, 10, QLatin1Char('0'));
  };
  return QStringLiteral("    ATENÇÃO\n\n    O registro %1 foi tomado por outro terminal enquanto este era preenchido.\n"
                        "    Este registro foi gravado como %2.")
      .arg(fmt(proposed), fmt(saved));
}

}  // namespace CivilBook
