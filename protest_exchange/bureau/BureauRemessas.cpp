/*
 * Queries and stamps the titles of tb_protesto that go into remittances. A title carries two
 * separate stamps, pt_serasa_numero for its protest and ca_serasa_numero for its cancellation, and
 * a null or zero stamp means not yet sent. Pendentes lists what is unsent, ProximoNumero gives the
 * number that Carimbar must be called with, and DaRemessa and Numeros read back what was stamped.
 * The Cenprot functions select stamped protests and build a file name.
 */
#include "protest_exchange/bureau/BureauRemessas.h"

#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {


// The date must be valid: an invalid one gives a pair of quotes with nothing between them.
QString dateLiteral(const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

// Reads the columns by position, so the indexes must follow the SELECT list of listSql. Column 4
// is passed over because situacao comes in as an argument.
void appendRows(DbConnection& db, const QString& sql, const QString& situacao, std::vector<RemessaRow>& out) {
  const DbResult r = db.query(sql);
  out.reserve(out.size() + size_t(r.rowCount()));
  // A null date stays an invalid QDate here, not the zero date used for the file.
  auto date = [&](int row, int col) { return r.isNull(row, col) ? QDate() : DbText::toDate(r.text(row, col)); };
  for (int i = 0; i < r.rowCount(); ++i) {
    RemessaRow row;
    row.id = r.text(i, 0).toLongLong();
    row.numero = r.text(i, 1).toLongLong();
    row.dev_nome = r.text(i, 2);
    row.dev_cpf_cnpj = r.text(i, 3);
    row.situacao = situacao;
    row.pt_data = date(i, 5);
    row.ca_data = date(i, 6);
    row.tit_especie = r.text(i, 7);
    row.tit_valorprotestado = r.text(i, 8).toDouble();
    out.push_back(std::move(row));
  }
}

// The clauses are pasted in as they are, so callers must pass finished SQL. The three texts are
// replaced in one pass, so a percent sign inside one is not taken for a placeholder.
QString listSql(const QString& situacao, const QString& where, const QString& order) {
  return QStringLiteral("SELECT id, numero, dev_nome, dev_cpf_cnpj, '%1' AS situacao, pt_data, ca_data, tit_especie, "
                        "tit_valorprotestado FROM tb_protesto WHERE %2 ORDER BY %3")
      .arg(situacao, where, order);
}

// The leading 0 keeps IN (...) valid SQL for an empty list: no ids give "0", while 5 and 9 give
// "0,5,9". It relies on no title having id 0.
QString idList(const QList<qint64>& ids) {
  QStringList out{QStringLiteral("0")};
  for (const qint64 id : ids) out << QString::number(id);
  return out.join(QLatin1Char(','));
}

}  // namespace

namespace BureauRemessas {

// The closing date is included. A title already cancelled still needs its protest sent, so the
// first query accepts both situations; with neither stamp set and both dates in range, it is
// listed twice, once per situation.
std::vector<RemessaRow> Pendentes(DbConnection& db, const QDate& ate) {
  std::vector<RemessaRow> out;
  const QString d = dateLiteral(ate);
  appendRows(db,
             listSql(QStringLiteral("PROTESTADO"),
                     QStringLiteral("(pt_serasa_numero IS NULL OR pt_serasa_numero = 0) AND pt_data IS NOT NULL AND "
                                    "pt_data <= %1 AND situacao IN ('PROTESTADO', 'CANCELADO')")
                         .arg(d),
                     QStringLiteral("pt_data, numero")),
             QStringLiteral("PROTESTADO"), out);
  appendRows(db,
             listSql(QStringLiteral("CANCELADO"),
                     QStringLiteral("(ca_serasa_numero IS NULL OR ca_serasa_numero = 0) AND ca_data IS NOT NULL AND "
                                    "ca_data <= %1 AND situacao = 'CANCELADO'")
                         .arg(d),
                     QStringLiteral("ca_data, numero")),
             QStringLiteral("CANCELADO"), out);
  return out;
}

// Each query follows its own stamp, so a title protested and cancelled under the same number gives
// two rows.
std::vector<RemessaRow> DaRemessa(DbConnection& db, int numero) {
  std::vector<RemessaRow> out;
  appendRows(db,
             listSql(QStringLiteral("PROTESTADO"), QStringLiteral("pt_serasa_numero = %1").arg(numero),
                     QStringLiteral("pt_data, numero")),
             QStringLiteral("PROTESTADO"), out);
  appendRows(db,
             listSql(QStringLiteral("CANCELADO"), QStringLiteral("ca_serasa_numero = %1").arg(numero),
                     QStringLiteral("ca_data, numero")),
             QStringLiteral("CANCELADO"), out);
  return out;
}

// Both stamps share one numbering: with highest values 41 and 42 the result is 43. MAX over no
// values is null and would make GREATEST null, so each side falls back to 0 and an unstamped table
// gives 1.
int ProximoNumero(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral(
      "SELECT GREATEST(IFNULL((SELECT MAX(pt_serasa_numero) FROM tb_protesto), 0),"
      " IFNULL((SELECT MAX(ca_serasa_numero) FROM tb_protesto), 0)) + 1"));
  return r.rowCount() > 0 ? r.text(0, 0).toInt() : 1;
}

// UNION drops numbers found under both stamps. Limiting each half to its 240 highest loses
// nothing, since the 240 highest of the union must be among them. Numbers are filled to six
// digits, so 42 reads "000042".
QStringList Numeros(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral(
      "SELECT n FROM ("
      "(SELECT DISTINCT pt_serasa_numero AS n FROM tb_protesto WHERE pt_serasa_numero IS NOT NULL"
      " ORDER BY pt_serasa_numero DESC LIMIT 240)"
      " UNION "
      "(SELECT DISTINCT ca_serasa_numero AS n FROM tb_protesto WHERE ca_serasa_numero IS NOT NULL"
      " ORDER BY ca_serasa_numero DESC LIMIT 240)"
      ") AS numeros ORDER BY n DESC LIMIT 240"));
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i) out << QString::number(r.text(i, 0).toLongLong()).rightJustified(6, u'0');
  return out;
}

// The null-or-zero condition repeats the test of the pending list at the moment of writing, so a
// title stamped in the meantime keeps its number.
QString ScriptCarimbo(int numero, const QList<qint64>& protestos, const QList<qint64>& cancelamentos) {
  return QStringLiteral(
             "/*ERRO_PRT_000001*/\r"
             "UPDATE tb_protesto SET pt_serasa_numero = %1, pt_serasa_data = CURDATE()"
             " WHERE id IN (%2) AND (pt_serasa_numero IS NULL OR pt_serasa_numero = 0);\r"
             "UPDATE tb_protesto SET ca_serasa_numero = %1, ca_serasa_data = CURDATE()"
             " WHERE id IN (%3) AND (ca_serasa_numero IS NULL OR ca_serasa_numero = 0);")
      .arg(numero)
      .arg(idList(protestos), idList(cancelamentos));
}

void Carimbar(DbConnection& db, int numero, const QList<qint64>& protestos, const QList<qint64>& cancelamentos) {
  const QString script = ScriptCarimbo(numero, protestos, cancelamentos);
  // Each read after the lock sees what the desk before committed; the bump
  // makes two desks' units conflict on a cluster as well.
  WriteRetry::run(db, [&] {
    // The lock comes before the free number is computed; in the reverse order two desks could both
    // arrive at the same number.
    db.query(QStringLiteral("SELECT versao FROM tb_protesto_remessa_numeracao WHERE id = 1 FOR UPDATE"));
    const int livre = ProximoNumero(db);
    // The number was chosen before the lock. If the caller holds 43 and another desk has since
    // stamped 43, livre is 44 and this throws before any title is updated.
    if (livre != numero) throw ERemessaNumeroTomado(numero, livre);
    ExecInTransaction(script, &db);
    db.exec(QStringLiteral("/*ERRO_PRT_000002*/\rUPDATE tb_protesto_remessa_numeracao SET versao = versao + 1 "
                           "WHERE id = 1"));
  });
}

// Takes protests of the last five years that are still in force, already stamped and have a debtor
// document. IFNULL makes null stamps and documents fail the tests just like 0 and empty text.
QList<int> CenprotIds(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral(
      "SELECT id FROM tb_protesto WHERE situacao = 'PROTESTADO'"
      " AND pt_data >= DATE_SUB(CURDATE(), INTERVAL 5 YEAR)"
      " AND IFNULL(pt_serasa_numero, 0) > 0 AND IFNULL(dev_cpf_cnpj, '') <> '' ORDER BY id"));
  QList<int> out;
  out.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0).toInt();
  return out;
}

QString CenprotFileName(const QString& uf, const QString& ibge, const QString& cartorio, const QDate& hoje) {
  bool ok = false;
  // Going through a number drops spaces and leading zeros before the fill to two digits: "SP",
  // "123" and " 003 " give "SP-12303P", then the date and "01". Three-digit numbers stay whole;
  // empty or non-numeric text throws.
  const int n = cartorio.trimmed().toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(cartorio));
  return uf + QLatin1Char('-') + ibge + QString::number(n).rightJustified(2, u'0') + QLatin1Char('P') +
         hoje.toString(QStringLiteral("yyMMdd")) + QStringLiteral("01");
}

}  // namespace BureauRemessas
