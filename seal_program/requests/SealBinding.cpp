/*
 * Lists the free seals of a type and ties a seal to an act line in one retried transaction.
 * BindSeal locks the attendance, the line and its stock rows in that order, works out which seals
 * the line gives up, and has MustStay veto those that may not leave. Only then does it reserve the
 * new seal and build one script that returns the old seals, uses the new one and updates the line.
 * If the attempt fails after reserving, the reservation is released before the exception goes on
 * to the caller.
 */
#include "seal_program/requests/SealBinding.h"

#include <QRegularExpression>
#include <QSet>

#include "cashier/seals/SealTypes.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlParams.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"
#include "seal_program/data/DModule.h"

namespace SealProgram {

namespace {
// Takes what stands between each pair of single quotes: "'A','B'" gives A and B, and an empty text
// gives an empty set.
QSet<QString> quotedList(const QString& list) {
  static const QRegularExpression item(QStringLiteral("'([^']*)'"));
  QSet<QString> out;
  for (auto it = item.globalMatch(list); it.hasNext();) out.insert(it.next().captured(1));
  return out;
}

// Where the stock's record of used seals says the seal went.
SealUse UseOf(int lineId) {
  SealUse use;
  use.local = QStringLiteral("caixa_mov_itens");
  use.numero = QString::number(lineId);
  return use;
}

const QString kFreeSealsSql = QStringLiteral(
    "select selo from caixa_selos_estoque where tipo = :tipo and UTILIZADO is null and EMPENHO is null"
    " and caixa_mov_itens_id is null order by selo");

QStringList leavingOut(const DbResult& r, const QString& selosJaSelecionados) {
  const QSet<QString> taken = quotedList(selosJaSelecionados);
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i)
    if (!taken.contains(r.text(i, 0))) out << r.text(i, 0);
  return out;
}

// Why the line may not give up the seal, or empty when it may.
QString MustStay(DbConnection& db, int lineId, bool finished, int tipo, const QString& selo) {
  // The reasons are tried in order and the first that applies is returned; a finished attendance
  // needs no query.
  if (finished) return QStringLiteral("O selo %1 não pode ser retirado nem trocado: o atendimento já foi finalizado.").arg(selo);
  // The text passed in has to end inside a where clause, since the seal condition is appended with
  // "and".
  const auto any = [&](const QString& from) {
    return db.query(QStringLiteral("select count(*) from ") + from + QStringLiteral(" and selo = ") + db.quote(selo))
               .text(0, 0)
               .toInt() > 0;
  };
  if (any(QStringLiteral("db_selos_impressos where caixa_mov_itens_id = %1").arg(lineId)))
    return QStringLiteral("O selo %1 não pode ser retirado nem trocado: a sua imagem já foi gerada.").arg(selo);
  if (any(QStringLiteral("caixa_selos_utilizados where remessa_numero is not null and tipo = %1").arg(tipo)))
    return QStringLiteral("O selo %1 já foi informado ao SASE e não pode voltar ao estoque.").arg(selo);
  return QString();
}
}  // namespace

QStringList FreeSeals(TDModule& dm, int tipo, const QString& selosJaSelecionados) {
  return leavingOut(dm.OpenCriteria(kFreeSealsSql, {{QStringLiteral("tipo"), tipo}}), selosJaSelecionados);
}

QStringList FreeSeals(DbConnection& db, int tipo, const QString& selosJaSelecionados) {
  return leavingOut(db.query(SqlParams::bind(kFreeSealsSql, {{QStringLiteral("tipo"), tipo}}, db)), selosJaSelecionados);
}

SealHolder SealProgramHolder(const QString& login) {
  SealHolder h = SealHolder::current();
  h.usuario = login;
  return h;
}

void BindSeal(DbConnection& db, const BindRequest& rq, const SealHolder& holder) {
  const QString novo = rq.selo.trimmed();
  // Clearing is let through whatever the type, as no new seal is then reserved.
  if (!novo.isEmpty() && !SealTypes::isValid(rq.tipo))
    throw Exception(QStringLiteral("O ato não leva selo (tipo %1): o selo %2 não pode ser vinculado.").arg(rq.tipo).arg(novo));
  const QString line = QString::number(rq.lineId);
  bool reserved = false;
  try {
    WriteRetry::run(db, [&] {
      // The body may run again after a conflict, so the flag must not carry over from the earlier
      // attempt.
      reserved = false;
      // The attendance before its line, in the order of every attendance
      // unit; held shared, so that it is not finished meanwhile.
      const DbResult state = db.query(QStringLiteral("select ifnull(situacao, '0') from caixa_mov_atendimento where id ="
                                                     " (select indice from caixa_mov_itens where id = %1) lock in share mode")
                                          .arg(line));
      // A line whose attendance row is not found counts as not finished.
      const bool finished = state.rowCount() > 0 && state.text(0, 0).trimmed().toInt() == 1;
      const DbResult current =
          db.query(QStringLiteral("select ifnull(sd_selo_serie, '') from caixa_mov_itens where id = %1 for update").arg(line));
      if (current.rowCount() == 0) throw Exception(QStringLiteral("O ato %1 não existe mais.").arg(line));
      const QString atual = current.text(0, 0);
      const DbResult bound = db.query(
          QStringLiteral("select id, tipo, selo from caixa_selos_estoque where caixa_mov_itens_id = %1 order by id for update")
              .arg(line));
      // Every seal the line gives up: the one it shows and those tied to it,
      // unless the same one is chosen again.
      QList<std::pair<int, QString>> givenUp;
      // The seal shown on the line is read without a type, so the request's type is used for it.
      if (!atual.isEmpty() && atual != novo) givenUp.append({rq.tipo, atual});
      for (int i = 0; i < bound.rowCount(); ++i) {
        const int tipo = bound.text(i, 1).toInt();
        const QString selo = bound.text(i, 2);
        // Skips the seal being kept and the shown one, which is listed already if it leaves: a
        // line showing A, tied to A and B, with C chosen, gives up A and B once each.
        if ((selo == novo && tipo == rq.tipo) || selo == atual) continue;
        givenUp.append({tipo, selo});
      }
      // The vetoes come before the reservation and the script, so a refusal has nothing of either
      // to undo.
      for (const auto& [tipo, selo] : givenUp) {
        const QString why = MustStay(db, rq.lineId, finished, tipo, selo);
        if (!why.isEmpty()) throw Exception(why);
      }
      QString script;
      // Nothing is reserved when the seal is cleared or is the one already shown; the loop below
      // adds the case of one already tied to the line.
      bool keepsNew = novo.isEmpty() || novo == atual;
      for (int i = 0; i < bound.rowCount(); ++i) {
        const int tipo = bound.text(i, 1).toInt();
        const QString selo = bound.text(i, 2);
        if (selo == novo && tipo == rq.tipo) {
          keepsNew = true;
          continue;
        }
        // Back to the stock as reserved by this desk, then freed by the stock's own release.
        script += QStringLiteral("update caixa_selos_estoque set UTILIZADO = null, EMPENHO = %1, caixa_mov_itens_id = null"
                                 " where id = %2;\r")
                      .arg(db.quote(holder.key), bound.text(i, 0));
        script += QStringLiteral("delete from caixa_selos_utilizados where tipo = %1 and selo = %2;\r")
                      .arg(tipo)
                      .arg(db.quote(selo));
        script += Seals::releaseSql(db, tipo, {selo}, holder);
      }
      if (!keepsNew) {
        // The result names the seals that could not be reserved; with one asked for, a non-empty
        // list means that one was lost.
        const QStringList missing = Seals::reserveChosen(db, rq.tipo, {novo}, holder);
        if (!missing.isEmpty())
          throw Exception(QStringLiteral("O selo %1 não está mais disponível: escolha outro.").arg(novo));
        reserved = true;
        // A conflict the reservation's housekeeping met ended the transaction: start over.
        if (!db.inTransaction())
          throw EDatabaseError(QStringLiteral("A gravação foi desfeita pelo servidor de banco de dados."),
                               WriteRetry::kDeadlock, QStringLiteral("40001"));
        script += Seals::consumeSql(db, rq.tipo, {novo}, UseOf(rq.lineId), holder);
        script += QStringLiteral("update caixa_selos_estoque set caixa_mov_itens_id = %1 where tipo = %2 and selo = %3;\r")
                      .arg(line)
                      .arg(rq.tipo)
                      .arg(db.quote(novo));
      }
      // Added even when the seal stays the same, so a change of date alone is saved.
      script += QStringLiteral("update caixa_mov_itens set execucao_data = %1, sd_selo_serie = %2 where id = %3;\r")
                    .arg(db.quote(rq.data.toString(QStringLiteral("yyyy-MM-dd"))), db.quote(novo), line);
      db.exec(script);
    });
  } catch (...) {
    // A reservation of this attempt that its rollback did not take back.
    if (reserved) {
      // Errors of this clean-up are swallowed so that the caller gets the original exception.
      try {
        Seals::release(db, rq.tipo, {novo}, holder);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

}  // namespace SealProgram
