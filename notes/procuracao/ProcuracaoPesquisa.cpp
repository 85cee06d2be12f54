/*
 * Builds the SQL behind the search list of powers of attorney; it runs none of it. ValorPesquisa
 * turns the typed text into a search value, which goes to SqlPesquisaPartes for the two grantor
 * columns, or to the count and page queries for the deed's own. Column names pass through a fixed
 * list and values through quote. The row numbered 0 is left out of every query.
 */
#include "notes/procuracao/ProcuracaoPesquisa.h"

#include <QStringList>

#include "core/db/DbConnection.h"
#include "core/kernel/CpfCnpj.h"

namespace {
// A column name can't be quoted like a value, so only names found here reach the SQL, in this
// spelling. Those the page query sorts by also need an index named after them.
const QStringList kColunas = {QStringLiteral("numero"),     QStringLiteral("data"),     QStringLiteral("livro"),
                              QStringLiteral("folhaI"),     QStringLiteral("folhaf"),   QStringLiteral("descricao"),
                              QStringLiteral("av_situacao"), QStringLiteral("outorgante_nome"),
                              QStringLiteral("outorgante_cpf_cnpj")};

// The column as the table writes it; the list's own names only.
QString coluna(const QString& c) {
  for (const QString& k : kColunas)
    if (k.compare(c, Qt::CaseInsensitive) == 0) return k;
  throw Exception(QStringLiteral("Coluna de pesquisa inválida: %1").arg(c));
}

const QString kLinha = QStringLiteral(
    "p.id, p.numero, p.data, p.livro, p.folhaI, p.folhaf, p.descricao, pt.nome as outorgante_nome, "
    "pt.cpf_cnpj as outorgante_cpf_cnpj, p.av_situacao");

// Begins with " and" because the queries using it already have a where clause. No value means no
// condition, so the whole table is listed.
QString filtro(DbConnection& db, const QString& c, const std::optional<QString>& valor) {
  if (!valor) return QString();
  const QString col = QStringLiteral("p.") + coluna(c);
  if (ColunaInteira(c)) return QStringLiteral(" and %1 = %2").arg(col, db.quote(*valor));
  return QStringLiteral(" and %1 like %2").arg(col, db.quote(*valor));
}

bool descendente(const QString& c) {
  const QString u = c.toUpper();
  return u == QStringLiteral("NUMERO") || u == QStringLiteral("NÚMERO") || u == QStringLiteral("PROTOCOLO");
}
}  // namespace

// Lets a caller ask first, where coluna would throw.
bool ColunaPesquisavel(const QString& c) {
  for (const QString& k : kColunas)
    if (k.compare(c, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// These are compared with "="; livro isn't among them and goes through like.
bool ColunaInteira(const QString& c) {
  return c.compare(QStringLiteral("numero"), Qt::CaseInsensitive) == 0 ||
         c.compare(QStringLiteral("folhaI"), Qt::CaseInsensitive) == 0 ||
         c.compare(QStringLiteral("folhaf"), Qt::CaseInsensitive) == 0;
}

bool ColunaData(const QString& c) { return c.compare(QStringLiteral("data"), Qt::CaseInsensitive) == 0; }

// An empty text means no filter. "*" stands for the SQL "%", and a text without either gets one at
// its end: "venda" finds what begins so, "*venda" what ends so.
std::optional<QString> ValorPesquisa(const QString& texto, const QString& c) {
  QString v = texto;
  v.replace(QLatin1Char('*'), QLatin1Char('%'));
  if (v.isEmpty()) return std::nullopt;
  if (c.contains(QStringLiteral("CPF_CNPJ"), Qt::CaseInsensitive)) {
    const QString f = FormatCpfCnpj(v);
    // A valid number is searched in its stored format, anything else as typed. No "%" is added
    // here, so part of a number needs its own "*".
    return f.isEmpty() ? v : f;
  }
  // Cut by position, so the date must be typed in full as dd/mm/yyyy: "05/03/2019" becomes
  // "2019-03-05".
  if (ColunaData(c)) return v.mid(6, 4) + QLatin1Char('-') + v.mid(3, 2) + QLatin1Char('-') + v.mid(0, 2);
  if (!v.contains(QLatin1Char('%'))) v += QLatin1Char('%');
  return v;
}

// Expects one of the two outorgante columns, as any other listed name would search by cpf_cnpj. A
// deed appears once for each party that matches.
QString SqlPesquisaPartes(DbConnection& db, const QString& c, const QString& valor) {
  const bool porNome = coluna(c) == QStringLiteral("outorgante_nome");
  return QStringLiteral("select %1 from tb_notas_proc_partes pt join tb_notas_procuracao p on p.id = pt.indice "
                        "where p.id <> 0 and pt.%2 like %3 order by pt.%2, p.numero desc")
      .arg(kLinha, porNome ? QStringLiteral("nome") : QStringLiteral("cpf_cnpj"), db.quote(valor));
}

// Counts deeds without their parties and shares its filter with the page query, so the total fits
// the pages.
QString SqlPesquisaContagem(DbConnection& db, const QString& c, const std::optional<QString>& valor) {
  return QStringLiteral("select count(*) from tb_notas_procuracao p where p.id <> 0") + filtro(db, c, valor);
}

QString SqlPesquisaPagina(DbConnection& db, const QString& c, const std::optional<QString>& valor, int inicio,
                          int limite) {
  const QString col = coluna(c);
  const QString dir = descendente(col) ? QStringLiteral(" desc") : QString();
  // The number breaks ties of every other column.
  const QString ordem = col == QStringLiteral("numero") ? QStringLiteral("p.numero desc")
                                                          : QStringLiteral("p.%1%2, p.numero desc").arg(col, dir);
  // The limit is applied to deeds before the parties are joined; otherwise a deed with three
  // parties would use up three places of the page. The join doesn't keep the inner order, so it is
  // stated again outside, with p.id holding a deed's parties together.
  return QStringLiteral("select %1 from (select p.id, p.numero, p.data, p.livro, p.folhaI, p.folhaf, p.descricao, "
                        "p.av_situacao from tb_notas_procuracao p force index for order by (%6) where p.id <> 0%2 "
                        "order by %3\r"
                        // Its own line: the list's page buttons replace it.
                        "limit %4, %5\r"
                        ") p left join tb_notas_proc_partes pt on pt.indice = p.id "
                        "order by %3, p.id, pt.id")
      // One call: a value searched may hold "%n" itself.
      .arg(kLinha, filtro(db, c, valor), ordem, QString::number(qMax(0, inicio)), QString::number(qMax(1, limite)),
           col == QStringLiteral("numero") ? QStringLiteral("ux_tb_notas_procuracao_numero")
                                           : QStringLiteral("ix_tb_notas_procuracao_") + col);
}

// Deeds without an act number; the left join keeps those that have no party yet.
QString SqlNaoFinalizadas() {
  return QStringLiteral("select ") + kLinha +
         QStringLiteral(" from tb_notas_procuracao p left join tb_notas_proc_partes pt on pt.indice = p.id "
                        "where p.numero is null and p.id <> 0 order by p.id, pt.id");
}

// Gives one row per party, or a single row when the deed has none.
QString SqlProcuracaoPorId(int id) {
  return QStringLiteral("select ") + kLinha +
         QStringLiteral(" from tb_notas_procuracao p left join tb_notas_proc_partes pt on pt.indice = p.id "
                        "where p.id = %1 and p.id <> 0 order by pt.id")
             .arg(id);
}
