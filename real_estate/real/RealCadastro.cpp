/*
 * Holds the rules and the SQL of a property record in db_ri_04_real: choice lists, typed amounts,
 * checks, reading and saving. Inside a RealRegistro the measures are display texts with their
 * unit, made by vazio or Formatar, and Gravar turns them back into decimals through ParaDecimal.
 * Novo, Ler, Desmembrar and Relacionar each produce a record, and its id and numero then tell
 * Gravar whether to insert or update and whether to draw a new indicator number. The validators
 * are not called by Gravar, so a caller runs them first.
 */
#include "real_estate/real/RealCadastro.h"

#include "core/db/WriteRetry.h"
#include "core/kernel/Money.h"
#include "core/kernel/NumberText.h"

namespace RealCadastro {
QStringList ListaZona() { return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}; }
QStringList ListaSituacao() { return {QStringLiteral("ATIVO"), QStringLiteral("CANCELADO")}; }
QStringList ListaLocalizacao() { return {QStringLiteral("URBANO"), QStringLiteral("RURAL")}; }
QStringList ListaTipo() {
  return {QStringLiteral("CASA"),     QStringLiteral("APTO"),          QStringLiteral("LOJA"),
          QStringLiteral("SALA"),     QStringLiteral("TERRENO/FRAÇÃO"), QStringLiteral("GALPÃO"),
          QStringLiteral("PRÉDIO COMERCIAL"), QStringLiteral("PRÉDIO RESIDENCIAL"), QStringLiteral("FAZENDA"),
          QStringLiteral("SÍTIO"),    QStringLiteral("CHÁCARA"),       QStringLiteral("OUTROS")};
}
QStringList ListaLado() {
  return {QStringLiteral("PAR"),
          QStringLiteral("ÍMPAR"),
          QStringLiteral("DIREITO"),
          QStringLiteral("DIREITO (SENTIDO NORTE/SUL)"),
          QStringLiteral("DIREITO (SENTIDO SUL/NORTE)"),
          QStringLiteral("DIREITO (SENTIDO LESTE/OESTE)"),
          QStringLiteral("DIREITO (SENTIDO OESTE/LESTE)"),
          QStringLiteral("ESQUERDO"),
          QStringLiteral("ESQUERDO (SENTIDO NORTE/SUL)"),
          QStringLiteral("ESQUERDO (SENTIDO SUL/NORTE)"),
          QStringLiteral("ESQUERDO (SENTIDO LESTE/OESTE)"),
          QStringLiteral("ESQUERDO (SENTIDO OESTE/LESTE)")};
}
QStringList ListaCompTipo() {
  return {QString(), QStringLiteral("CASA"), QStringLiteral("APTO"), QStringLiteral("LOJA"), QStringLiteral("FAZENDA")};
}
// Reuses the sides of ListaLado after a blank choice and drops its first two, PAR and ÍMPAR, which
// give no direction. This depends on those two staying at the front of that list: its 12 entries
// become 10, or 11 with the blank.
QStringList ListaSentido() {
  QStringList l{QString()};
  l += ListaLado().mid(2);
  return l;
}

namespace {
// Strips separators, comma and unit from a formatted amount. The test on '0' to '9' matters for
// areas: the raised 2 in "m²" falls outside it, whereas a broader digit test could let it into the
// number.
QString digitos(const QString& t) {
  QString out;
  for (QChar c : t)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}
// Factor from the last shown decimal place to Money's units, which have four places: 100 for two
// decimals, 1 for four. More than four decimals would also give 1 and so a wrong scale.
int64_t escala(int decimais) {
  int64_t e = 1;
  for (int i = decimais; i < 4; ++i) e *= 10;
  return e;
}
QString vazio(int decimais, const QString& sufixo) {
  return Money().toBrazilianText(decimais, true) + sufixo;
}
}  // namespace

// Returns the new field text after one key. Digits enter from the right: "1,25 m" with two
// decimals and the key 7 gives 125, then 1257, times 100 is 125700 units, shown as "12,57 m".
// Backspace leads back to "1,25 m". Any other key returns the text unchanged, and nullopt means
// the number would become too long.
std::optional<QString> Digitar(const QString& texto, QChar tecla, int decimais, const QString& sufixo) {
  const bool backspace = tecla == QChar(8);
  if (!backspace && !(tecla >= u'0' && tecla <= u'9')) return texto;
  // An empty field counts as zero, so the first key 5 with two decimals gives 0,05, and a
  // backspace gives a formatted zero instead of an empty text.
  QString d = digitos(texto.trimmed().isEmpty() ? vazio(decimais, sufixo) : texto);
  if (backspace)
    d.chop(1);
  else
    d += tecla;
  // Reached by a backspace on a text with one digit or none; there is nothing left to format, so
  // the text stays as it is.
  if (d.isEmpty()) return texto;
  while (d.size() > 1 && d.startsWith(u'0')) d.remove(0, 1);
  // Fifteen whole digits, as the columns hold.
  if (d.size() > 15 + decimais) return std::nullopt;
  const Money v = Money::fromUnits(d.toLongLong() * escala(decimais));
  return v.toBrazilianText(decimais, true) + sufixo;
}

// Turns a decimal from the database into display text. A value that cannot be parsed is shown as
// zero, unlike in ParaDecimal, which refuses it.
QString Formatar(const QString& decimal, int decimais, const QString& sufixo) {
  const std::optional<Money> m = Money::parseDecimal(decimal);
  return (m ? *m : Money()).toBrazilianText(decimais, true) + sufixo;
}

// The way back from display text to a decimal for SQL. It throws on text that is not a number, so
// bad input stops a save instead of being stored as zero.
QString ParaDecimal(const QString& texto, int decimais) {
  const std::optional<Money> m = Money::parseDecimal(ToSQLDecimal(texto));
  if (!m) throw Exception(QStringLiteral("Valor inválido: ") + texto);
  return m->toDecimalText(decimais);
}

// Joins the parts with commas and leaves out an empty number or district: "RUA A", "" and "CENTRO"
// give "RUA A, CENTRO".
QString ComporTitulo(const QString& nome, const QString& numero, const QString& bairro) {
  QString t = nome;
  if (!numero.isEmpty()) t += QStringLiteral(", ") + numero;
  if (!bairro.isEmpty()) t += QStringLiteral(", ") + bairro;
  return t;
}

// Returns the message for the first failed check, or an empty text when the record passes. The
// order of the tests therefore decides which message the user sees first.
QString ValidarAntesDoTitulo(const RealRegistro& r) {
  if (!ListaZona().contains(r.matricula_zona)) return QStringLiteral("Informe a zona.");
  if (!IsValidInteger(r.matricula_numero)) return QStringLiteral("Matrícula inválida.");
  if (r.logradouro <= 0) return QStringLiteral("Nescessário informar o logradouro.");
  return {};
}

QString ValidarDepoisDoTitulo(const RealRegistro& r) {
  if (!ListaSituacao().contains(r.situacao)) return QStringLiteral("Informe a situação.");
  return {};
}

QString MensagemErro(const QString& erro) { return QStringLiteral("Ocorreu o seguinte erro: ") + erro; }

// Finds the index of a text in a choice list. With acrescentar set, an unknown text is added to
// the caller's list and its new index returned, so a new text on a list of three gives 3. An empty
// text is not added, and -1 means not found.
int Escolher(QStringList& lista, const QString& texto, bool acrescentar) {
  const int i = int(lista.indexOf(texto));
  if (i >= 0 || !acrescentar || texto.isEmpty()) return i;
  lista << texto;
  return int(lista.size()) - 1;
}

// Starts a split: a copy that points to its source through origem. The zero id makes Gravar insert
// a row, and the zero numero makes it draw a new indicator number.
RealRegistro Desmembrar(const RealRegistro& origem, int origemId) {
  RealRegistro r = origem;
  r.origem = origemId;
  r.id = 0;
  r.numero = 0;
  r.situacao = QStringLiteral("ATIVO");
  return r;
}

// Clears the id alone, so Gravar inserts a new row that carries the same indicator number and the
// same origem as the source.
RealRegistro Relacionar(const RealRegistro& origem) {
  RealRegistro r = origem;
  r.id = 0;
  return r;
}

// Starting values for a new record. The measures get a formatted zero with their unit because
// Gravar passes each of them through ParaDecimal, which throws on text it cannot parse.
RealRegistro Novo() {
  RealRegistro r;
  r.matricula_zona = QStringLiteral("1");
  r.situacao = QStringLiteral("ATIVO");
  r.cad_localizacao = QStringLiteral("URBANO");
  r.cad_tipo = QStringLiteral("CASA");
  r.logradouro_lado = QStringLiteral("PAR");
  r.logradouro_testada_m_ = vazio(2, QStringLiteral(" m"));
  r.pos_distancia_m_ = vazio(2, QStringLiteral(" m"));
  for (QString* a : {&r.area_terreno_m2, &r.area_construcao_m2, &r.area_privativa_m2, &r.area_comum_m2})
    *a = vazio(4, QStringLiteral(" m²"));
  r.area_fracao_m_ = vazio(4, QStringLiteral(" %"));
  return r;
}

namespace {
// Column order shared by Ler, which reads by position after the id, and by the value list in
// Gravar. A column added or moved here must be added or moved in both. The separator must stay a
// comma and one space, also where the literals join, because Gravar splits the text on it.
const char* const kColunas =
    "db_ri_04_real_id, numero, titulo, situacao, matricula_zona, matricula_numero, cad_localizacao, cad_cartografia, "
    "cad_municipal, cad_ccir, cad_nirf, cad_tipo, logradouro_db_ri_99_logradouro_item_id, logradouro_lado, "
    "logradouro_numero, logradouro_testada_m_, comp_tipo, comp_descricao, comp_unidade, comp_garagens, "
    "pos_distancia_m_, pos_db_ri_99_logradouro_item_id, pos_sentido, loteamento_nome, loteamento_quadra, "
    "loteamento_lote, area_terreno_m2, area_construcao_m2, area_privativa_m2, area_comum_m2, area_fracao_m_";

// Ids and the indicator number use 0 for "none" in the record; in the table that becomes NULL and
// not a reference to row 0.
QString idOuNulo(int v) { return v > 0 ? QString::number(v) : QStringLiteral("NULL"); }
}  // namespace

// Reads one record with its measures already formatted for display. An unknown id raises no error:
// the result is a blank active record with zero measures.
RealRegistro Ler(DbConnection& db, int id) {
  RealRegistro r;
  const DbResult q = db.query(QStringLiteral("select id, %1 from db_ri_04_real where id = %2")
                                  .arg(QString::fromLatin1(kColunas))
                                  .arg(id));
  if (q.rowCount() == 0) {
    r.situacao = QStringLiteral("ATIVO");
    r.logradouro_testada_m_ = Formatar({}, 2, QStringLiteral(" m"));
    r.pos_distancia_m_ = r.logradouro_testada_m_;
    for (QString* a : {&r.area_terreno_m2, &r.area_construcao_m2, &r.area_privativa_m2, &r.area_comum_m2})
      *a = Formatar({}, 4, QStringLiteral(" m²"));
    r.area_fracao_m_ = Formatar({}, 4, QStringLiteral(" %"));
    return r;
  }
  int c = 0;
  // Each call moves on to the next column, so the assignments below must follow kColunas exactly.
  // One left out or swapped would shift the values after it into the wrong members.
  auto t = [&] { return q.text(0, c++); };
  r.id = t().toInt();
  r.origem = t().toInt();
  r.numero = t().toInt();
  r.titulo = t();
  r.situacao = t();
  r.matricula_zona = t();
  r.matricula_numero = t();
  r.cad_localizacao = t();
  r.cad_cartografia = t();
  r.cad_municipal = t();
  r.cad_ccir = t();
  r.cad_nirf = t();
  r.cad_tipo = t();
  r.logradouro = t().toInt();
  r.logradouro_lado = t();
  r.logradouro_numero = t();
  r.logradouro_testada_m_ = Formatar(t(), 2, QStringLiteral(" m"));
  r.comp_tipo = t();
  r.comp_descricao = t();
  r.comp_unidade = t();
  r.comp_garagens = t();
  r.pos_distancia_m_ = Formatar(t(), 2, QStringLiteral(" m"));
  r.pos_logradouro = t().toInt();
  r.pos_sentido = t();
  r.loteamento_nome = t();
  r.loteamento_quadra = t();
  r.loteamento_lote = t();
  r.area_terreno_m2 = Formatar(t(), 4, QStringLiteral(" m²"));
  r.area_construcao_m2 = Formatar(t(), 4, QStringLiteral(" m²"));
  r.area_privativa_m2 = Formatar(t(), 4, QStringLiteral(" m²"));
  r.area_comum_m2 = Formatar(t(), 4, QStringLiteral(" m²"));
  r.area_fracao_m_ = Formatar(t(), 4, QStringLiteral(" %"));
  return r;
}

// Development names already in use, each once. Rows with a NULL name drop out as well, since
// comparing NULL with '' is not true in SQL.
QStringList Loteamentos(DbConnection& db) {
  const DbResult q = db.query(QStringLiteral("select distinct loteamento_nome from db_ri_04_real "
                                             "where loteamento_nome <> '' order by loteamento_nome"));
  QStringList out;
  for (int i = 0; i < q.rowCount(); ++i) out << q.text(i, 0);
  return out;
}

int Gravar(DbConnection& db, RealRegistro& r, bool relacao) {
  // Converted before anything is sent: a bad value writes nothing.
  const QStringList valores{
      idOuNulo(r.origem),
      QString(),  // numero, known inside the unit
      db.quote(r.titulo),
      db.quote(r.situacao),
      db.quote(r.matricula_zona),
      QString::number(r.matricula_numero.trimmed().toInt()),
      db.quote(r.cad_localizacao),
      db.quote(r.cad_cartografia),
      db.quote(r.cad_municipal),
      db.quote(r.cad_ccir),
      db.quote(r.cad_nirf),
      db.quote(r.cad_tipo),
      idOuNulo(r.logradouro),
      db.quote(r.logradouro_lado),
      db.quote(r.logradouro_numero),
      ParaDecimal(r.logradouro_testada_m_, 2),
      db.quote(r.comp_tipo),
      db.quote(r.comp_descricao),
      db.quote(r.comp_unidade),
      db.quote(r.comp_garagens),
      ParaDecimal(r.pos_distancia_m_, 2),
      idOuNulo(r.pos_logradouro),
      db.quote(r.pos_sentido),
      db.quote(r.loteamento_nome),
      db.quote(r.loteamento_quadra),
      db.quote(r.loteamento_lote),
      ParaDecimal(r.area_terreno_m2, 4),
      ParaDecimal(r.area_construcao_m2, 4),
      ParaDecimal(r.area_privativa_m2, 4),
      ParaDecimal(r.area_comum_m2, 4),
      ParaDecimal(r.area_fracao_m_, 4)};
  // Names for the update, paired by index with the values; both lists need the same length and
  // order.
  const QStringList colunas = QString::fromLatin1(kColunas).split(QStringLiteral(", "));
  struct Saida {
    int id;
    int numero;
  };
  // Locks, number and record are written in this one unit. It works on local copies and returns
  // the outcome, so r still has its old id and numero if the save throws.
  const Saida s = WriteRetry::run(db, [&]() -> Saida {
    // The street names must stay while the record points to them: a street
    // save that removes one locks it first.
    for (int item : {r.logradouro, r.pos_logradouro})
      if (item > 0)
        db.query(QStringLiteral("select id from db_ri_99_logradouros_items where id = %1 lock in share mode").arg(item));
    // A number the record already has is kept. Otherwise the next one is drawn: with ultimo at 41
    // the record gets 42 and the counter is set to 42. The row is read "for update" so that two
    // saves at the same time cannot draw the same number. A relation without a number draws none
    // and is stored with NULL.
    int numero = r.numero;
    if (numero <= 0 && !relacao) {
      numero = db.query(QStringLiteral("select ultimo + 1 from db_ri_numeracao where serie = 'REAL' for update"))
                   .text(0, 0)
                   .toInt();
      // Stops before the counter or the record is written when no usable number came back.
      if (numero <= 0) throw Exception(QStringLiteral("Numeração do indicador real não encontrada."));
      db.execute(QStringLiteral("update db_ri_numeracao set ultimo = %1 where serie = 'REAL'").arg(numero));
    }
    // Copied so that the number goes into this list and the prepared values stay as they were.
    // Index 1 is the place of numero in kColunas.
    QStringList v = valores;
    v[1] = idOuNulo(numero);
    int id = r.id;
    // No id means a new row, whose id comes from the insert. Otherwise the listed columns are all
    // overwritten, so a record that was only partly filled would blank the rest.
    if (id < 1) {
      db.execute(QStringLiteral("insert into db_ri_04_real (%1) values (%2)")
                  .arg(QString::fromLatin1(kColunas), v.join(QStringLiteral(", "))));
      id = int(db.lastInsertId());
    } else {
      QStringList sets;
      for (int i = 0; i < colunas.size(); ++i) sets << colunas[i] + QStringLiteral(" = ") + v[i];
      db.execute(QStringLiteral("update db_ri_04_real set %1 where id = %2").arg(sets.join(QStringLiteral(", "))).arg(id));
    }
    return {id, numero};
  });
  // Reached once the unit has succeeded. With the id set, saving the same record again updates the
  // row instead of inserting a second one.
  r.id = s.id;
  r.numero = s.numero;
  return s.id;
}
}  // namespace RealCadastro
