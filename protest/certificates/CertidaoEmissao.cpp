/*
 * Prepares, issues, deletes and searches certificates of protest. preparar turns a request into a
 * Preparo that either refuses, asks again or carries all that emitir needs, so only one ending in
 * Emitir should be passed on. emitir writes the certificate, its title rows and the use of its
 * seal as one unit and returns the id and number. prazo works out a deadline from a date and the
 * holidays and touches no database, while busca and umaSql only build the query text for lists.
 */
#include "protest/certificates/CertidaoEmissao.h"

#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace Certidao {
namespace {
// Shared by busca and umaSql so that both give the same columns in the same order. The blank at
// the end is needed because the WHERE is appended directly.
const QString kColunas = QStringLiteral(
    "SELECT c.id, c.numero, c.cliente, c.cliente_cpf_cnpj, c.data, c.selo, c.tipo, c.qtde, c.usuario, c.tempo "
    "FROM tb_protesto_certidoes c ");

// Whole numbers of a comma-separated list; any other text gives none.
QList<qint64> protocolos(const QString& texto, bool umSo) {
  QList<qint64> out;
  const QStringList parts = texto.split(u',');
  // With umSo a list such as "12,15" counts as no number at all; it is not cut down to its first
  // entry.
  if (texto.trimmed().isEmpty() || (umSo && parts.size() != 1)) return {};
  for (const QString& p : parts) {
    bool ok = false;
    const qint64 n = p.trimmed().toLongLong(&ok);
    // One bad part drops the whole list, so "12,,15" gives none rather than a certificate for only
    // some of the titles asked.
    if (!ok) return {};
    out << n;
  }
  return out;
}

QString lista(const QList<qint64>& ns) {
  QStringList s;
  for (qint64 n : ns) s << QString::number(n);
  return s.join(u',');
}

Preparo recusa(const QString& m) {
  Preparo p;
  p.fim = Preparo::Fim::Recusar;
  p.mensagem = m;
  return p;
}
}  // namespace

// The two period kinds search by the debtor's document, the other two by protocol number. Any
// other kind falls through to a refusal with an empty message.
Preparo preparar(DbConnection& db, const Pedido& p) {
  Preparo c;
  if (p.tipo == kCinco || p.tipo == kDez) {
    const int anos = p.tipo == kCinco ? 5 : 10;
    if (p.documento.trimmed().isEmpty()) {
      c.fim = Preparo::Fim::Reperguntar;
      c.mensagem = QStringLiteral("Documento inválido!");
      return c;
    }
    const QString doc = db.quote(p.documento);
    // Asked before the search for protests, so an entry past its deadline and not yet protested
    // blocks the negative and the positive certificate alike.
    const DbResult vencido = db.query(
        QStringLiteral("SELECT 1 FROM tb_protesto t WHERE t.dev_cpf_cnpj = %1 AND t.situacao = 'APONTADO' "
                       "AND t.ap_notdata < CURDATE() AND protesto_certidao_prazo(t.ap_notdata) < CURDATE() LIMIT 1")
            .arg(doc));
    if (vencido.rowCount() > 0)
      return recusa(QStringLiteral("    ATENÇÃO\r\r    Não é possivel emitir a certidão há titulos com data limite "
                                   "vencida ainda não protestado."));
    const DbResult r = db.query(
        QStringLiteral("SELECT t.numero, t.dev_nome FROM tb_protesto t WHERE t.dev_cpf_cnpj = %1 AND t.situacao = "
                       "'PROTESTADO' AND t.pt_data > NOW() - INTERVAL %2 YEAR ORDER BY t.id")
            .arg(doc)
            .arg(anos));
    c.tempo = anos == 5 ? QStringLiteral("05") : QStringLiteral("10");
    c.documento = p.documento;
    if (r.rowCount() == 0) {
      c.tipo = QStringLiteral("Negativa");
      // The typed name comes first. Without one, the name on the debtor's newest title is taken,
      // whatever its status; with neither, the certificate is refused because it would name
      // nobody.
      c.cliente = p.nome.trimmed();
      if (c.cliente.isEmpty()) {
        const DbResult u = db.query(
            QStringLiteral("SELECT t.dev_nome FROM tb_protesto t WHERE t.dev_cpf_cnpj = %1 ORDER BY t.id DESC LIMIT 1")
                .arg(doc));
        if (u.rowCount() == 0)
          return recusa(QStringLiteral("    ATENÇÃO\r\r    Não foi encontrado nenhum título com o documento do devedor "
                                       "informado, para emitir certidão negativa é nescessário informar o \"NOME\" e "
                                       "\"CPF/CNPJ\" do cliente!"));
        c.cliente = u.isNull(0, 0) ? QString() : u.text(0, 0);
      }
    } else {
      // The name comes from the oldest matching title, as the rows are ordered by id. Three rows
      // give qtde 3 and three entries in titulos.
      c.tipo = QStringLiteral("Positiva");
      c.cliente = r.isNull(0, 1) ? QString() : r.text(0, 1);
      c.qtde = r.rowCount();
      for (int i = 0; i < r.rowCount(); ++i) c.titulos << r.text(i, 0).toLongLong();
    }
    c.fim = Preparo::Fim::Emitir;
    return c;
  }
  if (p.tipo == kCancelamento || p.tipo == kSegundaVia) {
    const bool segunda = p.tipo == kSegundaVia;
    const QList<qint64> ns = protocolos(p.protocolo, segunda);
    const QString naoAchado = segunda ? QStringLiteral("O título não foi encontrado, ou não está protestado.")
                                      : QStringLiteral("    ATENÇÃO\r\r    O título não foi encontrado ou não está cancelado.");
    if (ns.isEmpty()) return recusa(naoAchado);
    // Only the protocol numbers in the required status come back, and the request is refused only
    // when none does. If 12 is cancelled and 15 is not, asking for "12,15" certifies 12 alone with
    // qtde 1.
    const DbResult r = db.query(QStringLiteral("SELECT t.numero, t.dev_nome, t.dev_cpf_cnpj FROM tb_protesto t WHERE "
                                               "t.numero IN (%1) AND t.situacao = '%2' ORDER BY t.numero")
                                    .arg(lista(ns), segunda ? QStringLiteral("PROTESTADO") : QStringLiteral("CANCELADO")));
    if (r.rowCount() == 0) return recusa(naoAchado);
    // The certificate carries one name and one document, so each row must have the document of the
    // first.
    for (int i = 1; i < r.rowCount(); ++i)
      if (r.text(i, 2) != r.text(0, 2))
        return recusa(QStringLiteral("Foi encontrado títulos com os dados informados de mais de um devedor, a operação "
                                     "será cancelada!"));
    c.fim = Preparo::Fim::Emitir;
    c.tipo = segunda ? kSegundaVia : kCancelamento;
    c.tempo = QStringLiteral("00");
    c.cliente = r.isNull(0, 1) ? QString() : r.text(0, 1);
    c.documento = r.isNull(0, 2) ? QString() : r.text(0, 2);
    // A second copy counts 0 titles, yet its protocol number still goes into titulos and is linked
    // by emitir.
    c.qtde = segunda ? 0 : r.rowCount();
    for (int i = 0; i < r.rowCount(); ++i) c.titulos << r.text(i, 0).toLongLong();
    return c;
  }
  return recusa(QString());
}

QDate prazo(const QDate& n, const QList<Feriado>& feriados) {
  if (!n.isValid()) return QDate();
  const int w = n.dayOfWeek();  // Monday 1 … Sunday 7
  // The step lands three weekdays ahead: Monday to Thursday with 3, Wednesday to the next Monday
  // with 5, Saturday to Wednesday with 4. The result f is therefore not on a weekend.
  const int k = (w == 7 || w == 1 || w == 2) ? 3 : (w == 6 ? 4 : 5);
  const QDate f = n.addDays(k);
  int h = 0;
  // Both ends of the span count, and an entry that matches by date and by day and month still
  // counts once.
  for (const Feriado& x : feriados) {
    const bool porData = x.data.isValid() && x.data >= n && x.data <= f;
    const bool porDia = x.mes == n.month() && x.mes == f.month() && x.dia >= n.day() && x.dia <= f.day();
    if (porData || porDia) ++h;
  }
  // Each holiday found moves the end by one calendar day, and a weekend end moves on to Monday.
  // From a Monday, one holiday in the span turns Thursday into Friday; two give Saturday and so
  // the next Monday.
  QDate r = f.addDays(h);
  if (r.dayOfWeek() == 6) r = r.addDays(2);
  else if (r.dayOfWeek() == 7) r = r.addDays(1);
  return r;
}

Emitida emitir(DbConnection& db, const Preparo& c, const QString& selo, const QString& usuario, const QDate& data) {
  SealUse use;
  use.local = QStringLiteral("tb_protesto_certidoes");
  use.numero = c.documento;
  // The new id is put into @certidao straight after the insert, because a later insert in the same
  // unit could change what LAST_INSERT_ID() returns.
  QString sql = QStringLiteral("/*ERRO_PRT_000013*/\r") +
                QStringLiteral("INSERT INTO tb_protesto_certidoes (selo, cliente, cliente_cpf_cnpj, data, tempo, tipo, "
                               "qtde, usuario) VALUES (%1, %2, %3, '%4', %5, %6, %7, %8);\n")
                    .arg(db.quote(selo), db.quote(c.cliente), db.quote(c.documento),
                         data.toString(QStringLiteral("yyyy-MM-dd")), db.quote(c.tempo), db.quote(c.tipo))
                    .arg(c.qtde)
                    .arg(db.quote(usuario)) +
                QStringLiteral("SET @certidao = LAST_INSERT_ID();\n");
  // Skipped without titles, as VALUES needs at least one row. Titles 12 and 15 give "(@certidao,
  // 12), (@certidao, 15)".
  if (!c.titulos.isEmpty()) {
    QStringList v;
    for (qint64 n : c.titulos) v << QStringLiteral("(@certidao, %1)").arg(n);
    sql += QStringLiteral("/*ERRO_PRT_000014*/\rINSERT INTO tb_protesto_certidoes_titulos (indice, numero) VALUES ") +
           v.join(QStringLiteral(", ")) + QStringLiteral(";\n");
  }
  // The seal is used in the certificate's own unit: an issued certificate
  // never leaves its seal merely reserved.
  sql += Seals::consumeSql(db, 4, {selo}, use) + QStringLiteral("\n");
  // The insert names no numero, so the printed number is read back here. It stays the last
  // statement because the loop below looks for it from the end.
  sql += QStringLiteral("SELECT id, numero FROM tb_protesto_certidoes WHERE id = @certidao;");
  const std::vector<DbResult> r = db.executeUnit(sql);
  Emitida e;
  // Walks backwards and takes the first result with two columns and one row, passing over results
  // of another shape.
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->columnCount() == 2 && it->rowCount() == 1) {
      e.id = it->text(0, 0).toLongLong();
      e.numero = it->text(0, 1).toInt();
      return e;
    }
  // Found committed after a lost connection: read it back by its seal.
  const DbResult u = db.query(
      QStringLiteral("SELECT id, numero FROM tb_protesto_certidoes WHERE selo = %1 ORDER BY id DESC LIMIT 1").arg(db.quote(selo)));
  if (u.rowCount()) {
    e.id = u.text(0, 0).toLongLong();
    e.numero = u.text(0, 1).toInt();
  }
  return e;
}

// The title rows go first, while the certificate they point to still exists. arg applies only to
// the literal, so the tag is passed through unchanged, and both placeholders get the same id.
void excluir(DbConnection& db, qint64 id, const QString& tag) {
  db.executeUnit(tag + QStringLiteral("\rDELETE FROM tb_protesto_certidoes_titulos WHERE indice = %1;\n"
                                      "DELETE FROM tb_protesto_certidoes WHERE id = %1;")
                           .arg(id));
}

// Gives back either a message or the SQL, so the caller has to look at the message before running
// anything.
Busca busca(DbConnection& db, const QString& kind, const QString& texto, const QDate& hoje) {
  QString t = texto.trimmed();
  Busca b;
  if (t.isEmpty()) {
    // Only the first kind accepts an empty text, which then means the day given in hoje.
    if (kind != kBuscas[0]) {
      b.mensagem = QStringLiteral("Valor da busca inválido!");
      return b;
    }
    t = hoje.toString(QStringLiteral("dd/MM/yyyy"));
  }
  QString where;
  if (kind == kBuscas[0]) {
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) {
      b.mensagem = QStringLiteral("Data inválida!");
      return b;
    }
    where = QStringLiteral("c.data = '%1'").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
  } else if (kind == kBuscas[1]) {
    // The printed number, which is what the clerk reads on the certificate.
    bool ok = false;
    // A text that is not a whole number gives a condition no row meets, so the clerk sees an empty
    // list instead of a message.
    const qint64 n = t.toLongLong(&ok);
    where = ok ? QStringLiteral("c.numero = %1").arg(n) : QStringLiteral("1 = 0");
  } else if (kind == kBuscas[2]) {
    where = QStringLiteral("c.cliente = ") + db.quote(t);
  } else if (kind == kBuscas[3]) {
    where = QStringLiteral("c.cliente_cpf_cnpj = ") + db.quote(t);
  } else {
    b.mensagem = QStringLiteral("Valor da busca inválido!");
    return b;
  }
  // Newest first, so the limit of 1000 drops the oldest matches.
  b.sql = kColunas + QStringLiteral("WHERE ") + where + QStringLiteral(" ORDER BY c.id DESC LIMIT 1000");
  return b;
}

QString umaSql(qint64 id) { return kColunas + QStringLiteral("WHERE c.id = %1").arg(id); }
}  // namespace Certidao
