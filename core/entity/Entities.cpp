/*
 * Binds table columns to the members of the entity classes and attaches related rows to pages of
 * attendances, billed items and receipts. Each Mapping() builds one static table on its first call
 * and returns the same reference afterwards. selectSql turns that table into a select list and
 * mapRow reads the result back by position, so the column order here governs both. The
 * LoadAssociations functions run after FindWhere has mapped a page that isn't empty: they gather
 * ids, fetch the related rows in one statement without a limit, and join them to the objects in
 * memory.
 */
#include "core/entity/Entities.h"

#include <QHash>
#include <QStringList>

using namespace Entity;

// The member name doubles as the SQL column name, because #name turns it into text: COL(email,
// Text, 0) gives the column "email" bound to &T::email. Renaming a member therefore changes the
// generated SQL. The macros expect a local alias T for the entity, and Kind and None from the
// Entity namespace.
#define COL(name, kind, size) {QStringLiteral(#name), Kind::kind, size, None, &T::name}
#define COLF(name, kind, size, flags) {QStringLiteral(#name), Kind::kind, size, flags, &T::name}
// A Dictionary written in place has to stand in parentheses, because the preprocessor would
// otherwise split it at its commas into extra arguments. A named constant such as kZero needs
// none.
#define COLD(name, kind, size, flags, dict) {QStringLiteral(#name), Kind::kind, size, flags, &T::name, dict}

namespace {
// The mappings copy these constants when they are first built, so the first call of a Mapping()
// that uses them has to come after this unit's static initialisation.
const Dictionary kZero{QStringLiteral("0"), QString(), QString()};
const Dictionary kToday{QStringLiteral("Date"), QStringLiteral("!##/##/####;1;_"), QString()};

// Joins ids for an SQL IN list: 3, 7 and 12 give "3,7,12". The values are ints, so they need no
// quoting. An empty list gives an empty string, and IN () is not valid standard SQL, so callers
// have to make sure there is at least one id.
QString idList(const QList<int>& ids) {
  QStringList s;
  for (int i : ids) s << QString::number(i);
  return s.join(QLatin1Char(','));
}
}  // namespace

// The default expressions are descriptions kept with the columns; mapRow does not apply them. The
// starting values of a new client come from the member initialisers in the header, so a change to
// MASCULINO has to be made in both places.
const Table<Tdb_sist_cliente>& Tdb_sist_cliente::Mapping() {
  using T = Tdb_sist_cliente;
  // A function-local static is built once, even when several threads make the first call together,
  // and the reference stays valid until the program shuts down.
  static const Table<T> t{QStringLiteral("db_sist_cliente"), QStringLiteral("id"), QString(),
                          {
                              COLD(id, Integer, 0, None, (Dictionary{QString(), QString(), QStringLiteral("000000")})),
                              COLD(data, Date, 18, None,
                                   (Dictionary{QStringLiteral("Date"), QStringLiteral("00/00/0000;1;_"),
                                               QStringLiteral("dd-MM-yyyy")})),
                              COL(cpfcnpj, Text, 18),
                              COL(nomeCompleto, Text, 200),
                              COLD(genero, Text, 20, None, (Dictionary{QStringLiteral("MASCULINO"), QString(), QString()})),
                              COLD(telefone, Text, 0, None, (Dictionary{QString(), QStringLiteral("00 90000-0000;0;_"), QString()})),
                              COL(email, Text, 0),
                              COL(observacao, Memo, 0),
                          }};
  return t;
}

// The member cliente has no column here, so reading a user leaves its client object as the
// constructor made it.
const Table<Tdb_sist_usuario>& Tdb_sist_usuario::Mapping() {
  using T = Tdb_sist_usuario;
  static const Table<T> t{QStringLiteral("db_sist_usuario"), QStringLiteral("id"), QString(),
                          {COL(id, Integer, 0), COL(login, Text, 40), COL(senha, Text, 80), COL(cpfcnpj, Text, 18),
                           COL(nomeCompleto, Text, 200)}};
  return t;
}

// id is marked as neither inserted nor updated. db_atendimento_id has to stay in this list,
// because Tdb_atendimento::LoadAssociations reads it from the mapped act to find the attendance it
// belongs to.
const Table<Tdb_atendimento_atos>& Tdb_atendimento_atos::Mapping() {
  using T = Tdb_atendimento_atos;
  static const Table<T> t{QStringLiteral("db_atendimento_atos"), QStringLiteral("id"), QString(),
                          {
                              COLF(id, Integer, 0, NotNull | NoInsert | NoUpdate),
                              COLF(db_atendimento_id, Integer, 0, NotNull),
                              COL(codigo, Text, 6),
                              COL(titulo, Text, 0),
                              COL(vrDocumento, Money, 0),
                              COL(qtdeExtra, Integer, 0),
                              COL(financeiro, Memo, 0),
                              COL(ato_data, DateTime, 0),
                              COL(ato_selo_validador, Text, 4),
                              COL(ato_selo_serie, Text, 10),
                              COL(sd_lote, Integer, 0),
                              COL(sd_dados, Memo, 0),
                              COL(sase_lote, Integer, 0),
                              COL(sase_dados, Memo, 0),
                          }};
  return t;
}

// Names the same table as the mapping above but selects fewer columns, so titulo, vrDocumento and
// qtdeExtra are not read through it. A change to a column the two share has to be made in both.
const Table<db_atendimento_ato::Tdb_atendimento_atos>& db_atendimento_ato::Tdb_atendimento_atos::Mapping() {
  using T = db_atendimento_ato::Tdb_atendimento_atos;
  static const Table<T> t{QStringLiteral("db_atendimento_atos"), QStringLiteral("id"), QString(),
                          {
                              COLF(id, Integer, 0, NotNull | NoInsert | NoUpdate),
                              COLF(db_atendimento_id, Integer, 0, NotNull),
                              COL(codigo, Text, 6),
                              COL(financeiro, Memo, 0),
                              COL(ato_data, DateTime, 0),
                              COL(ato_selo_validador, Text, 4),
                              COL(ato_selo_serie, Text, 10),
                              COL(sd_lote, Integer, 0),
                              COL(sd_dados, Memo, 0),
                              COL(sase_lote, Integer, 0),
                              COL(sase_dados, Memo, 0),
                          }};
  return t;
}

// The joined columns are written out as braces because the macros have no place for an expression;
// the empty {} fills the dictionary's place so that the expression lands in the last field.
// selectSql then writes "jc.cpfCnpj AS ClienteCpfCnpj". Both joined tables have an id as well, so
// a condition passed to FindWhere has to say db_atendimento.id, not just id. The left joins keep
// an attendance whose client or user is not found, with those members empty.
const Table<Tdb_atendimento>& Tdb_atendimento::Mapping() {
  using T = Tdb_atendimento;
  // These values belong to the client and user tables, so their columns are marked as not to be
  // written with the attendance.
  const unsigned joined = NoInsert | NoUpdate;
  static const Table<T> t{
      QStringLiteral("db_atendimento"), QStringLiteral("id"),
      QStringLiteral("LEFT JOIN db_sist_cliente AS jc ON jc.id = db_atendimento.db_sist_cliente_id "
                     "LEFT JOIN db_sist_usuario AS ju ON ju.id = db_atendimento.db_sist_usuario_id"),
      {
          COL(id, Integer, 0),
          COLD(atendimento, Text, 14, None, (Dictionary{QStringLiteral("00000000000000"), QString(), QString()})),
          COLD(data, DateTime, 0, None, kToday),
          COLF(db_sist_usuario_id, Integer, 0, NotNull),
          COLF(db_sist_cliente_id, Integer, 0, NotNull),
          COLD(status, Text, 20, None, (Dictionary{QStringLiteral("ABERTO"), QString(), QString()})),
          COL(observacao, Memo, 0),
          {QStringLiteral("ClienteCpfCnpj"), Kind::Text, 18, joined, &T::ClienteCpfCnpj, {}, QStringLiteral("jc.cpfCnpj")},
          {QStringLiteral("ClienteNomeCompleto"), Kind::Text, 200, joined, &T::ClienteNomeCompleto, {},
           QStringLiteral("jc.nomeCompleto")},
          {QStringLiteral("UsuarioCpfCnpj"), Kind::Text, 18, joined | Hidden, &T::UsuarioCpfCnpj, {},
           QStringLiteral("ju.cpfCnpj")},
          {QStringLiteral("UsuarioNomeCompleto"), Kind::Text, 200, joined, &T::UsuarioNomeCompleto, {},
           QStringLiteral("ju.nomeCompleto")},
      }};
  return t;
}

// Expects freshly mapped attendances and at least one of them, which FindWhere ensures by skipping
// an empty page. The acts are appended, so a second call on the same list would add them again.
void Tdb_atendimento::LoadAssociations(DbConnection& db, std::vector<std::unique_ptr<Tdb_atendimento>>& list) {
  // One statement for the acts of the whole page, not one per attendance.
  QList<int> ids;
  // The pointers are borrowed from the list, which keeps ownership. They stay valid here because
  // nothing is added to or removed from the list during the call.
  QHash<int, Tdb_atendimento*> byId;
  for (auto& a : list) {
    ids << a->id;
    byId.insert(a->id, a.get());
  }
  const auto& t = Tdb_atendimento_atos::Mapping();
  // For attendances 4 and 9 the condition is "db_atendimento_id IN (4,9)". The page size of -1
  // leaves out LIMIT, since a limit would cut off acts of the later attendances. Ordering by id
  // within the attendance puts the acts into each vector in ascending id.
  const DbResult r = db.query(pageSql(t, QStringLiteral("db_atendimento_id IN (") + idList(ids) + QLatin1Char(')'),
                                      QStringLiteral("db_atendimento_id, id"), -1, 0));
  // value() gives a null pointer for an id that is not in the map, and such an act is freed with
  // the temporary vector instead of being attached.
  for (auto& ato : mapRows(t, r))
    if (Tdb_atendimento* owner = byId.value(ato->db_atendimento_id)) owner->db_atendimento_atos.push_back(std::move(ato));
}

// selectSql names each mapped column, so a page read through this table also carries foto and both
// biometria blobs of each row. The page size matters for memory here.
const Table<Ttb_notas_autografo>& Ttb_notas_autografo::Mapping() {
  using T = Ttb_notas_autografo;
  static const Table<T> t{QStringLiteral("tb_notas_autografo"), QStringLiteral("id"), QString(),
                          {
                              COL(id, Integer, 0), COL(chave, Text, 20), COL(numero, Integer, 0), COL(tipo, Text, 20),
                              COL(dtabertura, DateTime, 0), COL(funcionario_id, Integer, 0),
                              COL(funcionario_nome, Text, 200), COL(cpf_cnpj, Text, 18), COL(documento, Text, 40),
                              COL(documento_emissor, Text, 10), COL(documento_emissao, DateTime, 0), COL(mf, Text, 3),
                              COL(nome, Text, 200), COL(telefone1, Text, 20), COL(telefone2, Text, 20),
                              COL(dtnascimento, DateTime, 0), COL(nacionalidade, Text, 40), COL(estado_civil, Text, 20),
                              COL(filiacao_pai, Text, 200), COL(filiacao_mae, Text, 200), COL(profissao, Text, 40),
                              COL(atividade, Text, 40), COL(end_cep, Text, 12), COL(end_uf, Text, 2),
                              COL(end_cidade, Text, 40), COL(end_bairro, Text, 40), COL(end_logradouro, Text, 200),
                              COL(email, Text, 200), COL(rel_incapaz, Text, 3), COL(def_visual, Text, 3),
                              COL(foto, Blob, 0), COL(biometria1, Blob, 0), COL(biometria2, Blob, 0),
                              COL(observacao, Text, 255), COL(selo_dg, Text, 20), COL(cx, Integer, 0),
                              COL(cx_dg, Integer, 0),
                          }};
  return t;
}

// observacao is mapped as Blob and arrives as bytes, unlike the Memo of the same name in
// db_atendimento, which arrives as text.
const Table<Tcaixa_mov_atendimento>& Tcaixa_mov_atendimento::Mapping() {
  using T = Tcaixa_mov_atendimento;
  static const Table<T> t{QStringLiteral("caixa_mov_atendimento"), QStringLiteral("id"), QString(),
                          {
                              COLF(id, Integer, 0, NotNull | NoUpdate), COL(chave, Text, 20),
                              COL(atendimento, Text, 14), COL(usuario_id, Integer, 0), COL(data, DateTime, 0),
                              COL(cliente, Text, 200), COL(cliente_cpf_cnpj, Text, 50), COL(status, Integer, 0),
                              COL(status_pgto, Integer, 0), COL(observacao, Blob, 0),
                          }};
  return t;
}

const Table<Tcaixa_mov_itensfaturado>& Tcaixa_mov_itensfaturado::Mapping() {
  using T = Tcaixa_mov_itensfaturado;
  static const Table<T> t{QStringLiteral("caixa_mov_itensfaturado"), QStringLiteral("id"), QString(),
                          {COL(id, Integer, 0), COL(chave, Text, 20), COL(indice, Integer, 0), COL(remessa, Integer, 0),
                           COL(ato, Blob, 0)}};
  return t;
}

// Fills the attendance object each item already owns, so that pointer must not be null. Items
// without an indice are passed over, and an item whose attendance is not found keeps the default
// object, recognisable by its id of 0.
void Tcaixa_mov_itensfaturado::LoadAssociations(DbConnection& db,
                                                std::vector<std::unique_ptr<Tcaixa_mov_itensfaturado>>& list) {
  // Collects each id once: items with indice 5, none, 5 and 8 give "id IN (5,8)".
  QList<int> ids;
  for (auto& i : list)
    if (i->indice && !ids.contains(*i->indice)) ids << *i->indice;
  // Without this return, a page whose items have no indice would send an empty IN list.
  if (ids.isEmpty()) return;
  const auto& t = Tcaixa_mov_atendimento::Mapping();
  auto rows = mapRows(t, db.query(pageSql(t, QStringLiteral("id IN (") + idList(ids) + QLatin1Char(')'), QString(), -1, 0)));
  for (auto& i : list) {
    if (!i->indice) continue;
    // The row is copied, not moved, because several items may share one indice and each has its
    // own attendance object to fill.
    for (auto& a : rows)
      if (a->id == *i->indice) *i->caixa_mov_atendimento = *a;
  }
}

// The "0" of kZero stays in the dictionary. A new object starts with these amounts empty, and a
// NULL in the row also leaves them empty rather than zero.
const Table<Tcaixa_mov>& Tcaixa_mov::Mapping() {
  using T = Tcaixa_mov;
  static const Table<T> t{QStringLiteral("caixa_mov"), QStringLiteral("id"), QString(),
                          {
                              COL(id, Integer, 0), COL(chave, Text, 20), COL(data_abertura, DateTime, 0),
                              COL(data_fechamento, DateTime, 0), COL(usuario_id, Integer, 0),
                              COLD(vrs_inicial, Money, 0, None, kZero), COLD(vrs_entrada, Money, 0, None, kZero),
                              COLD(vrs_saida, Money, 0, None, kZero), COLD(vrs_saldo, Money, 0, None, kZero),
                          }};
  return t;
}

// id has to stay the first column, because LoadAssociations below reads the parent's id from
// result column 0.
const Table<Ttb_ri_00_talao>& Ttb_ri_00_talao::Mapping() {
  using T = Ttb_ri_00_talao;
  static const Table<T> t{QStringLiteral("tb_ri_00_talao"), QStringLiteral("id"), QString(),
                          {
                              COL(id, Integer, 0), COL(chave, Text, 20), COL(atendimento_id, Integer, 0),
                              COL(tb_ri_00_talao_id, Integer, 0), COL(numero, Integer, 0), COL(data, DateTime, 0),
                              COL(informacoes, Blob, 0), COL(apresentante_cpf_cnpj, Text, 20),
                              COL(apresentante_nome, Text, 200), COL(portador_nome, Text, 200),
                              COL(portador_telefone, Text, 20), COL(portador_email, Text, 200),
                          }};
  return t;
}

// Reads the parent receipts from the same table and gives each child its own parent object. It
// calls mapRow directly and not FindWhere, which would load the parents' parents in turn. A
// receipt without a parent id, or whose parent is not found, keeps a null pointer.
void Ttb_ri_00_talao::LoadAssociations(DbConnection& db, std::vector<std::unique_ptr<Ttb_ri_00_talao>>& list) {
  QList<int> ids;
  for (auto& i : list)
    if (i->tb_ri_00_talao_id && !ids.contains(*i->tb_ri_00_talao_id)) ids << *i->tb_ri_00_talao_id;
  if (ids.isEmpty()) return;
  const auto& t = Mapping();
  const DbResult r = db.query(pageSql(t, QStringLiteral("id IN (") + idList(ids) + QLatin1Char(')'), QString(), -1, 0));
  // Maps a parent's id to its row in the result: with id 12 in row 0 and id 9 in row 1 it holds 12
  // to 0 and 9 to 1.
  QHash<int, int> rowOf;
  for (int row = 0; row < r.rowCount(); ++row) rowOf.insert(r.text(row, 0).toInt(), row);
  for (auto& i : list) {
    // The contains() test is needed because value() returns 0 for an unknown id, which would
    // attach the parent in the first row.
    if (!i->tb_ri_00_talao_id || !rowOf.contains(*i->tb_ri_00_talao_id)) continue;
    i->tb_ri_00_talao = std::make_unique<Ttb_ri_00_talao>();
    // The row is mapped again for each child, since a unique_ptr cannot share one parent between
    // two receipts. The table has to be the one the statement was built from, as mapRow goes by
    // column position.
    mapRow(*i->tb_ri_00_talao, t, r, rowOf.value(*i->tb_ri_00_talao_id));
  }
}

// The two dates are the only NotNull columns here and are bound to plain members, so a NULL would
// read as an invalid QDateTime. The aliquota columns use the Money kind like the amounts, and so
// pass through the same decimal parsing.
const Table<Tdb_sist_atos>& Tdb_sist_atos::Mapping() {
  using T = Tdb_sist_atos;
  static const Table<T> t{QStringLiteral("db_sist_atos"), QStringLiteral("id"), QString(),
                          {
                              COL(id, Integer, 0), COL(chave, Text, 20),
                              COLD(data_inicial, DateTime, 0, NotNull, kToday),
                              COLD(data_final, DateTime, 0, NotNull, kToday), COL(uf, Text, 2),
                              COL(codigo, Integer, 0), COL(referencia, Text, 6), COL(setor, Text, 30),
                              COL(descricao, Text, 200), COL(descricao_abreviada, Text, 40),
                              COL(descricao_explicativa, Blob, 0), COL(descricao_notas, Blob, 0), COL(selo, Integer, 0),
                              COLD(valor_ufir, Money, 0, None, kZero), COLD(valor_emolumento, Money, 0, None, kZero),
                              COLD(valor_fermoju, Money, 0, None, kZero), COLD(valor_ferc, Money, 0, None, kZero),
                              COLD(aliquota_faadep, Money, 0, None, kZero), COLD(aliquota_iss, Money, 0, None, kZero),
                              COLD(aliquota_frmmp, Money, 0, None, kZero),
                              COLD(acrescimo_intervalo, Money, 0, None, kZero),
                              COLD(acrescimo_valor, Money, 0, None, kZero), COLD(acrescimo_maximo, Money, 0, None, kZero),
                          }};
  return t;
}

// atos is bound to a plain QString, so a NULL arrives as a null string, while the other members
// become empty optionals.
const Table<Tdb_sist_atos_group>& Tdb_sist_atos_group::Mapping() {
  using T = Tdb_sist_atos_group;
  static const Table<T> t{QStringLiteral("db_sist_atos_group"), QStringLiteral("id"), QString(),
                          {COL(id, Integer, 0), COL(numero, Integer, 0), COL(setor, Text, 20), COL(titulo, Text, 200),
                           COL(valorMinimo, Money, 0), COL(valorMaximo, Money, 0), COL(atos, Memo, 0)}};
  return t;
}
