/*
 * Turns the CRA's withdrawal and cancellation requests into title rows and then confirms them.
 * Titulos finds the rows by protocol, and the two readers choose from them what the clerk may
 * confirm. The list may be out of date by the time it is confirmed, so both confirmations go
 * through emTransacao: it locks the ids that still meet the condition, builds one script for just
 * those, sends it and returns their number. A title that changed meanwhile is left out of the
 * update, the audit and the count.
 */
#include "protest_exchange/electronic/SolicitacoesCra.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <functional>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Cp1252.h"
#include "protest/record/Auditoria.h"
#include "protest_exchange/cra/CraLayout.h"
#include "protest_exchange/electronic/TituloLinha.h"

namespace {

// Only the last empty piece is dropped, the one a final line end leaves: "A", CR LF, "B", CR LF
// gives two lines, while blank lines inside the file stay. An empty file gives an empty list.
QStringList lerLinhas(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível abrir o arquivo: ") + FileName);
  QString text = Cp1252::decode(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList l = text.split(u'\n');
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  return l;
}

using TituloLinha::date;

// An empty list would produce "IN ()", which MySQL rejects, so the callers return before building
// the query when there are no protocols.
QString in(DbConnection& db, const QStringList& protocolos) {
  QStringList q;
  for (const QString& p : protocolos) q << db.quote(p);
  return q.join(QLatin1Char(','));
}

QString ids(const std::vector<TituloSolicitacao>& rows) {
  QStringList out;
  for (const TituloSolicitacao& r : rows) out << QString::number(r.id);
  return out.join(QLatin1Char(','));
}

// The day comes from the database server, so all desks stamp the same date whatever their own
// clocks say. The text is yyyy-MM-dd, ready to be put into the SQL.
QString dataServidor(DbConnection& db) { return db.query(QStringLiteral("SELECT CURDATE()")).text(0, 0); }

// The titles of ids still in `condicao`, locked in the caller's transaction.
QList<qint64> travar(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& condicao) {
  // Ordering by id makes two desks that confirm overlapping lists ask for their locks in the same
  // order, which lowers the risk of a deadlock. Fewer ids than rows may come back.
  const DbResult r = db.query(QStringLiteral("SELECT id FROM tb_protesto WHERE id IN (%1) AND %2 ORDER BY id FOR UPDATE")
                                  .arg(ids(rows), condicao));
  QList<qint64> out;
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0).toLongLong();
  return out;
}

// Runs the script built for the locked ids in one transaction.
int emTransacao(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& condicao,
                const std::function<QString(const QList<qint64>&)>& script) {
  // Without this return, the lock query would be built with an empty id list.
  if (rows.empty()) return 0;
  // Two desks on two nodes of a cluster both lock the rows on their own node;
  // the later one conflicts at commit and is repeated, and then finds them
  // taken.
  return WriteRetry::run(db, [&] {
    // The lock query is part of the repeated block, so each attempt decides again which titles are
    // left. The script is built from this result and not from rows.
    const QList<qint64> alvo = travar(db, rows, condicao);
    if (!alvo.isEmpty()) db.executeUnit(script(alvo));
    return int(alvo.size());
  });
}

}  // namespace

namespace SolicitacoesCra {

// condicao is raw SQL joined with AND, so it must be fixed text and not user input. One protocol
// may match several rows.
std::vector<TituloSolicitacao> Titulos(DbConnection& db, const QStringList& protocolos, const QString& condicao) {
  std::vector<TituloSolicitacao> out;
  if (protocolos.isEmpty()) return out;
  // The column order is a contract: lerInicio reads positions 0 to 11 and the loop below reads 12
  // to 17. A new column belongs at the end, or both readers must move with it.
  const DbResult r = db.query(
      QStringLiteral("SELECT id, numero, data, ap_livro, ap_folha, ap_folhan, ap_flado, tit_especie_sigla, tit_endosso,"
                     " tit_venc, tit_numero, tit_valor, apres_nome, dev_nome, situacao, dv_data, pt_data,"
                     " proc_ds_protocolo FROM tb_protesto WHERE proc_ds_protocolo IN (%1)%2 ORDER BY id")
          .arg(in(db, protocolos), condicao.isEmpty() ? QString() : QStringLiteral(" AND ") + condicao));
  for (int i = 0; i < r.rowCount(); ++i) {
    TituloSolicitacao t;
    TituloLinha::lerInicio(r, i, t);
    t.apres_nome = r.text(i, 12);
    t.dev_nome = r.text(i, 13);
    t.situacao = r.text(i, 14);
    t.dv_data = date(r, i, 15);
    t.pt_data = date(r, i, 16);
    t.proc_ds_protocolo = r.text(i, 17);
    out.push_back(std::move(t));
  }
  return out;
}

// DataSet is added to, not replaced, so several files can be read into one list. Titles neither
// "APONTADO" nor "PROTESTADO" are passed over without a word in the warning.
QString ReadDPFile(DbConnection& db, const QString& FileName, std::vector<TituloSolicitacao>& DataSet) {
  const QStringList protocolos = CraDesistenciaProtocols(lerLinhas(FileName));
  const std::vector<TituloSolicitacao> titulos = Titulos(db, protocolos);
  QStringList protestados;
  for (const TituloSolicitacao& t : titulos)
    if (t.situacao == QLatin1String("PROTESTADO"))
      protestados << QStringLiteral("%1 - %2")
                         .arg(t.numero, 6, 10, QLatin1Char('0'))
                         .arg(t.pt_data.toString(QStringLiteral("dd/MM/yyyy")));
  // Duplicates are recognised by numero, not id. The set starts with the rows already in DataSet,
  // which covers a title named by an earlier file, and it grows in the loop, which covers one
  // found twice in this file.
  QSet<qint64> listados;
  for (const TituloSolicitacao& t : DataSet) listados.insert(t.numero);
  for (const TituloSolicitacao& t : titulos)
    if (t.situacao == QLatin1String("APONTADO") && !t.dv_data.isValid() && !listados.contains(t.numero)) {
      DataSet.push_back(t);
      listados.insert(t.numero);
    }
  if (protestados.isEmpty()) return QString();
  // The request date is taken from the file's name and serves the warning only. If the name yields
  // no valid date, its place stays blank.
  const QDate pedido = CraDesistenciaRequestDate(QFileInfo(FileName).fileName());
  return QStringLiteral("    ATENÇÃO\r\r    Há titulos descritos no arquivo já protestados. Data do pedido: ") +
         (pedido.isValid() ? pedido.toString(QStringLiteral("dd/MM/yyyy")) : QString()) + QStringLiteral("\r\n") +
         protestados.join(QStringLiteral("\r\n"));
}

// Both ends are included: 1 March to 3 March gives three days. An invalid start, or one after
// hoje, gives an empty list.
QList<QDate> Dias(const QDate& inicio, const QDate& hoje) {
  QList<QDate> out;
  for (QDate d = inicio; d.isValid() && d <= hoje; d = d.addDays(1)) out << d;
  return out;
}

// The condition also makes a second confirmation harmless: once dv_data is set, the title no
// longer matches and gets no second audit row.
int ConfirmarDesistencia(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& usuario) {
  const QString condicao = QStringLiteral("dv_data IS NULL AND situacao = 'APONTADO'");
  return emTransacao(db, rows, condicao, [&](const QList<qint64>& alvo) {
    // Read once per attempt, so the stored date and the date shown in every audit row are the same
    // day even around midnight.
    const QString hoje = dataServidor(db);
    const QString mostrada = QDate::fromString(hoje, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    QString sql = QStringLiteral("/*ERRO_PRT_000831*/\r");
    QStringList lista;
    for (qint64 id : alvo) lista << QString::number(id);
    sql += QStringLiteral("UPDATE tb_protesto SET dv_data = '%1' WHERE id IN (%2);\r").arg(hoje, lista.join(u','));
    auto quote = [&](const QString& s) { return db.quote(s); };
    for (qint64 id : alvo) {
      const QString detalhe = TAuditoriaTexto().linha(QStringLiteral("Data da Devolução"), QString(), mostrada).texto();
      // Only ids are carried this far, so the audit row gets the title's numero from a subquery
      // that the server resolves when the insert runs.
      sql += Auditoria::insertSql(quote, usuario, QStringLiteral("DESISTÊNCIA - Pedido da CRA"),
                                  QStringLiteral("(SELECT numero FROM tb_protesto WHERE id = %1)").arg(id), detalhe) +
             QStringLiteral("\r");
    }
    return sql;
  });
}

// The name is tested before the file is opened, so a wrongly chosen file is refused without
// reading it.
QStringList ProtocolosCancelamento(const QString& FileName) {
  if (!IsCraCancelamentoFileName(FileName)) throw Exception(QStringLiteral("    ATENÇÃO\r\r    Arquivo inválido!"));
  return CraCancelamentoProtocols(lerLinhas(FileName));
}

// This reader also writes: the reset is sent before the select and does not depend on
// ConfirmarCancelamento being called later. daPagina widens only the reset; the returned list is
// limited to "PROTESTADO" either way.
std::vector<TituloSolicitacao> LerCancelamentos(DbConnection& db, const QStringList& protocolos, bool daPagina) {
  if (protocolos.isEmpty()) return {};
  db.executeUnit(QStringLiteral("/*ERRO_PRT_000832*/ UPDATE tb_protesto SET proc_ret_canc_numero = NULL"
                                " WHERE proc_ds_protocolo IN (%1)%2;")
                     .arg(in(db, protocolos), daPagina ? QString() : QStringLiteral(" AND situacao = 'PROTESTADO'")));
  return Titulos(db, protocolos, QStringLiteral("situacao = 'PROTESTADO'"));
}

int ConfirmarCancelamento(DbConnection& db, const std::vector<TituloSolicitacao>& rows, const QString& usuario) {
  return emTransacao(db, rows, QStringLiteral("situacao = 'PROTESTADO'"), [&](const QList<qint64>& alvo) {
    const QString hoje = dataServidor(db);
    const QString mostrada = QDate::fromString(hoje, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    auto quote = [&](const QString& s) { return db.quote(s); };
    QString sql = QStringLiteral("/*ERRO_PRT_000833*/\r");
    for (qint64 id : alvo) {
      sql += QStringLiteral("UPDATE tb_protesto SET situacao = 'CANCELADO', ca_data = '%1' WHERE id = %2;\r")
                 .arg(hoje)
                 .arg(id);
      // "PROTESTADO" can be written here as the old value because the lock query has just selected
      // these ids by that very situation. If the condition is widened, this text must change with
      // it.
      const QString detalhe = TAuditoriaTexto()
                                  .linha(QStringLiteral("Situação"), QStringLiteral("PROTESTADO"),
                                         QStringLiteral("CANCELADO"))
                                  .linha(QStringLiteral("Data do Cancelamento"), QString(), mostrada)
                                  .texto();
      sql += Auditoria::insertSql(quote, usuario, QStringLiteral("CANCELAMENTO - Pedido da CRA"),
                                  QStringLiteral("(SELECT numero FROM tb_protesto WHERE id = %1)").arg(id), detalhe) +
             QStringLiteral("\r");
    }
    return sql;
  });
}

}  // namespace SolicitacoesCra
