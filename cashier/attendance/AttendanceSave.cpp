#include "cashier/attendance/AttendanceSave.h"

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Exceptions.h"

namespace Attendance {

namespace {
QString number(Money m) { return QLatin1Char('\'') + m.toDecimalText(4) + QLatin1Char('\''); }
QString date(const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

// The line's columns and their values, in one order for the insert and the update.
std::vector<std::pair<QString, QString>> fields(DbConnection& db, const Line& l) {
  std::vector<std::pair<QString, QString>> f{{QStringLiteral("indice"), QStringLiteral("@atd")},
                                             {QStringLiteral("ato_codigo"), db.quote(l.codigo)},
                                             {QStringLiteral("ato_referencia"), db.quote(l.referencia)},
                                             {QStringLiteral("ato_descricao"), db.quote(l.descricao)},
                                             {QStringLiteral("ato_qtde_auxiliar"), QString::number(l.aux)},
                                             {QStringLiteral("ato_valor_doc"), number(l.doc)}};
  for (int a = 0; a < AmountCount; ++a) f.emplace_back(amountColumn(a), number(l.valor[a]));
  f.emplace_back(QStringLiteral("ato_valor_desc"), number(l.desc));
  for (int a = 0; a < AmountCount; ++a) f.emplace_back(deductionColumn(a), number(l.dlegal[a]));
  return f;
}

QString assignments(DbConnection& db, const Line& l) {
  QStringList s;
  for (const auto& [column, value] : fields(db, l)) s << column + QLatin1Char('=') + value;
  return s.join(QLatin1Char(','));
}
}  // namespace

QString buildSaveScript(DbConnection& db, const SaveRequest& r, const std::vector<Line>& lines) {
  QStringList out;
  // Locks are taken in the order of every attendance unit: the attendance
  // row, its lines, the day's counter last. The payment state is worked out
  // before the counter (as numbered when it is being numbered), so from the
  // counter to the commit only the number is written. A cluster gets the
  // unit statement by statement, one round trip each: the new lines go in
  // one insert, a new attendance gets its header with its row, and the new
  // lines' ids come back with the state.
  const QString header = QStringLiteral("data=") + date(r.header.data) + QStringLiteral(",cliente=") +
                         db.quote(r.header.cliente) + QStringLiteral(",cliente_cpf_cnpj=") +
                         db.quote(FormatCpfCnpj(r.header.documento)) + QStringLiteral(",observacao=") +
                         db.quote(r.header.observacao);
  QString kept = QStringLiteral("0");
  for (const Line& l : lines)
    if (l.id > 0) kept += QLatin1Char(',') + QString::number(l.id);
  if (r.id == kNewAttendance) {
    out << QStringLiteral("insert into caixa_mov_atendimento set usuario_id = %1, %2;")
               .arg(QString::number(r.usuarioId), header);
    out << QStringLiteral("set @atd = last_insert_id();");
  } else {
    out << QStringLiteral("set @atd = %1;").arg(r.id);
    out << QStringLiteral("select id into @atd from caixa_mov_atendimento where id = @atd for update;");
    // A new attendance has no lines to drop: the range delete would lock the
    // gap every other desk inserts its new lines into, and two desks holding
    // it while inserting deadlock.
    out << QStringLiteral("delete from caixa_mov_itens where indice = @atd and id not in (%1);").arg(kept);
  }
  // The new lines in their order: one insert numbers them in that order.
  QStringList rows;
  QString columns;
  for (const Line& l : lines) {
    if (l.id > 0) continue;
    QStringList names, values;
    for (const auto& [column, value] : fields(db, l)) {
      names << column;
      values << value;
    }
    if (columns.isEmpty()) columns = names.join(QLatin1Char(','));
    rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  if (!rows.isEmpty()) out << QStringLiteral("insert caixa_mov_itens (%1) values %2;").arg(columns, rows.join(QLatin1Char(',')));
  for (const Line& l : lines)
    if (l.id > 0)
      out << QStringLiteral("update caixa_mov_itens set ") + assignments(db, l) +
                 QStringLiteral(" where id = %1 and indice = @atd;").arg(l.id);
  if (r.id != kNewAttendance) out << QStringLiteral("update caixa_mov_atendimento set ") + header + QStringLiteral(" where id = @atd;");
  // The attendance row is held, so its lines other than the kept ones are
  // the new ones. Read apart from the state functions, which write the rows
  // a statement of theirs may not read.
  if (rows.isEmpty())
    out << QStringLiteral("set @ids = '';");
  else
    out << QStringLiteral("set @ids = (select ifnull(group_concat(id order by id), '') from caixa_mov_itens "
                          "where indice = @atd and id not in (%1));")
               .arg(kept);
  if (r.numerar) {
    out << QStringLiteral("select @atd as id, caixa_mov_itens_pgto_estado(@atd, 1) as status_pgto, @ids as ids;");
    out << QStringLiteral("select caixa_mov_atendimento_gerar(@atd) as atendimento;");
  } else {
    out << QStringLiteral("set @num = (select atendimento from caixa_mov_atendimento where id = @atd);");
    out << QStringLiteral("select @atd as id, caixa_mov_itens_pgto_update(@atd) as status_pgto, @ids as ids, "
                          "@num as atendimento;");
  }
  return out.join(QLatin1Char('\n'));
}

SaveResult save(DbConnection& db, const SaveRequest& r, std::vector<Line>& lines) {
  const std::vector<DbResult> results = db.executeUnit(buildSaveScript(db, r, lines));
  // The state row (id, state, new line ids and, unnumbered, the number),
  // then for a numbered save the number alone.
  const DbResult* last = nullptr;
  const DbResult* numero = nullptr;
  for (const DbResult& res : results) {
    if (res.columnCount() >= 3 && !last) last = &res;
    else if (res.columnCount() == 1) numero = &res;
  }
  if (!last || last->rowCount() == 0) {
    // A unit found committed after a lost connection hands back no rows.
    if (r.id != kNewAttendance) {
      std::vector<Line> stored = loadLines(db, r.id);
      lines = stored;
      SaveResult s;
      s.id = r.id;
      return s;
    }
    throw Exception(QStringLiteral("O atendimento foi gravado, mas a resposta do servidor se perdeu. Consulte-o na busca."));
  }
  SaveResult s;
  s.id = last->text(0, 0).toInt();
  s.statusPgto = last->text(0, 1).toInt();
  if (last->columnCount() > 3)
    s.atendimento = last->isNull(0, 3) ? QString() : last->text(0, 3);
  else if (numero && numero->rowCount() > 0 && !numero->isNull(0, 0))
    s.atendimento = numero->text(0, 0);
  const QStringList ids = last->text(0, 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
  int next = 0;
  for (Line& l : lines)
    if (l.id < 1 && next < ids.size()) l.id = ids[next++].toInt();
  return s;
}

std::vector<Line> loadLines(DbConnection& db, int attendanceId) {
  QString cols = QStringLiteral("id, ato_codigo, ato_referencia, ato_descricao, ifnull(ato_qtde_auxiliar,0), "
                                "ifnull(ato_valor_doc,0), ifnull(ato_valor_desc,0)");
  for (int a = 0; a < AmountCount; ++a) cols += QStringLiteral(", ifnull(%1,0)").arg(amountColumn(a));
  for (int a = 0; a < AmountCount; ++a) cols += QStringLiteral(", ifnull(%1,0)").arg(deductionColumn(a));
  cols += QStringLiteral(", execucao_data");
  const DbResult q = db.query(QStringLiteral("select %1 from caixa_mov_itens where indice = %2 order by id")
                                  .arg(cols)
                                  .arg(attendanceId));
  auto money = [&](int row, int col) {
    const std::optional<Money> m = Money::parseDecimal(q.text(row, col));
    return m ? *m : Money();
  };
  std::vector<Line> out;
  out.reserve(q.rowCount());
  for (int i = 0; i < q.rowCount(); ++i) {
    Line l;
    l.id = q.text(i, 0).toInt();
    l.codigo = q.text(i, 1);
    l.referencia = q.text(i, 2);
    l.descricao = q.text(i, 3);
    l.aux = q.text(i, 4).toInt();
    l.doc = money(i, 5);
    l.desc = money(i, 6);
    for (int a = 0; a < AmountCount; ++a) {
      l.valor[a] = money(i, 7 + a);
      l.dlegal[a] = money(i, 7 + AmountCount + a);
    }
    if (!q.isNull(i, 19)) l.execucao = QDateTime::fromString(q.text(i, 19), Qt::ISODate);
    out.push_back(l);
  }
  return out;
}

}  // namespace Attendance
