/*
 * Numbers the lines of a registry's protocol book and adds them to its table. run takes the last
 * stored line as the starting point, registrations reads what was registered after the book's last
 * day, and number turns that into entries and daily closing lines with their book, leaf and side.
 * check and checkPage work on the same kind of list, but only report faults as HTML. Position and
 * insertion depend on each other, so run does both inside BookLock::run, which reset uses too.
 */
#include "core/books/RegistryBook.h"

#include <QLocale>
#include <algorithm>

#include "core/books/BookLock.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Dates.h"

namespace RegistryBook {

namespace {
constexpr int kLeavesPerBook = 300;
constexpr int kLinesPerSide = 35;
// The length of a complete reference without side letters: "B-00012 FL.034-035" has 2 + 5 + 4 + 3
// + 1 + 3 = 18 characters. It has to change together with the widths used in referencia.
constexpr int kShortestReference = 18;

const QString kNotificacao = QStringLiteral("NOTIFICAÇÃO");

QString padded(const QString& digits, int width) {
  const QString t = digits.trimmed();
  return (t.isEmpty() ? QStringLiteral("0") : t).rightJustified(width, QLatin1Char('0'));
}

QString faultCell(const QString& text) { return QStringLiteral("    <td style=\"color:red;\">") + text + QStringLiteral("</td>"); }

QString sixDigits(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

QString bookTable(Book book) {
  return book == Book::RTD ? QStringLiteral("tb_rtd_a_protocolo") : QStringLiteral("tb_rpj_a_protocolo");
}
QString bookName(Book book) { return book == Book::RTD ? QStringLiteral("RTD") : QStringLiteral("RPJ"); }

// Registrations of one registry after the book's last day and before the limit day.
void readRegistry(DbConnection& db, Book registry, const QString& table, const QString& before, QList<Registro>& out) {
  const bool rtd = registry == Book::RTD;
  // Both registries must yield the same eleven columns, because the loop below reads them by
  // position; null and '' fill the places that only the other registry has.
  const QString presenter = rtd ? QStringLiteral("apres_nome, null") : QStringLiteral("entidade, presidente");
  const QString tipo = rtd ? QStringLiteral("tipo") : QStringLiteral("''");
  // before is an SQL expression such as curdate(), put in unquoted. On an empty book max(data) is
  // null, so the comparison holds for no row and nothing is appended.
  const DbResult r = db.query(
      QStringLiteral("select protocolo, data, natureza, %1, livro, folhai, folhai_lado, folhaf, folhaf_lado, %2"
                     " from %3 where data >= (select max(data) from %4) + interval 1 day and data < %5"
                     " order by data, protocolo")
          .arg(presenter, tipo, rtd ? QStringLiteral("tb_rtd_b_registro") : QStringLiteral("tb_rpj_b_registro"), table,
               before));
  for (int i = 0; i < r.rowCount(); ++i) {
    Registro g;
    g.protocolo = r.text(i, 0).toInt();
    g.data = DbText::toDate(r.text(i, 1));
    g.natureza = r.text(i, 2);
    g.apresentante = r.text(i, 3);
    if (!rtd && g.apresentante.trimmed().isEmpty()) g.apresentante = r.text(i, 4);
    const QString livro = r.text(i, 5);
    // This text has 14 characters, fewer than kShortestReference, so check reports the entry
    // unless it is a notification in the RTD book.
    if (rtd && livro.trimmed().isEmpty())
      g.livros = QStringLiteral("NÃO REGISTRADA");
    else
      g.livros = referencia(rtd ? QStringLiteral("B-") : QStringLiteral("A-"), livro, r.text(i, 6), r.text(i, 7),
                            r.isNull(i, 8) ? QString() : r.text(i, 8), r.text(i, 9));
    g.local = bookName(registry);
    g.tipo = r.text(i, 10);
    out.append(g);
  }
}

Line positioned(const TLivro& l) {
  Line x;
  x.livro = l.Livro;
  x.folha = l.Folha;
  x.folhan = l.FolhaN;
  x.verso = !l.FolhaLado.isEmpty();
  x.data = l.Data;
  return x;
}
}  // namespace

QString referencia(const QString& prefix, const QString& livro, const QString& folhai, const QString& folhaiLado,
                   const QString& folhaf, const QString& folhafLado) {
  if (folhaf.trimmed().isEmpty()) return QString();
  return prefix + padded(livro, 5) + QStringLiteral(" FL.") + padded(folhai, 3) + folhaiLado.trimmed() +
         QLatin1Char('-') + padded(folhaf, 3) + folhafLado.trimmed();
}

// previous follows the number just seen even after a fault, so a gap is reported once: 10, 12, 13
// gives only "[000012->000011]", the number found and then the one expected. A repeated number is
// a fault too. The list must be in book order.
QList<Falta> check(const QList<Registro>& registros, bool rtdBook) {
  QList<Falta> out;
  int previous = 0;
  for (int i = 0; i < registros.size(); ++i) {
    const Registro& g = registros[i];
    const auto add = [&](const QString& cell) { out.append({g.local, g.data, g.protocolo, cell}); };
    if (i > 0 && g.protocolo != previous + 1)
      add(faultCell(QStringLiteral("SEQUÊNCIA DE PROTOCOLO [") + sixDigits(g.protocolo) + QStringLiteral("->") +
                    sixDigits(previous + 1) + QLatin1Char(']')));
    previous = g.protocolo;
    if (g.natureza.trimmed().isEmpty()) add(faultCell(QStringLiteral("NATUREZA NÃO INFORMADA")));
    if (g.apresentante.trimmed().isEmpty()) add(faultCell(QStringLiteral("APRESENTANTE NÃO INFORMADO")));
    if (g.livros.size() < kShortestReference && !(rtdBook && g.tipo == kNotificacao))
      add(faultCell(QStringLiteral("REFERÊNCIA INVÁLIDA")));
  }
  return out;
}

QStringList checkPage(const QList<Falta>& faltas) {
  QStringList l{QStringLiteral("RESULTADO<br><br>"),
                QStringLiteral("<table style=\"font-family:courier\">"),
                QStringLiteral("  <tr>"),
                QStringLiteral("    <td width=\"50px\"  style=\"text-align:center;\">LOCAL</td>"),
                QStringLiteral("    <td width=\"100px\" style=\"text-align:center;\">DATA</td>"),
                QStringLiteral("    <td width=\"50px\"  style=\"text-align:center;\" >PROTOCOLO</td>"),
                QStringLiteral("    <td width=\"400px\">ERRO</td>"),
                QStringLiteral("  </tr>")};
  const auto cell = [](const QString& v) {
    return QStringLiteral("    <td style=\"text-align:center;\">") + v + QStringLiteral("</td>");
  };
  for (const Falta& f : faltas) {
    l << QStringLiteral("  <tr>") << cell(f.local) << cell(f.data.toString(QStringLiteral("dd/MM/yyyy")))
      << cell(QString::number(f.protocolo)) << f.cell << QStringLiteral("  </tr>");
  }
  l << QStringLiteral("</table>") << QStringLiteral("<br>") << QStringLiteral("<table>");
  return l;
}

QString closingText(int count, const QString& city, const QDate& day) {
  const QString date = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(day, QStringLiteral("dd 'de' MMMM 'de' yyyy"));
  const QString tail = city.toUpper() + QStringLiteral(", ") + date +
                       QStringLiteral(", ENCERRO O PRESENTE A HORA LEGAL. _________________.");
  if (count > 0)
    return QStringLiteral("CERTIFICO QUE FORAM APRESENTADOS %1 TÍTULOS PARA REGISTRO. ")
               .arg(count, 3, 10, QLatin1Char('0')) +
           tail + QLatin1Char(' ');
  return QStringLiteral("CERTIFICO QUE NÃO FORAM APRESENTADOS TÍTULOS PARA REGISTRO. ") + tail;
}

bool unified(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("select valor from sistema_cadastro where codigo = 'RTDRPJUNI'"));
  return r.rowCount() > 0 && r.text(0, 0) == QLatin1String("SIM");
}

QList<Registro> registrations(DbConnection& db, Book book) {
  QList<Registro> out;
  const QString table = bookTable(book);
  if (book == Book::RPJ) {
    readRegistry(db, Book::RPJ, table, QStringLiteral("curdate()"), out);
    return out;
  }
  readRegistry(db, Book::RTD, table, QStringLiteral("curdate()"), out);
  if (unified(db)) {
    readRegistry(db, Book::RPJ, table, QStringLiteral("curdate() - interval 1 day"), out);
    // The RPJ rows were appended after the RTD rows and have to be merged by day, since number
    // only moves forward in time. On an equal day and protocol the stable sort keeps the RTD entry
    // first.
    std::stable_sort(out.begin(), out.end(), [](const Registro& a, const Registro& b) {
      return a.data != b.data ? a.data < b.data : a.protocolo < b.protocolo;
    });
  }
  return out;
}

// Walks the calendar up to each registration's day. Two registrations on a Tuesday and one on
// Thursday give two entries and a closing line for 2, a closing line for 0 on Wednesday if it is
// no holiday, then one entry and a closing line for 1.
QList<Line> number(TLivro l, const QList<Registro>& registros, const QString& city,
                   const std::function<bool(const QDate&)>& isHoliday) {
  QList<Line> out;
  int count = 0;
  const auto close = [&](int n) {
    ++l.FolhaN;
    NextProtocolBookPosition(l);
    Line x = positioned(l);
    x.closing = true;
    x.outrosLivros = closingText(n, city, l.Data);
    out.append(x);
  };
  for (const Registro& g : registros) {
    while (l.Data < g.data) {
      // A day with registrations is closed even on a weekend or holiday; a day without them only
      // from Monday to Friday and when isHoliday returns false.
      if (count > 0) {
        close(count);
        count = 0;
      } else if (l.Data.dayOfWeek() <= 5 && !isHoliday(l.Data)) {
        close(0);
      }
      l.Data = l.Data.addDays(1);
    }
    ++count;
    ++l.FolhaN;
    NextProtocolBookPosition(l);
    Line x = positioned(l);
    x.numero = g.protocolo;
    x.apresentante = g.apresentante;
    x.especie = g.natureza;
    x.outrosLivros = g.livros;
    x.origem = g.local;
    out.append(x);
  }
  // The loop closes a day only when a later registration arrives, so the last day is closed here.
  // An empty list leaves count at 0 and gives no lines.
  if (count > 0) close(count);
  return out;
}

int run(DbConnection& db, Book book, const Settings& settings) {
  const QString table = bookTable(book);
  int lines = 0;
  BookLock::run(db, bookName(book), [&] {
    lines = 0;
    const DbResult last =
        db.query(QStringLiteral("select data, livro, folha, flado, folhan from %1 order by id desc limit 1").arg(table));
    if (last.rowCount() == 0) return;
    const QList<Registro> registros = registrations(db, book);
    if (registros.isEmpty()) return;
    TLivro l;
    l.MaximoNoLivro = kLeavesPerBook;
    l.MaximoNaFolha = kLinesPerSide;
    l.CoeficienteVerso = settings.bothSides ? 2 : 1;
    // This matches the lower date bound in readRegistry as long as the line with the highest id
    // also has the latest date in the book.
    l.Data = DbText::toDate(last.text(0, 0)).addDays(1);
    l.Livro = last.text(0, 1).toInt();
    l.Folha = last.text(0, 2).toInt();
    // FolhaN counts through both sides of a leaf, so the stored side need not be carried over:
    // NextProtocolBookPosition derives it again for each line.
    l.FolhaN = last.text(0, 4).toInt();
    const QList<Line> lines_ = number(l, registros, settings.city, [&](const QDate& d) { return IsHoliday(d, &db); });
    QStringList sql;
    sql.reserve(lines_.size());
    const bool rtd = book == Book::RTD;
    for (const Line& x : lines_) {
      const auto q = [&](const QString& v) { return x.closing ? QStringLiteral("NULL") : db.quote(v); };
      // The texts go in together in the last arg call, which fills its placeholders in one pass,
      // so a "%1" inside a presenter's name stays text. Closing lines keep 0 as their numero.
      sql << QStringLiteral("insert into %1 (numero, livro, folha, folhan, flado, data, apresentante, especie, outros_livros%2)"
                            " values (%3, %4, %5, %6, %7, '%8', %9, %10, %11%12);")
                 .arg(table, rtd ? QStringLiteral(", origem") : QString())
                 .arg(x.numero)
                 .arg(x.livro)
                 .arg(x.folha)
                 .arg(x.folhan)
                 .arg(x.verso ? QStringLiteral("'V'") : QStringLiteral("NULL"), x.data.toString(QStringLiteral("yyyy-MM-dd")),
                      q(x.apresentante), q(x.especie), db.quote(x.outrosLivros),
                      rtd ? QStringLiteral(", ") + q(x.origem) : QString());
    }
    ExecInTransaction(sql.join(QLatin1Char('\n')), &db);
    lines = int(lines_.size());
  });
  return lines;
}

// Lines dated on the day itself stay. At least one line has to remain, because run continues from
// the last one and adds nothing to an empty book.
void reset(DbConnection& db, Book book, const QDate& after) {
  BookLock::run(db, bookName(book), [&] {
    ExecInTransaction(QStringLiteral("delete from %1 where data > '%2';")
                          .arg(bookTable(book), after.toString(QStringLiteral("yyyy-MM-dd"))),
                      &db);
  });
}

}  // namespace RegistryBook
