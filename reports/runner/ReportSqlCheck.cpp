#include "reports/runner/ReportSqlCheck.h"

#include <QByteArray>
#include <vector>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"

namespace ReportSqlCheck {
namespace {
const char* const kEmpty = "não há consulta";
const char* const kNotRead = "só é aceita uma consulta de leitura (SELECT ou WITH … SELECT)";
const char* const kSeveral = "só é aceito um comando, e depois do \";\" vem outro";
const char* const kExecutable = "comentários executáveis (/*! … */, /*M! … */) não são aceitos";
const char* const kUnclosed = "um texto, nome ou comentário não foi fechado";
const char* const kControl = "há um caractere de controle fora dos textos";
const char* const kNul = "há um caractere nulo";
const char* const kInto = "a consulta não grava em arquivo nem em variável (INTO)";
const char* const kLock = "a consulta não bloqueia registros (FOR UPDATE, LOCK IN SHARE MODE)";

enum class Kind { Word, Text, Name, Symbol };
struct Token {
  Kind kind;
  qsizetype at;
  qsizetype size;
};

// The server's blanks in code page 1252: the ASCII ones and the no-break space.
bool isBlank(uchar c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0; }
// After "--", what makes a comment of the rest of the line (any control
// character too); "--x" is two minus signs.
bool opensDashComment(uchar c) { return c <= 0x20 || c == 0x7F || c == 0xA0; }
// Words as far as keywords go: the letters of code page 1252 beyond ASCII
// split words here, which only ever finds more keywords than the server.
bool isWordByte(uchar c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

struct Lexed {
  std::vector<Token> tokens;
  const char* refusal = nullptr;
};

Lexed lex(const QByteArray& s) {
  Lexed out;
  const qsizetype n = s.size();
  const auto nulBetween = [&](qsizetype from, qsizetype to) {
    const qsizetype z = s.indexOf('\0', from);
    return z >= 0 && z < to;
  };
  bool ended = false;  // a ";" ended the statement: only blanks and comments may follow
  qsizetype i = 0;
  while (i < n) {
    const uchar c = uchar(s[i]);
    if (c == 0) {
      out.refusal = kNul;
      return out;
    }
    if (isBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' && (i + 2 == n || opensDashComment(uchar(s[i + 2]))))) {
      // Only a line feed ends it: a carriage return alone does not.
      const qsizetype e = s.indexOf('\n', i);
      const qsizetype end = e < 0 ? n : e;
      if (nulBetween(i, end)) {
        out.refusal = kNul;
        return out;
      }
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      if (i + 2 < n && (s[i + 2] == '!' || (s[i + 2] == 'M' && i + 3 < n && s[i + 3] == '!'))) {
        out.refusal = kExecutable;
        return out;
      }
      // Plain comments do not nest: the first "*/" ends it.
      const qsizetype e = s.indexOf("*/", i + 2);
      if (e < 0) {
        out.refusal = kUnclosed;
        return out;
      }
      if (nulBetween(i, e)) {
        out.refusal = kNul;
        return out;
      }
      i = e + 2;
      continue;
    }
    if (c == ';') {
      ended = true;
      ++i;
      continue;
    }
    if (ended) {
      out.refusal = kSeveral;
      return out;
    }
    if (c == '\'' || c == '"' || c == '`') {
      qsizetype j = i + 1;
      bool closed = false;
      while (j < n) {
        const char d = s[j];
        if (d == '\0') {
          out.refusal = kNul;
          return out;
        }
        // A backslash escapes in texts, never in names.
        if (d == '\\' && c != '`') {
          j += 2;
          continue;
        }
        if (uchar(d) == c) {
          if (j + 1 < n && uchar(s[j + 1]) == c) {
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        ++j;
      }
      if (!closed) {
        out.refusal = kUnclosed;
        return out;
      }
      out.tokens.push_back({c == '`' ? Kind::Name : Kind::Text, i, j + 1 - i});
      i = j + 1;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out.refusal = kControl;
      return out;
    }
    if (isWordByte(c)) {
      qsizetype j = i;
      while (j < n && isWordByte(uchar(s[j]))) ++j;
      out.tokens.push_back({Kind::Word, i, j - i});
      i = j;
      continue;
    }
    out.tokens.push_back({Kind::Symbol, i, 1});
    ++i;
  }
  return out;
}

class Reader {
 public:
  Reader(const QByteArray& s, const std::vector<Token>& t) : s_(s), t_(t) {}

  bool word(qsizetype i, const char* kw) const {
    const qsizetype k = qstrlen(kw);
    return i < size() && t_[size_t(i)].kind == Kind::Word && t_[size_t(i)].size == k &&
           qstrnicmp(s_.constData() + t_[size_t(i)].at, kw, k) == 0;
  }
  // The keyword also where it follows a number without a blank ("1.5into"
  // is 1.5 INTO to the server; "1into" is a name, refused all the same).
  bool keyword(qsizetype i, const char* kw) const {
    if (word(i, kw)) return true;
    if (i >= size() || t_[size_t(i)].kind != Kind::Word) return false;
    const Token& t = t_[size_t(i)];
    const qsizetype k = qstrlen(kw);
    const char first = s_[t.at];
    return t.size > k && first >= '0' && first <= '9' && qstrnicmp(s_.constData() + t.at + t.size - k, kw, k) == 0;
  }
  bool symbol(qsizetype i, char c) const {
    return i < size() && t_[size_t(i)].kind == Kind::Symbol && s_[t_[size_t(i)].at] == c;
  }
  bool nameAt(qsizetype i) const {
    return i < size() && (t_[size_t(i)].kind == Kind::Word || t_[size_t(i)].kind == Kind::Name);
  }
  // The token after the parenthesis that closes the one at i; -1 when none does.
  qsizetype afterGroup(qsizetype i) const {
    int depth = 0;
    for (; i < size(); ++i) {
      if (symbol(i, '(')) ++depth;
      else if (symbol(i, ')') && --depth == 0) return i + 1;
    }
    return -1;
  }
  qsizetype size() const { return qsizetype(t_.size()); }

  // SELECT, or WITH [RECURSIVE] name [(columns)] AS (…) [, …] SELECT, each
  // may stand inside parentheses.
  bool isRead() const {
    qsizetype k = 0;
    while (symbol(k, '(')) ++k;
    if (word(k, "select")) return true;
    if (!word(k, "with")) return false;
    ++k;
    if (word(k, "recursive")) ++k;
    for (;;) {
      if (!nameAt(k)) return false;
      ++k;
      if (symbol(k, '(') && (k = afterGroup(k)) < 0) return false;
      if (!word(k, "as") || !symbol(k + 1, '(')) return false;
      if ((k = afterGroup(k + 1)) < 0) return false;
      if (!symbol(k, ',')) break;
      ++k;
    }
    while (symbol(k, '(')) ++k;
    return word(k, "select");
  }

  const char* lockOrInto() const {
    for (qsizetype i = 0; i < size(); ++i) {
      if (keyword(i, "into")) return kInto;
      if (keyword(i, "for") && (word(i + 1, "update") || word(i + 1, "share"))) return kLock;
      if (keyword(i, "lock") && word(i + 1, "in")) return kLock;
    }
    return nullptr;
  }

 private:
  const QByteArray& s_;
  const std::vector<Token>& t_;
};
}  // namespace

QString refusal(const QString& sql) {
  // The bytes the connection sends, not the text typed.
  const QByteArray bytes = Cp1252::encode(sql);
  const Lexed lexed = lex(bytes);
  if (lexed.refusal) return QString::fromUtf8(lexed.refusal);
  if (lexed.tokens.empty()) return QString::fromUtf8(kEmpty);
  const Reader r(bytes, lexed.tokens);
  if (!r.isRead()) return QString::fromUtf8(kNotRead);
  if (const char* why = r.lockOrInto()) return QString::fromUtf8(why);
  return QString();
}

void require(const QString& sql, const QString& dataSet) {
  const QString why = refusal(sql);
  if (!why.isEmpty()) throw Exception(QStringLiteral("O SQL do conjunto \"%1\" foi recusado: %2.").arg(dataSet, why));
}
}  // namespace ReportSqlCheck
