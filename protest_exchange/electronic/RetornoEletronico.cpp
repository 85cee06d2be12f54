/*
 * Finds the titles whose outcome is to be reported to a presenter and turns them into grid cells,
 * CSV, model records or a fixed-width file. A table of query parts feeds Consultas, which writes
 * the SQL; Listar runs it and returns rows carrying an occurrence type and a mark. The balances
 * and PreencherModelo work on those rows, while RefazerArquivo calls Listar itself for a past date
 * and ignores the marks. Estornar clears the reported number and date, which makes the titles
 * eligible for Listar again. The functions share no mutable state; connection and rows are passed
 * in.
 */
#include "protest_exchange/electronic/RetornoEletronico.h"

#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "protest/worklist/FeeTerms.h"
#include "protest_exchange/cra/CraLayout.h"
#include "protest_exchange/electronic/CraRetorno.h"
#include "protest_exchange/electronic/TituloLinha.h"

namespace {

// Expects a valid date: QDate formats an invalid one as empty text, which would give the literal
// ''.
QString dateSql(const QDate& d) {
  return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

// Each entry describes one query. The strings are spliced into the SQL as they are, so literals
// carry their own quotes; dataOc is the exception in form, a bare column name that gets its "t."
// prefix in Consultas. Entries are initialised by position, so the field order matters.
struct Consulta {
  QString titulos;      // condition
  QString tipo;         // SQL of proc_oc_tipo
  QString dataOc;       // column of proc_oc_data
  QString saldo;        // SQL of tit_saldo
  QString custas;       // SQL of the costs
  // Becomes SN of each row the query returns. Only the SUSTADO entry starts unmarked, so those
  // titles stay out of SaldoMarcados and PreencherModelo until SN is set.
  bool marcado;
  bool ordenar;
  bool cancelamento;    // reported by proc_ret_canc_* instead of proc_retorno_*
};

// The order of the entries is the order of the listed rows. A cancelled title of kind CDA matches
// two entries: type '2', tracked by proc_retorno_*, and type 'A', tracked by proc_ret_canc_*. It
// can therefore appear twice in one listing, once for each report still due.
QList<Consulta> consultas(bool refazer) {
  const QString vp = QStringLiteral("IFNULL(t.tit_valorprotestado, 0)");
  const QString devolucao = FeeTerms::sql(FeeTerms::retornoDevolucao());
  const QString protesto = FeeTerms::sql(FeeTerms::retornoProtesto());
  const QString irregular = FeeTerms::sql(FeeTerms::retornoIrregular());
  Q_UNUSED(refazer);
  return {
      {QStringLiteral("t.situacao = 'PAGO' AND t.pg_repasse_numero > 0"), QStringLiteral("'1'"),
       QStringLiteral("pg_data"), vp + QStringLiteral(" + IFNULL(t.proc_ds_vrsvalor, 0)"), QStringLiteral("0"), true,
       true, false},
      {QStringLiteral("t.situacao = 'DEVOLVIDO'"), QStringLiteral("'3'"), QStringLiteral("dv_data"), vp, devolucao,
       true, true, false},
      {QStringLiteral("t.situacao = 'SUSTADO'"), QStringLiteral("'4'"), QStringLiteral("st_data"), vp,
       QStringLiteral("0"), false, true, false},
      {QStringLiteral("t.situacao IN ('PROTESTADO', 'CANCELADO')"), QStringLiteral("'2'"), QStringLiteral("pt_data"),
       vp, protesto, true, true, false},
      {QStringLiteral("t.situacao = 'CANCELADO' AND t.tit_especie_sigla = 'CDA'"), QStringLiteral("'A'"),
       QStringLiteral("ca_data"), vp, QStringLiteral("0"), true, false, true},
      {QStringLiteral("t.situacao = 'IRREGULAR'"),
       QStringLiteral("IF(IFNULL(t.tit_especie_sigla, '') = 'CDA', '5', '6')"), QStringLiteral("data"), vp, irregular,
       true, true, false},
  };
}

using TituloLinha::date;
using TituloLinha::money;

// Rounding to two places first means the integer division drops nothing; 12.34 becomes 1234
// whatever the internal scale, as long as that is a multiple of 100.
qint64 cents(const Money& m) { return m.rounded(2).units() / (Money::kScale / 100); }

QString moeda(const Money& m, const QString& prefixo) { return prefixo + m.toBrazilianText(2); }

}  // namespace

// Worked out from the type code on each call. It is more than display text: RefazerArquivo
// recognises paid rows by comparing it with "PAGO".
QString TituloRetorno::proc_ocorrencia() const { return CraOccurrenceLabel(proc_oc_tipo); }

namespace RetornoEletronico {

// Grouping gives one item per presenter code, and the inner query takes the name from the row with
// the highest id, so a presenter whose name varies between titles is listed once under the latest
// one. Blank codes are left out.
QStringList Apresentantes(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral(
      "SELECT apres_cpf_cnpj, (SELECT p.apres_nome FROM tb_protesto p WHERE p.proc_eletronico = 'SIM'"
      " AND p.apres_cpf_cnpj = t.apres_cpf_cnpj ORDER BY p.id DESC LIMIT 1)"
      " FROM tb_protesto t WHERE t.proc_eletronico = 'SIM' AND TRIM(IFNULL(t.apres_cpf_cnpj, '')) <> ''"
      " GROUP BY t.apres_cpf_cnpj ORDER BY t.apres_cpf_cnpj"));
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i) {
    bool ok = false;
    // Numeric codes are filled to three digits, so "41" becomes "[041] " plus the name; a code
    // that is not a number is only trimmed. CodigoDoItem depends on this layout.
    const int code = r.text(i, 0).trimmed().toInt(&ok);
    const QString c = ok ? QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')) : r.text(i, 0).trimmed();
    out << QLatin1Char('[') + c + QStringLiteral("] ") + r.text(i, 1).trimmed();
  }
  return out;
}

// Skips the bracket and takes three characters: "[041] NAME" gives "041". It suits only codes of
// exactly that length; an empty item gives an empty code.
QString CodigoDoItem(const QString& item) { return item.mid(1, 3); }

// Without a date, selects titles not yet reported, meaning the return number is null or 0; with a
// date, those reported on that day. Exactly one statement is produced per entry of consultas(), in
// the same order, because Listar pairs the two by index.
QStringList Consultas(DbConnection& db, const QString& codigo, const std::optional<QDate>& refazer) {
  QStringList out;
  const QString c = db.quote(codigo);
  for (const Consulta& k : consultas(refazer.has_value())) {
    // Cancellations have their own number and date columns, so a title already reported as
    // protested can still be due for its cancellation.
    QString reportado;
    if (refazer)
      reportado = (k.cancelamento ? QStringLiteral("t.proc_ret_canc_data = ") : QStringLiteral("t.proc_retorno_data = ")) +
                  dateSql(*refazer);
    else if (k.cancelamento)
      reportado = QStringLiteral("(t.proc_ret_canc_numero IS NULL OR t.proc_ret_canc_numero = 0)");
    else
      reportado = QStringLiteral("(t.proc_retorno_numero IS NULL OR t.proc_retorno_numero = 0)");
    // The redo's costs: none for the paid, suspended and cancelled rows.
    QString custas = k.custas;
    // The quotes belong in the comparison because tipo holds an SQL literal, not the bare digit.
    if (refazer && (k.tipo == QLatin1String("'1'") || k.tipo == QLatin1String("'4'") || k.cancelamento))
      custas = QStringLiteral("0");
    // The irregular entry is recognised by its date column, which no other entry uses. A new entry
    // dated by "data" would also get the irregularity code here.
    const bool irregular = k.dataOc == QLatin1String("data");
    // Listar reads columns 12 to 24 by position, from tit_saldo to proc_centralizadora, so a
    // column added or moved here must be matched there. All nine values go into one arg call,
    // which substitutes in a single pass; a percent sign and digit inside a value is not taken for
    // a placeholder, as it could be with chained calls.
    out << QStringLiteral(
               "SELECT t.id, t.numero, t.data, t.ap_livro, t.ap_folha, t.ap_folhan, t.ap_flado, t.tit_especie_sigla,"
               " t.tit_endosso, t.tit_venc, t.tit_numero, IFNULL(t.tit_valor, 0) AS tit_valor, %1 AS tit_saldo,"
               " t.apres_nome, t.dev_nome, t.ced_codigo, t.tit_nossonumero, t.proc_ds_protocolo, t.proc_ds_data,"
               " (SELECT c.VALOR FROM sistema_cadastro c WHERE c.CODIGO = 'CADPRTNUM' LIMIT 1) AS proc_ds_zadodovu,"
               " %2 AS proc_oc_tipo, t.%3 AS proc_oc_data, %4 AS proc_oc_irregularidade,"
               " %5 AS proc_zadodovu_custas, t.proc_centralizadora"
               " FROM tb_protesto t WHERE t.apres_cpf_cnpj = %6 AND t.proc_eletronico = 'SIM' AND %7 AND %8%9")
               .arg(k.saldo, k.tipo, k.dataOc,
                    irregular ? QStringLiteral("LEFT(IFNULL(t.ir_irregularidade, ''), 2)") : QStringLiteral("''"),
                    custas, c, reportado, k.titulos, k.ordenar ? QStringLiteral(" ORDER BY t.id") : QString());
  }
  return out;
}

// Rows come grouped by query, paid titles first, and by id within each group except the
// cancellations, which have no ORDER BY. No matches gives an empty vector.
std::vector<TituloRetorno> Listar(DbConnection& db, const QString& codigo, const std::optional<QDate>& refazer) {
  std::vector<TituloRetorno> rows;
  // Must be built with the same argument as the statements below, since ks[k] supplies the mark
  // for the rows of sqls[k].
  const QList<Consulta> ks = consultas(refazer.has_value());
  const QStringList sqls = Consultas(db, codigo, refazer);
  for (int k = 0; k < sqls.size(); ++k) {
    const DbResult r = db.query(sqls[k]);
    for (int i = 0; i < r.rowCount(); ++i) {
      TituloRetorno t;
      TituloLinha::lerInicio(r, i, t);
      t.tit_saldo = money(r, i, 12);
      t.apres_nome = r.text(i, 13);
      t.dev_nome = r.text(i, 14);
      t.ced_codigo = r.text(i, 15);
      t.tit_nossonumero = r.text(i, 16);
      t.proc_ds_protocolo = r.text(i, 17);
      t.proc_ds_data = date(r, i, 18);
      t.proc_ds_zadodovu = r.text(i, 19);
      t.proc_oc_tipo = r.text(i, 20);
      t.proc_oc_data = date(r, i, 21);
      t.proc_oc_irregularidade = r.text(i, 22);
      t.proc_zadodovu_custas = money(r, i, 23);
      t.proc_centralizadora = r.text(i, 24);
      t.SN = ks[k].marcado;
      rows.push_back(std::move(t));
    }
  }
  return rows;
}

// Ignores the marks. For paid rows tit_saldo is the protested value plus proc_ds_vrsvalor, so
// 100.00 and 5.00 count as 105.00.
Money SaldoPagos(const std::vector<TituloRetorno>& rows) {
  Money s;
  for (const TituloRetorno& r : rows)
    if (r.proc_oc_tipo == QLatin1String("1")) s += r.tit_saldo;
  return s;
}

// Goes by the mark and ignores the type. With an unmarked paid row of 105.00 and a marked returned
// row of 50.00, this gives 50.00 while SaldoPagos gives 105.00.
Money SaldoMarcados(const std::vector<TituloRetorno>& rows) {
  Money s;
  for (const TituloRetorno& r : rows)
    if (r.SN) s += r.tit_saldo;
  return s;
}

QString TextoRepasse(const Money& valor) { return QStringLiteral("VALOR DO REPASSE: ") + moeda(valor, QStringLiteral("R$ ")); }

// Adds one record per marked row and clears nothing first, so a second call on the same model adds
// the rows again.
void PreencherModelo(TProtestoCraRetorno& modelo, const std::vector<TituloRetorno>& rows) {
  for (const TituloRetorno& t : rows) {
    if (!t.SN) continue;
    CraRetornoRegistroPtr r = modelo.AddRetorno();
    // Amounts are passed as whole cents, 150.25 as 15025, and an invalid date as 0, because
    // CraDateValue is called only for valid ones.
    r->SetID(t.id)
        .SetCedCodigo(t.ced_codigo)
        .SetTituloNossoNumero(t.tit_nossonumero)
        .SetTitValor(cents(t.tit_valor))
        .SetTitSaldo(cents(t.tit_saldo))
        .SetOcorrenciaNumero(t.proc_oc_tipo)
        .SetOcorrenciaData(t.proc_oc_data.isValid() ? CraDateValue(t.proc_oc_data) : 0)
        .SetCustas(cents(t.proc_zadodovu_custas))
        .SetDsProtocolo(t.proc_ds_protocolo)
        .SetDsData(t.proc_ds_data.isValid() ? CraDateValue(t.proc_ds_data) : 0)
        .SetIrregularidade(t.proc_oc_irregularidade.left(2))
        .SetEspecie(t.tit_especie_sigla);
  }
}

// Uses the same conditions as the two updates in Estornar, so it tells how many titles a reversal
// for that date would touch. The OR counts a title once even if both of its dates match.
int ContarRetorno(DbConnection& db, const QString& codigo, const QDate& data) {
  const DbResult r = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto WHERE apres_cpf_cnpj = %1"
                                             " AND (proc_retorno_data = %2 OR proc_ret_canc_data = %2)")
                                  .arg(db.quote(codigo), dateSql(data)));
  return r.rowCount() > 0 ? r.text(0, 0).toInt() : 0;
}

// The return and the cancellation are cleared by separate updates because a title may have
// reported them on different days; only the pair bearing this date is reset. Number and date go
// together: Consultas looks for pending titles by the number and for redone ones by the date. The
// matching return records are deleted in the same batch.
void Estornar(DbConnection& db, const QString& codigo, const QDate& data) {
  const QString c = db.quote(codigo);
  const QString d = dateSql(data);
  db.executeUnit(QStringLiteral(
                     "/*ERRO_PRT_000821*/\r"
                     "UPDATE tb_protesto SET proc_retorno_numero = NULL, proc_retorno_data = NULL"
                     " WHERE apres_cpf_cnpj = %1 AND proc_retorno_data = %2;\r"
                     "UPDATE tb_protesto SET proc_ret_canc_numero = NULL, proc_ret_canc_data = NULL"
                     " WHERE apres_cpf_cnpj = %1 AND proc_ret_canc_data = %2;\r"
                     "DELETE FROM tb_protesto_cra_retornos WHERE apresentante = %1 AND data = %2;\r")
                     .arg(c, d));
}

// Fixes the column order of the CSV. Each field name must be one that Celula knows, or the column
// comes out empty; two columns share the heading "Data" and differ only by that name. The list is
// built once, so the returned reference stays valid.
const std::vector<ColunaRetorno>& Colunas() {
  static const std::vector<ColunaRetorno> c = {
      {"numero", "Número"},
      {"data", "Data"},
      {"ap_livro", "Livro"},
      {"ap_folha", "Folha"},
      {"tit_especie_sigla", "Espécie"},
      {"tit_numero", "Nº Título"},
      {"tit_venc", "Vencimento"},
      {"tit_valor", "Valor"},
      {"tit_saldo", "Saldo"},
      {"dev_nome", "Devedor [Nome]"},
      {"proc_ds_protocolo", "Distribuição"},
      {"proc_ds_data", "Data Distribuição"},
      {"proc_ocorrencia", "Ocorrência"},
      {"proc_oc_data", "Data"},
      {"proc_oc_irregularidade", "Irregularidade"},
      {"proc_zadodovu_custas", "Custas"},
  };
  return c;
}

QString Celula(const TituloRetorno& r, const char* campo) {
  const QString f = QString::fromLatin1(campo);
  auto d = [](const QDate& x) { return x.isValid() ? x.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
  // Fills numbers to six digits without cutting longer ones: "123" becomes "000123" and "1234567"
  // stays. Empty or non-numeric text is returned unchanged.
  auto seis = [](const QString& n) {
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')) : n;
  };
  if (f == QLatin1String("numero")) return seis(QString::number(r.numero));
  if (f == QLatin1String("data")) return d(r.data);
  if (f == QLatin1String("ap_livro")) return r.ap_livro;
  if (f == QLatin1String("ap_folha")) return r.ap_folha;
  if (f == QLatin1String("tit_especie_sigla")) return r.tit_especie_sigla;
  if (f == QLatin1String("tit_numero")) return r.tit_numero;
  if (f == QLatin1String("tit_venc")) return r.tit_venc;
  if (f == QLatin1String("tit_valor")) return moeda(r.tit_valor, QStringLiteral("R$  "));
  if (f == QLatin1String("tit_saldo")) return moeda(r.tit_saldo, QStringLiteral("R$  "));
  if (f == QLatin1String("dev_nome")) return r.dev_nome;
  if (f == QLatin1String("proc_ds_protocolo")) return seis(r.proc_ds_protocolo);
  if (f == QLatin1String("proc_ds_data")) return d(r.proc_ds_data);
  if (f == QLatin1String("proc_ocorrencia")) return r.proc_ocorrencia();
  if (f == QLatin1String("proc_oc_data")) return d(r.proc_oc_data);
  if (f == QLatin1String("proc_oc_irregularidade")) return r.proc_oc_irregularidade;
  if (f == QLatin1String("proc_zadodovu_custas")) return moeda(r.proc_zadodovu_custas, QStringLiteral("R$ "));
  return QString();
}

// Writes every row, marked or not, under a heading line. Each cell brings its own semicolon, so
// lines also end with one, as in "000123";"05/03/2024"; and so on.
QByteArray ExportarCsv(const std::vector<TituloRetorno>& rows) {
  // A double quote inside a cell is doubled, so the cell still ends where it should.
  auto cell = [](QString s) { return QLatin1Char('"') + s.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\";"); };
  QString out;
  for (const ColunaRetorno& c : Colunas()) out += cell(QString::fromUtf8(c.titulo));
  out += QStringLiteral("\r\n");
  for (const TituloRetorno& r : rows) {
    for (const ColunaRetorno& c : Colunas()) out += cell(Celula(r, c.campo));
    out += QStringLiteral("\r\n");
  }
  QString safe;
  // Characters that CP1252 lacks become question marks before encoding, so the rest of the text is
  // kept.
  for (QChar ch : out) safe += Cp1252::canEncode(QString(ch)) ? ch : QChar(u'?');
  return Cp1252::encode(safe);
}

// First and Last are 1-based and inclusive, so 2 to 4 is three characters wide. Numbers are filled
// with zeros on the left, "7" giving "007", and text with blanks on the right; an empty value
// gives all zeros or all blanks. Longer values keep their leftmost characters even when numeric,
// "1234" giving "123", so numbers have to fit the width.
QString FitCraField(int First, int Last, bool Numeric, const QString& Value) {
  const int w = Last - First + 1;
  QString v = Numeric ? Value.rightJustified(w, u'0') : Value.leftJustified(w, u' ');
  return v.left(w);
}

// Only reads from the database. Every title listed for the date goes into the file whatever its
// mark, and an empty listing throws before anything is built.
QByteArray RefazerArquivo(DbConnection& db, const Refazer& pedido) {
  std::vector<TituloRetorno> rows = Listar(db, pedido.codigo, pedido.data);
  if (rows.empty()) throw Exception(QStringLiteral("ERRO: Nenhum titulo selecionado!"));
  const QString c = db.quote(pedido.codigo);
  // With no outer FROM, this yields one row even for an unknown presenter, so row 0 can be read
  // directly. The number is the highest one used plus 1, or 1 when there is none, and a missing
  // pg_da counts as 'NÃO'.
  const DbResult q = db.query(
      QStringLiteral("SELECT IFNULL((SELECT MAX(proc_retorno_numero) FROM tb_protesto WHERE apres_cpf_cnpj = %1"
                     " AND proc_eletronico = 'SIM'), 0) + 1,"
                     " IFNULL((SELECT pg_da FROM tb_protesto_apresentantes WHERE CPF_CNPJ = %1 LIMIT 1), 'NÃO'),"
                     " (SELECT c.VALOR FROM sistema_cadastro c WHERE c.CODIGO = 'DSPCRAIBG' LIMIT 1)")
          .arg(c));
  const QString numero = q.text(0, 0);
  const bool semTaxa = q.text(0, 1).trimmed() == QLatin1String("SIM");
  const QString ibge = q.text(0, 2);
  const QString nome = rows.front().apres_nome;
  const QString hoje = pedido.hoje.toString(QStringLiteral("ddMMyyyy"));
  // a and b are the first and last positions, n marks a numeric field and v is its value.
  struct Campo {
    int a, b;
    bool n;
    QString v;
  };
  // Positions serve only to work out widths; the fields are simply joined. Each list must
  // therefore be in order, without gaps or overlaps, and end at 600, or everything after the slip
  // moves.
  auto linha = [](const QList<Campo>& campos) {
    QString l;
    for (const Campo& f : campos) l += FitCraField(f.a, f.b, f.n, f.v);
    return l;
  };
  QStringList out;
  // The header counts as record 1, which is why its last field is 0001 and the titles start at 2.
  out << linha({{1, 1, false, QStringLiteral("0")},
                {2, 4, true, pedido.codigo},
                {5, 44, false, nome},
                {45, 52, false, hoje},
                {53, 61, false, QStringLiteral("SDTBFORTP")},
                {62, 67, true, numero},
                {68, 71, true, QString::number(rows.size())},
                {72, 83, true, QString()},
                {84, 89, true, rows.front().proc_centralizadora},
                {90, 92, true, QStringLiteral("043")},
                {93, 99, true, ibge},
                {100, 596, false, QString()},
                {597, 600, true, QStringLiteral("0001")}});
  int pagos = 0;
  for (const TituloRetorno& r : rows)
    if (r.proc_ocorrencia() == QLatin1String("PAGO")) ++pagos;
  // The paid rows are counted beforehand because each one carries an equal share of the transfer
  // fee: 10.00 over three gives 3.33. The share stays zero when pg_da is SIM, and testing pagos
  // first avoids a division by zero.
  const Money parte = pagos > 0 && !semTaxa ? Money::fromUnits(pedido.ted.rounded(2).units() / pagos).rounded(2) : Money();
  qint64 soma = 0;
  auto digitos = [](const Money& m) { return QString::number(cents(m)); };
  for (size_t i = 0; i < rows.size(); ++i) {
    const TituloRetorno& r = rows[i];
    const bool pago = r.proc_ocorrencia() == QLatin1String("PAGO");
    // An invalid date gives empty text, which the non-numeric date fields turn into eight blanks.
    const auto d = [](const QDate& x) { return x.isValid() ? x.toString(QStringLiteral("ddMMyyyy")) : QString(); };
    // Empty values are deliberate fillers, zeros in numeric fields and blanks in the others. The
    // record number is i + 2 because the header took 1: three titles get 0002 to 0004.
    out << linha({{1, 1, false, QStringLiteral("1")},
                  {2, 4, true, pedido.codigo},
                  {5, 19, false, r.ced_codigo},
                  {20, 168, false, QString()},
                  {169, 176, true, QString()},
                  {177, 198, false, QString()},
                  {199, 213, false, r.tit_nossonumero},
                  {214, 243, false, QString()},
                  {244, 246, true, QStringLiteral("1")},
                  {247, 260, true, digitos(r.tit_valor)},
                  {261, 274, true, digitos(r.tit_saldo)},
                  {275, 445, false, QString()},
                  {446, 447, true, r.proc_ds_zadodovu.trimmed()},
                  {448, 457, true, r.proc_ds_protocolo},
                  {458, 458, false, r.proc_oc_tipo},
                  {459, 466, false, d(r.proc_ds_data)},
                  {467, 476, true, QString::number(r.proc_zadodovu_custas.units() / (Money::kScale / 100))},
                  {477, 477, false, QString()},
                  {478, 485, false, d(r.proc_oc_data)},
                  {486, 487, false, r.proc_oc_irregularidade.mid(0, 2)},
                  {488, 507, false, QString()},
                  {508, 557, true, QString()},
                  {558, 565, false, r.proc_oc_irregularidade.mid(2, 8)},
                  {566, 567, true, QString()},
                  {568, 577, true, pago ? digitos(parte) : QStringLiteral("0")},
                  {578, 596, false, QString()},
                  {597, 600, true, QString::number(i + 2)}});
    // Adds the same cents written in positions 261 to 274, for every row and not just the paid
    // ones, so the trailer total agrees with the records. Balances of 105.00 and 50.00 give 15500.
    soma += cents(r.tit_saldo);
  }
  // Closes the sequence after the header and the titles: with three titles, the trailer is record
  // 0005.
  out << linha({{1, 1, false, QStringLiteral("9")},
                {2, 4, true, pedido.codigo},
                {5, 44, false, nome},
                {45, 52, false, hoje},
                {53, 57, true, QString::number(rows.size())},
                {58, 75, true, QString::number(soma)},
                {76, 596, false, QString()},
                {597, 600, true, QString::number(rows.size() + 2)}});
  QString text;
  for (const QString& l : out) text += l + QStringLiteral("\r\n");
  QString safe;
  // The replacement is one character for one, and CP1252 uses one byte per character, so each
  // record keeps its 600 bytes before the line break.
  for (QChar ch : text) safe += Cp1252::canEncode(QString(ch)) ? ch : QChar(u'?');
  return Cp1252::encode(safe);
}

}  // namespace RetornoEletronico
