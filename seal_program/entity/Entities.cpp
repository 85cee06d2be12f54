/*
 * Declares how the columns of each table map to struct fields, and loads the related row that
 * users and act lines carry. The containers read rows through Mapping and, for a struct that has
 * Fill, pass the rows they got to it. Each Fill gathers the distinct ids of the whole list, reads
 * the related rows with one query and copies them into their owners. It runs inside the
 * container's LookupScope, so the connection is already open for this second read.
 */
#include "seal_program/entity/Entities.h"

#include <QHash>
#include <QStringList>

#include "seal_program/data/DModule.h"

using namespace Entity;

// The one name gives both the column's text and the member pointer, so a field must be spelled
// exactly like its column. Each function using these macros needs the alias T for its struct.
#define COL(name, kind, size) {QStringLiteral(#name), Kind::kind, size, None, &T::name}
// The key is an integer flagged as not null and as left out of inserts and updates.
#define KEY(name) {QStringLiteral(#name), Kind::Integer, 0, NotNull | NoInsert | NoUpdate, &T::name}

namespace SealProgram {

namespace {
// "table.column IN (:id1, :id2, …)" over the distinct ids, with their values.
QString inList(const QString& column, const QList<int>& ids, TParams& params) {
  // The list must not be empty, since "IN ()" is not valid SQL; both callers return before that.
  // Ids 7 and 9 give "IN (:id1, :id2)" with id1 = 7 and id2 = 9 added to params.
  QStringList names;
  for (int i = 0; i < ids.size(); ++i) {
    const QString name = QStringLiteral("id%1").arg(i + 1);
    names << QLatin1Char(':') + name;
    params.insert(name, ids[i]);
  }
  return column + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}
}  // namespace

const Table<Tdb_sist_cliente_historico>& Tdb_sist_cliente_historico::Mapping() {
  using T = Tdb_sist_cliente_historico;
  // Built on the first call and kept until the program ends, so the returned reference can be
  // held. The same goes for the other Mapping functions.
  static const Table<T> t{QStringLiteral("db_sist_cliente_historico"), QStringLiteral("id"), QString(),
                          {
                              KEY(id), COL(cpfcnpj, Text, 18), COL(nomeCompleto, Text, 200), COL(genero, Text, 20),
                              COL(dtNacimento, Date, 0), COL(nacionalidade, Integer, 0),
                              COL(nacionalidadeHelper, Text, 40), COL(estadoCivil, Integer, 0),
                              COL(estadoCivilHelper, Text, 50), COL(profissao, Integer, 0),
                              COL(profissaoHelper, Text, 0), COL(endereco, Memo, 0), COL(filiacao, Memo, 0),
                              COL(telefone, Memo, 0), COL(email, Text, 200), COL(data, DateTime, 0),
                          }};
  return t;
}

// The struct's db_sist_cliente_historico member is no column and is missing here on purpose; Fill
// sets it from the id column.
const Table<Tdb_sist_usuario>& Tdb_sist_usuario::Mapping() {
  using T = Tdb_sist_usuario;
  static const Table<T> t{QStringLiteral("db_sist_usuario"), QStringLiteral("id"), QString(),
                          {KEY(id), COL(login, Text, 40), COL(senha, Text, 80),
                           COL(db_sist_cliente_historico_id, Integer, 0)}};
  return t;
}

// One query serves the whole list, instead of one for each user.
void Tdb_sist_usuario::Fill(TDModule& dm, std::vector<std::unique_ptr<Tdb_sist_usuario>>& list) {
  QList<int> ids;
  for (const auto& u : list) {
    // Users may share a version or have none: references 5, none, 5 and 8 give the ids 5 and 8.
    // FindWhere reads one row beyond its page before cutting it, so a lookup of 100 can bring up
    // to 101 ids here.
    if (u->db_sist_cliente_historico_id && !ids.contains(*u->db_sist_cliente_historico_id))
      ids << *u->db_sist_cliente_historico_id;
  }
  if (ids.isEmpty()) return;
  const auto& t = Tdb_sist_cliente_historico::Mapping();
  TParams params;
  const QString where = inList(t.name + QStringLiteral(".id"), ids, params);
  QHash<int, const Tdb_sist_cliente_historico*> byId;
  // The map holds bare pointers into this vector, so the vector must live until the copies below
  // are made.
  const auto versions = mapRows(t, dm.MappedRead(pageSql(t, where, QString(), -1, 0), params));
  for (const auto& v : versions) byId.insert(v->id, v.get());
  for (auto& u : list) {
    if (!u->db_sist_cliente_historico_id) continue;
    // An id with no row gives a null pointer, and the user keeps the default version, whose id is
    // 0.
    if (const Tdb_sist_cliente_historico* v = byId.value(*u->db_sist_cliente_historico_id))
      u->db_sist_cliente_historico = *v;
  }
}

// This struct has no Fill, so HasFill is false for it and its rows are returned just as they were
// mapped.
const Table<Tcaixa_mov_atendimento>& Tcaixa_mov_atendimento::Mapping() {
  using T = Tcaixa_mov_atendimento;
  static const Table<T> t{QStringLiteral("caixa_mov_atendimento"), QStringLiteral("id"), QString(),
                          {
                              KEY(id), COL(chave, Text, 20), COL(atendimento, Text, 14), COL(usuario_id, Integer, 0),
                              COL(data, DateTime, 0), COL(cliente, Text, 200), COL(cliente_cpf_cnpj, Text, 50),
                              COL(status, Integer, 0), COL(status_pgto, Integer, 0), COL(situacao, Integer, 0),
                          }};
  return t;
}

const Table<Tcaixa_selos_estoque>& Tcaixa_selos_estoque::Mapping() {
  using T = Tcaixa_selos_estoque;
  static const Table<T> t{QStringLiteral("caixa_selos_estoque"), QStringLiteral("id"), QString(),
                          {KEY(id), COL(tipo, Integer, 0), COL(selo, Text, 20), COL(caixa_mov_itens_id, Integer, 0)}};
  return t;
}

// The caixa_selos_estoque member is not a column of this table; Fill sets it from the stock table.
const Table<Tcaixa_mov_itens>& Tcaixa_mov_itens::Mapping() {
  using T = Tcaixa_mov_itens;
  static const Table<T> t{QStringLiteral("caixa_mov_itens"), QStringLiteral("id"), QString(),
                          {
                              KEY(id), COL(ato_codigo, Integer, 0), COL(ato_qtde_auxiliar, Integer, 0),
                              COL(ato_valor_doc, Money, 0), COL(ato_descricao, Text, 40), COL(tipoDeducao, Integer, 0),
                              COL(ato_valor_desc, Money, 0), COL(valor_emolumento, Money, 0),
                              COL(dlegal_emolumento, Money, 0), COL(valor_fermoju, Money, 0),
                              COL(dlegal_fermoju, Money, 0), COL(valor_ferc, Money, 0), COL(dlegal_ferc, Money, 0),
                              COL(valor_faadep, Money, 0), COL(dlegal_faadep, Money, 0), COL(valor_frmmp, Money, 0),
                              COL(dlegal_frmmp, Money, 0), COL(valor_iss, Money, 0), COL(dlegal_iss, Money, 0),
                              COL(execucao_data, DateTime, 0), COL(sd_selo_serie, Text, 20), COL(sd_dados, Memo, 0),
                          }};
  return t;
}

// Here the link runs the other way than for users: the stock row holds the id of the line, so the
// lines' own ids are collected and searched for in caixa_mov_itens_id.
void Tcaixa_mov_itens::Fill(TDModule& dm, std::vector<std::unique_ptr<Tcaixa_mov_itens>>& list) {
  QList<int> ids;
  for (const auto& i : list) {
    if (i->id && !ids.contains(*i->id)) ids << *i->id;
  }
  if (ids.isEmpty()) return;
  const auto& t = Tcaixa_selos_estoque::Mapping();
  TParams params;
  const QString where = inList(t.name + QStringLiteral(".caixa_mov_itens_id"), ids, params);
  // A line that has (wrongly) several stock rows shows the first one bound.
  QHash<int, const Tcaixa_selos_estoque*> byLine;
  // The order by id decides which row counts as the first.
  const auto rows = mapRows(t, dm.MappedRead(pageSql(t, where, t.name + QStringLiteral(".id"), -1, 0), params));
  for (const auto& s : rows) {
    if (s->caixa_mov_itens_id && !byLine.contains(*s->caixa_mov_itens_id)) byLine.insert(*s->caixa_mov_itens_id, s.get());
  }
  for (auto& i : list) {
    if (!i->id) continue;
    // A line without a stock row keeps the default one, recognisable by its id of 0.
    if (const Tcaixa_selos_estoque* s = byLine.value(*i->id)) i->caixa_selos_estoque = *s;
  }
}

// The validity dates are not mapped, so a condition can filter on them but the rows read do not
// carry them.
const Table<Tcaixa_atos>& Tcaixa_atos::Mapping() {
  using T = Tcaixa_atos;
  static const Table<T> t{QStringLiteral("caixa_atos"), QStringLiteral("id"), QString(),
                          {
                              KEY(id), COL(codigo, Integer, 0), COL(descricao, Text, 200),
                              COL(descricao_abreviada, Text, 40), COL(selo, Integer, 0),
                              COL(valor_emolumento, Money, 0), COL(valor_fermoju, Money, 0), COL(valor_ferc, Money, 0),
                              COL(aliquota_faadep, Money, 0), COL(aliquota_iss, Money, 0),
                              COL(aliquota_frmmp, Money, 0), COL(acrescimo_intervalo, Money, 0),
                              COL(acrescimo_valor, Money, 0), COL(acrescimo_maximo, Money, 0),
                          }};
  return t;
}

}  // namespace SealProgram
