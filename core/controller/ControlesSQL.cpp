/*
 * Builds the list, search and count statements of a register form as text, and works out its page
 * bar, button states and the SQL values of typed texts; nothing here runs a query. List and search
 * statements go through FillTemplate, which puts condition, order and limit into the form's
 * template. ReplaceLimitLine later changes the page of a finished statement and depends on the
 * limit having a line of its own. The functions share no changing state. Literals pass through the
 * caller's quote function, while column names and the permanent filter enter the SQL as they are.
 */
#include "core/controller/ControlesSQL.h"

#include <QDateTime>
#include <QRegularExpression>

#include "core/kernel/CpfCnpj.h"
#include "core/kernel/NumberText.h"

namespace ControlesSQL {

namespace {
const QString kWhere = QStringLiteral("<%WHERE%>");
const QString kLimit = QStringLiteral("<%LIMIT%>");
const QChar kCR = u'\r';

bool containsAny(const QString& upper, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (upper.contains(QLatin1String(p))) return true;
  return false;
}
}  // namespace

QString FillTemplate(const QString& sqlSelect, const QString& where, const QString& limit) {
  // The markers are found in the template alone, once; the values go in
  // afterwards, so text inside them (a search for "ANA<%LIMIT%>") stays text.
  QString s;
  bool limitPlaced = false;
  qsizetype at = 0;
  for (;;) {
    const qsizetype w = sqlSelect.indexOf(kWhere, at);
    const qsizetype l = sqlSelect.indexOf(kLimit, at);
    if (w < 0 && l < 0) break;
    const bool isWhere = w >= 0 && (l < 0 || w < l);
    const qsizetype pos = isWhere ? w : l;
    s += QStringView(sqlSelect).mid(at, pos - at);
    if (isWhere) {
      s += where;
      at = pos + kWhere.size();
    } else {
      // On a line of its own, so that the page buttons replace nothing else.
      if (!limit.isEmpty()) s += kCR + limit + kCR;
      limitPlaced = true;
      at = pos + kLimit.size();
    }
  }
  s += QStringView(sqlSelect).mid(at);
  if (!limitPlaced && !limit.isEmpty()) s += kCR + limit;
  return s;
}

QString EmptyListStatement(const QString& sqlSelect, const QString& idColumn) {
  return FillTemplate(sqlSelect, QStringLiteral("where ") + idColumn + QStringLiteral("=0"), QString());
}

QString SavedRowStatement(const QString& sqlSelect, const QString& keyColumn, const QString& key,
                          const QuoteFn& quote) {
  return FillTemplate(sqlSelect, QStringLiteral("WHERE ") + keyColumn + QStringLiteral(" = ") + quote(key), QString());
}

QString DirectionFor(const QString& column) {
  const QString up = column.toUpper();
  if (up == QLatin1String("NUMERO") || up == QStringLiteral("NÚMERO") || up == QLatin1String("PROTOCOLO"))
    return QStringLiteral(" DESC");
  return QString();
}

// The second key orders rows that tie on the chosen column, such as equal names; without it the
// database may arrange them differently from one page to the next.
QString OrderBy(const QString& column, bool hasNumero) {
  return QStringLiteral("ORDER BY ") + column + DirectionFor(column) +
         (hasNumero ? QStringLiteral(", NUMERO DESC") : QStringLiteral(", ID DESC"));
}

QString LimitClause(int limitMin, int limite) {
  return QStringLiteral("LIMIT %1,%2").arg(limitMin).arg(limite);
}

bool AuxFilter::applies() const {
  return !column.trimmed().isEmpty() && item.toUpper() != QLatin1String("TODOS");
}

QString ListFilter(const AuxFilter& aux, const QString& permanente, const QuoteFn& quote) {
  QString filter;
  if (aux.applies())
    filter = QStringLiteral("WHERE (") + aux.column + QStringLiteral(" = ") + quote(aux.item) + QStringLiteral(") ");
  // permanente comes without the word WHERE and is joined without parentheses, so a condition with
  // an OR needs its own. Item SP in column UF with permanente "ATIVO=1" gives WHERE (UF = 'SP')
  // AND ATIVO=1.
  if (!permanente.trimmed().isEmpty()) {
    if (!filter.trimmed().isEmpty()) filter += QStringLiteral(" AND ") + permanente;
    else filter = QStringLiteral("WHERE 1=1 AND ") + permanente;
  }
  return filter;
}

QString ListWhere(const QString& filter, const QString& column, bool hasNumero) {
  return filter + kCR + OrderBy(column, hasNumero);
}

QString ListStatement(const QString& sqlSelect, const QString& filter, const QString& column, bool hasNumero,
                      int limitMin, int limite) {
  return FillTemplate(sqlSelect, ListWhere(filter, column, hasNumero), LimitClause(limitMin, limite));
}

// The limit is left out because it would cap the count at one page. The outer query counts ID, so
// the template has to select a column of that name.
QString ListCount(const QString& sqlSelect, const QString& filter) {
  return QStringLiteral("SELECT COUNT(ID) FROM (") + FillTemplate(sqlSelect, filter, QString()) +
         QStringLiteral(") Temp9999");
}

// For text columns "ana" finds values that start with it, "*silva" those that contain it, and
// "?ana silva" those that hold both words in any order. Integer columns are compared with "=". The
// auxiliary and permanent filters then narrow the result further.
std::optional<SearchPlan> Search(const SearchInput& in, const AuxFilter& aux, const QString& permanente,
                                 const QuoteFn& quote) {
  SearchPlan plan;
  plan.value = in.text;
  plan.value.replace(u'*', u'%');
  if (plan.value.isEmpty()) return std::nullopt;
  const QString up = in.column.toUpper();
  if (up.contains(QLatin1String("CPF_CNPJ"))) {
    const QString formatted = FormatCpfCnpj(in.text);
    if (!formatted.isEmpty()) {
      plan.shownText = formatted;
      plan.value = formatted;
    }
  }
  // Turns 25/12/2023 into 2023-12-25 by fixed positions, so day and month need two digits each.
  // With LIKE and the trailing % it also matches a stored value that has a time after the date.
  if (containsAny(up, {"DT", "DN", "DATA"}))
    plan.value = in.text.mid(6, 4) + u'-' + in.text.mid(3, 2) + u'-' + in.text.mid(0, 2);

  QString cond;
  if (in.kind == SearchKind::Integer) {
    cond = in.column + QStringLiteral(" = ") + quote(plan.value);
  } else if (plan.value.startsWith(u'?')) {
    // Starting from 1 lets each word add its own AND; a lone "?" leaves just the 1, which is true
    // for every row.
    cond = QStringLiteral("1");
    const QStringList words = plan.value.mid(1).split(u' ', Qt::SkipEmptyParts);
    for (const QString& w : words)
      cond += QStringLiteral(" AND ") + in.column + QStringLiteral(" LIKE ") +
              quote(u'%' + w.trimmed() + u'%');
  } else {
    cond = in.column + QStringLiteral(" LIKE ") + quote(plan.value + u'%');
  }
  if (aux.applies())
    cond = u'(' + cond + QStringLiteral(") AND (") + aux.column + QStringLiteral(" = ") + quote(aux.item) + u')';
  if (!permanente.trimmed().isEmpty()) cond = u'(' + cond + QStringLiteral(") AND ") + permanente;
  plan.condition = cond;
  return plan;
}

QString SearchWhere(const QString& condition, const QString& column, bool hasNumero) {
  return QStringLiteral("WHERE 1 AND ") + condition + kCR + OrderBy(column, hasNumero);
}

QString SearchStatement(const QString& sqlSelect, const QString& condition, const QString& column,
                        bool hasNumero, int limitMin, int limite) {
  return FillTemplate(sqlSelect, SearchWhere(condition, column, hasNumero), LimitClause(limitMin, limite));
}

QString SearchCount(const QString& sqlSelect, const QString& table, const QString& condition, int fieldTag) {
  if (fieldTag >= 1)
    return QStringLiteral("SELECT COUNT(ID) FROM ") + table + QStringLiteral(" WHERE 1 AND ") + condition;
  return QStringLiteral("SELECT COUNT(ID) FROM (") +
         FillTemplate(sqlSelect, QStringLiteral("WHERE 1 AND ") + condition, QString()) + QStringLiteral(") Temp9999");
}

// Searches from the end and replaces the whole line that holds "limit ", so nothing else may stand
// on that line. The first line is never considered. CR, LF and CRLF each end a line, the pair
// counting as one break.
std::optional<QString> ReplaceLimitLine(const QString& sql, int limitMin, int limite) {
  // Lines with their spans, so that the separators stay as they were.
  struct Span { qsizetype start, length; };
  QList<Span> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= sql.size(); ++i) {
    if (i == sql.size() || sql[i] == u'\r' || sql[i] == u'\n') {
      lines.append({start, i - start});
      if (i < sql.size() && sql[i] == u'\r' && i + 1 < sql.size() && sql[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  for (qsizetype l = lines.size() - 1; l >= 1; --l) {
    const Span sp = lines[l];
    if (sql.mid(sp.start, sp.length).toLower().contains(QLatin1String("limit "))) {
      QString out = sql;
      out.replace(sp.start, sp.length, QStringLiteral("limit %1,%2").arg(limitMin).arg(limite));
      return out;
    }
  }
  return std::nullopt;
}

// Page 3 with 100 rows a page starts at offset 200; page 0 or below gives 0 instead of a negative
// offset.
int LimitMinForPage(int pageNumber, int limite) {
  const int m = (pageNumber - 1) * limite;
  return m < 0 ? 0 : m;
}

PageBar Pages(int limitMin, int limite, int limitTotal, bool listOpen) {
  PageBar bar;
  bar.captions = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                  QStringLiteral("5")};
  bar.enabled = {false, false, false, false, false};
  const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
  if (listOpen) {
    // The last page ends at the last row, and an empty result starts at none.
    const int firstRow = limitTotal > 0 ? limitMin + 1 : 0;
    const int lastRow = std::min(limitMin + limite, limitTotal);
    bar.counter = QStringLiteral("Resultado da busca: ") + three(firstRow) + QStringLiteral(" à ") +
                  three(lastRow) + QStringLiteral(" de ") + three(limitTotal);
  }
  // A single page needs no buttons, and this check also keeps a zero limite out of the divisions
  // below.
  if (limite <= 0 || limite >= limitTotal) return bar;
  // Both divisions round up: 250 rows at 100 a page give 349 / 100 = 3 pages, and offset 100 gives
  // 199 / 100 + 1 = page 2.
  const int pages = (limitTotal + limite - 1) / limite;
  const int current = (limitMin + limite - 1) / limite + 1;
  const int digits = int(QString::number(pages).size());
  const auto pad = [digits](int n) { return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')); };
  QList<int> numbers = {1, 2, 3, 4, pages};
  bar.captions[4] = QString::number(pages);
  // The first and last page keep their buttons while the three between follow the current page. Of
  // 10 pages, page 2 shows 01 02 03 04 10, page 5 shows 01 04 05 06 10, and page 9 shows 01 07 08
  // 09 10.
  if (pages >= 5) {
    if (current > 3 && current < pages - 1) numbers = {1, current - 1, current, current + 1, pages};
    else if (current > pages - 2) numbers = {1, pages - 3, pages - 2, pages - 1, pages};
    for (int k = 0; k < 4; ++k) bar.captions[k] = pad(numbers[k]);
  }
  bar.width = pages <= 99 ? 25 : pages <= 999 ? 30 : pages <= 9999 ? 35 : 40;
  for (int k = 0; k < 5; ++k) bar.enabled[k] = pages >= k + 1 && numbers[k] != current;
  return bar;
}

// Inserting and editing allow only save and cancel. Deleting belongs to the view of a single
// record, printing to the list.
ButtonRules RulesFor(TState s) {
  const bool ins = s == TState::Inserir, edi = s == TState::Editar, vis = s == TState::Visualizar,
             con = s == TState::Consultar;
  ButtonRules r{};
  r.novoVisible = r.actNovo = vis || con;
  r.salvarCancelarVisible = r.actSalvarCancelar = ins || edi;
  r.excluir = vis;
  r.visualizar = con;
  r.consultar = vis;
  r.imprimir = con;
  r.actAlternar = vis || con;
  return r;
}

// Dates are tested first, so DT_TOTAL is a date although it holds TOTAL. The parts match anywhere
// in the name, so a new column that happens to contain DT or DN is read as a date unless its kind
// is declared.
ValueKind KindFromName(const QString& name) {
  const QString up = name.toUpper();
  if (containsAny(up, {"DT", "DN", "EMISSAO", "VENCIMENTO", "DATA"})) return ValueKind::Date;
  if (containsAny(up, {"VRS", "VALOR", "ITBI", "VR_", "EMOL", "FERM", "FERC", "TOTAL", "DESCONTO", "_M_", "_M2"}))
    return ValueKind::Decimal;
  return ValueKind::Text;
}

namespace {
// Tries the fullest reading first. "25/12/2023 14:30" has 16 characters and gets its seconds
// added. A date followed by other text reaches the last loop, which reads only the first ten
// characters and returns the day without a time. A text that fits no format gives an empty result.
QString sqlDate(const QString& text) {
  QString t = text;
  if (t.size() == 16) t += QStringLiteral(":00");
  for (const char* f : {"dd/MM/yyyy hh:mm:ss", "d/M/yyyy h:m:s"}) {
    const QDateTime dt = QDateTime::fromString(t.trimmed(), QLatin1String(f));
    if (dt.isValid()) return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  }
  // A date alone reads as that day at midnight, as the office's date-time reading does.
  for (const char* f : {"dd/MM/yyyy", "d/M/yyyy"}) {
    const QDate d = QDate::fromString(t.trimmed(), QLatin1String(f));
    if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
  }
  for (const char* f : {"dd/MM/yyyy", "d/M/yyyy"}) {
    const QDate d = QDate::fromString(text.left(10).trimmed(), QLatin1String(f));
    if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
  }
  return QString();
}
}  // namespace

QString ValorSQLPorNome(const QString& Nome, const QString& Texto, ValueKind declared) {
  const ValueKind kind = declared == ValueKind::ByName ? KindFromName(Nome) : declared;
  switch (kind) {
    case ValueKind::Date: return sqlDate(Texto);
    case ValueKind::Decimal: return ToSQLDecimal(Texto);
    default: return Texto;
  }
}

// Money is tested before the measures, so a name with both VALOR and _M2 shows R$ 0,00.
QString DefaultDisplay(const QString& fieldName) {
  const QString up = fieldName.toUpper();
  if (up.contains(QLatin1String("VRS")) || up.contains(QLatin1String("VALOR"))) return QStringLiteral("R$ 0,00");
  if (up.contains(QLatin1String("_M2"))) return QStringLiteral("0,0000 m²");
  if (up.contains(QLatin1String("_M_"))) return QStringLiteral("0,0000 m");
  return QString();
}

// Wider than DefaultDisplay: a bare VR is enough here, so VR_EMOL becomes R$ 0,00, where
// DefaultDisplay gives an empty text.
QString ClearedMemoText(const QString& controlName) {
  const QString up = controlName.toUpper();
  if (containsAny(up, {"VRS", "VALOR", "VR"})) return QStringLiteral("R$ 0,00");
  if (up.contains(QLatin1String("_M2"))) return QStringLiteral("0,0000 m²");
  if (up.contains(QLatin1String("_M_"))) return QStringLiteral("0,0000 m");
  return QString();
}

// Both quote characters are refused, and control characters such as Enter or Backspace fall
// through to false. Beyond ASCII only the listed codes and ranges pass.
bool SearchBoxTakes(QChar c) {
  const char16_t u = c.unicode();
  if (u == u' ') return true;
  if (u >= u'!' && u <= u'~') return u != u'"' && u != u'\'';
  switch (u) {
    case 0xA2: case 0xA3: case 0xA7: case 0xA8: case 0xAA: case 0xB4: case 0xBA:
      return true;
    default:
      break;
  }
  const auto in = [u](char16_t a, char16_t b) { return u >= a && u <= b; };
  return in(0xC0, 0xC4) || in(0xC8, 0xCB) || in(0xCC, 0xCF) || in(0xD2, 0xD6) || in(0xD9, 0xDC) ||
         in(0xE0, 0xE4) || in(0xE8, 0xEB) || in(0xEC, 0xEF) || in(0xF2, 0xF6) || in(0xF9, 0xFC);
}

}  // namespace ControlesSQL
