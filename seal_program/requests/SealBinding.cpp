#include "seal_program/requests/SealBinding.h"

#include <QRegularExpression>
#include <QSet>

#include "cashier/seals/SealTypes.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace SealProgram {

namespace {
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
}  // namespace

QStringList FreeSeals(DbConnection& db, int tipo, const QString& selosJaSelecionados) {
  const DbResult r = db.query(QStringLiteral("select selo from caixa_selos_estoque where tipo = %1 and UTILIZADO is null"
                                             " and EMPENHO is null and caixa_mov_itens_id is null order by selo")
                                  .arg(tipo));
  const QSet<QString> taken = quotedList(selosJaSelecionados);
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i)
    if (!taken.contains(r.text(i, 0))) out << r.text(i, 0);
  return out;
}

SealHolder SealProgramHolder(const QString& login) {
  SealHolder h = SealHolder::current();
  h.usuario = login;
  return h;
}

void BindSeal(DbConnection& db, const BindRequest& rq, const SealHolder& holder) {
  const QString novo = rq.selo.trimmed();
  if (!novo.isEmpty() && !SealTypes::isValid(rq.tipo))
    throw Exception(QStringLiteral("O ato não leva selo (tipo %1): o selo %2 não pode ser vinculado.").arg(rq.tipo).arg(novo));
  const QString line = QString::number(rq.lineId);
  bool reserved = false;
  try {
    WriteRetry::run(db, [&] {
      reserved = false;
      const DbResult current =
          db.query(QStringLiteral("select ifnull(sd_selo_serie, '') from caixa_mov_itens where id = %1 for update").arg(line));
      if (current.rowCount() == 0) throw Exception(QStringLiteral("O ato %1 não existe mais.").arg(line));
      const QString atual = current.text(0, 0);
      const DbResult bound = db.query(
          QStringLiteral("select id, tipo, selo from caixa_selos_estoque where caixa_mov_itens_id = %1 order by id for update")
              .arg(line));
      QString script;
      bool keepsNew = novo.isEmpty() || novo == atual;
      for (int i = 0; i < bound.rowCount(); ++i) {
        const int tipo = bound.text(i, 1).toInt();
        const QString selo = bound.text(i, 2);
        if (selo == novo && tipo == rq.tipo) {
          keepsNew = true;
          continue;
        }
        // A seal the court was told of stays used.
        const DbResult sent = db.query(QStringLiteral("select count(*) from caixa_selos_utilizados where tipo = %1 and"
                                                      " selo = %2 and remessa_numero is not null")
                                           .arg(tipo)
                                           .arg(db.quote(selo)));
        if (sent.text(0, 0).toInt() > 0)
          throw Exception(QStringLiteral("O selo %1 já foi informado ao SASE e não pode voltar ao estoque.").arg(selo));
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
      script += QStringLiteral("update caixa_mov_itens set execucao_data = %1, sd_selo_serie = %2 where id = %3;\r")
                    .arg(db.quote(rq.data.toString(QStringLiteral("yyyy-MM-dd"))), db.quote(novo), line);
      db.exec(script);
    });
  } catch (...) {
    // A reservation of this attempt that its rollback did not take back.
    if (reserved) {
      try {
        Seals::release(db, rq.tipo, {novo}, holder);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

}  // namespace SealProgram
