/*
 * Reads a CNIB file order by order and turns it into SQL, sending a batch whenever enough orders
 * of one kind have gathered. New orders go through insertBatch, which writes the letters, fetches
 * their ids and writes the asset lines; cancellations become UPDATE texts from cancelStatements
 * and are sent joined. New orders are sent before cancellations, because a cancellation can only
 * mark lines that exist. All of it runs inside WriteRetry, so batches already sent are undone when
 * a later part of the file turns out to be unreadable. run turns each outcome into a Result with a
 * text for the user.
 */
#include "real_estate/oficios/CnibImport.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/RecordKey.h"

namespace CnibImport {

namespace {
const QString CR = QStringLiteral("\r");

QString q(DbConnection& db, const QString& v) { return db.quote(v); }
void put(QString& sql, DbConnection& db, const QString& v) { sql += db.quote(v); }
// Gives a quoted SQL date. OrderReader refuses an order whose date is invalid, so the dates that
// run passes on have a value.
QString day(const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

// Where a failure happened, for its text.
class EBatch : public Exception {
 public:
  // Keeps the message and class name of the cause, so the final text names the real error, and
  // adds the number of the sending point: 1 and 2 within the file, 3 and 4 for the remainders at
  // its end.
  EBatch(const Exception& cause, int code) : Exception(cause.message()), cls_(cause.className()), code_(code) {}
  QString className() const override { return cls_; }
  int code() const { return code_; }

 private:
  QString cls_;
  int code_;
};
}  // namespace

QString orderKey(const QString& recordKey, int position) {
  // Position 42 gives "000042". Six is a minimum width, so 1234567 keeps its seven digits.
  return recordKey + QStringLiteral("%1").arg(position, 6, 10, QLatin1Char('0'));
}

void insertBatch(DbConnection& db, const QList<Pending>& orders, QSet<QString>& imported) {
  // An empty list would produce "IN ()", which is not valid SQL.
  if (orders.isEmpty()) return;
  // Only an imported letter of the same number makes an order a repeat; a
  // letter typed in by hand with that number does not. The check locks what
  // it finds, and orders earlier in the file count as imported too.
  QString sql;
  sql.reserve(orders.size() * 40 + 100);
  sql += QStringLiteral("SELECT numero FROM SISTEMA_OFICIOS WHERE origem = 'CNIB' AND numero IN (");
  for (qsizetype i = 0; i < orders.size(); ++i) {
    if (i) sql += u',';
    put(sql, db, orders[i].ordem.protocolo);
  }
  sql += QStringLiteral(") FOR UPDATE");
  const DbResult found = db.query(sql);
  for (int i = 0; i < found.rowCount(); ++i) imported.insert(found.text(i, 0));

  // Holds pointers into orders, which stay good because the list is not changed during the call.
  QList<const Pending*> fresh;
  fresh.reserve(orders.size());
  for (const Pending& p : orders) {
    if (imported.contains(p.ordem.protocolo)) continue;
    // Entered at once, so a second order with the same number, in this batch or a later one, is
    // skipped: the first one in the file wins.
    imported.insert(p.ordem.protocolo);
    fresh << &p;
  }
  if (fresh.isEmpty()) return;

  sql.clear();
  sql.reserve(fresh.size() * 260 + 200);
  sql += QStringLiteral("INSERT INTO SISTEMA_OFICIOS (chave, tipo, origem, numero, processo, data, instituicao, reparticao, "
                        "telefone, email, funcionario) VALUES ");
  for (qsizetype i = 0; i < fresh.size(); ++i) {
    const Pending& p = *fresh[i];
    const Cnib::Ordem& o = p.ordem;
    if (i) sql += u',';
    sql += u'(';
    put(sql, db, p.key);
    sql += QStringLiteral(", 'INDISPONIBILIDADE', 'CNIB', ");
    for (const QString* v : {&o.protocolo, &o.processo}) {
      put(sql, db, *v);
      sql += QStringLiteral(", ");
    }
    sql += day(o.data);
    for (const QString* v : {&o.instituicao, &o.forumVara, &o.telefone, &o.email, &o.usuario}) {
      sql += QStringLiteral(", ");
      put(sql, db, *v);
    }
    sql += u')';
  }
  db.exec(sql);

  // The new letters' ids, looked up once by their keys for the asset lines.
  sql.clear();
  sql += QStringLiteral("SELECT chave, id FROM SISTEMA_OFICIOS WHERE chave IN (");
  for (qsizetype i = 0; i < fresh.size(); ++i) {
    if (i) sql += u',';
    put(sql, db, fresh[i]->key);
  }
  sql += u')';
  const DbResult ids = db.query(sql);
  // The rows may come back in another order than fresh, so the ids are matched by key and not by
  // index.
  QHash<QString, QString> idOf;
  idOf.reserve(ids.rowCount());
  for (int i = 0; i < ids.rowCount(); ++i) idOf.insert(ids.text(i, 0), ids.text(i, 1));

  sql.clear();
  sql.reserve(fresh.size() * 200 + 200);
  sql += QStringLiteral("INSERT INTO SISTEMA_OFICIOS_BENS (indice, numero, processo, tipo, pessoa_nome, pessoa_cpfcnpj, "
                        "cidade_descricao, zona_nome, matricula_cnpj) VALUES ");
  // Shared by all orders: it puts a comma before every row but the first, and stays false when
  // there is no row, in which case the INSERT is not sent.
  bool any = false;
  const QString imovel = q(db, QStringLiteral("IMÓVEL")), quotas = q(db, QStringLiteral("QUOTAS")),
                none = QStringLiteral("''");
  for (const Pending* pp : fresh) {
    const Cnib::Ordem& o = pp->ordem;
    const auto it = idOf.constFind(pp->key);
    // A letter just inserted must be found by its key; if it is not, the exception ends the
    // import.
    if (it == idOf.constEnd()) throw Exception(QStringLiteral("Ofício importado não encontrado: ") + o.protocolo);
    // tipo comes quoted.
    const auto row = [&](const Cnib::Pessoa& pe, const QString& tipo, const QString& cidade, const QString& zona,
                         const QString& mat) {
      if (any) sql += u',';
      any = true;
      sql += u'(';
      sql += *it;
      for (const QString* v : {&o.protocolo, &o.processo}) {
        sql += QStringLiteral(", ");
        put(sql, db, *v);
      }
      sql += QStringLiteral(", ");
      sql += tipo;
      for (const QString* v : {&pe.nome, &pe.cpfcnpj, &cidade, &zona, &mat}) {
        sql += QStringLiteral(", ");
        put(sql, db, *v);
      }
      sql += u')';
    };
    // One line per registration when the person has IMOVEIS, else one per quota when there are
    // QUOTAS, else a single line with an empty tipo, so that the person is still on record and a
    // cancellation can reach it. An element present but empty gives no line.
    for (const Cnib::Pessoa& pe : o.pessoas) {
      if (pe.temImoveis) {
        for (const QString& m : pe.matriculas) row(pe, imovel, QString(), QString(), m);
      } else if (pe.temQuotas) {
        for (const Cnib::Quota& c : pe.quotas) row(pe, quotas, c.descricao, c.nome, c.cnpj);
      } else {
        row(pe, none, QString(), QString(), QString());
      }
    }
  }
  if (any) db.exec(sql);
}

// Builds the statements for one cancellation according to its scope. IA and TA mark every line of
// the order, PA the lines of each named person, MA single registrations and BA single quotas.
// Another scope gives an empty list.
QStringList cancelStatements(DbConnection& db, const Cnib::Ordem& o) {
  // All four values are passed to one arg call, so a "%1" inside a value is not replaced by the
  // next one. The conditions below are filled in separately before they are joined, for the same
  // reason.
  const QString set = QStringLiteral("UPDATE SISTEMA_OFICIOS_BENS SET canc_protocolo = %1, canc_tipo = %2, canc_data = %3 "
                                     "WHERE numero = %4")
                          .arg(q(db, o.cancProtocolo), q(db, o.cancTipo), day(o.cancData), q(db, o.protocolo));
  const auto person = [&](const Cnib::Pessoa& p) {
    return QStringLiteral(" AND pessoa_nome = %1 AND pessoa_cpfcnpj = %2").arg(q(db, p.nome), q(db, p.cpfcnpj));
  };
  QStringList out;
  const QString& e = o.escopo;
  if (e == QLatin1String("IA") || e == QLatin1String("TA")) {
    out << set + u';';
  } else if (e == QLatin1String("PA")) {
    for (const Cnib::Pessoa& p : o.pessoas) out << set + person(p) + u';';
  } else if (e == QLatin1String("MA")) {
    // Every person the cancellation names, not only the first.
    for (const Cnib::Pessoa& p : o.pessoas)
      for (const QString& m : p.matriculas)
        out << set + person(p) +
                   QStringLiteral(" AND tipo = 'IMÓVEL' AND IFNULL(cidade_descricao, '') = '' AND IFNULL(zona_nome, '') = '' "
                                  "AND matricula_cnpj = %1;")
                       .arg(q(db, m));
  } else if (e == QLatin1String("BA")) {
    for (const Cnib::Pessoa& p : o.pessoas)
      for (const Cnib::Quota& c : p.quotas)
        out << set + person(p) +
                   QStringLiteral(" AND tipo = 'QUOTAS' AND cidade_descricao = %1 AND zona_nome = %2 AND matricula_cnpj = %3;")
                       .arg(q(db, c.descricao), q(db, c.nome), q(db, c.cnpj));
  }
  return out;
}

QString failureHead(const QString& fileName) {
  return QStringLiteral("Ocorreu um erro ao processar arquivo, a operação será abordada.") + CR + CR +
         QStringLiteral("Arquivo: ") + fileName + CR;
}

Result run(DbConnection& db, const QString& fileName, const Options& options) {
  Result r;
  try {
    WriteRetry::run(db, [&] {
      // The block may run again after a conflict, so the counts start from zero, and the file, the
      // reader and the imported numbers are made anew in each attempt.
      r.novos = r.cancelamentos = 0;
      r.batches.clear();
      QFile file(fileName);
      if (!file.open(QIODevice::ReadOnly))
        throw Cnib::EArquivoCnib(QStringLiteral("O arquivo não pôde ser aberto: ") + file.errorString());
      Cnib::OrderReader reader(&file);
      QList<Pending> inserts;
      QStringList cancels;
      QSet<QString> imported;
      int pendingNew = 0, pendingCanc = 0;
      // Sends what has gathered of one kind and does nothing when that is zero, so it can be
      // called freely. The batch is recorded and the list emptied only after the database accepted
      // it.
      const auto send = [&](bool canc, int code) {
        int& pending = canc ? pendingCanc : pendingNew;
        if (pending == 0) return;
        const Batch b{canc, pending};
        try {
          if (options.beforeBatch) options.beforeBatch(b);
          if (canc) {
            // A cancellation with an unknown scope is counted but has no statement, so the list
            // can be empty here.
            if (!cancels.isEmpty()) db.exec(cancels.join(u'\n'));
          } else {
            insertBatch(db, inserts, imported);
          }
        } catch (const EDatabaseError& e) {
          // Passed on unchanged, because as an EBatch the error would no longer show WriteRetry
          // that it is a conflict or a lost connection.
          if (WriteRetry::isConflict(e) || e.isConnectionLoss()) throw;
          throw EBatch(e, code);
        } catch (const Exception& e) {
          throw EBatch(e, code);
        }
        r.batches << b;
        if (canc) cancels.clear();
        else inserts.clear();
        pending = 0;
      };
      Cnib::Ordem o;
      while (reader.next(o)) {
        if (!o.cancelamento) {
          inserts << Pending{o, orderKey(NewRecordKey(), o.posicao)};
          ++pendingNew;
          // Counts the new orders read, including repeats that insertBatch will skip.
          ++r.novos;
        } else {
          cancels << cancelStatements(db, o);
          ++pendingCanc;
          ++r.cancelamentos;
        }
        if (pendingNew >= options.batchSize) send(false, 1);
        if (pendingCanc >= options.batchSize) {
          // A cancellation may reach an order gathered since the last batch.
          send(false, 1);
          send(true, 2);
        }
      }
      // Sends the remainders, new orders first again. With the default size, 2500 new orders go
      // out as 1000, 1000 and 500, the last one here.
      send(false, 3);
      send(true, 4);
    });
    r.ok = true;
    r.msg = QStringLiteral("Arquivo processado com sucesso!") + CR + CR + QStringLiteral("Arquivo: ") + fileName;
  } catch (const Cnib::EOrdemCnib& e) {
    r.msg = failureHead(fileName) + QStringLiteral("Chave: ") + e.protocolo() + CR + QStringLiteral("Classe: ") +
            e.className() + CR + QStringLiteral("Erro: #1 ") + e.message();
  } catch (const EBatch& e) {
    r.msg = failureHead(fileName) + QStringLiteral("Classe: ") + e.className() + CR + QStringLiteral("Erro: #%1 ").arg(e.code()) +
            e.message();
  } catch (const Exception& e) {
    r.msg = failureHead(fileName) + QStringLiteral("Classe: ") + e.className() + CR + QStringLiteral("Erro: ") + e.message();
  } catch (const std::exception& e) {
    r.msg = failureHead(fileName) + QStringLiteral("Erro: ") + QString::fromUtf8(e.what());
  }
  // Nothing of a failed import stays in the database, so the result must not report counts or
  // batches from the part that ran.
  if (!r.ok) {
    r.novos = r.cancelamentos = 0;
    r.batches.clear();
  }
  return r;
}

}  // namespace CnibImport
