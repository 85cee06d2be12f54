#include "registries/rtd/RtdNumbering.h"

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace {
constexpr unsigned kDuplicateKey = 1062;
constexpr int kAttempts = 40;

bool sameLast(const std::optional<RtdNumbering::Last>& a, const std::optional<RtdNumbering::Last>& b) {
  if (!a || !b) return !a && !b;
  return a->id == b->id && a->numero == b->numero && a->livro == b->livro && a->folhaf == b->folhaf;
}
}  // namespace

RtdNumbering::RtdNumbering(DbConnection& db, QString table) : db_(db), table_(std::move(table)) {}

int RtdNumbering::digits(const QString& text) {
  QString d;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') d += c;
  return d.isEmpty() ? 0 : d.left(9).toInt();
}

RtdNumbering::Position RtdNumbering::next(const std::optional<Last>& last, int paginas) {
  Position p;
  if (last) {
    p.numero = last->numero + 1;
    p.livro = last->livro;
    p.folhai = last->folhaf + 1;
    if (p.folhai > kPagesPerBook) {
      ++p.livro;
      p.folhai = 1;
    }
  }
  p.folhaf = lastPageOf(p.folhai, paginas);
  return p;
}

std::optional<RtdNumbering::Last> RtdNumbering::last(bool lock) const {
  // The row inserted last among the numbered ones; the primary key serves the
  // order, so the lock covers that row (a desk behind waits for it).
  const DbResult r = db_.query(QStringLiteral("SELECT id, numero, IFNULL(livro, 1), IFNULL(folhaf, 0), tipo, natureza FROM ") +
                               table_ + QStringLiteral(" WHERE numero IS NOT NULL ORDER BY id DESC LIMIT 1") +
                               (lock ? QStringLiteral(" FOR UPDATE") : QString()));
  if (r.rowCount() == 0) return std::nullopt;
  Last l;
  l.id = r.text(0, 0).toInt();
  l.numero = r.text(0, 1).toInt();
  // Books and pages are digits as text in the RTD table.
  l.livro = digits(r.text(0, 2));
  if (l.livro < 1) l.livro = 1;
  l.folhaf = digits(r.text(0, 3));
  l.tipo = r.text(0, 4);
  l.natureza = r.text(0, 5);
  return l;
}

int RtdNumbering::highestNumber() const {
  return db_.query(QStringLiteral("SELECT IFNULL(MAX(numero), 0) FROM ") + table_).text(0, 0).toInt();
}

int RtdNumbering::lastId() const {
  return db_.query(QStringLiteral("SELECT IFNULL(MAX(id), 0) FROM ") + table_).text(0, 0).toInt();
}

std::optional<RtdNumbering::Last> RtdNumbering::lockLast() const {
  // A locking read that had to wait returns the row it waited for, not the
  // row the other desk added meanwhile; read again until two reads agree.
  std::optional<Last> seen = last(true);
  for (;;) {
    std::optional<Last> again = last(true);
    if (sameLast(seen, again)) return again;
    seen = again;
  }
}

RtdNumbering::Saved RtdNumbering::saveNew(const Position& proposed, int paginas, const ScriptFn& script) const {
  std::optional<Last> previous;
  bool tried = false;
  for (int attempt = 1;; ++attempt) {
    std::optional<Last> seen;
    try {
      return WriteRetry::run(db_, [&] {
        Saved s;
        seen = lockLast();
        s.position = next(seen, paginas);
        const QStringList lines = script(s.position, &s.chave);
        db_.exec(lines.join(QStringLiteral("\r\n")));
        s.id = db_.query(QStringLiteral("SELECT id FROM ") + table_ + QStringLiteral(" WHERE chave = ") + db_.quote(s.chave))
                   .text(0, 0)
                   .toInt();
        s.changed = !(s.position == proposed);
        return s;
      });
    } catch (const EDatabaseError& e) {
      // Without a row to lock (an empty book) two desks meet at the unique
      // key instead; the one refused numbers again. The same last row twice
      // means the number is held by an older row (corrected by hand): say so.
      const bool stuck = tried && sameLast(previous, seen);
      if (e.code() != kDuplicateKey || attempt >= kAttempts || stuck) throw;
      previous = seen;
      tried = true;
      WriteRetry::pause(attempt);
    }
  }
}

bool RtdNumbering::deleteLast(int id, const std::function<QStringList()>& script) const {
  return WriteRetry::run(db_, [&] {
    const DbResult r =
        db_.query(QStringLiteral("SELECT id FROM ") + table_ + QStringLiteral(" ORDER BY id DESC LIMIT 1 FOR UPDATE"));
    if (r.rowCount() == 0 || r.text(0, 0).toInt() != id) return false;
    db_.exec(script().join(QStringLiteral("\r\n")));
    return true;
  });
}

QString RtdNumbering::takenByAnotherText(const Position& proposed, const Position& saved) {
  const auto fmt = [](const Position& p) {
    return QStringLiteral("Nº %1, Livro %2, Fls %3 a %4")
        .arg(p.numero, 6, 10, QLatin1Char('0'))
        .arg(p.livro, 5, 10, QLatin1Char('0'))
        .arg(p.folhai, 3, 10, QLatin1Char('0'))
        .arg(p.folhaf, 3, 10, QLatin1Char('0'));
  };
  return QStringLiteral("    ATENÇÃO\n\n    O registro %1 foi tomado por outro terminal enquanto este era preenchido.\n"
                        "    Este registro foi gravado como %2.")
      .arg(fmt(proposed), fmt(saved));
}

QString RtdNumbering::deleteRefusedText() {
  return QStringLiteral(
      "Não é permitido excluir um registro anterior ao último ou em data posterior, substitua por outro cadastro ou "
      "contate o suporte técnico!");
}

QDate RtdNumbering::today(DbConnection& db) {
  const QDate d = QDate::fromString(db.query(QStringLiteral("SELECT CURDATE()")).text(0, 0), Qt::ISODate);
  return d.isValid() ? d : QDate::currentDate();
}
