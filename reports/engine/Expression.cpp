/*
 * Parses report expressions, and texts with expressions in brackets, into trees and evaluates them
 * against an ExpressionScope that supplies fields, variables, special values, aggregates and user
 * functions. Parser builds the tree by recursive descent, one method per precedence level, and
 * Expression keeps it together with pointers to the aggregates inside it. TextExpression cuts a
 * text into literals and bracket parts; its render evaluates each part and sends the value through
 * ApplyDisplayFormat. Evaluation leaves the tree unchanged, so one parse serves many evaluations.
 * Syntax faults are thrown as Exception while parsing, except for brackets that may be variable
 * names, which render settles.
 */
#include "reports/engine/Expression.h"

#include <QRegularExpression>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/kernel/Exceptions.h"
#include "reports/engine/DelphiFormat.h"

// One struct serves all kinds, and kind tells which members count: value for Constant, name and
// field for Field, name for Variable, op and args for Unary and Binary, name and args for Call. An
// Aggregate keeps its operand in aggregate.argument and leaves args empty, so code that walks the
// tree must visit both.
struct ExpressionNode {
  enum Kind { Constant, Field, Variable, Special, Unary, Binary, Call, Aggregate } kind = Constant;
  QVariant value;
  QString name;   // variable, function, data set
  QString field;  // field name
  QString op;
  SpecialValue special = SpecialValue::Page;
  std::vector<std::shared_ptr<const ExpressionNode>> args;
  AggregateCall aggregate;
  // A leaf counts 1 and a parent one more than its deepest child. Whoever builds a node with
  // children must set this before checkDepth, which trusts it.
  int depth = 1;  // of the tree below, this node included
};

namespace {

using NodePtr = std::shared_ptr<ExpressionNode>;

// Evaluation walks the tree recursively: a template must not be able to
// overflow the stack with nesting or with a very long chain of operators.
constexpr int kMaxNesting = 200;
// Needed beside the nesting limit: a flat chain such as 1+1+1 never nests while being parsed, but
// each operator puts the tree so far under a new root, making it one level deeper.
constexpr int kMaxTreeDepth = 1000;
// The largest code a single 16-bit QChar can hold.
constexpr int kMaxCharCode = 0xFFFF;

// Whole numbers of doubles for the integer operations, with NaN and values
// out of range refused instead of cast.
bool inInt64Range(double d) { return std::isfinite(d) && std::fabs(d) < 9223372036854775808.0; }
// Cuts the fraction and holds out-of-range values at the ends. The upper literal has no exact
// double and rounds to 2^63, so the test catches the first value the cast could not take.
qlonglong clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<qlonglong>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<qlonglong>::min();
  return qlonglong(d);
}
// NaN is sorted out first because clamp would let it through to the cast.
int clampToInt(double d) {
  if (std::isnan(d)) return 0;
  return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Judges by the stored type, not the content: the text "12" is no number here, while a Bool is.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default: return false;
  }
}
// Bool is left out, so arithmetic with true or false runs in floating point.
bool isInteger(const QVariant& v) {
  return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ||
         v.typeId() == QMetaType::ULongLong;
}
bool isDate(const QVariant& v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Numbers from text the way the data and the scripts give them.
bool numberOf(const QVariant& v, double& out) {
  // Null counts as zero, so an empty field does not stop a calculation.
  if (isNullValue(v)) {
    out = 0;
    return true;
  }
  if (isNumber(v)) {
    out = v.toDouble();
    return true;
  }
  if (isDate(v)) {
    // Days since 30/12/1899, as the designer's scripts count dates.
    const QDateTime dt = v.toDateTime();
    // The time of day becomes the fraction: noon on 1 January 1900 is 2.5, two days after the
    // start date plus half a day.
    out = QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
  }
  const QString t = v.toString().trimmed();
  bool ok = false;
  // The reading with a decimal point is tried first, so "1.234" is 1.234. Only what it refuses,
  // such as "12,5" or "1.234,56", goes on to the Brazilian reading.
  out = t.toDouble(&ok);
  if (ok) return true;
  return DelphiFormat::strToFloat(t, out);
}

// Text is true only when it spells "true" in any case; "1" as text, an empty text and null are
// false.
bool truth(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (isNumber(v)) return v.toDouble() != 0;
  const QString t = v.toString();
  return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Numbers, dates and nulls compare as numbers, null as 0. A number against numeric text does too,
// so 10 is above '9'. All other pairs compare as displayed text, case-sensitive, which puts '10'
// below '9'. Only the sign of the result has meaning.
int compareValues(const QVariant& a, const QVariant& b) {
  double x, y;
  if ((isNumber(a) || isDate(a) || isNullValue(a)) && (isNumber(b) || isDate(b) || isNullValue(b)) && numberOf(a, x) &&
      numberOf(b, y))
    return x < y ? -1 : x > y ? 1 : 0;
  if ((isNumber(a) || isNumber(b)) && numberOf(a, x) && numberOf(b, y)) return x < y ? -1 : x > y ? 1 : 0;
  return DelphiFormat::toText(a).compare(DelphiFormat::toText(b));
}

// An expression as an error message quotes it: whole when short, otherwise
// the stretch around the fault, so that a message never grows with its input.
QString excerpt(const QString& s, qsizetype at = 0) {
  constexpr qsizetype kWidth = 120;
  if (s.size() <= kWidth) return s;
  // Centres the window on the fault and shifts it at the ends: with 500 characters and a fault at
  // 490, from is 430 held down to 380, so the last 120 characters are shown.
  const qsizetype from = std::clamp<qsizetype>(at - kWidth / 2, 0, s.size() - kWidth);
  return (from > 0 ? QStringLiteral("…") : QString()) + s.mid(from, kWidth) +
         (from + kWidth < s.size() ? QStringLiteral("…") : QString());
}

// Each level calls the next tighter one: or/xor, and, comparison, sum, term, unary, primary. i_ is
// the shared reading position and only moves forward. The text is held by reference and must
// outlive the parser, which is good for one parseAll.
class Parser {
 public:
  explicit Parser(const QString& s) : s_(s) {}

  NodePtr parseAll() {
    NodePtr n = parseOr();
    skip();
    // A complete expression followed by more text is a fault, so "1 2" is refused instead of read
    // as 1.
    if (i_ < s_.size()) fail(QStringLiteral("texto inesperado"));
    return n;
  }
  // In the order the calls are completed, an inner one before the one around it. The pointers lead
  // into nodes of the returned tree and are good only while that tree lives.
  std::vector<const AggregateCall*> aggregates;

 private:
  [[noreturn]] void fail(const QString& why) const {
    // The position in the message counts from 1 and is where reading stopped.
    throw Exception(QStringLiteral("Erro na expressão \"%1\": %2 na posição %3").arg(excerpt(s_, i_), why).arg(i_ + 1));
  }
  void skip() {
    while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
  }
  // A keyword must not run on into a longer name, or "order" would be read as "or" followed by
  // "der". Blanks are skipped even when the word does not match.
  bool peekWord(const char* w) {
    skip();
    const QString word = QString::fromLatin1(w);
    if (s_.mid(i_, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    const int end = int(i_ + word.size());
    return end >= s_.size() || !(s_[end].isLetterOrNumber() || s_[end] == QLatin1Char('_'));
  }
  bool acceptWord(const char* w) {
    if (!peekWord(w)) return false;
    i_ += int(qstrlen(w));
    return true;
  }
  // A plain prefix test without a look at what follows, so a caller must try longer operators
  // before their own beginnings.
  bool accept(const char* op) {
    skip();
    const QString o = QString::fromLatin1(op);
    if (s_.mid(i_, o.size()) != o) return false;
    i_ += int(o.size());
    return true;
  }
  NodePtr binary(const QString& op, NodePtr a, NodePtr b) {
    auto n = std::make_shared<ExpressionNode>();
    n->kind = ExpressionNode::Binary;
    n->op = op;
    n->depth = std::max(a->depth, b->depth) + 1;
    n->args = {a, b};
    checkDepth(*n);
    return n;
  }
  // Called on each new node with children, so an overlong chain stops while it is being built.
  void checkDepth(const ExpressionNode& n) const {
    if (n.depth > kMaxTreeDepth) fail(QStringLiteral("expressão longa demais"));
  }
  // Counts one level of nesting for the scope's life.
  struct Nest {
    // Throwing from the constructor skips the destructor, but it also ends this parse, so the
    // raised count is not used again.
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) p_.fail(QStringLiteral("expressão aninhada demais"));
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  // "or" and "xor" share one level and group from the left: a xor b or c is (a xor b) or c.
  NodePtr parseOr() {
    NodePtr n = parseAnd();
    for (;;) {
      if (acceptWord("or")) n = binary(QStringLiteral("or"), n, parseAnd());
      else if (acceptWord("xor")) n = binary(QStringLiteral("xor"), n, parseAnd());
      else return n;
    }
  }
  // "and" binds looser than comparisons, so a > 1 and b < 2 needs no parentheses, unlike Pascal.
  NodePtr parseAnd() {
    NodePtr n = parseComparison();
    while (acceptWord("and")) n = binary(QStringLiteral("and"), n, parseComparison());
    return n;
  }
  NodePtr parseComparison() {
    NodePtr n = parseAdditive();
    for (;;) {
      // The two-character operators stand first; otherwise "<=" would be taken as "<" and the "="
      // left over would fail as an operand.
      const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
      bool matched = false;
      for (const char* op : ops) {
        if (accept(op)) {
          n = binary(QString::fromLatin1(op), n, parseAdditive());
          matched = true;
          break;
        }
      }
      if (!matched) return n;
    }
  }
  // Folding into n at each turn groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
  NodePtr parseAdditive() {
    NodePtr n = parseTerm();
    for (;;) {
      if (accept("+")) n = binary(QStringLiteral("+"), n, parseTerm());
      else if (accept("-")) n = binary(QStringLiteral("-"), n, parseTerm());
      else return n;
    }
  }
  NodePtr parseTerm() {
    NodePtr n = parseUnary();
    for (;;) {
      if (accept("*")) n = binary(QStringLiteral("*"), n, parseUnary());
      else if (accept("/")) n = binary(QStringLiteral("/"), n, parseUnary());
      else if (acceptWord("div")) n = binary(QStringLiteral("div"), n, parseUnary());
      else if (acceptWord("mod")) n = binary(QStringLiteral("mod"), n, parseUnary());
      else return n;
    }
  }
  // Every way of nesting, parentheses and function arguments included, passes through here, so
  // this one counter bounds the parser's recursion. A sign or "not" takes only the next operand:
  // not a = b means (not a) = b.
  NodePtr parseUnary() {
    Nest nest(*this);
    if (accept("-") || acceptWord("not")) {
      // i_ stands just behind the accepted token, so the three characters before it tell "not"
      // from a minus.
      const bool isNot = s_.mid(i_ - 3, 3).compare(QLatin1String("not"), Qt::CaseInsensitive) == 0;
      auto n = std::make_shared<ExpressionNode>();
      n->kind = ExpressionNode::Unary;
      n->op = isNot ? QStringLiteral("not") : QStringLiteral("-");
      n->args = {parseUnary()};
      n->depth = n->args[0]->depth + 1;
      checkDepth(*n);
      return n;
    }
    // A leading plus is swallowed without a node.
    accept("+");
    return parsePrimary();
  }

  // Used for texts and for field names: 'it''s' reads as it's. i_ ends just behind the closing
  // quote.
  QString readQuoted(QChar q) {
    // At the opening quote; a doubled quote stands for one.
    QString out;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) fail(QStringLiteral("texto sem fim"));
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          out += q;
          i_ += 2;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_++];
    }
  }

  // One trailing "#" belongs to the name, so that Page#, TotalPages# and Line# arrive as one word.
  // The result may be empty when no name stands here.
  QString readIdentifier() {
    const int start = i_;
    while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_'))) ++i_;
    if (i_ < s_.size() && s_[i_] == QLatin1Char('#')) ++i_;
    return s_.mid(start, i_ - start);
  }

  // Name."Field", Name.Field, or a plain name.
  static NodePtr reference(const QString& text) {
    // Takes text already cut out, so names may hold blanks. In Vendas."Total" q is 6 and the
    // length 14, so the field is the 5 characters from position 8. Text without a quoted field
    // becomes a variable name as a whole.
    auto n = std::make_shared<ExpressionNode>();
    const int q = int(text.indexOf(QLatin1String(".\"")));
    if (q > 0 && text.endsWith(QLatin1Char('"'))) {
      n->kind = ExpressionNode::Field;
      n->name = text.left(q).trimmed();
      n->field = text.mid(q + 2, text.size() - q - 3);
      return n;
    }
    n->kind = ExpressionNode::Variable;
    n->name = text.trimmed();
    return n;
  }

  // The first character decides the form. Here "<" opens a reference; after an operand
  // parseComparison has already taken it as an operator, so the two uses do not clash.
  NodePtr parsePrimary() {
    skip();
    if (i_ >= s_.size()) fail(QStringLiteral("fim inesperado"));
    const QChar c = s_[i_];
    if (c == QLatin1Char('(')) {
      ++i_;
      // Parentheses leave no node of their own; they only restart at the loosest level.
      NodePtr n = parseOr();
      if (!accept(")")) fail(QStringLiteral("falta \")\""));
      return n;
    }
    if (c == QLatin1Char('\'')) {
      auto n = std::make_shared<ExpressionNode>();
      n->value = readQuoted(c);
      // Pascal character codes joined to a string: 'a'#13#10'b'.
      while (i_ < s_.size() && s_[i_] == QLatin1Char('#')) {
        ++i_;
        int code = 0;
        while (i_ < s_.size() && s_[i_].isDigit()) code = std::min(kMaxCharCode + 1, code * 10 + s_[i_++].digitValue());
        // code stops growing one above the limit, so a long row of digits cannot overflow the int
        // and is still refused.
        if (code > kMaxCharCode) fail(QStringLiteral("código de caractere inválido"));
        QString more = n->value.toString() + QChar(code);
        if (i_ < s_.size() && s_[i_] == QLatin1Char('\'')) more += readQuoted(QLatin1Char('\''));
        n->value = more;
      }
      return n;
    }
    if (c == QLatin1Char('<')) {
      // <Data set."Field"> or <Variable>: up to the closing ">" outside quotes.
      int j = i_ + 1;
      // A ">" inside the quotes belongs to the field name and does not close the reference.
      bool quoted = false;
      while (j < s_.size() && (quoted || s_[j] != QLatin1Char('>'))) {
        if (s_[j] == QLatin1Char('"')) quoted = !quoted;
        ++j;
      }
      if (j >= s_.size()) fail(QStringLiteral("falta \">\""));
      const QString inner = s_.mid(i_ + 1, j - i_ - 1);
      i_ = j + 1;
      return reference(inner);
    }
    if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
      const int start = i_;
      while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == QLatin1Char('.'))) ++i_;
      if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
        ++i_;
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('+') || s_[i_] == QLatin1Char('-'))) ++i_;
        while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
      }
      // The scan is loose and takes things like 1.2.3; the conversion below then refuses them.
      const QString t = s_.mid(start, i_ - start);
      auto n = std::make_shared<ExpressionNode>();
      bool ok = false;
      // A number without point or exponent is kept as a 64-bit integer, which later selects exact
      // integer arithmetic; one too large for that is refused.
      if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        n->value = t.toLongLong(&ok);
      } else {
        n->value = t.toDouble(&ok);
      }
      if (!ok) fail(QStringLiteral("número inválido"));
      return n;
    }
    if (c == QLatin1Char('#')) {
      ++i_;
      int code = 0;
      while (i_ < s_.size() && s_[i_].isDigit()) code = std::min(kMaxCharCode + 1, code * 10 + s_[i_++].digitValue());
      if (code > kMaxCharCode) fail(QStringLiteral("código de caractere inválido"));
      auto n = std::make_shared<ExpressionNode>();
      n->value = QString(QChar(code));
      return n;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
      const QString id = readIdentifier();
      const QString lower = id.toLower();
      // Settled before names are looked up, so no variable can take the place of true or false.
      if (lower == QLatin1String("true") || lower == QLatin1String("false")) {
        auto n = std::make_shared<ExpressionNode>();
        n->value = lower == QLatin1String("true");
        return n;
      }
      if (lower == QLatin1String("page#") || lower == QLatin1String("totalpages#") || lower == QLatin1String("line#")) {
        auto n = std::make_shared<ExpressionNode>();
        n->kind = ExpressionNode::Special;
        n->special = lower == QLatin1String("page#")         ? SpecialValue::Page
                     : lower == QLatin1String("totalpages#") ? SpecialValue::TotalPages
                                                             : SpecialValue::Line;
        return n;
      }
      skip();
      // An identifier cannot hold blanks, so a data set whose name has them needs the angle form.
      // An unquoted field ends at the first character that is no letter, digit or underscore, save
      // one "#".
      if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
        // Data set."Field" or Data set.Field
        ++i_;
        skip();
        auto n = std::make_shared<ExpressionNode>();
        n->kind = ExpressionNode::Field;
        n->name = id;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('"')) n->field = readQuoted(QLatin1Char('"'));
        else n->field = readIdentifier();
        if (n->field.isEmpty()) fail(QStringLiteral("falta o nome do campo"));
        return n;
      }
      if (i_ < s_.size() && s_[i_] == QLatin1Char('(')) {
        ++i_;
        std::vector<NodePtr> args;
        skip();
        // An empty argument list is allowed, as in date().
        if (!accept(")")) {
          for (;;) {
            // A band name as the aggregate's second argument is a bare name.
            args.push_back(parseOr());
            if (accept(")")) break;
            if (!accept(",")) fail(QStringLiteral("falta \",\" ou \")\""));
          }
        }
        auto n = std::make_shared<ExpressionNode>();
        // Aggregates get their own node kind because the scope computes them; they do not reach
        // callBuiltin.
        if (lower == QLatin1String("sum") || lower == QLatin1String("count")) {
          n->kind = ExpressionNode::Aggregate;
          n->aggregate.kind = lower == QLatin1String("sum") ? AggregateCall::Sum : AggregateCall::Count;
          // The arguments are not stored in args, but their depth still counts towards the limit.
          for (const NodePtr& a : args) n->depth = std::max(n->depth, a->depth + 1);
          checkDepth(*n);
          // SUM takes the band second and COUNT first: SUM(<V."Total">, B) and COUNT(B). The band
          // must have parsed as a plain name, not as a value or a calculation.
          size_t bandArg = 1;
          if (n->aggregate.kind == AggregateCall::Sum) {
            if (args.empty()) fail(QStringLiteral("SUM sem argumento"));
            n->aggregate.argument = args[0];
          } else {
            bandArg = 0;
          }
          if (args.size() > bandArg) {
            if (args[bandArg]->kind != ExpressionNode::Variable) fail(QStringLiteral("banda inválida"));
            n->aggregate.band = args[bandArg]->name;
          }
          // The node lives on the heap, so its address holds when the pointer to it is moved into
          // the tree.
          aggregates.push_back(&n->aggregate);
          return n;
        }
        n->kind = ExpressionNode::Call;
        for (const NodePtr& a : args) n->depth = std::max(n->depth, a->depth + 1);
        checkDepth(*n);
        n->name = id;
        n->args.assign(args.begin(), args.end());
        return n;
      }
      // A name without parentheses stays a variable here; evaluation later also tries it as a
      // function without arguments.
      return reference(id);
    }
    fail(QStringLiteral("caractere \"%1\" inesperado").arg(c));
  }

  const QString& s_;
  int i_ = 0;
  int nesting_ = 0;
};

// A date given as such, as text, or as a day count from 30/12/1899 (the
// scripts' dates, `date - 1` included); anything else is no date.
QDateTime dateOf(const QVariant& v) {
  if (isDate(v)) return v.toDateTime();
  if (isNumber(v) && v.typeId() != QMetaType::Bool) {
    const double d = v.toDouble();
    // Keeps the day count within about 8,200 years of the start date, so that the date arithmetic
    // below stays in range.
    if (!std::isfinite(d) || std::fabs(d) > 3e6) return QDateTime();
    // Rounding down, not towards zero, keeps the time of day positive and mirrors numberOf: -1.25
    // becomes day -2 plus 0.75, that is 28/12/1899 at 18:00, which numberOf turns back into -1.25.
    const double days = std::floor(d);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0))
        .addMSecs(qint64(std::llround((d - days) * 86400000.0)));
  }
  return v.toDateTime();
}

// Names match in any case. A missing argument reads as null, so as 0 or empty text, instead of
// raising an error. Built-in names are tried before the scope's user functions, so a user function
// of the same name is not reached. found comes back false when neither knows the name.
QVariant callBuiltin(const QString& name, const QVariantList& a, const ExpressionScope& scope, bool& found) {
  found = true;
  const QString n = name.toLower();
  auto arg = [&](int i) { return i < a.size() ? a[i] : QVariant(); };
  auto num = [&](int i) {
    // The result of numberOf is not looked at: text such as "abc" counts as 0 here.
    double d = 0;
    numberOf(arg(i), d);
    return d;
  };
  auto str = [&](int i) { return DelphiFormat::toText(arg(i)); };
  // Both branches were evaluated before this call, so iif(x = 0, 0, 1 / x) still fails with a
  // division by zero when x is 0.
  if (n == QLatin1String("iif")) return truth(arg(0)) ? arg(1) : arg(2);
  if (n == QLatin1String("formatfloat")) return DelphiFormat::formatFloat(str(0), num(1));
  if (n == QLatin1String("formatdatetime")) return DelphiFormat::formatDateTime(str(0), dateOf(arg(1)));
  if (n == QLatin1String("format")) {
    QVariant v = arg(1);
    // A list gives its first element, since DelphiFormat::format takes one value.
    if (v.typeId() == QMetaType::QVariantList) v = v.toList().value(0);
    return DelphiFormat::format(str(0), v);
  }
  if (n == QLatin1String("copy")) {
    const QString s = str(0);
    // Positions count from 1 and a lower start is raised to 1: copy('abcdef', 2, 3) gives "bcd".
    // Without a third argument the rest of the text is taken.
    const int from = std::max(1, clampToInt(num(1)));
    const int count = a.size() > 2 ? clampToInt(num(2)) : int(s.size());
    return count <= 0 ? QString() : s.mid(from - 1, count);
  }
  // The text sought comes first. indexOf gives -1 for no match, so adding 1 yields the usual 0,
  // and pos('c', 'abc') is 3.
  if (n == QLatin1String("pos")) return qlonglong(str(1).indexOf(str(0)) + 1);
  if (n == QLatin1String("trim")) return str(0).trimmed();
  if (n == QLatin1String("uppercase")) return str(0).toUpper();
  if (n == QLatin1String("lowercase")) return str(0).toLower();
  if (n == QLatin1String("length")) return qlonglong(str(0).size());
  if (n == QLatin1String("inttostr")) {
    const QVariant v = arg(0);
    // Integers skip the route through double, which holds only 53 bits and would change the last
    // digits of long numbers.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::ULongLong ||
        v.typeId() == QMetaType::UInt) {
      bool ok = false;
      const qlonglong i = v.toLongLong(&ok);
      if (ok) return QString::number(i);
    }
    // The fraction is cut, not rounded: 2.9 gives "2".
    const double d = std::trunc(num(0));
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
      throw Exception(QStringLiteral("IntToStr: %1 não é um inteiro de 64 bits").arg(DelphiFormat::toText(v)));
    return QString::number(qlonglong(d));
  }
  if (n == QLatin1String("floattostr")) return DelphiFormat::floatToStr(num(0));
  if (n == QLatin1String("strtofloat") || n == QLatin1String("strtoint")) {
    double d = 0;
    // Strict where num() is lenient: text that is no number raises an error instead of counting as
    // 0.
    if (!DelphiFormat::strToFloat(str(0), d))
      throw Exception(QStringLiteral("'%1' não é um valor numérico válido").arg(str(0)));
    return n == QLatin1String("strtoint") ? QVariant(clampToInt64(d)) : QVariant(d);
  }
  // A value that is no date gives an empty text.
  if (n == QLatin1String("datetostr")) return dateOf(arg(0)).date().toString(QStringLiteral("dd/MM/yyyy"));
  // Returned as a date, not as text, so that date - 1 can be calculated.
  if (n == QLatin1String("date")) return QDate::currentDate();
  if (n == QLatin1String("now")) return QDateTime::currentDateTime();
  if (n == QLatin1String("time")) return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  QVariant result;
  if (scope.userFunction(name, a, result)) return result;
  found = false;
  return QVariant();
}

// found is only ever raised, so one variable can gather the answer over the whole tree.
void collectUses(const ExpressionNode& n, SpecialValue which, bool& found) {
  if (n.kind == ExpressionNode::Special && n.special == which) found = true;
  for (const auto& a : n.args) collectUses(*a, which, found);
  if (n.kind == ExpressionNode::Aggregate && n.aggregate.argument) collectUses(*n.aggregate.argument, which, found);
}

}  // namespace

// aggregates_ holds bare pointers into the tree of root_, so the two must be kept and replaced
// together. Throws when the text does not parse.
Expression Expression::parse(const QString& text) {
  Expression e;
  e.source_ = text;
  Parser p(text);
  e.root_ = p.parseAll();
  e.aggregates_ = p.aggregates;
  return e;
}

// An expression that was never parsed uses nothing.
bool Expression::uses(SpecialValue which) const {
  bool found = false;
  if (root_) collectUses(*root_, which, found);
  return found;
}

// Without a tree the result is a null value, not an error.
QVariant Expression::evaluate(const ExpressionScope& scope) const {
  return root_ ? evaluate(*root_, scope) : QVariant();
}

// Leaves ask the scope, inner nodes evaluate their operands first. The recursion goes as deep as
// the tree, which the parser has bounded.
QVariant Expression::evaluate(const ExpressionNode& n, const ExpressionScope& scope) {
  switch (n.kind) {
    case ExpressionNode::Constant: return n.value;
    case ExpressionNode::Field: {
      QVariant v;
      // Only an unknown field is an error; a known one may well hold null.
      if (!scope.field(n.name, n.field, v))
        throw Exception(QStringLiteral("Campo %1.\"%2\" não encontrado").arg(n.name, n.field));
      return v;
    }
    case ExpressionNode::Variable: {
      QVariant v;
      // The scope comes first, so a report variable named like a function hides it when written
      // without parentheses. Otherwise a bare date or now is called as a function with no
      // arguments.
      if (scope.variable(n.name, v)) return v;
      bool found = false;
      v = callBuiltin(n.name, {}, scope, found);
      if (found) return v;
      throw Exception(QStringLiteral("Identificador desconhecido: %1").arg(excerpt(n.name)));
    }
    case ExpressionNode::Special: return scope.special(n.special);
    // The operand is not evaluated here; the scope gets the whole call and answers with the
    // result.
    case ExpressionNode::Aggregate: return scope.aggregate(n.aggregate);
    case ExpressionNode::Call: {
      QVariantList args;
      for (const auto& a : n.args) args.append(evaluate(*a, scope));
      bool found = false;
      QVariant v = callBuiltin(n.name, args, scope, found);
      return found ? v : QVariant(QStringLiteral("erro"));
    }
    case ExpressionNode::Unary: {
      const QVariant v = evaluate(*n.args[0], scope);
      if (n.op == QLatin1String("not")) return !truth(v);
      double d = 0;
      if (!numberOf(v, d)) throw Exception(QStringLiteral("Valor não numérico: %1").arg(v.toString()));
      // Integers stay integers. The least 64-bit integer has no positive counterpart, so it goes
      // on as a double.
      if (isInteger(v) && v.toLongLong() != std::numeric_limits<qlonglong>::min()) return -v.toLongLong();
      return -d;
    }
    case ExpressionNode::Binary: break;
  }
  const QString& op = n.op;
  // The right side is evaluated only when the left leaves the answer open, so x <> 0 and 10 / x >
  // 1 does not divide by zero. For this reason both operators must stay above the evaluation of
  // the operands below.
  if (op == QLatin1String("and")) return truth(evaluate(*n.args[0], scope)) && truth(evaluate(*n.args[1], scope));
  if (op == QLatin1String("or")) return truth(evaluate(*n.args[0], scope)) || truth(evaluate(*n.args[1], scope));
  const QVariant a = evaluate(*n.args[0], scope);
  const QVariant b = evaluate(*n.args[1], scope);
  if (op == QLatin1String("xor")) return truth(a) != truth(b);
  if (op == QLatin1String("=")) return compareValues(a, b) == 0;
  if (op == QLatin1String("<>")) return compareValues(a, b) != 0;
  if (op == QLatin1String("<")) return compareValues(a, b) < 0;
  if (op == QLatin1String(">")) return compareValues(a, b) > 0;
  if (op == QLatin1String("<=")) return compareValues(a, b) <= 0;
  if (op == QLatin1String(">=")) return compareValues(a, b) >= 0;
  if (op == QLatin1String("+")) {
    const bool textA = a.typeId() == QMetaType::QString, textB = b.typeId() == QMetaType::QString;
    // Two texts are joined even when both look like numbers: '1' + '2' is '12', while '1' + 2 goes
    // on to arithmetic and gives 3.
    if (textA && textB) return a.toString() + b.toString();
    // Only a date on the left stays a date. 0.5 adds twelve hours, and null adds nothing.
    if (isDate(a) && (isNumber(b) || isNullValue(b)) && std::fabs(b.toDouble()) < 3e6)
      return a.toDateTime().addMSecs(qint64(std::llround(b.toDouble() * 86400000.0)));
  }
  // A date less a number of days is a date; two dates differ by days.
  if (op == QLatin1String("-") && isDate(a) && (isNumber(b) || isNullValue(b)) && std::fabs(b.toDouble()) < 3e6)
    return a.toDateTime().addMSecs(-qint64(std::llround(b.toDouble() * 86400000.0)));
  // Two dates being subtracted arrive here and become day counts, so their difference is a number
  // of days.
  double x = 0, y = 0;
  const bool okA = numberOf(a, x), okB = numberOf(b, y);
  if (!okA || !okB) {
    // Joining as text is the last resort of "+": 'Total: ' + 5 gives "Total: 5". The other
    // operators refuse such operands.
    if (op == QLatin1String("+")) return DelphiFormat::toText(a) + DelphiFormat::toText(b);
    throw Exception(QStringLiteral("Valor não numérico em \"%1\"").arg(op));
  }
  // Null counts as the integer 0, so null + 3 is still the integer 3. One fractional operand moves
  // the whole operation to floating point.
  const bool ints = (isInteger(a) || isNullValue(a)) && (isInteger(b) || isNullValue(b));
  // Whole numbers that overflow go on as floating point.
  qlonglong r = 0;
  // Meaningful only when ints is true; otherwise x and y hold the operands.
  const qlonglong ia = a.toLongLong(), ib = b.toLongLong();
  if (op == QLatin1String("+")) return ints && !__builtin_add_overflow(ia, ib, &r) ? QVariant(r) : QVariant(x + y);
  if (op == QLatin1String("-")) return ints && !__builtin_sub_overflow(ia, ib, &r) ? QVariant(r) : QVariant(x - y);
  if (op == QLatin1String("*")) return ints && !__builtin_mul_overflow(ia, ib, &r) ? QVariant(r) : QVariant(x * y);
  // Division runs in floating point even for integers: 7 / 2 is 3.5, while 7 div 2 is 3.
  if (op == QLatin1String("/")) {
    if (y == 0) throw Exception(QStringLiteral("Divisão por zero"));
    return x / y;
  }
  if (!ints && (!inInt64Range(std::trunc(x)) || !inInt64Range(std::trunc(y))))
    throw Exception(QStringLiteral("Valor fora do intervalo dos inteiros em \"%1\"").arg(op));
  // Fractions are cut before the operation, so 7.9 div 2 is 7 div 2 = 3. The range test above
  // makes the casts well defined.
  const qlonglong p = ints ? ia : qlonglong(std::trunc(x)), q = ints ? ib : qlonglong(std::trunc(y));
  if (q == 0) throw Exception(QStringLiteral("Divisão por zero"));
  if (q == -1) {  // the one quotient that overflows: the least integer by -1
    // Any number mod -1 is 0; leaving "%" out also avoids the least integer by -1, which C++
    // leaves undefined.
    if (op != QLatin1String("div")) return qlonglong(0);
    return p == std::numeric_limits<qlonglong>::min() ? QVariant(-double(p)) : QVariant(-p);
  }
  if (op == QLatin1String("div")) return p / q;
  // The remainder takes the sign of the left operand: -7 mod 3 is -1.
  return p % q;  // mod
}

// ------------------------------------------------------------ TextExpression

TextExpression TextExpression::parse(const QString& text) {
  // "Total: [x] un" becomes three parts: the literal before, the expression x and the literal
  // after. Literal text gathers in literal and is pushed when a bracket or the end is reached.
  TextExpression t;
  QString literal;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('[')) {
      literal += text[i];
      continue;
    }
    // The matching "]", with nested brackets and quoted text skipped.
    int depth = 0, j = i;
    // Null means outside quotes. It remembers which quote was opened, so that an apostrophe inside
    // double quotes does not end them.
    QChar quote;
    for (; j < text.size(); ++j) {
      const QChar c = text[j];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
        continue;
      }
      if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
      else if (c == QLatin1Char('[')) ++depth;
      else if (c == QLatin1Char(']') && --depth == 0) break;
    }
    // A bracket that never closes is ordinary text and prints as written.
    if (j >= text.size()) {
      literal += text.mid(i);
      break;
    }
    if (!literal.isEmpty()) {
      t.parts_.push_back(Part{literal, {}, {}, {}, {}, {}});
      literal.clear();
    }
    QString inner = text.mid(i + 1, j - i - 1);
    Part p;
    // Taken before the format is cut off, so that a variable whose name contains something like a
    // format can still be found as a whole.
    p.variableName = inner.trimmed();
    // " #n%2.2n" / " #ddd/mm/yyyy" at the end, outside quotes.
    QChar q;
    // In [<V."Total"> #n%2.2n] the kind is n, the format "%2.2n", and what stands before the "#"
    // is parsed as the expression. A "#" right behind a name is part of it, which protects Page#,
    // and digits after it make a character code, not a format.
    for (int k = 0; k + 2 < inner.size(); ++k) {
      const QChar c = inner[k];
      if (!q.isNull()) {
        if (c == q) q = QChar();
        continue;
      }
      if (c == QLatin1Char('\'') || c == QLatin1Char('"')) q = c;
      else if (c == QLatin1Char('#') && QStringLiteral("ndb").contains(inner[k + 1].toLower()) &&
               (k == 0 || !(inner[k - 1].isLetterOrNumber() || inner[k - 1] == QLatin1Char('_')))) {
        p.formatKind = inner[k + 1].toLower();
        p.format = inner.mid(k + 2);
        inner = inner.left(k);
        break;
      }
    }
    try {
      p.expression = Expression::parse(inner);
    } catch (const Exception& e) {
      // The designer inserts fields as [Data set."field"], and a data set's
      // title may hold blanks: read that as the angle form reads it.
      static const QRegularExpression field(QStringLiteral("^[^\"<>\\[\\]']+\\.\"(?:[^\"]|\"\")*\"$"));
      // A title with blanks, as in Notas Fiscais."Total", fails the first parse at its second
      // word; wrapped in angle brackets it is read as one name.
      const QString whole = inner.trimmed();
      bool asField = false;
      if (field.match(whole).hasMatch()) {
        try {
          p.expression = Expression::parse(QLatin1Char('<') + whole + QLatin1Char('>'));
          asField = true;
        } catch (const Exception&) {
        }
      }
      if (!asField) {
        // Kept only when the bracket is a variable's name (names may hold blanks),
        // the whole of it or what stands before its format.
        if (p.variableName.isEmpty()) throw;
        // Parsing has no scope to ask whether such a variable exists, so the error is put aside
        // and render decides.
        p.expression = Expression();
        p.bareName = whole;
        p.parseError = e.message();
        // A marker that keeps this part apart from real literals, which also have no expression;
        // render tests for the same string.
        p.literal = QStringLiteral("\x01");
      }
    }
    // i moves to the closing bracket and the loop steps past it.
    t.parts_.push_back(p);
    i = j;
  }
  if (!literal.isEmpty()) t.parts_.push_back(Part{literal, {}, {}, {}, {}, {}});
  return t;
}

// In the order of the text. The pointers lead into the trees of the parts and must not outlive
// them.
std::vector<const AggregateCall*> TextExpression::aggregates() const {
  std::vector<const AggregateCall*> out;
  for (const auto& p : parts_)
    for (const AggregateCall* a : p.expression.aggregates()) out.push_back(a);
  return out;
}

// Parts waiting for a variable name have no expression and so count as not using it.
bool TextExpression::uses(SpecialValue which) const {
  for (const auto& p : parts_)
    if (p.expression.uses(which)) return true;
  return false;
}

// A value that does not suit the kind of format is no error: it prints as its default text, as do
// nulls and values without a format.
QString ApplyDisplayFormat(const QVariant& v, const DisplayFormatSpec& f) {
  if (!f.isSet() || isNullValue(v)) return DelphiFormat::toText(v);
  if (f.kind == QLatin1String("fkNumeric")) {
    double d = 0;
    if (!numberOf(v, d)) return DelphiFormat::toText(v);
    // A "%" selects the Format style, anything else a FormatFloat pattern: 1234.5 prints
    // "1.234,50" with "%2.2n" and with "#,##0.00" alike.
    return f.format.contains(QLatin1Char('%')) ? DelphiFormat::format(f.format, d)
                                               : DelphiFormat::formatFloat(f.format, d);
  }
  if (f.kind == QLatin1String("fkDateTime")) {
    QDateTime dt = v.toDateTime();
    // Dates held as text are tried as ISO first and then as dd/MM/yyyy.
    if (!dt.isValid() && v.typeId() == QMetaType::QString) {
      dt = QDateTime::fromString(v.toString(), Qt::ISODate);
      if (!dt.isValid()) dt = QDateTime(QDate::fromString(v.toString(), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
    }
    return dt.isValid() ? DelphiFormat::formatDateTime(f.format, dt) : DelphiFormat::toText(v);
  }
  if (f.kind == QLatin1String("fkBoolean")) {
    // The word for false comes first, as in "Não,Sim"; a missing word prints as nothing.
    const QStringList words = f.format.split(QLatin1Char(','));
    return truth(v) ? words.value(1) : words.value(0);
  }
  return DelphiFormat::toText(v);
}

// Each bracket is looked up as a variable by its whole text first. If that fails, its parsed
// expression is evaluated, or, where parsing had failed, the name in front of the format is tried.
QString TextExpression::render(const ExpressionScope& scope, const DisplayFormatSpec& displayFormat,
                               bool hideZeros) const {
  QString out;
  for (const auto& p : parts_) {
    QVariant v;
    if (p.expression.isNull() && p.literal != QLatin1String("\x01")) {
      out += p.literal;
      continue;
    }
    bool formatted = !p.formatKind.isNull();
    if (scope.variable(p.variableName, v)) {
      // The whole bracket named a variable: what looked like a format is part of the name.
      if (p.variableName != p.bareName && !p.bareName.isEmpty()) formatted = false;
    } else if (p.expression.isNull()) {
      // The second lookup makes sense only when a format was cut off; otherwise both names are the
      // same and the first lookup has already failed.
      if (p.bareName.isEmpty() || p.bareName == p.variableName || !scope.variable(p.bareName, v)) {
        // A name (words and blanks) that is no variable is unknown; anything
        // else is an expression with its own fault.
        static const QRegularExpression name(QStringLiteral("^[\\w# ]+$"), QRegularExpression::UseUnicodePropertiesOption);
        if (!p.parseError.isEmpty() && !name.match(p.variableName).hasMatch()) throw Exception(p.parseError);
        throw Exception(QStringLiteral("Identificador desconhecido: %1").arg(excerpt(p.variableName)));
      }
    } else {
      v = p.expression.evaluate(scope);
    }
    // Skips just this part, so the literals around it still print. It goes by the type: a text "0"
    // stays.
    if (hideZeros && isNumber(v) && v.toDouble() == 0) continue;
    if (formatted) {
      // A format inside the bracket replaces the displayFormat passed in, for this part only.
      DisplayFormatSpec own;
      own.kind = p.formatKind == QLatin1Char('n')   ? QStringLiteral("fkNumeric")
                 : p.formatKind == QLatin1Char('d') ? QStringLiteral("fkDateTime")
                                                    : QStringLiteral("fkBoolean");
      own.format = p.format;
      out += ApplyDisplayFormat(v, own);
    } else {
      out += ApplyDisplayFormat(v, displayFormat);
    }
  }
  return out;
}
