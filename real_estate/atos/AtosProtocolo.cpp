/*
 * Keeps one protocol's acts in memory, numbers new ones and writes the changes back. Parties and
 * properties lie in flat lists and point to their act by temp_index = temp_autoinc, so sorting and
 * unsaved acts do not break the link. temp_change steers everything: tcLido is an act without its
 * details, CarregarDetalhes makes it tcInalterado, an edit tcAlterado, and Script writes only
 * tcNovo and tcAlterado. Salvar works on a copy: it locks the books, renumbers where another desk
 * was faster, runs Script and reloads the stored state into the caller's object.
 */
#include "real_estate/atos/AtosProtocolo.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

// Everything after the first letter is lowered, so "MATRÍCULA" becomes "Matrícula".
QString PrimeiraMaiuscula(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1).toLower();
}

// Book 0 with number 42 gives "Matrícula 00042" after five leading blanks.
QString TAtoMem::temp_livro() const {
  return QStringLiteral("     ") + PrimeiraMaiuscula(LivroTipoToStr(TLivroTipo(livro))) + QLatin1Char(' ') +
         QStringLiteral("%1").arg(numero, 5, 10, QLatin1Char('0'));
}

QString TAtoMem::temp_tipo() const { return PrimeiraMaiuscula(AtoTipoToStr(TAtoTipo(tipo))); }

namespace {
// The order of tb_atos: book, number, act. The type is not compared; an opening comes first in its
// number because its act is 0.
bool antes(const TAtoMem& a, const TAtoMem& b) {
  return std::tie(a.livro, a.numero, a.ato) < std::tie(b.livro, b.numero, b.ato);
}
QDate dateOf(const DbResult& r, int row, int col) {
  return r.isNull(row, col) ? QDate() : QDate::fromString(r.text(row, col).left(10), Qt::ISODate);
}
// Text that is not a decimal number counts as zero.
Money moneyOf(const DbResult& r, int row, int col) {
  return Money::parseDecimal(r.text(row, col)).value_or(Money());
}
QString dateLiteral(const QDate& d) {
  // An empty date is stored empty, not as the date system's day zero.
  return d.isValid() ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
                     : QStringLiteral("NULL");
}
QString book(int livro) { return PrimeiraMaiuscula(LivroTipoToStr(TLivroTipo(livro))); }
QString num5(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }
}  // namespace

void TAtosProtocolo::Limpar() {
  FProtocoloID = 0;
  numero = 0;
  data = QDate::currentDate();
  natureza_titulo.clear();
  talaoId = 0;
  tb_atos.clear();
  pessoal.clear();
  real.clear();
}

// The binary search needs tb_atos to be sorted already, so call Ordenar after changing an act's
// book, number or act in place. A key the act already has is kept, because its parties and
// properties may refer to it. Inserting shifts later positions, so indexes taken before are no
// longer valid.
int TAtosProtocolo::Incluir(TAtoMem ato) {
  if (ato.temp_autoinc == 0) ato.temp_autoinc = ProximoAutoInc();
  const auto it = std::upper_bound(tb_atos.begin(), tb_atos.end(), ato, antes);
  const int i = int(it - tb_atos.begin());
  tb_atos.insert(i, ato);
  return i;
}

// Follows the act at index through the sort by its key and returns its new position. An index out
// of range searches for key 0 and comes back unchanged when no act has that key.
int TAtosProtocolo::Ordenar(int index) {
  const int key = index >= 0 && index < tb_atos.size() ? tb_atos[index].temp_autoinc : 0;
  std::stable_sort(tb_atos.begin(), tb_atos.end(), antes);
  for (int i = 0; i < tb_atos.size(); ++i)
    if (tb_atos[i].temp_autoinc == key) return i;
  return index;
}

// The type is left out: within a book and number, an act number counts as taken whatever kind of
// act holds it.
int TAtosProtocolo::Indice(int livro, int numero, int ato) const {
  for (int i = 0; i < tb_atos.size(); ++i)
    if (tb_atos[i].livro == livro && tb_atos[i].numero == numero && tb_atos[i].ato == ato) return i;
  return -1;
}

bool TAtosProtocolo::TemNumero(int livro, int numero) const {
  return std::any_of(tb_atos.begin(), tb_atos.end(),
                     [&](const TAtoMem& a) { return a.livro == livro && a.numero == numero; });
}

// The result holds positions in pessoal, not ids, so it is valid only until that list changes.
QList<int> TAtosProtocolo::PessoasDoAto(int autoinc) const {
  QList<int> out;
  for (int i = 0; i < pessoal.size(); ++i)
    if (pessoal[i].temp_index == autoinc) out << i;
  return out;
}

QList<int> TAtosProtocolo::ImoveisDoAto(int autoinc) const {
  QList<int> out;
  for (int i = 0; i < real.size(); ++i)
    if (real[i].temp_index == autoinc) out << i;
  return out;
}

// The key is read before anything is removed, and the act's parties and properties go with it. The
// stored act is deleted only at the next save, when its id is absent from Mantidos.
void TAtosProtocolo::RemoverAto(int index) {
  if (index < 0 || index >= tb_atos.size()) return;
  const int key = tb_atos[index].temp_autoinc;
  pessoal.removeIf([key](const TPessoalMem& m) { return m.temp_index == key; });
  real.removeIf([key](const TRealMem& m) { return m.temp_index == key; });
  tb_atos.removeAt(index);
}

// Only tcInalterado moves to tcAlterado. A tcNovo act must stay new to be inserted. A tcLido act
// has no details in memory, and writing it as altered would delete its stored parties and
// properties as no longer kept. So call CarregarDetalhes before editing.
void TAtosProtocolo::MarcarAlterado(int autoinc) {
  for (TAtoMem& a : tb_atos)
    if (a.temp_autoinc == autoinc && a.temp_change == tcInalterado) a.temp_change = tcAlterado;
}

// A matrix registration shows tabs 1 and 3, a matrix annotation 0, 2 and 3, a matrix opening 2 and
// 3, and an auxiliary act of whatever type 0 and 3.
bool TabVisivel(int tab, int livro, int tipo) {
  switch (tab) {
    case 0: return livro == ltAuxiliar || (livro == ltMatricula && tipo == atAverbacao);
    case 1: return livro == ltMatricula && tipo == atRegistro;
    case 2: return livro == ltMatricula && tipo != atRegistro;
    case 3: return true;
    default: return false;
  }
}

// ValidarParte asks only that figura is not blank; it does not compare it with this list.
const QStringList kFiguras = {
    QStringLiteral("PROPRIETÁRIO"), QStringLiteral("ADQUIRENTE"),        QStringLiteral("TRANSMITENTE"),
    QStringLiteral("DEVEDOR"),      QStringLiteral("DEVEDOR FIDUCIANTE"), QStringLiteral("CREDOR"),
    QStringLiteral("CREDOR FIDUCIÁRIO"), QStringLiteral("EX-CREDOR"),     QStringLiteral("CONJUGE"),
    QStringLiteral("LOCADOR"),      QStringLiteral("LOCATÁRIO"),          QStringLiteral("USUFRUTUÁRIO"),
    QStringLiteral("SENHORIO"),     QStringLiteral("ENFITEUTA"),          QStringLiteral("CONCEDENTE"),
    QStringLiteral("CONCESSIONÁRIO"), QStringLiteral("CONVIVENTE"),       QStringLiteral("EX-CONVIVENTE")};

// The first failed check gives the message and an empty text means accepted. A participation equal
// to Money() counts as not filled in.
QString ValidarParte(const TPessoalMem& parte) {
  if (parte.db_ri_05_pessoal_id <= 0) return QStringLiteral("Cliente deve ser informado.");
  if (parte.figura.trimmed().isEmpty()) return QStringLiteral("Figura deve ser informada.");
  if (parte.participacao == Money()) return QStringLiteral("Participação deve ser informado.");
  return QString();
}

QString MensagemNovoAto(TNovoAtoFalha falha) {
  switch (falha) {
    case TNovoAtoFalha::NumeroInvalido:
      return QStringLiteral("Número de \"Matrícula/Auxilar\" inválido. Caso queira abrir uma nova Matrícula/Auxiliar, "
                            "preencha com \"0\" ou deixe em branco!");
    case TNovoAtoFalha::AtoInvalido:
      return QStringLiteral("Número do ato inválido. Caso queira gerar um novo ato, preencha com \"0\" ou deixe em "
                            "branco!");
    case TNovoAtoFalha::JaCadastrado:
      return QStringLiteral("Ato já cadatrado. Caso queira gerar um novo ato, preencha com \"0\" ou deixe em branco!");
    default: return QString();
  }
}

namespace AtosProtocolo {
namespace {
// lerAtos reads these by position, 0 to 12, so a change in the order here must be made there too.
const QString kColunas = QStringLiteral(
    "id, livro, numero, tipo, ato, data, titulo, valor_alienacao, valor_avaliacao, doi_natureza, "
    "doi_natureza_complementar, doi_formapgto, doi_dt_alienacao");

// Rows are appended without a search, relying on the query's order being the one antes defines.
// That keeps tb_atos sorted only if it was empty before.
void lerAtos(DbConnection& db, const QStringList& ids, TAtosProtocolo& p) {
  if (ids.isEmpty()) return;
  const DbResult r = db.query(QStringLiteral("select %1 from db_ri_01_protocolo_atos where id in (%2) "
                                             "order by livro, numero, ato")
                                  .arg(kColunas, ids.join(QLatin1Char(','))));
  for (int i = 0; i < r.rowCount(); ++i) {
    TAtoMem a;
    a.id = r.text(i, 0).toInt();
    a.livro = r.text(i, 1).toInt();
    a.numero = r.text(i, 2).toInt();
    a.tipo = r.text(i, 3).toInt();
    a.ato = r.text(i, 4).toInt();
    a.data = dateOf(r, i, 5);
    a.titulo = r.text(i, 6);
    a.valor_alienacao = moneyOf(r, i, 7);
    a.valor_avaliacao = moneyOf(r, i, 8);
    a.doi_natureza = r.text(i, 9);
    a.doi_natureza_complementar = r.text(i, 10);
    a.doi_formapgto = r.text(i, 11);
    a.doi_dt_alienacao = dateOf(r, i, 12);
    a.temp_change = tcLido;
    // The key is a fresh number for this object and not the database id, so stored and unsaved
    // acts are linked to their details in the same way.
    a.temp_autoinc = p.ProximoAutoInc();
    p.tb_atos.append(a);
  }
}

QStringList intList(const QList<int>& ids) {
  QStringList out;
  for (int id : ids) out << QString::number(id);
  return out;
}
}  // namespace

// When the protocol does not exist, p keeps the values set by Limpar, today's date among them, but
// still carries the id asked for.
void Carregar(DbConnection& db, int protocoloId, TAtosProtocolo& p) {
  p.Limpar();
  p.FProtocoloID = protocoloId;
  const DbResult h = db.query(QStringLiteral("select numero, natureza_titulo, data, db_ri_00_talao_id from "
                                             "db_ri_01_protocolo where id = %1")
                                  .arg(protocoloId));
  if (h.rowCount() > 0) {
    p.numero = h.text(0, 0).toInt();
    p.natureza_titulo = h.text(0, 1);
    p.data = dateOf(h, 0, 2);
    p.talaoId = h.text(0, 3).toInt();
  }
  const DbResult ids = db.query(
      QStringLiteral("select id from db_ri_01_protocolo_atos where db_ri_01_protocolo_id = %1").arg(protocoloId));
  QStringList list;
  for (int i = 0; i < ids.rowCount(); ++i) list << ids.text(i, 0);
  lerAtos(db, list, p);
}

// Adds to p without clearing it; Salvar calls Limpar first.
void CarregarAtos(DbConnection& db, const QList<int>& ids, TAtosProtocolo& p) { lerAtos(db, intList(ids), p); }

// Only a tcLido act is loaded, so a second call for the same act does nothing instead of adding
// its parties and properties twice.
void CarregarDetalhes(DbConnection& db, TAtosProtocolo& p, int index) {
  if (index < 0 || index >= p.tb_atos.size() || p.tb_atos[index].temp_change != tcLido) return;
  TAtoMem& a = p.tb_atos[index];
  // The left joins keep a party whose person, history or client row is missing, with those columns
  // empty. With inner joins the party would vanish from memory, and the next save of an altered
  // act would delete it.
  const DbResult pe = db.query(
      QStringLiteral("select p.id, p.db_ri_05_pessoal_id, p.figura, p.participacao, p.procurador_cpf_cnpj, "
                     "p.hashIndisponibilidade, c.cpfcnpj, h.nomeCompleto\n"
                     "from db_ri_01_protocolo_atos_pessoal p\n"
                     "left join db_ri_05_pessoal i on i.id = p.db_ri_05_pessoal_id\n"
                     "left join db_sist_cliente_historico h on h.id = i.db_sist_cliente_historico_id\n"
                     "left join db_sist_cliente c on c.id = h.db_sist_cliente_id\n"
                     "where p.db_ri_01_protocolo_atos_id = %1 order by p.id")
          .arg(a.id));
  for (int i = 0; i < pe.rowCount(); ++i) {
    TPessoalMem m;
    m.id = pe.text(i, 0).toInt();
    m.temp_index = a.temp_autoinc;
    m.db_ri_05_pessoal_id = pe.text(i, 1).toInt();
    m.figura = pe.text(i, 2);
    m.participacao = moneyOf(pe, i, 3);
    m.procurador_cpf_cnpj = pe.text(i, 4);
    m.hashIndisponibilidade = pe.text(i, 5);
    m.cpfCnpj = pe.text(i, 6);
    m.nomeCompleto = pe.text(i, 7);
    // Script writes nothing for an unchanged party, but the party's id still goes into the list of
    // rows to keep.
    m.temp_change = tcInalterado;
    p.pessoal.append(m);
  }
  const DbResult re = db.query(QStringLiteral("select r.id, r.db_ri_04_real_id, i.numero, i.titulo\n"
                                              "from db_ri_01_protocolo_atos_real r\n"
                                              "left join db_ri_04_real i on i.id = r.db_ri_04_real_id\n"
                                              "where r.db_ri_01_protocolo_atos_id = %1 order by r.id")
                                   .arg(a.id));
  for (int i = 0; i < re.rowCount(); ++i) {
    TRealMem m;
    m.id = re.text(i, 0).toInt();
    m.temp_index = a.temp_autoinc;
    m.db_ri_04_real_id = re.text(i, 1).toInt();
    m.db_ri_04_real_titulo =
        QStringLiteral("%1").arg(re.text(i, 2).toInt(), 6, 10, QLatin1Char('0')) + QStringLiteral(" - ") + re.text(i, 3);
    m.temp_change = tcInalterado;
    p.real.append(m);
  }
  // From here MarcarAlterado may mark the act as altered, since the details in memory are now the
  // full set that Script compares with the stored rows.
  a.temp_change = tcInalterado;
}

// The label has the same form as in CarregarDetalhes: number 57 is shown as "000057 - " and the
// title.
QList<TRealItem> ImoveisPendentes(DbConnection& db, int talaoId) {
  const DbResult r = db.query(QStringLiteral("select r.id, r.numero, r.titulo from db_ri_00_talao_real tr join db_ri_04_real r "
                                             "on r.id = tr.db_ri_04_real_id where tr.db_ri_00_talao_id = %1 order by tr.id")
                                  .arg(talaoId));
  QList<TRealItem> out;
  for (int i = 0; i < r.rowCount(); ++i)
    out << TRealItem{r.text(i, 0).toInt(), QStringLiteral("%1").arg(r.text(i, 1).toInt(), 6, 10, QLatin1Char('0')) +
                                               QStringLiteral(" - ") + r.text(i, 2)};
  return out;
}

// m.id stays unset because it would be the id of a row in the act's own party table, and this
// person is not attached to an act yet. The caller still has to set temp_index and temp_change. An
// unknown person gives a default row.
TPessoalMem ParteDoIndice(DbConnection& db, int pessoalId) {
  const DbResult r = db.query(QStringLiteral("select p.id, c.cpfCnpj, h.nomeCompleto from db_ri_05_pessoal p\n"
                                             "left join db_sist_cliente_historico h on h.id = p.db_sist_cliente_historico_id\n"
                                             "left join db_sist_cliente c on c.id = h.db_sist_cliente_id where p.id = %1")
                                  .arg(pessoalId));
  TPessoalMem m;
  if (r.rowCount() == 0) return m;
  m.db_ri_05_pessoal_id = r.text(0, 0).toInt();
  m.cpfCnpj = r.text(0, 1);
  m.nomeCompleto = r.text(0, 2);
  return m;
}

// The checks come first, so a failure leaves p and indice untouched. After them a missing book
// number is settled before the act number, which depends on it.
TNovoAtoFalha NovoAto(DbConnection& db, TAtosProtocolo& p, const TNovoAtoResposta& r, int* indice) {
  bool ok = false;
  // The "0" in front turns a blank into 0, meaning "give me a new one", and leaves "12" as 12. A
  // typed "-5" becomes "0-5", which does not parse, so negative numbers are refused along with
  // letters and values too large for an int.
  int numero = (QStringLiteral("0") + r.numero.trimmed()).toInt(&ok);
  if (!ok) return TNovoAtoFalha::NumeroInvalido;
  int ato = (QStringLiteral("0") + r.ato.trimmed()).toInt(&ok);
  if (!ok) return TNovoAtoFalha::AtoInvalido;
  TAtoRef ref;
  ref.livro = StrToLivroTipo(r.livro);
  ref.numero = numero;
  ref.ato = ato;
  ref.tipo = StrToAtoTipo(r.tipo);
  // Only a fully typed number is looked up; with a 0 in either place a free one is chosen below.
  // Unsaved acts of p are not seen here, but the loop over Indice further down steps past them.
  if (ref.numero > 0 && ref.ato > 0 && GetAtoID(ref, &db) > 0) return TNovoAtoFalha::JaCadastrado;

  auto novo = [&](int tipo, int n, int a) {
    TAtoMem m;
    m.livro = ref.livro;
    m.numero = n;
    m.tipo = tipo;
    m.ato = a;
    m.data = QDate::currentDate();
    // Only registrations start with a payment form and a disposal date; in the other types both
    // stay empty.
    if (tipo == atRegistro) {
      m.doi_formapgto = QStringLiteral("À VISTA");
      m.doi_dt_alienacao = QDate::currentDate();
    }
    m.temp_change = tcNovo;
    return m;
  };
  bool novoNumero = false;
  if (ref.numero == 0) {
    novoNumero = true;
    // The query knows only stored acts, so the loop also steps past numbers that unsaved acts of
    // this protocol use: with 120 stored and 121 in memory, the result is 122.
    ref.numero = GetProximoNumero(ref, &db);
    while (p.TemNumero(ref.livro, ref.numero)) ++ref.numero;
    // A new matrix needs its opening as act 0 before the requested act. The auxiliary book gets
    // none.
    if (ref.livro == ltMatricula) {
      TAtoMem abertura = novo(atAbertura, ref.numero, 0);
      // The mark tells renumerar that the number itself was created here, so the whole group may
      // be moved to another one.
      abertura.temp_novo_numero = true;
      p.Incluir(abertura);
    }
  }
  // Again the query sees stored acts only and the loop covers those in memory. For a matrix just
  // opened the query gives 1, which follows the opening's 0.
  if (ref.ato == 0) ref.ato = GetProximoAto(ref, &db);
  while (p.Indice(ref.livro, ref.numero, ref.ato) >= 0) ++ref.ato;
  TAtoMem m = novo(ref.tipo, ref.numero, ref.ato);
  m.temp_novo_numero = novoNumero;
  // The returned position is that of the requested act and is taken after the opening went in,
  // because that insertion shifts the list.
  const int i = p.Incluir(m);
  if (indice) *indice = i;
  return TNovoAtoFalha::Nenhuma;
}

// With no stored act left the result is "0", which keeps "NOT IN (...)" valid SQL and makes the
// delete in Script cover every act of the protocol.
QString Mantidos(const TAtosProtocolo& p) {
  QStringList ids;
  for (const TAtoMem& a : p.tb_atos)
    if (a.id > 0) ids << QString::number(a.id);
  return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

// Uses the same condition as the first DELETE in Script, so the count tells beforehand what that
// statement will remove. Change both together.
int Apagados(DbConnection& db, const TAtosProtocolo& p) {
  return db
      .query(QStringLiteral("select count(*) from db_ri_01_protocolo_atos where db_ri_01_protocolo_id = %1 and id not "
                            "in (%2)")
                 .arg(QString::number(p.FProtocoloID), Mantidos(p)))
      .text(0, 0)
      .toInt();
}

// Builds text only and changes nothing in p. Removed acts are deleted first, then the header is
// updated, then each new or altered act is written, followed by its parties and properties. guids
// receives the key of each written act, in list order.
QString Script(DbConnection& db, const TAtosProtocolo& p, const GuidFn& guid, QStringList* guids) {
  const GuidFn makeGuid = guid ? guid : [] { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); };
  // Acts without a protocol are stored with NULL, and NULL = 0 is not true in SQL, so for protocol
  // id 0 this statement does not touch them.
  QString s = QStringLiteral("DELETE FROM db_ri_01_protocolo_atos WHERE db_ri_01_protocolo_id = %1 AND id NOT IN (%2);\n")
                  .arg(QString::number(p.FProtocoloID), Mantidos(p));
  if (p.FProtocoloID > 0)
    s += QStringLiteral("UPDATE db_ri_01_protocolo SET natureza_titulo = %1, data = %2 WHERE id = %3;\n")
             .arg(db.quote(p.natureza_titulo), dateLiteral(p.data), QString::number(p.FProtocoloID));
  const QString protocolo = p.FProtocoloID > 0 ? QString::number(p.FProtocoloID) : QStringLiteral("NULL");
  for (const TAtoMem& a : p.tb_atos) {
    // Acts in the other states get no statement; their rows survive the delete because Mantidos
    // lists their ids.
    if (a.temp_change != tcNovo && a.temp_change != tcAlterado) continue;
    // An altered act also gets a new key, since the key is how the script finds the act's id again
    // below.
    const QString chave = makeGuid();
    if (guids) *guids << chave;
    // Each value belongs to the column at the same position in the list below. Add, remove or move
    // entries in both at once.
    const QStringList values = {db.quote(chave),
                                protocolo,
                                QString::number(a.livro),
                                QString::number(a.numero),
                                db.quote(QString::number(a.tipo)),
                                QString::number(a.ato),
                                dateLiteral(a.data),
                                db.quote(a.titulo),
                                a.valor_alienacao.toDecimalText(2),
                                a.valor_avaliacao.toDecimalText(2),
                                db.quote(a.doi_natureza),
                                db.quote(a.doi_natureza_complementar),
                                db.quote(a.doi_formapgto),
                                dateLiteral(a.doi_dt_alienacao)};
    static const QStringList columns = {QStringLiteral("chave"),
                                        QStringLiteral("db_ri_01_protocolo_id"),
                                        QStringLiteral("livro"),
                                        QStringLiteral("numero"),
                                        QStringLiteral("tipo"),
                                        QStringLiteral("ato"),
                                        QStringLiteral("data"),
                                        QStringLiteral("titulo"),
                                        QStringLiteral("valor_alienacao"),
                                        QStringLiteral("valor_avaliacao"),
                                        QStringLiteral("doi_natureza"),
                                        QStringLiteral("doi_natureza_complementar"),
                                        QStringLiteral("doi_formapgto"),
                                        QStringLiteral("doi_dt_alienacao")};
    if (a.temp_change == tcNovo) {
      // Both texts go into a single arg call, which replaces the markers in one pass. With chained
      // calls, a "%2" typed in a title would be taken for a marker.
      s += QStringLiteral("INSERT INTO db_ri_01_protocolo_atos (%1) VALUES (%2);\n")
               .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    } else {
      QStringList sets;
      for (int i = 0; i < columns.size(); ++i) sets << columns[i] + QStringLiteral(" = ") + values[i];
      s += QStringLiteral("UPDATE db_ri_01_protocolo_atos SET %1 WHERE id = %2;\n")
               .arg(sets.join(QStringLiteral(", ")), QString::number(a.id));
    }
    // Looking the id up by key works for the insert and the update alike. @atoID lives in the
    // session, so the statements must run in order on one connection, and each act sets it again
    // before its own details.
    s += QStringLiteral("SET @atoID = (SELECT id FROM db_ri_01_protocolo_atos WHERE chave = %1);\n").arg(db.quote(chave));

    const QList<int> pessoas = p.PessoasDoAto(a.temp_autoinc);
    const QList<int> imoveis = p.ImoveisDoAto(a.temp_autoinc);
    if (a.temp_change == tcAlterado) {
      // The leading "0" keeps "NOT IN" valid when no stored row remains, in which case all of the
      // act's stored rows are deleted. A new act has no stored rows, so it skips this step.
      QStringList keptP = {QStringLiteral("0")}, keptR = {QStringLiteral("0")};
      for (int i : pessoas)
        if (p.pessoal[i].id > 0) keptP << QString::number(p.pessoal[i].id);
      for (int i : imoveis)
        if (p.real[i].id > 0) keptR << QString::number(p.real[i].id);
      s += QStringLiteral("DELETE FROM db_ri_01_protocolo_atos_pessoal WHERE db_ri_01_protocolo_atos_id = @atoID AND id "
                          "NOT IN (%1);\n")
               .arg(keptP.join(QLatin1Char(',')));
      s += QStringLiteral("DELETE FROM db_ri_01_protocolo_atos_real WHERE db_ri_01_protocolo_atos_id = @atoID AND id NOT "
                          "IN (%1);\n")
               .arg(keptR.join(QLatin1Char(',')));
    }
    // Each party's own state chooses insert or update, whatever the act's state is. The loop is
    // reached only for a new or altered act, so after changing a party of an unchanged act
    // MarcarAlterado must be called, or the change is not written. The share keeps four decimals,
    // unlike the act's amounts with two.
    for (int i : pessoas) {
      const TPessoalMem& m = p.pessoal[i];
      const QString pessoa = m.db_ri_05_pessoal_id > 0 ? QString::number(m.db_ri_05_pessoal_id) : QStringLiteral("NULL");
      if (m.temp_change == tcNovo)
        s += QStringLiteral("INSERT INTO db_ri_01_protocolo_atos_pessoal (db_ri_01_protocolo_atos_id, db_ri_05_pessoal_id, "
                            "figura, participacao, procurador_cpf_cnpj, hashIndisponibilidade) VALUES (@atoID, %1, %2, "
                            "%3, %4, %5);\n")
                 .arg(pessoa, db.quote(m.figura), m.participacao.toDecimalText(4), db.quote(m.procurador_cpf_cnpj),
                      db.quote(m.hashIndisponibilidade));
      else if (m.temp_change == tcAlterado)
        s += QStringLiteral("UPDATE db_ri_01_protocolo_atos_pessoal SET db_ri_01_protocolo_atos_id = @atoID, "
                            "db_ri_05_pessoal_id = %1, figura = %2, participacao = %3, procurador_cpf_cnpj = %4, "
                            "hashIndisponibilidade = %5 WHERE id = %6;\n")
                 .arg(pessoa, db.quote(m.figura), m.participacao.toDecimalText(4), db.quote(m.procurador_cpf_cnpj),
                      db.quote(m.hashIndisponibilidade), QString::number(m.id));
    }
    for (int i : imoveis) {
      const TRealMem& m = p.real[i];
      // A property that is not chosen yet is stored as NULL, as is done for a person above.
      const QString imovel = m.db_ri_04_real_id > 0 ? QString::number(m.db_ri_04_real_id) : QStringLiteral("NULL");
      if (m.temp_change == tcNovo)
        s += QStringLiteral("INSERT INTO db_ri_01_protocolo_atos_real (db_ri_01_protocolo_atos_id, db_ri_04_real_id) "
                            "VALUES (@atoID, %1);\n")
                 .arg(imovel);
      else if (m.temp_change == tcAlterado)
        s += QStringLiteral("UPDATE db_ri_01_protocolo_atos_real SET db_ri_01_protocolo_atos_id = @atoID, "
                            "db_ri_04_real_id = %1 WHERE id = %2;\n")
                 .arg(imovel, QString::number(m.id));
    }
  }
  return s;
}

namespace {
// Rows of other protocols holding that book and number (and act, when >= 0).
bool ocupado(DbConnection& db, int protocolo, int livro, int numero, int ato) {
  // With ato -1 the whole number is tested. Act 0 is a real act, the opening, so it cannot stand
  // for "no act".
  QString sql = QStringLiteral("select 1 from db_ri_01_protocolo_atos where livro = %1 and numero = %2")
                    .arg(QString::number(livro), QString::number(numero));
  if (ato >= 0) sql += QStringLiteral(" and ato = %1").arg(ato);
  // The NULL test is needed because "<>" against NULL is not true in SQL, and acts stored without
  // a protocol would be overlooked.
  sql += QStringLiteral(" and (db_ri_01_protocolo_id is null or db_ri_01_protocolo_id <> %1) limit 1").arg(protocolo);
  return db.query(sql).rowCount() > 0;
}

// Another desk may have written into the same numbers since the clerk asked
// for them: under the books' lock each new number and act is checked again.
QStringList renumerar(DbConnection& db, TAtosProtocolo& p) {
  QStringList avisos;
  // The pairs are collected before anything is renumbered, so the loop works from the original
  // numbers while the acts change.
  QList<std::pair<int, int>> grupos;
  for (const TAtoMem& a : p.tb_atos)
    if (a.temp_change == tcNovo && !grupos.contains(std::make_pair(a.livro, a.numero)))
      grupos << std::make_pair(a.livro, a.numero);
  for (const auto& [livro, numero] : grupos) {
    // One marked act is enough to treat the number as created by this protocol. Then all its acts
    // move together; otherwise the number belongs to an existing matrix or book entry, and only
    // the clashing acts get new numbers.
    bool novoNumero = false;
    for (const TAtoMem& a : p.tb_atos)
      novoNumero = novoNumero || (a.livro == livro && a.numero == numero && a.temp_novo_numero);
    if (novoNumero) {
      if (!ocupado(db, p.FProtocoloID, livro, numero, -1)) continue;
      TAtoRef ref;
      ref.livro = TLivroTipo(livro);
      // If another desk stored 121 and this protocol also holds 122, the query gives 122 and the
      // loop moves on to 123.
      int novo = GetProximoNumero(ref, &db);
      while (p.TemNumero(livro, novo)) ++novo;
      // Act numbers stay as they are, so the opening is still 0. Parties and properties need no
      // change, since they are linked by key.
      for (TAtoMem& a : p.tb_atos)
        if (a.livro == livro && a.numero == numero) a.numero = novo;
      avisos << QStringLiteral("%1 %2 foi aberta em outra estação enquanto este protocolo era editado. Os atos foram "
                               "gravados em %3 %4.")
                    .arg(book(livro), num5(numero), book(livro).toLower(), num5(novo));
      continue;
    }
    for (int i = 0; i < p.tb_atos.size(); ++i) {
      TAtoMem& a = p.tb_atos[i];
      if (a.temp_change != tcNovo || a.livro != livro || a.numero != numero) continue;
      if (!ocupado(db, p.FProtocoloID, livro, numero, a.ato)) continue;
      TAtoRef ref;
      ref.livro = TLivroTipo(livro);
      ref.numero = numero;
      // With acts 1 to 4 stored by others and new acts 4 and 5 here, 4 is taken, the query gives
      // 5, the loop passes the 5 in memory, and the act becomes 6. The 5 stays.
      int novo = GetProximoAto(ref, &db);
      while (p.Indice(livro, numero, novo) >= 0) ++novo;
      avisos << QStringLiteral("O ato %1 de %2 %3 foi gravado em outra estação enquanto este protocolo era editado. "
                               "O ato foi gravado com o número %4.")
                    .arg(QString::number(a.ato), book(livro).toLower(), num5(numero), QString::number(novo));
      a.ato = novo;
    }
  }
  // Numbers were changed in place, so the sorted order that Incluir relies on is restored. This
  // waits until the end because the loops above walk the list by position.
  p.Ordenar();
  return avisos;
}
}  // namespace

// Returns one notice per renumbering. p is replaced only at the end, so if the write throws, the
// clerk's unsaved changes are still in it.
QStringList Salvar(DbConnection& db, TAtosProtocolo& p, const GuidFn& guid) {
  TAtosProtocolo trabalho;
  QStringList avisos, guids;
  WriteRetry::run(db, [&] {
    // The block may run again after a conflict. Each attempt starts from the untouched p, and the
    // keys of the failed attempt are dropped because their rows were not stored.
    trabalho = p;
    guids.clear();
    QList<int> livros;
    for (const TAtoMem& a : trabalho.tb_atos)
      if (a.temp_change == tcNovo && !livros.contains(a.livro)) livros << a.livro;
    // Taking the locks in ascending book order prevents two saves that touch both books from each
    // holding the lock the other is waiting for.
    std::sort(livros.begin(), livros.end());
    for (int livro : livros) {
      const QString serie = QStringLiteral("'LIVRO_%1'").arg(livro);
      // FOR UPDATE needs an existing row to lock, so one is created on first use. The row serves
      // purely as the book's lock here; its value is neither used nor changed.
      db.exec(QStringLiteral("insert ignore into db_ri_numeracao (serie, ultimo) values (%1, 0)").arg(serie));
      db.query(QStringLiteral("select ultimo from db_ri_numeracao where serie = %1 for update").arg(serie));
    }
    // Must come after the locks and before Script: the locks keep other saves of the same book
    // from taking a number between check and insert, and Script writes the numbers as they are
    // left here.
    avisos = renumerar(db, trabalho);
    db.execute(Script(db, trabalho, guid, &guids));
  });
  // The stored state: new rows carry their ids and nothing is new any more.
  TAtosProtocolo lido;
  if (p.FProtocoloID > 0) {
    Carregar(db, p.FProtocoloID, lido);
  } else {
    // Without a protocol the stored acts cannot be found by protocol id. They are gathered from
    // the ids already known plus those that the new keys lead to.
    QList<int> ids;
    for (const TAtoMem& a : trabalho.tb_atos)
      if (a.id > 0) ids << a.id;
    if (!guids.isEmpty()) {
      QStringList quoted;
      for (const QString& g : guids) quoted << db.quote(g);
      const DbResult r = db.query(QStringLiteral("select id from db_ri_01_protocolo_atos where chave in (%1)")
                                      .arg(quoted.join(QLatin1Char(','))));
      // An altered act is found both by its id and by its new key, so ids already in the list are
      // skipped.
      for (int i = 0; i < r.rowCount(); ++i)
        if (!ids.contains(r.text(i, 0).toInt())) ids << r.text(i, 0).toInt();
    }
    // Script writes no protocol row in this case, so the date and the nature exist only in memory
    // and are carried over by hand.
    lido.Limpar();
    lido.data = p.data;
    lido.natureza_titulo = p.natureza_titulo;
    CarregarAtos(db, ids, lido);
  }
  // The reloaded acts are tcLido with fresh keys and no details. Positions and keys the caller
  // held before no longer apply, and CarregarDetalhes must be called again before the next edit.
  p = lido;
  return avisos;
}
}  // namespace AtosProtocolo
