/*
 * Reads and writes the entry data of a receipt book for the window that edits it. The readers turn
 * query rows into plain structs, and a person's id tells the save what to do: above 0 it names a
 * stored row, 0 means a new one. Script only composes the SQL text, and Gravar passes it to the
 * connection in a single call.
 */
#include "real_estate/entrada/TalaoEntrada.h"

#include <QStringList>

namespace TalaoEntrada {
TalaoEntradaDados Ler(DbConnection& db, int talaoId) {
  TalaoEntradaDados d;
  const DbResult r = db.query(QStringLiteral("select id, numero, apresentante_cpf_cnpj, apresentante_nome, portador_nome, "
                                             "portador_telefone, portador_email, informacoes from db_ri_00_talao where id = %1")
                                  .arg(talaoId));
  d.id = talaoId;
  // When the book is not found, the result carries the requested id, number 0 and empty texts; no
  // error is raised.
  if (r.rowCount() == 0) return d;
  d.numero = r.text(0, 1).toInt();
  d.apresentante_cpf_cnpj = r.text(0, 2);
  d.apresentante_nome = r.text(0, 3);
  d.portador_nome = r.text(0, 4);
  d.portador_telefone = r.text(0, 5);
  d.portador_email = r.text(0, 6);
  d.informacoes = r.text(0, 7);
  return d;
}

QList<TalaoEntradaImovel> Imoveis(DbConnection& db, int talaoId) {
  const DbResult r = db.query(QStringLiteral("select t.id, t.db_ri_04_real_id, a.numero, a.titulo from db_ri_00_talao_real t "
                                             "join db_ri_04_real a on a.id = t.db_ri_04_real_id "
                                             "where t.db_ri_00_talao_id = %1 order by t.id")
                                  .arg(talaoId));
  QList<TalaoEntradaImovel> out;
  for (int i = 0; i < r.rowCount(); ++i)
    out.append({r.text(i, 0).toInt(), r.text(i, 1).toInt(), r.text(i, 2).toInt(), r.text(i, 3)});
  return out;
}

QList<TalaoEntradaPessoa> Pessoas(DbConnection& db, int talaoId) {
  // The left joins keep a person row whose client version or client is missing, with empty texts.
  // An inner join would hide it, and the next save would then delete it as no longer listed.
  const DbResult r = db.query(
      QStringLiteral("select p.id, p.db_sist_cliente_historico_id, a.cpfCnpj, b.nomeCompleto from db_ri_00_talao_pessoal p "
                     "left join db_sist_cliente_historico b on b.id = p.db_sist_cliente_historico_id "
                     "left join db_sist_cliente a on a.id = b.db_sist_cliente_id "
                     "where p.db_ri_00_talao_id = %1 order by p.id")
          .arg(talaoId));
  QList<TalaoEntradaPessoa> out;
  for (int i = 0; i < r.rowCount(); ++i)
    out.append({r.text(i, 0).toInt(), r.text(i, 1).toInt(), r.text(i, 2), r.text(i, 3)});
  return out;
}

TalaoEntradaPessoa Pessoa(DbConnection& db, int historicoId) {
  const DbResult r = db.query(QStringLiteral("select b.id, a.cpfcnpj, b.nomeCompleto from db_sist_cliente_historico b "
                                             "join db_sist_cliente a on a.id = b.db_sist_cliente_id where b.id = %1")
                                  .arg(historicoId));
  // An unknown version still gives a row that keeps the requested id, with document and name
  // empty.
  if (r.rowCount() == 0) return {0, historicoId, {}, {}};
  return {0, r.text(0, 0).toInt(), r.text(0, 1), r.text(0, 2)};
}

QString PerguntaSalvar(int imoveis, int pessoas) {
  return QStringLiteral("Confirmar a geração de solicitação com as caracteristicas seguintes: \r\rMatriculas: %1\rPessoas: %2")
      .arg(imoveis)
      .arg(pessoas);
}

QString PerguntaApagar() { return QStringLiteral("Apagar lançamento?"); }

QString Script(DbConnection& db, const TalaoEntradaDados& d, const QList<TalaoEntradaPessoa>& pessoas) {
  // All values go into one arg call, which replaces the markers in a single pass. With chained
  // calls, a "%2" typed into a name would be taken for a marker.
  QString s = QStringLiteral("update db_ri_00_talao set apresentante_cpf_cnpj = %1, apresentante_nome = %2, "
                             "portador_nome = %3, portador_telefone = %4, portador_email = %5, informacoes = %6 "
                             "where id = %7;\n")
                  .arg(db.quote(d.apresentante_cpf_cnpj), db.quote(d.apresentante_nome), db.quote(d.portador_nome),
                       db.quote(d.portador_telefone), db.quote(d.portador_email), db.quote(d.informacoes),
                       QString::number(d.id));
  s += QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo) values (%1, 2);\n").arg(d.id);
  // The leading 0 keeps the list from being empty, as "not in ()" is not valid SQL. With no stored
  // person left it reads "not in (0)", which removes every stored person of the book.
  QStringList ids{QStringLiteral("0")};
  for (const TalaoEntradaPessoa& p : pessoas)
    if (p.id > 0) ids << QString::number(p.id);
  s += QStringLiteral("delete from db_ri_00_talao_pessoal where db_ri_00_talao_id = %1 and id not in (%2);\n")
           .arg(QString::number(d.id), ids.join(QStringLiteral(", ")));
  // This must follow the delete, which would otherwise remove the new rows, as their ids are not
  // in its list. For ids 5, 0 and 9 the delete spares 5 and 9, and the replaces use 5, null and 9.
  for (const TalaoEntradaPessoa& p : pessoas)
    s += QStringLiteral("replace into db_ri_00_talao_pessoal (id, db_ri_00_talao_id, db_sist_cliente_historico_id) "
                        "values (%1, %2, %3);\n")
             .arg(p.id > 0 ? QString::number(p.id) : QStringLiteral("null"), QString::number(d.id),
                  QString::number(p.db_sist_cliente_historico_id));
  return s;
}

void Gravar(DbConnection& db, const TalaoEntradaDados& d, const QList<TalaoEntradaPessoa>& pessoas) {
  db.executeUnit(Script(db, d, pessoas));
}
}  // namespace TalaoEntrada
