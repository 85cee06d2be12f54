/*
 * Builds the SELECT texts behind the remittance lists and converts result rows and settings into
 * the structs the file writer takes. Both title lists come from the same column builder and differ
 * in the amount expression, the filter and its values, so one row reader serves either by column
 * alias. Nothing here runs a query: the SQL goes back as text, and the caller passes the result
 * in.
 */
#include "protest/boleto/BoletoRemessaConsulta.h"

#include "core/db/DbConnection.h"
#include "protest/worklist/FeeTerms.h"

namespace {

// One expression serves as the listed deadline, as the fallback for a missing stored due date and
// as the filter against today, so the three cannot drift apart.
const QString kDataLimite = QStringLiteral("sistema_funcoes_IncDiaUtil(t.ap_notdata, 3)");

// The text ends after the FROM clause, so the caller appends its own WHERE, and vrTotal has to use
// the alias t. The two-argument arg() fills both markers in one pass, so a percent sign inside
// vrTotal is not taken for a marker.
QString colunas(const QString& vrTotal) {
  return QStringLiteral(
             "SELECT t.id, t.numero, t.dev_nome, t.dev_cpf_cnpj AS dev_doc, "
             "CONCAT_WS(' ', t.dev_endereco, t.dev_cidade, t.dev_uf) AS dev_end, t.dev_cep, t.tit_numero, "
             "t.tit_dataemissao AS emissao, %1 AS datalimite, ROUND(t.tit_valorprotestado, 2) AS vr_protestado, "
             "%2 AS vr_total, COALESCE(t.ap_boleto_vencimento, %1) AS ap_boleto_vencimento "
             "FROM tb_protesto t ")
      .arg(kDataLimite, vrTotal);
}

// NULL becomes an invalid QDate. Cutting to ten characters drops a time part: "2024-05-10
// 00:00:00" is read as 2024-05-10.
QDate data(const DbResult& r, int row, int col) {
  return r.isNull(row, col) ? QDate() : QDate::fromString(r.text(row, col).left(10), Qt::ISODate);
}

}  // namespace

namespace BoletoRemessaConsulta {

// The IS NULL tests are needed because comparing NULL with <> or < yields NULL, which would drop
// the row. A NULL protested value counts as 0, so the amount is then the fees alone.
QString sqlTitulosSemBoleto() {
  return colunas(QStringLiteral("ROUND(COALESCE(t.tit_valorprotestado, 0) + ") + FeeTerms::sql(FeeTerms::boletoCustas()) +
                 QStringLiteral(", 2)")) +
         QStringLiteral(
             "WHERE t.situacao = 'APONTADO' AND (t.ap_boleto_remessa IS NULL OR t.ap_boleto_remessa < 1) "
             "AND (t.ap_notforma IS NULL OR t.ap_notforma <> 'EDITAL') "
             "AND t.ap_notdata IS NOT NULL AND t.ap_notdata >= t.data AND ") +
         kDataLimite +
         QStringLiteral(" >= CURDATE() AND (t.custas_aguardar IS NULL OR t.custas_aguardar <> 'SIM') "
                        "ORDER BY t.numero");
}

QString sqlRemessasDoDia(DbConnection& db, const QDate& emissao) {
  return QStringLiteral(
             "SELECT DISTINCT t.ap_boleto_remessa FROM tb_protesto t WHERE t.ap_boleto_emissao = %1 "
             "AND t.ap_boleto_remessa IS NOT NULL ORDER BY t.ap_boleto_remessa")
      .arg(db.quote(emissao.toString(Qt::ISODate)));
}

// The arg() calls bind to the WHERE literal alone, not to the column text before it.
QString sqlTitulosDaRemessa(DbConnection& db, const QDate& emissao, int remessa) {
  return colunas(QStringLiteral("ROUND(t.ap_boleto_valor, 2)")) +
         QStringLiteral("WHERE t.ap_boleto_emissao = %1 AND t.ap_boleto_remessa = %2 ORDER BY t.numero")
             .arg(db.quote(emissao.toString(Qt::ISODate)))
             .arg(remessa);
}

// vr_protestado may be absent from the result; its amount then stays at the default. An amount
// that does not parse becomes a default Money and the row is kept.
QList<BoletoRemessaTitulo> titulos(const DbResult& r) {
  const int id = r.columnIndex(u"id"), numero = r.columnIndex(u"numero"), nome = r.columnIndex(u"dev_nome"),
            doc = r.columnIndex(u"dev_doc"), end = r.columnIndex(u"dev_end"), cep = r.columnIndex(u"dev_cep"),
            emissao = r.columnIndex(u"emissao"), limite = r.columnIndex(u"datalimite"),
            total = r.columnIndex(u"vr_total"), protestado = r.columnIndex(u"vr_protestado"), venc = r.columnIndex(u"ap_boleto_vencimento");
  QList<BoletoRemessaTitulo> l;
  l.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) {
    BoletoRemessaTitulo t;
    t.id = r.text(i, id).toInt();
    t.numero = r.text(i, numero).toInt();
    t.devNome = r.text(i, nome);
    t.devDoc = r.text(i, doc);
    t.devEnd = r.text(i, end);
    t.devCep = r.text(i, cep);
    t.emissao = data(r, i, emissao);
    t.dataLimite = data(r, i, limite);
    t.vencimentoGravado = data(r, i, venc);
    t.vrTotal = Money::parseDecimal(r.text(i, total)).value_or(Money());
    if (protestado >= 0) t.vrProtestado = Money::parseDecimal(r.text(i, protestado)).value_or(Money());
    l << t;
  }
  return l;
}

BoletoRemessaCedente cedente(const std::function<QString(const QString&)>& valor) {
  BoletoRemessaCedente c;
  c.razaoSocial = valor(QStringLiteral("CADGRLRZO"));
  c.banco = valor(QStringLiteral("PRTBLTCBC"));
  c.agencia = valor(QStringLiteral("PRTBLTAGN"));
  c.conta = valor(QStringLiteral("PRTBLTCCN"));
  c.contaDigito = valor(QStringLiteral("PRTBLTCCD"));
  c.codigoEmpresa = valor(QStringLiteral("PRTBLTCDC"));
  c.carteira = valor(QStringLiteral("PRTBLTCRT"));
  c.prefixo = valor(QStringLiteral("PRTBLTPFX"));
  return c;
}

}  // namespace BoletoRemessaConsulta
