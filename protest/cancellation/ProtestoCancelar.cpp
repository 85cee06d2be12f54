/*
 * Takes a batch of protested titles from the typed protocol numbers to the stored cancellation.
 * The text becomes numbers, ler fetches their rows, recusa decides whether they may go together,
 * and preparar hands out seals and provisional process numbers. confirmar then repeats the status
 * check under the lock, numbers the batch again and runs the SQL that script builds. The list of
 * titles is the state passed between the steps, so preparar has to come before confirmar, which
 * stores the seals it finds there.
 */
#include "protest/cancellation/ProtestoCancelar.h"

#include <QRegularExpression>

#include "cashier/seals/SealReservations.h"
#include "core/books/BookLock.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "protest/record/Auditoria.h"

namespace {
QString n6(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }
QString br(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
}  // namespace

namespace ProtestoCancelar {

// At most nine digits per number keeps each one inside an int. "12, 7" gives 12 and 7; "12," and
// an empty answer are refused. The list is emptied first, so a refusal leaves nothing from an
// earlier call.
bool lerProtocolos(const QString& resposta, QList<int>& numeros) {
  static const QRegularExpression re(QStringLiteral("^\\s*\\d{1,9}\\s*(,\\s*\\d{1,9}\\s*)*$"));
  numeros.clear();
  if (!re.match(resposta).hasMatch()) return false;
  for (const QString& p : resposta.split(u',')) numeros << p.trimmed().toInt();
  return true;
}

// ler reads these columns by position, so a change of order here must be made there too; the
// abbreviation is column 11. An empty list would give "IN ()", which is not valid SQL, so ler
// returns before asking.
QString leituraSql(const QList<int>& numeros) {
  QStringList in;
  for (int n : numeros) in << QString::number(n);
  return QStringLiteral(
             "SELECT id, numero, situacao, dev_nome, dev_cpf_cnpj, apres_nome,\r"
             "       CONCAT(IFNULL(tit_especie_sigla, ''), ' ', IFNULL(tit_numero, '')) AS tit_numero, tit_venc,\r"
             "       ap_selo, pt_selo, pt_selo_digitalizacao, tit_especie_sigla\r"
             "FROM tb_protesto WHERE numero IN (%1) ORDER BY numero")
      .arg(in.join(u','));
}

QList<TituloCancelar> ler(DbConnection& db, const QList<int>& numeros) {
  QList<TituloCancelar> out;
  if (numeros.isEmpty()) return out;
  const DbResult r = db.query(leituraSql(numeros));
  for (int i = 0; i < r.rowCount(); ++i) {
    TituloCancelar t;
    t.id = r.text(i, 0).toLongLong();
    t.numero = r.text(i, 1).toInt();
    t.situacao = r.text(i, 2);
    t.devNome = r.text(i, 3);
    t.devDoc = r.text(i, 4);
    t.apresNome = r.text(i, 5);
    t.titNumero = r.text(i, 6);
    t.titVenc = r.text(i, 7);
    t.especieSigla = r.text(i, 11);
    out << t;
  }
  return out;
}

// Titles are checked in order and the first that fails decides the message, its status before its
// debtor's document. An empty list is not refused here; the caller has to test for it.
QString recusa(const QList<TituloCancelar>& titulos) {
  for (const TituloCancelar& t : titulos) {
    if (t.situacao != QLatin1String("PROTESTADO"))
      return QStringLiteral("    ATENÇÃO\r\r    O título nº. ") + n6(t.numero) + QStringLiteral(" encontra-se \"") +
             t.situacao + QStringLiteral("\", a operação será abordada.");
    if (t.devDoc != titulos.first().devDoc)
      return QStringLiteral("    ATENÇÃO\r\r    Não é permitido cancelar no mesmo lote, títulos com devedores distintos, "
                            "a operação será abordada.");
  }
  return QString();
}

// Three titles, one of them "CDA", need 3 + 2 = 5 seals with seloApontamento and 3 + 1 = 4
// without, which is what preparar draws from the type-5 list.
int selosNecessarios(const QList<TituloCancelar>& titulos, bool seloApontamento) {
  int c = 0;
  for (const TituloCancelar& t : titulos)
    if (t.cda()) ++c;
  return int(titulos.size()) + (seloApontamento ? 2 : 1) * c;
}

int baseProcesso(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("select ifnull(max(ca_processo), 0) from tb_protesto"));
  return r.rowCount() ? r.text(0, 0).toInt() : 0;
}

void preparar(QList<TituloCancelar>& titulos, int base, const QStringList& selos5, const QStringList& selos1,
              bool seloApontamento) {
  // The type-5 index runs on across titles because a "CDA" title takes several. With base 40, a
  // plain title followed by a "CDA" one and seloApontamento on, the first gets process 41 and seal
  // 0, the second process 42 and seals 1, 2 and 3. A list that is too short gives empty texts, not
  // an error.
  int s5 = 0;
  for (int r = 0; r < titulos.size(); ++r) {
    TituloCancelar& t = titulos[r];
    t.caProcesso = base + r + 1;
    t.caSelo = selos5.value(s5++).trimmed();
    t.caSeloDg = selos1.value(r).trimmed();
    t.apSelo.clear();
    t.ptSelo.clear();
    if (t.cda()) {
      if (seloApontamento) t.apSelo = selos5.value(s5++).trimmed();
      t.ptSelo = selos5.value(s5++).trimmed();
    }
  }
}

// With no titles, nothing counts as used, so an abandoned batch gets its seals back. The
// comparison is on trimmed text because preparar stores the seals trimmed.
QStringList selosNaoUsados(const QList<TituloCancelar>& titulos, const QStringList& selos, int tipo) {
  QSet<QString> usados;
  for (const TituloCancelar& t : titulos) {
    if (tipo == 5) usados << t.caSelo << t.apSelo << t.ptSelo;
    else usados << t.caSeloDg << t.apSeloDg << t.ptSeloDigitalizacao;
  }
  QStringList out;
  for (const QString& s : selos)
    if (!usados.contains(s.trimmed())) out << s;
  return out;
}

// Needs caData and caProcesso as confirmar sets them. The old status can be a fixed text because
// confirmar has just counted the titles as still "PROTESTADO".
QString auditoria(const TituloCancelar& t) {
  TAuditoriaTexto a;
  a.linha(QStringLiteral("Situação"), QStringLiteral("PROTESTADO"), QStringLiteral("CANCELADO"))
      .linha(QStringLiteral("Cancelamento [Data]"), QString(), br(t.caData))
      .linha(QStringLiteral("Cancelamento [Selo]"), QString(), t.caSelo)
      .linha(QStringLiteral("Cancelamento [Processo]"), QString(), n6(t.caProcesso));
  return a.texto();
}

QString script(DbConnection& db, const QList<TituloCancelar>& titulos, const QString& usuario) {
  auto q = [&](const QString& s) { return db.quote(s); };
  auto opt = [&](const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("NULL") : q(s.trimmed()); };
  QStringList out{QStringLiteral("/*ERRO_PRT_000002*/")};
  for (const TituloCancelar& t : titulos) {
    // The three values go into one arg call, so a percent sign inside a seal is not taken for a
    // later placeholder.
    QString set = QStringLiteral("situacao = 'CANCELADO', ca_selo = %1, ca_selodg = %2, ca_data = Date(Now()), "
                                 "ca_processo = %3")
                      .arg(opt(t.caSelo), opt(t.caSeloDg), QString::number(t.caProcesso));
    // Earlier acts' seals only where this batch took them.
    const QList<QPair<const char*, QString>> extras = {{"ap_selo", t.apSelo},
                                                        {"ap_selodg", t.apSeloDg},
                                                        {"pt_selo", t.ptSelo},
                                                        {"pt_selo_digitalizacao", t.ptSeloDigitalizacao}};
    for (const auto& e : extras)
      if (!e.second.trimmed().isEmpty()) set += QStringLiteral(", %1 = %2").arg(QLatin1String(e.first), q(e.second.trimmed()));
    out << QStringLiteral("UPDATE tb_protesto SET %1 WHERE id = %2;").arg(set, QString::number(t.id))
        << Auditoria::insertSql(q, usuario, QStringLiteral("PROCESSO - Cancelar Protesto"), q(QString::number(t.numero)),
                                auditoria(t));
    const SealUse use{0, QStringLiteral("tb_protesto"), QString::number(t.numero)};
    QStringList s5, s1;
    for (const QString& s : {t.caSelo, t.apSelo, t.ptSelo})
      if (!s.trimmed().isEmpty()) s5 << s;
    for (const QString& s : {t.caSeloDg, t.apSeloDg, t.ptSeloDigitalizacao})
      if (!s.trimmed().isEmpty()) s1 << s;
    if (!s5.isEmpty()) out << Seals::consumeSql(db, 5, s5, use);
    if (!s1.isEmpty()) out << Seals::consumeSql(db, 1, s1, use);
  }
  return out.join(QStringLiteral("\r\n"));
}

void confirmar(DbConnection& db, QList<TituloCancelar>& titulos, const QString& usuario) {
  // The work is done on a copy, so a failure leaves the caller's list as it was.
  QList<TituloCancelar> feito;
  BookLock::run(db, QStringLiteral("PRTCAN"), [&] {
    feito = titulos;
    QStringList ids;
    for (const TituloCancelar& t : feito) ids << QString::number(t.id);
    if (ids.isEmpty()) return;
    const DbResult r = db.query(QStringLiteral("select count(*), curdate() from tb_protesto where id in (%1) and "
                                               "situacao = 'PROTESTADO' for update")
                                    .arg(ids.join(u',')));
    // The count falls short when another desk has changed a title since it was read, and also when
    // the same id stands in the list twice; either way nothing of the batch is written.
    if (r.text(0, 0).toInt() != ids.size())
      throw Exception(QStringLiteral("Título já processado em outra estação."));
    // The date written is the server's; the audit text shows that same date.
    const QDate hoje = DbText::toDate(r.text(0, 1));
    // The numbers given by preparar may be taken by now. If it started from 40 and another desk
    // has since stored 41, this batch starts at 42.
    const int base = baseProcesso(db);
    for (int i = 0; i < feito.size(); ++i) {
      feito[i].caProcesso = base + i + 1;
      feito[i].caData = hoje;
    }
    ExecInTransaction(script(db, feito, usuario), &db);
  });
  titulos = feito;
}

}  // namespace ProtestoCancelar
