/*
 * Reads, searches, checks and saves streets together with their dated names. A save goes from
 * Gravar, which validates and locks, to Script, which only builds the SQL text for the street and
 * all its names. The names are held in date order both when read and when written, through the
 * same OrdenarPorData. Refusals leave Gravar as exceptions carrying one of the message texts,
 * while ValidarDenominacao returns its message so that a form can use it as well.
 */
#include "real_estate/logradouros/Logradouros.h"

#include <QUuid>
#include <algorithm>

#include "core/db/WriteRetry.h"
#include "core/kernel/NumberText.h"

namespace Logradouros {
QString MensagemSemNome() { return QStringLiteral("Denominaçao precisa ser preenchida."); }
QString MensagemSemBairro() { return QStringLiteral("Bairro precisa ser preenchida."); }
QString MensagemSemDenominacao() {
  return QStringLiteral("Obrigatório o cadastro de pelo menos uma denominação de logradouro.");
}
QString MensagemItemRelacionado() {
  return QStringLiteral("Não é possível apagar este item por conter lançamento lançamento relacionado a ele.");
}

QString Padrao(const QString& texto) { return texto.contains(QLatin1Char('%')) ? texto : texto + QLatin1Char('%'); }

// "Rua" searches names and neighbourhoods for "Rua%". "12" searches them for "12%" and adds a
// third branch for street number 12. Plain union drops equal rows, so a dated name that matches in
// two branches is listed once.
QString BuscaSql(DbConnection& db, const QString& texto) {
  // The wildcard is added before quoting, so it ends up inside the SQL literal.
  const QString p = db.quote(Padrao(texto));
  const QString cols = QStringLiteral(
      "select a.id, a.indice, b.numero, a.nome, a.bairro from db_ri_99_logradouros_items a "
      "join db_ri_99_logradouros b on b.id = a.indice where ");
  QString sql = cols + QStringLiteral("a.nome like ") + p + QStringLiteral(" union ") + cols +
                QStringLiteral("a.bairro like ") + p;
  // A text that is no whole number matches no street number.
  if (IsValidInteger(texto) && texto.trimmed().toInt() != 0)
    sql += QStringLiteral(" union ") + cols + QStringLiteral("b.numero = ") + QString::number(texto.trimmed().toInt());
  return sql;
}

// Columns are taken by position, so the select list in BuscaSql and the member order of
// LogradouroBuscaLinha must change together.
QList<LogradouroBuscaLinha> Buscar(DbConnection& db, const QString& texto) {
  const DbResult r = db.query(BuscaSql(db, texto));
  QList<LogradouroBuscaLinha> out;
  out.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i)
    out.append({r.text(i, 0).toInt(), r.text(i, 1).toInt(), r.text(i, 2).toInt(), r.text(i, 3), r.text(i, 4)});
  return out;
}

QString ValidarDenominacao(const LogradouroDenominacao& d) {
  if (d.nome.trimmed().isEmpty()) return MensagemSemNome();
  if (d.bairro.trimmed().isEmpty()) return MensagemSemBairro();
  return {};
}

void OrdenarPorData(QList<LogradouroDenominacao>& nomes) {
  std::stable_sort(nomes.begin(), nomes.end(), [](const LogradouroDenominacao& a, const LogradouroDenominacao& b) {
    // Names without a valid date go last. Two undated names compare as equal both ways, which the
    // sort requires, and keep their previous order.
    if (!a.data.isValid()) return false;
    if (!b.data.isValid()) return true;
    return a.data < b.data;
  });
}

// An id of 0 or less gives an empty record without touching the database. For a positive id the
// record carries that id even when no street row is found.
LogradouroRegistro Ler(DbConnection& db, int id) {
  LogradouroRegistro r;
  if (id <= 0) return r;
  const DbResult s =
      db.query(QStringLiteral("select numero, cep, descricao from db_ri_99_logradouros where id = %1").arg(id));
  r.id = id;
  if (s.rowCount() > 0) {
    r.numero = s.text(0, 0);
    r.cep = s.text(0, 1);
    r.descricao = s.text(0, 2);
  }
  const DbResult n = db.query(QStringLiteral("select id, data, legislacao, nome, bairro from db_ri_99_logradouros_items "
                                             "where indice = %1 order by data, id")
                                  .arg(id));
  for (int i = 0; i < n.rowCount(); ++i)
    r.nomes.append({n.text(i, 0).toInt(), DbText::toDate(n.text(i, 1)), n.text(i, 2), n.text(i, 3), n.text(i, 4)});
  // Sorted again because the database may place null dates first, whereas the list wants them
  // last. The sort is stable, so names of one date stay in id order.
  OrdenarPorData(r.nomes);
  return r;
}

// A property can point to a name through either of two columns. One row from either is enough,
// hence the limit. Names not yet stored have id 0 and cannot be referred to.
bool ItemRelacionado(DbConnection& db, int itemId) {
  if (itemId <= 0) return false;
  return db.query(QStringLiteral("select 1 from db_ri_04_real where logradouro_db_ri_99_logradouro_item_id = %1 "
                                 "union all select 1 from db_ri_04_real where pos_db_ri_99_logradouro_item_id = %1 "
                                 "limit 1")
                      .arg(itemId))
             .rowCount() > 0;
}

namespace {
// Text that is no whole number is stored as NULL. Surrounding blanks are dropped, so " 12 "
// becomes 12.
QString numeroLiteral(const QString& numero) {
  const QString t = numero.trimmed();
  return IsValidInteger(t) ? QString::number(t.toInt()) : QStringLiteral("NULL");
}
QString dataLiteral(const QDate& d) {
  return d.isValid() ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
                     : QStringLiteral("NULL");
}
// Strips the mask's hyphen: "12345-678" becomes "12345678".
QString soDigitos(const QString& t) {
  QString out;
  for (QChar c : t)
    if (c.isDigit()) out += c;
  return out;
}
}  // namespace

// The texts are passed to one arg call per statement, which fills all places in a single pass. A
// "%1" typed in a name is therefore stored as typed and not taken for a placeholder.
QString Script(DbConnection& db, const LogradouroRegistro& r, const QString& chave) {
  QString s;
  const QString cep = db.quote(soDigitos(r.cep));
  if (r.id <= 0)
    s += QStringLiteral("insert into db_ri_99_logradouros (chave, numero, cep, descricao) values (%1, %2, %3, %4);\n")
             .arg(db.quote(chave), numeroLiteral(r.numero), cep, db.quote(r.descricao));
  else
    s += QStringLiteral("update db_ri_99_logradouros set chave = %1, numero = %2, cep = %3, descricao = %4 where id = %5;\n")
             .arg(db.quote(chave), numeroLiteral(r.numero), cep, db.quote(r.descricao), QString::number(r.id));
  // The key has just been written by either the insert or the update, so this finds the street's
  // id the same way in both cases. The statements that follow depend on @Id, so this must stay
  // between the street and its names.
  s += QStringLiteral("set @Id = (select id from db_ri_99_logradouros where chave = %1);\n").arg(db.quote(chave));
  QList<LogradouroDenominacao> nomes = r.nomes;
  OrdenarPorData(nomes);
  for (const LogradouroDenominacao& d : nomes) {
    // Stored names are updated in place and keep their id, so properties that point to them stay
    // valid.
    if (d.id != 0)
      s += QStringLiteral("update db_ri_99_logradouros_items set indice = @Id, data = %1, legislacao = %2, nome = %3, "
                          "bairro = %4 where id = %5;\n")
               .arg(dataLiteral(d.data), db.quote(d.legislacao), db.quote(d.nome), db.quote(d.bairro),
                    QString::number(d.id));
    else
      s += QStringLiteral("insert into db_ri_99_logradouros_items (indice, data, legislacao, nome, bairro) "
                          "values (@Id, %1, %2, %3, %4);\n")
               .arg(dataLiteral(d.data), db.quote(d.legislacao), db.quote(d.nome), db.quote(d.bairro));
  }
  for (int id : r.removidos)
    if (id > 0)
      s += QStringLiteral("delete from db_ri_99_logradouros_items where id = %1 and indice = @Id;\n").arg(id);
  return s;
}

// Checks that need no database come first, so an incomplete record is refused before anything is
// locked.
void Gravar(DbConnection& db, const LogradouroRegistro& r) {
  if (r.nomes.isEmpty()) throw Exception(MensagemSemDenominacao());
  for (const LogradouroDenominacao& d : r.nomes) {
    const QString m = ValidarDenominacao(d);
    if (!m.isEmpty()) throw Exception(m);
  }
  WriteRetry::run(db, [&] {
    // A name to remove is locked first; a property save reads it in share
    // mode before pointing to it, so none can begin to point to it meanwhile.
    for (int id : r.removidos) {
      if (id <= 0) continue;
      db.query(QStringLiteral("select id from db_ri_99_logradouros_items where id = %1 for update").arg(id));
      // Tested only after the row is locked; the other way round, a property could begin to use
      // the name between test and lock. The exception leaves before the script is run.
      if (ItemRelacionado(db, id)) throw Exception(MensagemItemRelacionado());
    }
    // The key is made inside the lambda, so each run of it looks up the street by a key of its
    // own.
    db.execute(Script(db, r, QUuid::createUuid().toString()));
  });
}

QString TextoDoItem(DbConnection& db, int itemId) {
  QString nome, bairro;
  if (itemId > 0) {
    const DbResult r =
        db.query(QStringLiteral("select nome, bairro from db_ri_99_logradouros_items where id = %1").arg(itemId));
    if (r.rowCount() > 0) {
      nome = r.text(0, 0);
      bairro = r.text(0, 1);
    }
  }
  // The id is padded to at least four digits: 7 gives "0007" and 12345 stays whole. Name and
  // neighbourhood go in together, so a "%3" inside the name is not replaced. An id that is not
  // found keeps its number and has empty texts.
  return QStringLiteral("%1 - %2 - %3").arg(itemId, 4, 10, QLatin1Char('0')).arg(nome, bairro);
}
}  // namespace Logradouros
