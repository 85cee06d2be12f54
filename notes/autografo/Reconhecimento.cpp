/*
 * Decides what each kind of signature recognition needs in seals, book pages and charged acts, and
 * records a list of signatures under one key. The kind is a plain text carried by the list, the
 * saved rows and the fee sum, and the rules in Formas turn it into a seal type and act references.
 * Confirmar picks the seals first, then writes the rows and the seals' use together, and gives the
 * seals back if that fails. The presence book is one counter row holding the last page handed out.
 * Firmas reads a saved key back, and Custas prices such rows.
 */
#include "notes/autografo/Reconhecimento.h"

#include "cashier/charging/PendingActs.h"
#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/RecordKey.h"

#include <QSet>

namespace Formas {

QString DoResultado(int resultado) {
  switch (resultado) {
    case 1: return Semelhanca();
    case 2: return Autenticidade();
    case 3: return Dut();
    case 4: return SinalPublico();
    case 5: return SinalPublicoDut();
    default: return QString();
  }
}

// Picker result 3, for instance, gives DUT, which takes a type 14 seal, needs a book page and is
// charged as XX2021 plus XX2006. A text that matches no kind falls through to type 2 here and to
// XX2001 alone in Referencias.
int TipoSelo(const QString& forma) { return forma == Dut() || forma == SinalPublicoDut() ? 14 : 2; }

// SINAL PÚBLICO (DUT) shares the seal type and act references of DUT, but not this requirement.
bool ExigeLivro(const QString& forma) { return forma == Dut() || forma == Autenticidade(); }

QStringList Referencias(const QString& forma) {
  if (forma == Autenticidade()) return {QStringLiteral("XX2001"), QStringLiteral("XX2006")};
  if (forma == Dut() || forma == SinalPublicoDut()) return {QStringLiteral("XX2021"), QStringLiteral("XX2006")};
  return {QStringLiteral("XX2001")};
}

}  // namespace Formas

namespace Reconhecimento {

bool JaNaLista(const QList<RecEntry>& lista, int cardId) {
  for (const RecEntry& e : lista)
    if (e.id == cardId) return true;
  return false;
}

int SemLivro(const QList<RecEntry>& lista) {
  for (int i = 0; i < lista.size(); ++i)
    if (Formas::ExigeLivro(lista[i].forma) && !lista[i].livro) return i;
  return -1;
}

// Confirmar asks for exactly these numbers and later deals the seals out by the same TipoSelo
// test, so the two must stay in step. A list of DUT, SEMELHANÇA, DUT gives {1, 2}.
std::pair<int, int> ContarSelos(const QList<RecEntry>& lista) {
  int n2 = 0, n14 = 0;
  for (const RecEntry& e : lista) (Formas::TipoSelo(e.forma) == 14 ? n14 : n2)++;
  return {n2, n14};
}

QString MensagemFichaExcluida() {
  return QStringLiteral("Uma das fichas da lista foi excluída. Limpe a lista e adicione as firmas novamente.");
}

QString LegendaExibirRecs(int n) {
  if (n <= 0) return QString();
  return QStringLiteral("                     Exibir Recs (") + QString::number(n) + QStringLiteral(")");
}

namespace {
// Confirmar calls this while handling another exception; an error thrown from here would replace
// the one its caller needs to see.
void releaseQuietly(DbConnection& db, int tipo, const QStringList& selos) {
  if (selos.isEmpty()) return;
  try {
    Seals::release(db, tipo, selos);
  } catch (const std::exception&) {
    // The stale-reservation sweep frees them when this desk cannot.
  }
}

// The bare word NULL goes into the SQL, so an entry without a page is stored as NULL and not as 0.
QString optInt(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("NULL"); }
}  // namespace

QString Confirmar(DbConnection& db, const QList<RecEntry>& lista, const PickSeals& pick, const QString& usuario) {
  if (lista.isEmpty()) return QString();
  const auto [n2, n14] = ContarSelos(lista);
  QStringList s2, s14;
  if (n2 > 0) {
    s2 = pick(n2, 2);
    if (s2.size() != n2) {
      releaseQuietly(db, 2, s2);
      return QString();
    }
  }
  if (n14 > 0) {
    s14 = pick(n14, 14);
    // The type 2 seals are already reserved at this point, so giving up on type 14 has to return
    // both sets.
    if (s14.size() != n14) {
      releaseQuietly(db, 2, s2);
      releaseQuietly(db, 14, s14);
      return QString();
    }
  }
  try {
    return WriteRetry::run(db, [&] {
      // The cards are kept from being deleted until the rows are in.
      QSet<int> ids;
      // A set, because the row count below is compared with the number of distinct cards; a card
      // listed twice would otherwise look like a deleted one.
      for (const RecEntry& e : lista) ids.insert(e.id);
      QStringList idList;
      for (int id : ids) idList << QString::number(id);
      if (db.query(QStringLiteral("SELECT count(*) FROM tb_notas_autografo WHERE id IN (%1) LOCK IN SHARE MODE")
                       .arg(idList.join(u',')))
              .text(0, 0)
              .toInt() != ids.size())
        throw Exception(MensagemFichaExcluida());
      // The key, the script and both seal indexes are created inside the lambda, so if it is run
      // again it starts clean and deals the same seals from index 0.
      const QString chave = NewRecordKey();
      QStringList script;
      int i2 = 0, i14 = 0;
      for (const RecEntry& e : lista) {
        const QString selo = Formas::TipoSelo(e.forma) == 14 ? s14.at(i14++) : s2.at(i2++);
        // The card id is padded to six digits, so 42 is written as '000042'. All seven texts go in
        // through one arg call, which keeps a "%1" inside a value from being taken for a
        // placeholder.
        script << QStringLiteral(
                      "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo, livro, folha, usuario) "
                      "VALUES (%1, %2, %3, now(), %4, %5, %6, %7);")
                      .arg(db.quote(chave), db.quote(QStringLiteral("%1").arg(e.id, 6, 10, QLatin1Char('0'))),
                           db.quote(e.forma), db.quote(selo.trimmed()), optInt(e.livro), optInt(e.folha), db.quote(usuario));
      }
      const SealUse use{0, QStringLiteral("tb_notas_autografo_recs"), chave};
      if (!s2.isEmpty()) script << Seals::consumeSql(db, 2, s2, use);
      if (!s14.isEmpty()) script << Seals::consumeSql(db, 14, s14, use);
      db.exec(script.join(QStringLiteral("\r\n")));
      return chave;
    });
  } catch (...) {
    releaseQuietly(db, 2, s2);
    releaseQuietly(db, 14, s14);
    throw;
  }
}

// A range is never split between books by this step. After book 3 leaf 297, three pages are 298 to
// 300 and fit; after leaf 298 they would end at 301, so the answer is book 4 leaf 1. A counter
// without a book gives book 1 leaf 1.
Pagina Proxima(const Pagina& ultima, int qtde) {
  if (qtde < 1) qtde = 1;
  Pagina p{ultima.livro < 1 ? 1 : ultima.livro, ultima.livro < 1 ? 1 : ultima.folha + 1};
  if (p.folha < 1) p.folha = 1;
  if (p.folha + qtde - 1 > kFolhasPorLivro) {
    ++p.livro;
    p.folha = 1;
  }
  return p;
}

namespace {
// With lock set, the row stays locked until the surrounding transaction ends, so that form belongs
// inside one. A missing row reads as 0/0.
Pagina ultima(DbConnection& db, bool lock) {
  const DbResult r = db.query(QStringLiteral("SELECT livro, folha FROM tb_notas_autografo_presenca WHERE id = 1") +
                              (lock ? QStringLiteral(" FOR UPDATE") : QString()));
  if (r.rowCount() == 0) return {};
  return {r.text(0, 0).toInt(), r.text(0, 1).toInt()};
}
}  // namespace

// Reads without a lock and reserves nothing, so another desk may take the suggested page before
// TomarPaginas runs.
Pagina SugerirPagina(DbConnection& db) {
  const Pagina u = ultima(db, false);
  if (u.livro < 1) return {};
  return Proxima(u, 1);
}

Pagina TomarPaginas(DbConnection& db, int qtde, std::optional<Pagina> pedida) {
  if (qtde < 1) qtde = 1;
  return WriteRetry::run(db, [&] {
    // Creates the counter on first use, so that the locking read below has a row to hold; an
    // existing row is left alone.
    db.exec(QStringLiteral("INSERT IGNORE INTO tb_notas_autografo_presenca (id, livro, folha) VALUES (1, 0, 0)"));
    const Pagina u = ultima(db, true);
    const Pagina livre = Proxima(u, qtde);
    Pagina primeira = livre;
    if (pedida && pedida->livro > 0 && pedida->folha > 0) primeira = *pedida;
    // The counter stores the last page of the range, not the first. From 2/50, two pages return
    // 2/51 and store 2/52; a typed 2/10 ends at 2/11 and stores nothing.
    Pagina fim{primeira.livro, primeira.folha + qtde - 1};
    // A typed page behind the counter leaves the counter where it was.
    const bool adiante = fim.livro > u.livro || (fim.livro == u.livro && fim.folha > u.folha);
    if (adiante)
      db.exec(QStringLiteral("UPDATE tb_notas_autografo_presenca SET livro = %1, folha = %2 WHERE id = 1")
                  .arg(fim.livro)
                  .arg(fim.folha));
    return primeira;
  });
}

// The left join keeps a signature in the result even when its card is no longer in the register.
QList<Carimbo::Firma> Firmas(DbConnection& db, const QString& chave) {
  QList<Carimbo::Firma> out;
  const DbResult r = db.query(
      QStringLiteral("SELECT r.forma, c.nome FROM tb_notas_autografo_recs r LEFT JOIN tb_notas_autografo c ON c.id = r.firma_id "
                     "WHERE r.reconhecimento = %1 ORDER BY r.id")
          .arg(db.quote(chave)));
  for (int i = 0; i < r.rowCount(); ++i) out << Carimbo::Firma{r.text(i, 0), r.text(i, 1)};
  return out;
}

// Each reference is looked up once and added once per signature using it. Two SEMELHANÇA and one
// AUTENTICIDADE add XX2001 three times and XX2006 once, with two queries.
FeeAmounts Custas(DbConnection& db, const QList<Carimbo::Firma>& firmas, const QDate& data) {
  QHash<QString, FeeAmounts> porReferencia;
  auto fees = [&](const QString& ref) -> FeeAmounts {
    auto it = porReferencia.find(ref);
    if (it != porReferencia.end()) return *it;
    // Picks the row valid on the date whose range covers a base value of 0; when several match,
    // the highest id wins.
    const DbResult r = db.query(
        QStringLiteral("SELECT valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss, aliquota_frmmp, "
                       "acrescimo_inicial, acrescimo_intervalo, acrescimo_valor, acrescimo_maximo FROM caixa_atos "
                       "WHERE referencia = %1 AND data_inicial <= %2 AND data_final >= %2 "
                       "AND 0 >= acrescimo_inicial AND 0 <= acrescimo_final ORDER BY id DESC LIMIT 1")
            .arg(db.quote(ref), db.quote(data.toString(QStringLiteral("yyyy-MM-dd")))));
    FeeAmounts a;
    if (r.rowCount() > 0) {
      auto m = [&](int c) { return Money::parseDecimal(r.text(0, c)).value_or(Money()); };
      FeeRow row;
      row.valor_emolumento = m(0);
      row.valor_fermoju = m(1);
      row.valor_ferc = m(2);
      row.aliquota_faadep = m(3);
      row.aliquota_iss = m(4);
      row.aliquota_frmmp = m(5);
      row.acrescimo_inicial = m(6);
      row.acrescimo_intervalo = m(7);
      row.acrescimo_valor = m(8);
      row.acrescimo_maximo = m(9);
      a = Charging::PlainFees(row);
    }
    // A reference without a matching row is remembered too, with the default amounts, so it is not
    // queried again.
    porReferencia.insert(ref, a);
    return a;
  };
  FeeAmounts total;
  for (const Carimbo::Firma& f : firmas)
    for (const QString& ref : Formas::Referencias(f.forma)) {
      const FeeAmounts a = fees(ref);
      total.emolumento = total.emolumento + a.emolumento;
      total.fermoju = total.fermoju + a.fermoju;
      total.selo = total.selo + a.selo;
      total.faadep = total.faadep + a.faadep;
      total.frmmp = total.frmmp + a.frmmp;
      total.iss = total.iss + a.iss;
    }
  return total;
}

}  // namespace Reconhecimento
