/*
 * Turns a list of pending acts into one SQL script that charges them to an attendance, and finds
 * and compares the owner of an attendance already there. The script carries its state in two
 * places: @atd holds the attendance id for the whole run, while last_insert_id() holds the item
 * just inserted until the next insert replaces it. That is why an item's insert, its stamp and the
 * row count test follow one another directly.
 */
#include "cashier/charging/ChargePosting.h"

#include "cashier/charging/ChargeStamps.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace Charging {

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday moves by 1 - 3 = -2 days and a
// Monday stays.
QDate MondayOnOrBefore(const QDate& day) { return day.addDays(1 - day.dayOfWeek()); }

QDate ExecutionDate(const QDate& actDate, const QDate& limit) {
  const QDate base = MondayOnOrBefore(limit);
  // An act without a valid date takes the Monday as well.
  return actDate.isValid() && actDate > base ? actDate : base;
}

namespace {
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString amount(Money m) { return m.toDecimalText(2); }
QString digits(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c.isDigit()) out += c;
  return out;
}
}  // namespace

QString BuildPostingScript(DbConnection& db, const PostingHeader& h, const std::vector<const PendingAct*>& acts) {
  auto q = [&](const QString& s) { return db.quote(s); };
  QStringList l;
  if (h.attendanceId) {
    // The attendance row first, as every unit of an attendance takes it.
    l << QStringLiteral("set @atd = %1;").arg(*h.attendanceId)
      << QStringLiteral("select id into @atd from caixa_mov_atendimento where id = @atd for update;");
  } else {
    // The client of a new attendance is that of the first act; the others are not compared with it
    // here.
    const PendingAct* first = acts.empty() ? nullptr : acts.front();
    l << QStringLiteral("insert into caixa_mov_atendimento set") << QStringLiteral("    chave = ") + q(h.key);
    if (!h.number.isEmpty()) l << QStringLiteral("   ,atendimento = ") + q(h.number);
    l << QStringLiteral("   ,usuario_id = ") + q(QString::number(h.usuarioId))
      << QStringLiteral("   ,cliente = ") + q(first ? first->cliente : QString())
      << QStringLiteral("   ,cliente_cpf_cnpj = ") + q(first ? first->cpf_cnpj : QString())
      << QStringLiteral("   ,data = ") + q(ymd(h.today)) << QStringLiteral("   ,status = 2")
      << QStringLiteral("   ,status_pgto = 2;") << QStringLiteral("set @atd = (select last_insert_id());");
  }
  for (const PendingAct* a : acts) {
    const std::optional<StampTarget> stamp = StampFor(h.sector, a->referencia, a->servico);
    // Throwing here leaves no half-done posting, since up to now only the text of the script has
    // been built.
    if (!stamp)
      throw Exception(QStringLiteral("Ato sem coluna de faturamento: %1 (%2).").arg(a->servico, a->referencia));
    l << QStringLiteral("insert into caixa_mov_itens set") << QStringLiteral("   indice = @atd");
    if (a->codigo) l << QStringLiteral("   ,ato_codigo = ") + q(QString::number(*a->codigo));
    // Without amounts the fee columns are left out of the insert. Note that m.selo is the one
    // stored in valor_ferc.
    if (a->amounts) {
      const FeeAmounts& m = *a->amounts;
      l << QStringLiteral("   ,valor_emolumento = ") + q(amount(m.emolumento))
        << QStringLiteral("   ,valor_fermoju = ") + q(amount(m.fermoju)) << QStringLiteral("   ,valor_ferc = ") + q(amount(m.selo))
        << QStringLiteral("   ,valor_faadep = ") + q(amount(m.faadep)) << QStringLiteral("   ,valor_frmmp = ") + q(amount(m.frmmp))
        << QStringLiteral("   ,valor_iss = ") + q(amount(m.iss));
    }
    l << QStringLiteral("   ,ato_referencia = ") + q(a->referencia)
      << QStringLiteral("   ,sd_selo_serie = ") + q(a->sealNumber())
      << QStringLiteral("   ,ato_valor_doc = ") + q(a->vrDoc.toDecimalText(4))
      << QStringLiteral("   ,execucao_usuario = ") + q(QString::number(h.usuarioId))
      << QStringLiteral("   ,execucao_data = ") + q(ymd(ExecutionDate(a->data, h.limit))) + QLatin1Char(';');
    // Only a stamp still empty is taken: an act another desk charged meanwhile
    // fails the whole posting.
    l << QStringLiteral("update ") + stamp->table << QStringLiteral("    set %1 = last_insert_id()").arg(stamp->column)
      << QStringLiteral("    where id = %1 and %2 is null;").arg(q(QString::number(a->id)), stamp->column);
    // Cutting the label bounds the length of the message, as the server limits message_text.
    const QString taken = QStringLiteral("Ato já lançado no caixa: %1 N. %2.").arg(a->servico.left(60), a->nOrdem);
    // row_count() speaks of the statement just before it, so nothing may come between the update
    // and this test.
    l << QStringLiteral("if row_count() <> 1 then signal sqlstate '45000' set message_text = %1; end if;").arg(q(taken));
  }
  // The payment state first, as numbered (the posting always numbers it):
  // from the day's counter to the commit only the number is written.
  l << QStringLiteral("select caixa_mov_itens_pgto_estado(@atd, 1);")
    << QStringLiteral("select caixa_mov_atendimento_gerar(@atd);");
  return l.join(QStringLiteral("\r\n"));
}

std::optional<ExistingAttendance> FindAttendance(DbConnection& db, const QString& number) {
  const DbResult r = db.query(
      QStringLiteral("select id, cliente, cliente_cpf_cnpj\rfrom caixa_mov_atendimento\rwhere atendimento = ") + db.quote(number));
  // Only the first row is read, so the number is expected to be unique.
  if (r.rowCount() == 0) return std::nullopt;
  return ExistingAttendance{r.text(0, 0).toLongLong(), r.text(0, 1), r.text(0, 2)};
}

bool SameClient(const ExistingAttendance& a, const QString& cliente, const QString& cpf_cnpj) {
  const QString d1 = digits(a.cpf_cnpj), d2 = digits(cpf_cnpj);
  // Documents are compared by their digits alone, so 12.3-4 equals 1234. If either has no digits,
  // the names decide.
  if (!d1.isEmpty() && !d2.isEmpty()) return d1 == d2;
  return a.cliente.trimmed().compare(cliente.trimmed(), Qt::CaseInsensitive) == 0;
}

QString OtherClientMessage(const QString& number, const QString& owner) {
  return QStringLiteral("O atendimento %1 pertence a outro cliente (%2). Os atos não foram lançados.")
      .arg(number, owner.trimmed());
}

}  // namespace Charging
