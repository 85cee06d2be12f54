/*
 * Turns a report's stored SQL and the user's answers into the text to run, and handles the names
 * that link data sets. substitute is the main path: it puts the answers in id order, finds each
 * one's placeholder through placeholderOf and fills in what formatAnswer returns. Its "xxx" marker
 * is the one masterPartOf and fieldPartOf split on. jsonExpansion builds a select from a JSON
 * field through FlatJsonReader. Nothing is kept between calls; bad input ends in an Exception.
 */
#include "reports/runner/ReportSqlText.h"

#include <QPair>
#include <QRegularExpression>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Letters.h"
#include "core/ui/AskValuesLogic.h"

namespace ReportSqlText {
namespace {
// Blank option and text answers become these two quotes, so the placeholder never leaves a gap in
// the SQL.
const QString kBlank = QStringLiteral("\"\"");

QString kindOf(const QString& tipo) { return tipo.trimmed().toLower(); }

// Digits kept; the rightmost "," or "." becomes the decimal point.
QString numericText(const QString& v) {
  // Read from the right, so the first separator met is the decimal one and the rest drop out:
  // "1.234,56" gives "1234.56".
  QString out;
  bool point = false;
  for (int i = v.size() - 1; i >= 0; --i) {
    const QChar c = v.at(i);
    if (c.isDigit() && c.unicode() < 128) {
      out.prepend(c);
    } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !point) {
      point = true;
      out.prepend(QLatin1Char('.'));
    }
  }
  return out;
}
}  // namespace

QString placeholderOf(int id) {
  return QStringLiteral("PRM") + (id >= 1000 ? QString::number(id) : QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0')));
}

QString formatAnswer(const ReportAnswer& a, DbConnection& db) {
  const QString kind = kindOf(a.tipo);
  const QString v = a.valor;
  if (kind == QLatin1String("data")) {
    // dd/MM/yyyy as yyyy-MM-dd; the ask-values dialog always hands a date here.
    const QString t = v.trimmed();
    // Cut by position, not by separator: "05/03/2024" gives "2024", "03" and "05", joined as
    // "2024-03-05".
    return db.escape((t.mid(6, 4) + QLatin1Char('-') + t.mid(3, 2) + QLatin1Char('-') + t.mid(0, 2)).trimmed());
  }
  // isDigit also accepts digits of other scripts, hence the limit to ASCII. "1.234" becomes
  // "1234".
  if (kind == QLatin1String("inteiro")) {
    QString out;
    for (QChar c : v)
      if (c.isDigit() && c.unicode() < 128) out += c;
    return out;
  }
  if (kind == QStringLiteral("numérico")) return numericText(v);
  if (kind == QStringLiteral("opções") || kind == QLatin1String("opcoes")) {
    const QString t = v.trimmed();
    if (t.isEmpty()) return kBlank;
    // The answer must be in the question's own list before it goes into the SQL.
    if (!AskValues::ParseOptions(a.opcoes).contains(t))
      throw Exception(QStringLiteral("A resposta \"%1\" não é uma das opções da pergunta %2.").arg(t, placeholderOf(a.id)));
    return db.escape(t);
  }
  const QString t = v.trimmed();
  if (t.isEmpty()) return kBlank;
  return db.escape(t);
}

QString substitute(const QString& storedSql, const QList<ReportAnswer>& answers, DbConnection& db) {
  QString sql = storedSql;
  // Done before any answer goes in, so a "§" inside an answer stays as typed.
  sql.replace(QStringLiteral("§"), QStringLiteral("xxx"));
  QList<ReportAnswer> ordered = answers;
  std::stable_sort(ordered.begin(), ordered.end(), [](const ReportAnswer& x, const ReportAnswer& y) { return x.id < y.id; });
  for (const ReportAnswer& a : ordered) {
    const QString ph = placeholderOf(a.id);
    // An answer the SQL doesn't use is not formatted, so an invalid option there raises no error.
    if (!sql.contains(ph)) continue;
    sql.replace(ph, formatAnswer(a, db));
  }
  return sql;
}

QString queryNameOf(const QString& title) {
  QString name = RemoveAccents(title);
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  // A title such as "2 via" becomes "2_via" and is refused, since a name can't start with a digit.
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!valid.match(name).hasMatch())
    throw Exception(QStringLiteral("\"%1\" não é um nome de componente válido.").arg(name));
  return name;
}

// Splits at the first marker: "PedidoxxxId" gives "pedido" here and "id" in fieldPartOf.
QString masterPartOf(const QString& parameterName) {
  const QString p = parameterName.toLower();
  const int at = p.indexOf(QLatin1String("xxx"));
  return at < 0 ? QString() : p.left(at);
}

QString fieldPartOf(const QString& parameterName) {
  const QString p = parameterName.toLower();
  const int at = p.indexOf(QLatin1String("xxx"));
  return at < 0 ? QString() : p.mid(at + 3);
}

namespace {
// A JSON array of objects whose members are strings, members kept in the
// order they are written (a JSON object library would sort them).
class FlatJsonReader {
 public:
  explicit FlatJsonReader(const QString& text) : s_(text) {}
  // All the methods move one cursor, i_. peek looks without consuming and take consumes; both skip
  // blanks first.
  QList<QList<QPair<QString, QString>>> read() {
    QList<QList<QPair<QString, QString>>> out;
    expect('[');
    if (peek() == ']') {
      ++i_;
    } else {
      for (;;) {
        // After a comma another object must follow, so "[{},]" fails.
        out << object();
        const QChar c = take();
        if (c == QLatin1Char(']')) break;
        if (c != QLatin1Char(',')) fail();
      }
    }
    skip();
    if (i_ != s_.size()) fail();
    return out;
  }

 private:
  QList<QPair<QString, QString>> object() {
    QList<QPair<QString, QString>> members;
    expect('{');
    if (peek() == '}') {
      ++i_;
      return members;
    }
    for (;;) {
      const QString key = string();
      expect(':');
      // peek leaves the quote in place because string() expects to read it itself.
      if (peek() != '"') throw Exception(QStringLiteral("O valor de \"%1\" no campo JSON não é um texto.").arg(key));
      members.append({key, string()});
      const QChar c = take();
      if (c == QLatin1Char('}')) break;
      if (c != QLatin1Char(',')) fail();
    }
    return members;
  }
  // Only the opening quote is looked for past blanks; after it characters are read one by one, so
  // blanks inside the text are kept.
  QString string() {
    expect('"');
    QString out;
    while (i_ < s_.size()) {
      const QChar c = s_.at(i_++);
      if (c == QLatin1Char('"')) return out;
      if (c != QLatin1Char('\\')) {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail();
      const QChar e = s_.at(i_++);
      switch (e.unicode()) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
          bool ok = false;
          const ushort u = s_.mid(i_, 4).toUShort(&ok, 16);
          // The length check refuses an escape cut short by the end of the text, which toUShort
          // alone could accept.
          if (!ok || s_.mid(i_, 4).size() != 4) fail();
          i_ += 4;
          // Adds one UTF-16 unit; a character written as a surrogate pair takes two escapes in a
          // row.
          out += QChar(u);
          break;
        }
        default: fail();
      }
    }
    fail();
  }
  void skip() {
    while (i_ < s_.size() && s_.at(i_).isSpace()) ++i_;
  }
  char peek() {
    skip();
    return i_ < s_.size() ? char(s_.at(i_).unicode() < 128 ? s_.at(i_).unicode() : 0) : 0;
  }
  QChar take() {
    skip();
    if (i_ >= s_.size()) fail();
    return s_.at(i_++);
  }
  void expect(char c) {
    if (take() != QLatin1Char(c)) fail();
  }
  [[noreturn]] void fail() { throw Exception(QStringLiteral("O campo JSON não contém uma lista de objetos.")); }
  QString s_;
  int i_ = 0;
};
}  // namespace

// Member order matters because a union matches columns by position. Identical objects merge into
// one row, as plain union drops duplicates, and an empty array gives an empty text.
QString jsonExpansion(const QByteArray& utf8Json, DbConnection& db) {
  QStringList selects;
  for (const auto& members : FlatJsonReader(QString::fromUtf8(utf8Json)).read()) {
    // The constant lets every member start with a comma and keeps the select valid for an object
    // without members.
    QString s = QStringLiteral("select 1");
    for (const auto& [key, value] : members) {
      QString ident = key;
      // A backtick inside a quoted name is written twice, so the key can't end the name early.
      ident.replace(QLatin1Char('`'), QStringLiteral("``"));
      s += QLatin1Char(',') + db.quote(value) + QStringLiteral(" as `") + ident + QLatin1Char('`');
    }
    selects << s;
  }
  return selects.join(QStringLiteral("\runion "));
}
}  // namespace ReportSqlText
