/*
 * Builds the SQL that finds, stamps, lists and reverses transfers of paid titles in tb_protesto,
 * and runs the parts that need a connection here. A title's state lies in pg_repasse_numero alone:
 * the shared filter decides what is open, confirming writes a number and reversing clears it. The
 * fee columns come from the FeeTerms lists, so the open list and the batch list price a title by
 * the same rules. Numbering is serialised through the row with id 1 in
 * tb_protesto_repasse_numeracao.
 */
#include "protest/transfers/RepasseSql.h"

#include <QSet>
#include <algorithm>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "protest/worklist/FeeTerms.h"

namespace Repasse {
// This must stay the exact opposite of the "pg_repasse_numero >= 1" test in lotesSql, or a title
// could show in both lists or in neither.
QString naoRepassadoSql(const QString& t) {
  return QStringLiteral("(%1.pg_repasse_numero IS NULL OR %1.pg_repasse_numero < 1)").arg(t);
}

QStringList apresentantes(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("SELECT t.apres_nome FROM tb_protesto t WHERE t.situacao = 'PAGO' AND ") +
                              naoRepassadoSql() + QStringLiteral(" GROUP BY t.apres_nome"));
  QSet<QString> seen;
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i) {
    // SQL groups the untrimmed names, so "ABC" and "ABC " arrive as two rows; trimming and the set
    // merge them into one. titulosSql trims the column too, so the merged name still finds the
    // titles of both spellings.
    const QString n = r.isNull(i, 0) ? QString() : r.text(i, 0).trimmed();
    if (n.isEmpty() || seen.contains(n)) continue;
    seen.insert(n);
    out << n;
  }
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return out;
}

QString titulosSql(DbConnection& db, const QString& apresentante) {
  return QStringLiteral(
             "SELECT t.id, t.numero, t.data, t.tit_especie, t.tit_dataemissao, t.tit_venc, t.tit_numero, "
             "t.tit_valorprotestado, t.dev_cpf_cnpj, t.dev_nome, t.apres_nome, t.cred_nome, t.ced_nome, t.pg_data, "
             "t.proc_ds_protocolo, t.proc_eletronico,\n ") +
         FeeTerms::sql(FeeTerms::repasseDistribuicao()) + QStringLiteral(" AS CustasDistribuicao,\n ") +
         FeeTerms::sql(FeeTerms::repasseCustasPagas()) +
         QStringLiteral(" AS CustasPagas\nFROM tb_protesto t\nWHERE t.situacao = 'PAGO' AND ") + naoRepassadoSql() +
         QStringLiteral(" AND TRIM(t.apres_nome) = ") + db.quote(apresentante.trimmed()) +
         QStringLiteral("\nORDER BY t.pg_data, t.numero");
}

QString confirmarSql(const QList<qint64>& ids) {
  // The leading -1 keeps "IN (...)" valid SQL for an empty selection; ids 7 and 9 give "-1,7,9".
  QStringList in{QStringLiteral("-1")};
  for (qint64 id : ids) in << QString::number(id);
  // The lock row is read first with a locking read, so the highest number is
  // read only after the desk before this one committed its batch.
  return QStringLiteral(
             "/*ERRO_PRT_000018*/\n"
             "SELECT ultimo FROM tb_protesto_repasse_numeracao WHERE id = 1 FOR UPDATE;\n"
             "SET @repasse = (SELECT IFNULL(MAX(pg_repasse_numero), 0) + 1 FROM tb_protesto);\n"
             "UPDATE tb_protesto t SET t.pg_repasse_numero = @repasse, t.pg_repasse_data = date(now()) "
             "WHERE t.id IN (") +
         in.join(u',') + QStringLiteral(") AND t.situacao = 'PAGO' AND ") + naoRepassadoSql() +
         QStringLiteral(";\nUPDATE tb_protesto_repasse_numeracao SET ultimo = @repasse WHERE id = 1;\n"
                        "SELECT @repasse AS repasse;");
}

int confirmar(DbConnection& db, const QList<qint64>& ids) {
  const std::vector<DbResult> r = db.executeUnit(confirmarSql(ids));
  // Read from the end: the locking SELECT at the front also returns a row, with the previous
  // number, for example 41 where the new batch is 42.
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->columnCount() > 0 && it->rowCount() > 0) return it->text(0, 0).toInt();
  // A unit found committed after a lost connection hands back no rows.
  const DbResult u = db.query(QStringLiteral("SELECT ultimo FROM tb_protesto_repasse_numeracao WHERE id = 1"));
  return u.rowCount() ? u.text(0, 0).toInt() : 0;
}

// The fee expressions round per title before SUM adds them: three titles of 1.004 give 3.00, not
// 3.01. The final arg() fills only the last literal, which holds both date markers.
QString lotesSql(const QDate& de, const QDate& ate) {
  return QStringLiteral(
             "SELECT t.pg_repasse_numero AS Repasse, MAX(t.pg_repasse_data) AS `Dt Repasse`, "
             "MAX(TRIM(t.apres_nome)) AS Apresentante, MAX(t.proc_eletronico) AS Eletronico, "
             "SUM(IFNULL(t.tit_valorprotestado, 0)) AS ValorProtestado,\n SUM(") +
         FeeTerms::sql(FeeTerms::repasseDistribuicao()) + QStringLiteral(") AS CustasDistribuicao,\n SUM(") +
         FeeTerms::sql(FeeTerms::repasseCustasPagas()) +
         QStringLiteral(") AS CustasPagas\nFROM tb_protesto t\nWHERE t.pg_repasse_data BETWEEN '%1' AND '%2' "
                        "AND t.pg_repasse_numero >= 1\nGROUP BY t.pg_repasse_numero\nORDER BY t.pg_repasse_numero")
             .arg(de.toString(QStringLiteral("yyyy-MM-dd")), ate.toString(QStringLiteral("yyyy-MM-dd")));
}

// Numbers come from the highest one still stamped, so after reversing batch 42 on top of 41 the
// next confirmation is 42 again.
QString estornarSql(int numero) {
  return QStringLiteral("/*ERRO_PRT_000012*/\nUPDATE tb_protesto SET pg_repasse_numero = NULL, pg_repasse_data = NULL "
                        "WHERE pg_repasse_numero = %1;")
      .arg(numero);
}

void estornar(DbConnection& db, int numero) { db.executeUnit(estornarSql(numero)); }
}  // namespace Repasse
