/*
 * Chooses the number and protest office of a new distribution row and saves manual entries. A
 * proposal takes the last row's number plus one and the next office in the list, and it can be
 * read without a lock. insertManual reads it again inside underLock, tests the number with exists,
 * builds the protocol and inserts the row in the same transaction. The office list comes from
 * parse as two-digit texts, and indexOf formats the office it looks for in the same way.
 */
#include "protest_exchange/distribution/DistributionNumbering.h"

#include <QSet>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "protest_exchange/distribution/DistributionProtocol.h"

namespace {

QString twoDigits(int office) { return QStringLiteral("%1").arg(office, 2, 10, QLatin1Char('0')); }

// The window's entry columns: the manual insert writes only these.
const QSet<QString>& entryColumns() {
  // Names are kept in lower case because isEntryColumn lowers its argument before the lookup.
  static const QSet<QString> c = [] {
    QSet<QString> s;
    for (const char* n :
         {"chave", "proc_ds_pgcustas", "proc_ds_selo", "proc_status", "tit_especie_sigla", "tit_especie",
          "tit_endosso", "tit_aceite", "tit_motivo", "tit_dtemissao", "tit_dtvencimento", "tit_nosson",
          "tit_numero", "tit_vr_total", "tit_vr_saldo", "apres_cpf_cnpj", "apres_nome", "apres_cep",
          "apres_endereco", "apres_bairro", "apres_cidade", "apres_uf", "dev_cpf_cnpj", "dev_nome", "dev_cep",
          "dev_endereco", "dev_bairro", "dev_cidade", "dev_uf", "sac_cpf_cnpj", "sac_nome", "sac_endereco",
          "sac_cep", "sac_cidade", "sac_uf", "ced_cpf_cnpj", "ced_nome", "ced_codigo", "observacao"})
      s.insert(QString::fromLatin1(n));
    return s;
  }();
  return c;
}
}  // namespace

namespace DistributionOffices {

QStringList parse(const QString& setting) {
  QStringList out;
  for (const QString& raw : setting.trimmed().split(QLatin1Char(','))) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    bool ok = false;
    const int n = item.toInt(&ok);
    if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(item));
    out << twoDigits(n);
  }
  // The list is never empty, so a rotation always has an office to give; a setting of only blanks
  // and commas ends up here.
  if (out.isEmpty()) out << QStringLiteral("00");
  return out;
}

int indexOf(const QStringList& offices, int office) { return offices.indexOf(twoDigits(office)); }

QString next(const QStringList& offices, int last) {
  if (offices.isEmpty()) return QStringLiteral("00");
  const int i = indexOf(offices, last);
  // With offices 01, 02 and 03, last 2 gives 03, while last 3 and an unlisted 7 both give 01.
  if (i < 0 || i + 1 >= offices.size()) return offices.first();
  return offices.at(i + 1);
}

}  // namespace DistributionOffices

namespace DistributionNumbering {

// Only manual rows are followed, so the number can already belong to an electronic row;
// insertManual finds that out through exists. With no manual row the defaults stay: number 1 and
// the office after 0.
DistributionProposal proposeManual(DbConnection& db, const QStringList& offices) {
  DistributionProposal p;
  // The greatest manual number through (proc_ds_eletronico, id).
  const DbResult r = db.query(QStringLiteral(
      "SELECT id + 1, proc_ds_zadodovu, apres_cpf_cnpj, apres_nome FROM tb_pt_distribuicao\r"
      "WHERE id = (SELECT MAX(id) FROM tb_pt_distribuicao WHERE proc_ds_eletronico = 0)"));
  if (r.rowCount() > 0) {
    p.id = r.text(0, 0).toLongLong();
    p.lastOffice = r.text(0, 1).toInt();
    p.apresCpfCnpj = r.text(0, 2);
    p.apresNome = r.text(0, 3);
  }
  p.office = DistributionOffices::next(offices, p.lastOffice);
  // Only a free seal is offered; the choice reserves it.
  const DbResult s = db.query(QStringLiteral(
      "SELECT selo FROM caixa_selos_estoque WHERE tipo = 1 AND UTILIZADO IS NULL AND EMPENHO IS NULL\r"
      "ORDER BY selo LIMIT 1"));
  if (s.rowCount() > 0) p.selo = s.text(0, 0);
  return p;
}

DistributionProposal proposeRemessa(DbConnection& db, const QStringList& offices) {
  DistributionProposal p;
  // On an empty table ifnull turns the missing maximum into 0, no row matches, and number 1 is
  // kept.
  const DbResult r = db.query(QStringLiteral(
      "select id, proc_ds_zadodovu from tb_pt_distribuicao\r"
      "where id = (select ifnull(max(id),0) from tb_pt_distribuicao)"));
  if (r.rowCount() > 0) {
    p.id = r.text(0, 0).toLongLong() + 1;
    p.lastOffice = r.text(0, 1).toInt();
  }
  p.office = DistributionOffices::next(offices, p.lastOffice);
  return p;
}

bool exists(DbConnection& db, qint64 id) {
  const DbResult r = db.query(QStringLiteral("SELECT Count(ID) FROM TB_PT_DISTRIBUICAO WHERE ID = %1").arg(id));
  return r.rowCount() > 0 && r.text(0, 0).toLongLong() > 0;
}

void underLock(DbConnection& db, const std::function<void()>& work) {
  // Each read after the lock sees what the desk before committed; the bump
  // makes two desks' units conflict on a cluster as well, where the lock
  // does not reach the other nodes.
  WriteRetry::run(db, [&] {
    // FOR UPDATE holds the row until the transaction ends, so a second desk waits here before its
    // work reads any number.
    db.query(QStringLiteral("SELECT versao FROM tb_pt_distribuicao_numeracao WHERE id = 1 FOR UPDATE"));
    work();
    db.exec(QStringLiteral("/*ERRO_DST_000020*/\rUPDATE tb_pt_distribuicao_numeracao SET versao = versao + 1 "
                           "WHERE id = 1"));
  });
}

bool isEntryColumn(const QString& column) { return entryColumns().contains(column.toLower()); }

ManualResult insertManual(DbConnection& db, const QStringList& offices, const ManualEntry& entry) {
  // Column names go into the statement unquoted, so each one is checked against the entry list
  // before the statement is built.
  for (const auto& [column, value] : entry.values)
    if (!isEntryColumn(column)) throw Exception(QStringLiteral("Campo desconhecido: ") + column);
  // Fixed before the lock, so the protocol and PROC_DS_DATA get the same day even when the unit is
  // repeated across midnight.
  const QDate date = entry.date.isValid() ? entry.date : QDate::currentDate();
  ManualResult out;
  underLock(db, [&] {
    if (entry.id > 0) {
      out.id = entry.id;
      out.office = entry.office;
    } else {
      const DistributionProposal p = proposeManual(db, offices);
      out.id = p.id;
      out.office = p.office.toInt();
    }
    // Checked under the lock for chosen and proposed numbers alike; the exception leaves the unit
    // before the insert.
    if (exists(db, out.id)) throw EDistributionNumberTaken(out.id);
    out.protocolo = DistributionProtocol::compose(date, out.office, out.id);
    QString sql = QStringLiteral("/*ERRO_DST_000001*/\rINSERT INTO tb_pt_distribuicao SET\r  ID=%1\r, PROC_PROTOCOLO=%2"
                                 "\r, PROC_DS_ZADODOVU=%3\r, PROC_DS_DATA=%4")
                      .arg(out.id)
                      .arg(db.quote(out.protocolo))
                      .arg(out.office)
                      .arg(db.literal(date));
    for (const auto& [column, value] : entry.values)
      sql += QStringLiteral("\r, ") + column.toUpper() + QLatin1Char('=') + db.literal(value);
    db.exec(sql);
  });
  return out;
}

}  // namespace DistributionNumbering
