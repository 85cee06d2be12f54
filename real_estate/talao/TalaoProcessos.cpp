/*
 * Builds and runs the SQL behind the list of receipt books, their occurrences, the counts per
 * state and the reversal of the last book. The functions keep no state of their own and work on
 * the connection they are given. List and counts both rest on ultima_ocorrencia of db_ri_00_talao,
 * so a book where it is null appears in neither. InserirOcorrencia and Extornar are the two that
 * write: the first wraps a single insert, the second locks, checks and deletes in a fixed order.
 */
#include "real_estate/talao/TalaoProcessos.h"

#include <QStringList>

#include "core/db/SqlParams.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "real_estate/talao/TalaoNovo.h"

namespace TalaoProcessos {

// "Silva" becomes "Silva%", while "%Silva" is used as typed and so also finds the name further in.
QString PadraoCliente(const QString& valor) {
  return valor.contains(QLatin1Char('%')) ? valor : valor + QLatin1Char('%');
}

QString LocalizarSql(DbConnection& db, const ProcessosFiltro& filtro) {
  QStringList where;
  QStringList estados;
  for (int e : EstadosDoBotao(filtro.botao)) estados << QString::number(e);
  // A book without any occurrence has no state and is in no list.
  where << (estados.isEmpty() ? QStringLiteral("t.ultima_ocorrencia is not null")
                              : QStringLiteral("t.ultima_ocorrencia in (%1)").arg(estados.join(QLatin1Char(','))));
  // Trimmed first, so a value of blanks alone adds no condition and the list is narrowed by state,
  // and by dates when asked.
  const QString valor = filtro.valor.trimmed();
  if (!valor.isEmpty()) {
    // The label must match exactly, accents included; with any other text the value is ignored
    // instead of emptying the list.
    if (filtro.local == QStringLiteral("Solicitação"))
      where << QStringLiteral("t.numero = ") + db.quote(valor);
    else if (filtro.local == QStringLiteral("Protocolo"))
      where << QStringLiteral("p.numero = ") + db.quote(valor);
    else if (filtro.local == QStringLiteral("Atendimento"))
      where << QStringLiteral("t.db_atendimento_id = ") + db.quote(valor);
    else if (filtro.local == QStringLiteral("Cliente"))
      where << QStringLiteral("t.apresentante_nome like ") + db.quote(PadraoCliente(valor));
  }
  if (filtro.restringirDatas)
    where << QStringLiteral("t.data between %1 and %2").arg(db.literal(filtro.inicio), db.literal(filtro.fim));
  // Left joins keep a book that has no attendance or protocol row; those columns then come back
  // null.
  QString sql = QStringLiteral(
      "select t.id, a.atendimento, t.numero as talao, p.id as protocoloID, p.numero as protocolo,\n"
      "  t.apresentante_cpf_cnpj as protocolo_apres_cpf_cnpj, t.apresentante_nome as protocolo_apres_nome, t.data,\n"
      "  t.portador_nome, t.portador_telefone, t.portador_email, t.ultima_ocorrencia\n"
      "from db_ri_00_talao t\n"
      "left join caixa_mov_atendimento a on a.id = t.db_atendimento_id\n"
      "left join db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id\n");
  // The state condition is added in every case, so the list is never empty and "where" always has
  // something after it.
  sql += QStringLiteral("where ") + where.join(QStringLiteral("\n  and ")) + QLatin1Char('\n');
  sql += QStringLiteral("order by t.id");
  return sql;
}

DbResult Localizar(DbConnection& db, const ProcessosFiltro& filtro) { return db.query(LocalizarSql(db, filtro)); }

DbResult Historico(DbConnection& db, int talaoId) {
  return db.query(QStringLiteral("select id, data_hora, tipo, observacao from db_ri_00_talao_ocorrencias "
                                 "where db_ri_00_talao_id = %1 order by id")
                      .arg(talaoId));
}

// The acts belong to the attendance, not to the book, hence the join through db_atendimento_id.
// Passing 7025 as both ends narrows the range test to that one code.
bool ComProtocolo(DbConnection& db, int talaoId) {
  return db.query(QStringLiteral("select 1 from db_ri_00_talao t join caixa_mov_itens i on i.indice = t.db_atendimento_id "
                                 "where t.id = %1 and %2 limit 1")
                      .arg(QString::number(talaoId), TalaoNovo::CodigoEntre(QStringLiteral("i"), 7025, 7025)))
             .rowCount() > 0;
}

void InserirOcorrencia(DbConnection& db, int talaoId, const QDateTime& dataHora, int tipo, const QString& observacao) {
  ExecInTransaction(QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, data_hora, tipo, observacao) "
                                   "values (%1, %2, %3, %4);")
                        .arg(QString::number(talaoId), db.literal(dataHora), QString::number(tipo), db.quote(observacao)),
                    &db);
}

// Each comparison yields 1 or 0, so its sum is a count. Books in states 1, 2, 6 and 6 give t1 = 1,
// t2 = 3 and 0 for the rest; a state outside the groups, such as 8, adds to none.
QString ContagemSql() {
  // Per book its current state (the occurrence with the highest id), read from the state's index.
  return QStringLiteral(
      "select sum(t.ultima_ocorrencia = 1) as t1, sum(t.ultima_ocorrencia in (2, 6)) as t2,\n"
      "  sum(t.ultima_ocorrencia = 3) as t3, sum(t.ultima_ocorrencia = 7) as t4,\n"
      "  sum(t.ultima_ocorrencia in (4, 5)) as t5, sum(t.ultima_ocorrencia = 12) as t6\n"
      "from db_ri_00_talao t where t.ultima_ocorrencia is not null");
}

// A sum over no rows is null, so the fields stay empty when no book has a state. As soon as one
// book has one, a group without books reads 0 instead.
TalaoContagem Contar(DbConnection& db) {
  const DbResult r = db.query(ContagemSql());
  TalaoContagem c;
  if (r.rowCount() == 0) return c;
  // The pointers follow the column order of ContagemSql; a change of order there must be repeated
  // here and in Legendas.
  std::optional<int>* cells[] = {&c.t1, &c.t2, &c.t3, &c.t4, &c.t5, &c.t6};
  for (int i = 0; i < 6; ++i)
    if (!r.isNull(0, i)) *cells[i] = r.text(0, i).toInt();
  return c;
}

QStringList LegendasSimples() {
  return {QStringLiteral("Entrada"), QStringLiteral("Análise"), QStringLiteral("Editoração"),
          QStringLiteral("p/ Retirada"), QStringLiteral("Pendente"), QStringLiteral("Certidões")};
}

// Pairs each count with the caption at the same index. A count of 0 shows as "(0)", unlike a
// missing one.
QStringList Legendas(const TalaoContagem& c) {
  const std::optional<int> counts[] = {c.t1, c.t2, c.t3, c.t4, c.t5, c.t6};
  const QStringList words = LegendasSimples();
  QStringList out;
  for (int i = 0; i < 6; ++i)
    out << words[i] + QStringLiteral(" (") + (counts[i] ? QString::number(*counts[i]) : QString()) + QLatin1Char(')');
  return out;
}

// The checks run after the locks are taken, so what they read still holds when the script runs.
// Both refusals return before any delete or counter update.
Extorno Extornar(DbConnection& db, int talaoId) {
  return WriteRetry::run(db, [&] {
    // The numbering first: no desk opens a book or a protocol until this ends.
    db.query(QStringLiteral("select serie from db_ri_numeracao where serie in ('PROTOCOLO', 'TALAO') order by serie "
                            "for update"));
    const DbResult last = db.query(QStringLiteral("select id from db_ri_00_talao order by id desc limit 1 for update"));
    if (last.rowCount() == 0 || last.text(0, 0).toInt() != talaoId) return Extorno::NaoEOUltimo;
    // ifnull turns a missing protocol, or one without a number, into 0, which the steps below take
    // as "no protocol to check or give back".
    const DbResult livro = db.query(
        QStringLiteral("select t.numero, ifnull(p.numero, 0) from db_ri_00_talao t "
                       "left join db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id where t.id = %1")
            .arg(talaoId));
    const int numero = livro.text(0, 0).toInt();
    const int protocolo = livro.text(0, 1).toInt();
    const DbResult ultimo = db.query(
        QStringLiteral("select numero from db_ri_01_protocolo where numero is not null order by numero desc limit 1 "
                       "for update"));
    const int maior = ultimo.rowCount() ? ultimo.text(0, 0).toInt() : 0;
    // With 51 as the highest protocol, a book holding 50 is refused and one holding 51 goes on.
    if (protocolo > 0 && protocolo < maior) return Extorno::NaoEOUltimoProtocolo;
    // The counter steps back only while it still stands at this book's number: for book 120 a
    // counter at 120 goes to 119, and one at any other value is left alone.
    QString script = QStringLiteral(
                         "delete from db_ri_01_protocolo where db_ri_00_talao_id = %1;\n"
                         "delete from db_ri_00_talao where id = %1;\n"
                         "update db_ri_numeracao set ultimo = ultimo - 1 where serie = 'TALAO' and ultimo = %2;\n")
                         .arg(QString::number(talaoId), QString::number(numero));
    if (protocolo > 0)
      script += QStringLiteral("update db_ri_numeracao set ultimo = ultimo - 1 where serie = 'PROTOCOLO' and ultimo = %1;\n")
                    .arg(protocolo);
    ExecInTransaction(script, &db);
    return Extorno::Feito;
  });
}

}  // namespace TalaoProcessos
