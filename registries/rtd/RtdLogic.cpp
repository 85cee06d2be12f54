/*
 * Answers the questions the register windows ask before they navigate, save or digitise. The date
 * and presenter checks return a message, and an empty text means go on. The nature and figure
 * functions share one rule: a nature stands for its lowest-id title row, so a figure added under
 * that row shows up in the list read for it. The digitising functions turn typed answers into a
 * capture target, or leave ok false and set a message. No state is kept between calls.
 */
#include "registries/rtd/RtdLogic.h"

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/CpfCnpj.h"

namespace RtdLogic {

namespace {
// Pads to at least three digits: 7 becomes "007", while 1000 keeps all four.
QString three(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }

bool isInteger(const QString& t) {
  bool ok = false;
  t.trimmed().toInt(&ok);
  return ok;
}
}  // namespace

Batch batch(int recNo, int count, bool inserting) {
  Batch b;
  // Moving needs a new entry and two or more rows, but visibility depends on the count alone.
  // While inserting, row 1 of 5 enables only next and last, row 5 only first and prior, and row 2
  // all four.
  const bool many = count >= 2 && inserting;
  b.first = b.prior = many && recNo > 1;
  b.next = b.last = many && recNo < count;
  b.visible = count > 1;
  b.label = three(recNo) + QStringLiteral(" de ") + three(count);
  return b;
}

QDate entryDate(const QString& text, const QDate& today) {
  const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
  return d.isValid() ? d : today;
}

QString dateRefusal(const QString& text, const QDate& today) {
  // Unreadable text has become today by this point, so it passes; only a readable later date is
  // refused.
  return entryDate(text, today) > today ? QStringLiteral("Data inválida") : QString();
}

QString presenterRefusal(const QString& cpfCnpj, const QString& nome) {
  // The document comes first, so when both answers are bad the user sees only the document
  // message.
  if (FormatCpfCnpj(cpfCnpj).isEmpty()) return QStringLiteral("Documento do apresentante inválido.");
  if (nome.trimmed().isEmpty()) return QStringLiteral("Nome do apresentante inválido.");
  return QString();
}

QStringList natures(DbConnection& db, const QString& tipo) {
  QStringList out;
  const DbResult r = db.query(QStringLiteral("SELECT natureza FROM tb_rtd_titulos WHERE tipo = ") + db.quote(tipo) +
                              QStringLiteral(" ORDER BY natureza"));
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
  return out;
}

int figureTitleId(DbConnection& db, const QString& natureza) {
  // MIN over no rows is NULL and IFNULL turns it into 0, which callers take as "no title row".
  return db.query(QStringLiteral("SELECT IFNULL(MIN(id), 0) FROM tb_rtd_titulos WHERE natureza = ") + db.quote(natureza))
      .text(0, 0)
      .toInt();
}

QStringList figures(DbConnection& db, const QString& tipo, const QString& natureza) {
  // Notifications use this pair without reading the title tables, so figures stored for such a
  // nature are not listed.
  if (tipo == QStringLiteral("NOTIFICAÇÃO")) return {QStringLiteral("NOTIFICANTE"), QStringLiteral("NOTIFICADO")};
  QStringList out;
  const int title = figureTitleId(db, natureza);
  if (title == 0) return out;
  const DbResult r =
      db.query(QStringLiteral("SELECT figura FROM tb_rtd_titulos_partes WHERE indice = %1 ORDER BY id").arg(title));
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
  return out;
}

bool addFigure(DbConnection& db, const QString& natureza, const QString& figura) {
  return WriteRetry::run(db, [&] {
    // The lookup sits inside the unit, so a repeated run finds the title row afresh instead of
    // reusing an id from the failed attempt.
    const int title = figureTitleId(db, natureza);
    if (title == 0) return false;
    db.exec(QStringLiteral("INSERT INTO tb_rtd_titulos_partes (indice, figura, apresentante, padrao) VALUES (%1, %2, 0, 0)")
                .arg(title)
                .arg(db.quote(figura.toUpper())));
    return true;
  });
}

QStringList topOccurrences(DbConnection& db) {
  QStringList out;
  // Equal counts fall back to alphabetical order, which keeps the cut at twenty repeatable.
  const DbResult r = db.query(QStringLiteral(
      "SELECT ocorrencia FROM tb_rtd_b_registro_ocorrencia WHERE ocorrencia IS NOT NULL AND ocorrencia <> '' "
      "GROUP BY ocorrencia ORDER BY COUNT(*) DESC, ocorrencia LIMIT 20"));
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
  return out;
}

std::optional<QDateTime> occurrenceDateTime(const QString& text) {
  // "05/03/2024 14:30" is parsed as "05/03/2024 14:30:00". Text that already carries seconds gains
  // a fourth time part and yields no value.
  const QDateTime dt = QDateTime::fromString(text.trimmed() + QStringLiteral(":00"), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

DigitiseAnswer byBook(const QStringList& answers, bool versos) {
  DigitiseAnswer out;
  // The size test must stay first, because it guards the three index reads after it.
  if (answers.size() < 3 || !isInteger(answers[0]) || !isInteger(answers[1]) || !isInteger(answers[2])) {
    out.message = QStringLiteral("Valor inválido");
    return out;
  }
  out.target.porLivro = true;
  // The book stays text, so leading zeros survive, while the pages become numbers.
  out.target.LV = answers[0].trimmed();
  out.target.FI = answers[1].trimmed().toInt();
  out.target.FF = answers[2].trimmed().toInt();
  out.target.UV = versos;
  out.ok = true;
  return out;
}

DigitiseAnswer byProtocol(DbConnection& db, const QStringList& answers) {
  DigitiseAnswer out;
  if (answers.isEmpty() || !isInteger(answers[0])) {
    out.message = QStringLiteral("Valor inválido");
    return out;
  }
  const int numero = answers[0].trimmed().toInt();
  // The page store finds the pages through the registration of that number;
  // an unknown number would open an imaging window that cannot save.
  if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro WHERE numero = %1").arg(numero)).text(0, 0).toInt() == 0) {
    out.message = QStringLiteral("Não existe registro de número %1.").arg(numero);
    return out;
  }
  // porLivro keeps its default of false, which marks this target as one found by number.
  out.target.PTN = numero;
  out.ok = true;
  return out;
}

}  // namespace RtdLogic
