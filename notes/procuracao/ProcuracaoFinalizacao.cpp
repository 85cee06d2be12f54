/*
 * Numbers a deed, stores that numbering and prepares the text changes that follow from it.
 * LerPaginacao gives the stored numbers of a finalised deed, or hands the last act to
 * ProporPaginacao for a new proposal. That proposal is read without locks, so GravarFinalizacao
 * checks the numbers again under row locks before it writes. It also hands back the former date
 * and clerk, which SubstituicoesFinalizacao needs to find the old wording; once the update is
 * stored, the row no longer holds them.
 */
#include "notes/procuracao/ProcuracaoFinalizacao.h"

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Letters.h"
#include "notes/procuracao/ProcuracaoTexto.h"

namespace {
// MySQL's error for a row that would break a unique index.
constexpr unsigned kDuplicateKey = 1062;

// Unreadable text gives 0, which only `ok` tells apart from a typed zero. Blanks around the number
// are dropped.
int toInt(const QString& text, bool* ok = nullptr) {
  bool good = false;
  const int v = text.trimmed().toInt(&good);
  if (ok) *ok = good;
  return good ? v : 0;
}

QString sealsOf(const QString& a) { return a.trimmed(); }
}  // namespace

// The act number runs on across books, while the leaves start again in each. An empty table, all
// zeros, leads to book 1, leaf 1, act 1.
PaginacaoProcuracao ProporPaginacao(const UltimaPaginacao& u, int paginas) {
  PaginacaoProcuracao p;
  // A page count of zero or less still takes one leaf.
  const int folhas = qMax(1, paginas);
  p.livro = u.livro > 0 ? u.livro : 1;
  p.folhaI = u.folhaf > 0 ? u.folhaf + 1 : 1;
  // After leaf 298 a deed of 2 leaves takes 299-300. One of 3 would end at 299 + 3 - 1 = 301, so
  // it goes to leaves 1-3 of the next book.
  if (p.folhaI > kFolhasPorLivro || p.folhaI + folhas - 1 > kFolhasPorLivro) {
    // A deed is never split across two books.
    ++p.livro;
    p.folhaI = 1;
  }
  p.folhaF = p.folhaI + folhas - 1;
  p.numero = u.numero + 1;
  return p;
}

// Takes no locks, so another desk may store an act right after it. The result serves for a
// proposal only.
UltimaPaginacao LerUltimaPaginacao(DbConnection& db) {
  // Each read takes the first entry of its index (MAX is not optimised away
  // on the descending number index).
  UltimaPaginacao u;
  const DbResult l = db.query(QStringLiteral("select livro_numero from tb_notas_procuracao where livro_numero is not null "
                                             "order by livro_numero desc limit 1"));
  if (l.rowCount() > 0) u.livro = toInt(l.text(0, 0));
  // The last leaf is sought within the last book only. With no book yet it stays 0, and the
  // proposal starts at leaf 1.
  if (u.livro > 0) {
    const DbResult f = db.query(QStringLiteral("select folhaf from tb_notas_procuracao where livro_numero = %1 and "
                                               "folhaf is not null order by folhaf desc limit 1")
                                    .arg(u.livro));
    if (f.rowCount() > 0) u.folhaf = toInt(f.text(0, 0));
  }
  const DbResult n = db.query(QStringLiteral("select numero from tb_notas_procuracao where numero is not null "
                                             "order by numero desc limit 1"));
  if (n.rowCount() > 0) u.numero = toInt(n.text(0, 0));
  return u;
}

PaginacaoProcuracao LerPaginacao(DbConnection& db, int id, int paginas, bool* finalizada) {
  const DbResult r = db.query(QStringLiteral("select data, livro, folhaI, folhaf, numero, selo, selo_bc "
                                             "from tb_notas_procuracao where id = %1")
                                  .arg(id));
  // The stored date is what marks a deed as finalised. A missing row counts as not finalised and
  // gets a proposal.
  const bool antes = r.rowCount() > 0 && !r.isNull(0, 0);
  if (finalizada) *finalizada = antes;
  if (!antes) return ProporPaginacao(LerUltimaPaginacao(db), paginas);
  PaginacaoProcuracao p;
  // From here on `paginas` plays no part: a finalised deed keeps its stored leaves even if its
  // text now has another length. An empty book is shown as 1.
  p.livro = r.text(0, 1).trimmed().isEmpty() ? 1 : toInt(r.text(0, 1));
  p.folhaI = toInt(r.text(0, 2));
  p.folhaF = toInt(r.text(0, 3));
  p.numero = toInt(r.text(0, 4));
  p.selo = r.text(0, 5);
  p.selo_bc = r.text(0, 6);
  return p;
}

// Must run before GravarFinalizacao, which reads the same texts without asking whether they parsed
// and would take "12a" or an empty box as 0. The first check that fails gives the message.
QString ValidarFinalizacao(const QString& livro, const QString& folhaI, const QString& folhaF, const QString& selo6) {
  bool ok = false;
  toInt(livro, &ok);
  if (!ok) return QStringLiteral("Livro inválido.");
  toInt(folhaI, &ok);
  if (!ok) return QStringLiteral("Folha Inicial inválida.");
  toInt(folhaF, &ok);
  if (!ok) return QStringLiteral("Folha Final inválida.");
  if (selo6.trimmed().isEmpty()) return QStringLiteral("Nescessário selecionar o selo 6.");
  return QString();
}

QString DataLavratura(const QDate& data) {
  static const char* const kMeses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                       "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
  // An invalid date has month 0 and would index before the table, so it leaves here with an empty
  // text.
  if (!data.isValid()) return QString();
  return QStringLiteral("%1 de %2 de %3")
      .arg(data.day(), 2, 10, QLatin1Char('0'))
      .arg(QString::fromUtf8(kMeses[data.month() - 1]))
      .arg(data.year(), 4, 10, QLatin1Char('0'));
}

// Reads the deed's row, tests the numbers, then updates the row and uses the seals. The order
// matters: the locks must be held before the test, or two desks could both find the same leaves
// free.
ResultadoFinalizacao GravarFinalizacao(DbConnection& db, const FinalizacaoProcuracao& f, FinalizacaoAnterior* anterior,
                                       const SealHolder& holder) {
  const int numero = toInt(f.numero);
  const int livro = toInt(f.livro);
  const int folhaI = toInt(f.folhaI);
  const int folhaF = toInt(f.folhaF);
  try {
    return WriteRetry::run(db, [&]() -> ResultadoFinalizacao {
      // This one locked read gives both the former values for `anterior` and the seals compared
      // further down.
      const DbResult self = db.query(QStringLiteral("select data, escrevente_nome, escrevente_funcao, selo, selo_bc "
                                                    "from tb_notas_procuracao where id = %1 for update")
                                         .arg(f.id));
      if (self.rowCount() == 0) throw Exception(QStringLiteral("Procuração não encontrada."));
      // Filled before the numbers are tested, so the caller receives it even when the result is
      // PaginacaoUtilizada.
      if (anterior) {
        anterior->data = self.isNull(0, 0) ? QDate() : DbText::toDate(self.text(0, 0));
        anterior->escrevente_nome = self.text(0, 1);
        anterior->escrevente_funcao = self.text(0, 2);
      }
      // Desks finalising at once queue here, each then seeing the acts the one before stored.
      db.query(QStringLiteral("select id from tb_notas_procuracao where numero is not null "
                              "order by numero desc limit 1 for update"));
      // Two reads, each through its own index (an OR of both would read the table).
      const DbResult tomado = db.query(
          QStringLiteral("select (select count(*) from tb_notas_procuracao where numero = %2 and id <> %1) + "
                         "(select count(*) from tb_notas_procuracao where livro_numero = %3 and folhaf >= %5 and "
                         "folhaI <= %4 and id <> %1)")
              .arg(f.id)
              .arg(numero)
              .arg(livro)
              .arg(folhaF)
              .arg(folhaI));
      // Two leaf ranges overlap when each begins no later than the other ends. Against stored
      // leaves 10-12, a deed at 12-14 is refused (12 >= 12 and 10 <= 14) and one at 13-14 passes,
      // since 12 < 13. The deed's own id is left out, so that finalising it again doesn't clash
      // with itself.
      if (tomado.text(0, 0).toInt() > 0) return ResultadoFinalizacao::PaginacaoUtilizada;
      // The values go in by one arg call: with chained calls, a "%3" inside a name would be taken
      // for a placeholder. The book is stored as typed, the leaves and the act number as parsed.
      QString script = QStringLiteral(
                           "update tb_notas_procuracao set status = %1, numero = %2, livro = %3, folhaI = %4, "
                           "folhaf = %5, data = %6, escrevente_nome = %7, escrevente_funcao = %8, selo = %9, "
                           "selo_bc = %10 where id = %11;\n")
                           .arg(db.quote(QStringLiteral("FINALIZAÇÃO")), db.literal(numero), db.quote(f.livro.trimmed()),
                                db.literal(folhaI), db.literal(folhaF),
                                db.quote(f.data.toString(QStringLiteral("yyyy-MM-dd"))),
                                db.quote(ProperCaseName(f.escrevente_nome)), db.quote(ProperCaseName(f.escrevente_funcao)),
                                db.quote(f.selo.trimmed()), db.quote(f.selo_bc.trimmed()), QString::number(f.id));
      // Ties the seals to the act by table and act number.
      SealUse use;
      use.local = QStringLiteral("tb_notas_procuracao");
      use.numero = QString::number(numero);
      // A re-finalisation keeps the seals it used already.
      if (sealsOf(f.selo) != sealsOf(self.text(0, 3)) && !sealsOf(f.selo).isEmpty())
        script += Seals::consumeSql(db, 6, {sealsOf(f.selo)}, use, holder) + QStringLiteral("\n");
      // The second seal follows the same rule, but it may be left blank, as ValidarFinalizacao
      // asks only for the first.
      if (sealsOf(f.selo_bc) != sealsOf(self.text(0, 4)) && !sealsOf(f.selo_bc).isEmpty())
        script += Seals::consumeSql(db, 1, {sealsOf(f.selo_bc)}, use, holder) + QStringLiteral("\n");
      // The update and the seal use run as one script, after the texts for both seals have been
      // built.
      db.execute(script);
      return ResultadoFinalizacao::Gravada;
    });
  } catch (const EDatabaseError& e) {
    // Another desk stored the number between the check and the update (a cluster's other node).
    if (e.code() == kDuplicateKey) return ResultadoFinalizacao::PaginacaoUtilizada;
    // Other database errors go on to the caller as they are.
    throw;
  }
}

// `a` must hold the row as it stood before the update. The pairs are meant to be applied in their
// order, placeholders first.
QVector<QPair<QString, QString>> SubstituicoesFinalizacao(const FinalizacaoAnterior& a, const FinalizacaoProcuracao& f) {
  const QString data = DataLavratura(f.data);
  // Capitalised as GravarFinalizacao stores them, so the comparison with the former values isn't
  // upset by a mere difference in capitals.
  const QString nome = ProperCaseName(f.escrevente_nome);
  const QString funcao = ProperCaseName(f.escrevente_funcao);
  QVector<QPair<QString, QString>> s{{kMarcadorDataLavratura, data},
                                      {kMarcadorDataTraslado, data},
                                      {kMarcadorEscreventeNome, nome},
                                      {kMarcadorEscreventeFuncao, funcao}};
  // A re-finalisation finds no placeholder any more: the former values are
  // replaced where the deed and the copy wrote them, in their context, so that
  // a party of the same name keeps it.
  if (a.data.isValid() && a.data != f.data) {
    // A first finalisation has no valid former date and skips this. The words around the date keep
    // other dates in the deed untouched.
    s.append({QStringLiteral("que ao(s) ") + DataLavratura(a.data), QStringLiteral("que ao(s) ") + data});
    s.append({QStringLiteral(", ") + DataLavratura(a.data) + QStringLiteral(". RESSALTO"),
              QStringLiteral(", ") + data + QStringLiteral(". RESSALTO")});
  }
  const QString n0 = a.escrevente_nome, f0 = a.escrevente_funcao;
  // A change of either name or function rewrites all four passages, since some hold both. If only
  // the function changes, "por mim, Escrevente, pelos documentos" gets the new one and the
  // signature line is replaced by itself.
  if (!n0.trimmed().isEmpty() && (n0 != nome || f0 != funcao)) {
    s.append({QStringLiteral("perante mim, ") + n0 + QStringLiteral(", ") + f0 + QStringLiteral(", "),
              QStringLiteral("perante mim, ") + nome + QStringLiteral(", ") + funcao + QStringLiteral(", ")});
    s.append({QStringLiteral("por mim, ") + f0 + QStringLiteral(", pelos documentos"),
              QStringLiteral("por mim, ") + funcao + QStringLiteral(", pelos documentos")});
    s.append({QStringLiteral("(") + n0 + QStringLiteral("), ") + f0 + QStringLiteral(", subscrevo"),
              QStringLiteral("(") + nome + QStringLiteral("), ") + funcao + QStringLiteral(", subscrevo")});
    // The signature is a rule of 42 underscores with the name beneath it in the same paragraph.
    // The closing paragraph separator makes the name match only as a whole, not as the beginning
    // of a longer one.
    const QString linha = QString(42, QLatin1Char('_')) + QChar(QChar::LineSeparator);
    s.append({linha + n0 + QChar(QChar::ParagraphSeparator), linha + nome + QChar(QChar::ParagraphSeparator)});
  }
  return s;
}

// Only the act number is padded: "42" becomes "000042", while book and leaves appear as typed.
QString LegendaFinalizacao(const FinalizacaoProcuracao& f) {
  return QStringLiteral("Ato: ") + f.numero.trimmed().rightJustified(6, QLatin1Char('0')) + QStringLiteral("; Livro: ") +
         f.livro + QStringLiteral("; Folha: ") + f.folhaI + QStringLiteral("-") + f.folhaF;
}

// Each part is read as a number first, so stored zeros don't add to the padding: 42, 3, 7 and 9
// give "Ato: 0000042; Livro: 00003; Folha: 007-009". Empty or unreadable text shows as zeros, and
// longer numbers aren't cut.
QString LegendaReabrir(const QString& numero, const QString& livro, const QString& folhaI, const QString& folhaF) {
  auto digits = [](const QString& v, int n) { return QString::number(v.trimmed().toLongLong()).rightJustified(n, QLatin1Char('0')); };
  return QStringLiteral("Ato: ") + digits(numero, 7) + QStringLiteral("; Livro: ") + digits(livro, 5) +
         QStringLiteral("; Folha: ") + digits(folhaI, 3) + QStringLiteral("-") + digits(folhaF, 3);
}
