/*
 * Turns the choices of a property search into SQL and keeps the list of properties attached to a
 * receipt book. Condicao looks the field and operator up in two fixed tables and yields a
 * condition, which BuscaSql places in its statement; the two must agree on the table aliases a and
 * c. Ler loads a book's attachments into a list, the window edits that list, and Confirmar turns
 * it back into statements. The remaining functions format or split single values and touch no
 * database.
 */
#include "real_estate/real/RealEntrada.h"

#include <array>

#include "core/db/WriteRetry.h"

namespace RealEntrada {
namespace {
// nome is the text shown and matched; coluna is SQL and goes into the condition unquoted, so it
// must only come from this table.
struct Campo {
  const char* nome;
  const char* coluna;
};
// The columns use the aliases of BuscaSql: a is the property record, c its dated street name. A
// new row here works only if its alias is joined there.
const std::array<Campo, 10> kCampos{{{"Indicador", "a.numero"},
                                     {"Matrícula", "a.matricula_numero"},
                                     {"Denominação", "c.nome"},
                                     {"Bairro", "c.bairro"},
                                     {"Cad. Municipal", "a.cad_municipal"},
                                     {"Cartografia", "a.cad_cartografia"},
                                     {"CCIR", "a.cad_ccir"},
                                     {"NIRF", "a.cad_nirf"},
                                     {"Loteamento", "a.loteamento_nome"},
                                     {"Complemento", "a.comp_descricao"}}};
struct Operador {
  const char* nome;
  const char* sql;  // empty: "contém"
};
// Condicao compares these names exactly, including the capital in "menor Igual a", so a stored or
// preset operator must be spelled the same way.
const std::array<Operador, 7> kOperadores{{{"igual", "="},
                                           {"diferente", "<>"},
                                           {"contém", ""},
                                           {"maior que", ">"},
                                           {"menor que", "<"},
                                           {"maior igual a", ">="},
                                           {"menor Igual a", "<="}}};
}  // namespace

QStringList Campos() {
  QStringList l;
  for (const Campo& c : kCampos) l << QString::fromUtf8(c.nome);
  return l;
}
QStringList Operadores() {
  QStringList l;
  for (const Operador& o : kOperadores) l << QString::fromUtf8(o.nome);
  return l;
}
QString CampoPadrao() { return QStringLiteral("Denominação"); }
QString OperadorPadrao() { return QStringLiteral("contém"); }
bool CampoComDerivacoes(const QString& campo) { return campo == CampoPadrao(); }

// Both names must match a table row, otherwise nothing is built and the caller gets nullopt. Only
// valor is free text, and it enters the SQL through db.quote.
std::optional<QString> Condicao(DbConnection& db, const QString& campo, const QString& operador,
                                const QString& valor, bool derivacoes) {
  const Campo* c = nullptr;
  for (const Campo& x : kCampos)
    if (campo == QString::fromUtf8(x.nome)) c = &x;
  const Operador* o = nullptr;
  for (const Operador& x : kOperadores)
    if (operador == QString::fromUtf8(x.nome)) o = &x;
  if (!c || !o) return std::nullopt;
  // The two-argument arg fills both places in one pass, so a value that itself contains "%1" or
  // "%2" stays as typed. An operator with empty SQL takes the like branch, where the value is
  // wrapped in % on both sides.
  const QString comparacao =
      *o->sql ? QStringLiteral(" %1 %2").arg(QString::fromLatin1(o->sql), db.quote(valor))
              : QStringLiteral(" like %1").arg(db.quote(QLatin1Char('%') + DbConnection::likePattern(valor) + QLatin1Char('%')));
  // Finds the street through any of its dated names: the inner select takes the indice of the
  // names that match, the outer one all items sharing that indice. If items 4 and 9 share an
  // indice and only 9 matches, records pointing to 4 are found too.
  if (derivacoes && CampoComDerivacoes(campo))
    return QStringLiteral("a.logradouro_db_ri_99_logradouro_item_id in (select d1.id from db_ri_99_logradouros_items d1 "
                          "where d1.indice in (select d2.indice from db_ri_99_logradouros_items d2 where d2.nome%1))")
        .arg(comparacao);
  return QString::fromLatin1(c->coluna) + comparacao;
}

// The left joins keep records that have no origin, street or position street. A condition on c
// still drops those without a street, because a comparison with null is not true.
QString BuscaSql(const QString& condicao) {
  // Every join is by a primary key: one row per record, with the record's
  // own dated name.
  return QStringLiteral(
             "select a.id, a.situacao, b.numero as anterior, a.numero, a.matricula_zona, a.matricula_numero, "
             "c.nome as logradouro_nome, c.bairro as logradouro_bairro, a.logradouro_numero, a.cad_municipal, "
             "a.cad_cartografia, a.cad_ccir, a.cad_nirf, a.logradouro_testada_m_, a.comp_descricao, a.comp_unidade, "
             "d.nome as pos_logradouro_nome, d.bairro as pos_logradouro_bairro, a.pos_distancia_m_, a.loteamento_nome, "
             "a.loteamento_quadra, a.loteamento_lote, a.area_terreno_m2, a.area_construcao_m2, a.cad_localizacao, "
             "a.cad_tipo, a.cad_tipo_complemento, a.logradouro_lado, a.comp_tipo, a.comp_garagens, a.pos_sentido "
             "from db_ri_04_real a left join db_ri_04_real b on b.id = a.db_ri_04_real_id "
             "left join db_ri_99_logradouros_items c on c.id = a.logradouro_db_ri_99_logradouro_item_id "
             "left join db_ri_99_logradouros_items d on d.id = a.pos_db_ri_99_logradouro_item_id "
             "where %1 order by a.matricula_numero, a.id")
      .arg(condicao);
}

// Digits are joined wherever they stand: "12A3" gives numero 123 and letra "A".
NumeroSeparado SepararNumero(const QString& numero) {
  NumeroSeparado s;
  QString digitos;
  for (QChar ch : numero) {
    if (ch >= u'0' && ch <= u'9')
      digitos += ch;
    else
      s.letra += ch;
  }
  // Without digits, or with more than a qint64 holds, the conversion fails and numero stays unset,
  // which differs from a typed 0.
  bool ok = false;
  const qint64 v = digitos.toLongLong(&ok);
  if (ok) s.numero = v;
  return s;
}

// Pads to five digits: zone "2" and number "123" give "2/00123". A longer number keeps all its
// digits, and text that is no number is kept unchanged.
QString Matricula(const QString& zona, const QString& numero) {
  bool ok = false;
  const qint64 n = numero.trimmed().toLongLong(&ok);
  return zona + QLatin1Char('/') + (ok ? QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) : numero);
}

QString Descricao(const QString& nome, const QString& numero, const QString& bairro) {
  return nome + QStringLiteral(", ") + numero + QStringLiteral(", ") + bairro;
}

// The select order matches the field order of RealSelecionado, except that columns 3 and 4 are
// merged by Matricula.
QList<RealSelecionado> Ler(DbConnection& db, int talao) {
  const DbResult r = db.query(QStringLiteral("select t.id, a.id, a.numero, a.matricula_zona, a.matricula_numero, a.titulo "
                                             "from db_ri_00_talao_real t join db_ri_04_real a on a.id = t.db_ri_04_real_id "
                                             "where t.db_ri_00_talao_id = %1 order by t.id")
                                  .arg(talao));
  QList<RealSelecionado> out;
  for (int i = 0; i < r.rowCount(); ++i)
    out.append({r.text(i, 0).toInt(), r.text(i, 1).toInt(), r.text(i, 2).toInt(), Matricula(r.text(i, 3), r.text(i, 4)),
                r.text(i, 5), false});
  return out;
}

// For book 7, a new entry for property 5 gives an insert of (7, 5), and a stored row 3 an update
// or delete limited to id 3 and book 7. The book in each where clause keeps a row of another book
// untouched.
QString ConfirmarScript(int talao, const QList<RealSelecionado>& lista) {
  QString s;
  for (const RealSelecionado& l : lista) {
    if (l.apagar) {
      // An entry added and then marked for deletion was not stored, so it yields no statement.
      if (l.id > 0)
        s += QStringLiteral("delete from db_ri_00_talao_real where id = %1 and db_ri_00_talao_id = %2;\n")
                 .arg(l.id)
                 .arg(talao);
    } else if (l.id < 1) {
      s += QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2);\n")
               .arg(talao)
               .arg(l.db_ri_04_real_id);
    } else {
      s += QStringLiteral("update db_ri_00_talao_real set db_ri_04_real_id = %1 where id = %2 and db_ri_00_talao_id = %3;\n")
               .arg(l.db_ri_04_real_id)
               .arg(l.id)
               .arg(talao);
    }
  }
  return s;
}

void Confirmar(DbConnection& db, int talao, const QList<RealSelecionado>& lista) {
  const QString s = ConfirmarScript(talao, lista);
  // An empty list, or one holding only discarded new entries, needs no database call.
  if (s.isEmpty()) return;
  db.executeUnit(s);
}
}  // namespace RealEntrada
