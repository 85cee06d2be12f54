/*
 * Searches the recorded recognitions and deletes all rows of one key when each of them is from
 * today and not yet charged. Buscar runs the statement that BuscaSql builds and reads its columns
 * by position. Contar and Pergunta serve the confirmation beforehand, but Estornar relies on
 * neither: it reads the rows again under lock and decides from those. A refusal reaches the caller
 * as an exception, while an unknown key just returns 0.
 */
#include "notes/autografo/Estorno.h"

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace Estorno {

// The order must follow the enum Local, because LocalDe turns the position in this list straight
// into the enum value: "Selo" is at 2, which is Local::Selo.
QStringList Locais() {
  return {QStringLiteral("Número"), QStringLiteral("Nome"), QStringLiteral("Selo"), QStringLiteral("Chave"),
          QStringLiteral("Todos")};
}

Local LocalDe(const QString& texto) {
  // A text not in the list gives -1 and falls back to the search by name.
  const int i = Locais().indexOf(texto);
  return i < 0 ? Local::Nome : Local(i);
}

// Both dates are included: a search from 1 to 3 March takes rows from the 1st up to, but not
// including, midnight of the 4th.
QString BuscaSql(DbConnection& db, Local local, const QString& valor, const QDate& inicio, const QDate& fim) {
  const QString v = db.quote(valor.trimmed());
  // Added only after the dates are filled in, so a "%1" typed by the user is not taken for a
  // placeholder.
  QString filtro;
  switch (local) {
    case Local::Numero:
      filtro = QStringLiteral(" AND r.firma_id IN (SELECT n.id FROM tb_notas_autografo n WHERE n.numero = %1)").arg(v);
      break;
    case Local::Nome: {
      QString p = valor.trimmed();
      // Without a wildcard the search is by prefix: "silva" becomes "silva%", while "%silva" stays
      // as typed. An empty value becomes "%", which still leaves out rows whose card no longer
      // exists, since their joined name is NULL.
      if (!p.contains(QLatin1Char('%'))) p += QLatin1Char('%');
      filtro = QStringLiteral(" AND c.nome LIKE %1").arg(db.quote(p));
      break;
    }
    case Local::Selo: filtro = QStringLiteral(" AND r.selo = %1").arg(v); break;
    case Local::Chave: filtro = QStringLiteral(" AND r.reconhecimento = %1").arg(v); break;
    case Local::Todos: break;
  }
  // The date range on the column itself, so that its index serves it.
  return QStringLiteral(
             "SELECT r.id, r.reconhecimento, r.firma_id, r.forma, r.data, r.selo, c.nome, r.usuario "
             "FROM tb_notas_autografo_recs r LEFT JOIN tb_notas_autografo c ON c.id = r.firma_id "
             "WHERE r.data >= %1 AND r.data < %2 + INTERVAL 1 DAY")
             .arg(db.quote(inicio.toString(QStringLiteral("yyyy-MM-dd"))), db.quote(fim.toString(QStringLiteral("yyyy-MM-dd")))) +
         filtro + QStringLiteral(" ORDER BY r.data, r.selo, r.id");
}

QList<Linha> Buscar(DbConnection& db, Local local, const QString& valor, const QDate& inicio, const QDate& fim) {
  QList<Linha> out;
  const DbResult r = db.query(BuscaSql(db, local, valor, inicio, fim));
  for (int i = 0; i < r.rowCount(); ++i) {
    Linha l;
    l.id = r.text(i, 0).toInt();
    l.chave = r.text(i, 1);
    l.firma_id = r.text(i, 2).toInt();
    l.forma = r.text(i, 3);
    l.data = DbText::toDateTime(r.text(i, 4));
    l.selo = r.text(i, 5);
    l.nome = r.text(i, 6);
    l.usuario = r.text(i, 7);
    out << l;
  }
  return out;
}

int Contar(DbConnection& db, const QString& chave) {
  return db.query(QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs WHERE reconhecimento = %1").arg(db.quote(chave)))
      .text(0, 0)
      .toInt();
}

QString Pergunta(const QString& chave, int firmas) {
  return QStringLiteral("    ATENÇÃO\r    Confirmar o cancelamento do reconhecimento nº. ") + chave +
         QStringLiteral(", contendo ") + QString::number(firmas) + QStringLiteral(" firmas?");
}

QString MensagemCobrado() {
  return QStringLiteral("Este reconhecimento já foi cobrado no caixa e não pode ser estornado. Estorne primeiro a cobrança.");
}

int Estornar(DbConnection& db, const QString& chave) {
  return WriteRetry::run(db, [&] {
    // FOR UPDATE holds the rows until the transaction ends, so none of them can be charged between
    // these checks and the delete.
    const DbResult r = db.query(QStringLiteral("SELECT date(data) = curdate(), cx IS NULL AND cx_ab IS NULL "
                                               "FROM tb_notas_autografo_recs WHERE reconhecimento = %1 FOR UPDATE")
                                    .arg(db.quote(chave)));
    const int n = r.rowCount();
    if (n == 0) return 0;
    // One failing row refuses the whole key. All dates are checked before any charge, so the date
    // message wins when both apply.
    for (int i = 0; i < n; ++i)
      if (r.text(i, 0) != QLatin1String("1")) throw Exception(MensagemOutroDia());
    for (int i = 0; i < n; ++i)
      if (r.text(i, 1) != QLatin1String("1")) throw Exception(MensagemCobrado());
    db.exec(QStringLiteral("DELETE FROM tb_notas_autografo_recs WHERE reconhecimento = %1").arg(db.quote(chave)));
    return n;
  });
}

}  // namespace Estorno
