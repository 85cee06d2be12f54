#pragma once
// The act lines of the attendance on the desk, their grouping into equal
// lines, the discounts and legal deductions, and the texts the desk shows.
// Plain values: the window only displays them.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "cashier/fees/Model_Caixa_Interfaces.h"
#include "core/kernel/Money.h"

namespace Attendance {

// The six amounts of an act, in the order the desk keeps them.
enum Amount { Emolumento, Fermoju, Ferc, Faadep, Frmmp, Iss, AmountCount };
// "valor_emolumento" … and "dlegal_emolumento" …
QString amountColumn(int a);
QString deductionColumn(int a);

struct Line {
  int id = 0;  // below 1: not stored yet
  QString codigo;
  QString referencia;
  QString descricao;
  int aux = 0;
  Money doc;
  Money desc;  // the office's own discount
  std::array<Money, AmountCount> valor{};
  std::array<Money, AmountCount> dlegal{};
  QDateTime execucao;
  QString chave;  // the key of the group the line belongs to

  // The six amounts less the discount and the six deductions.
  Money total() const;
  // Same act, same document value, discount, amounts and deductions.
  bool sameCharge(const Line& o) const;
};

struct Group {
  Line first;  // the line that opened the group
  int qtde = 0;
  QString chave;
  Money total() const { return first.total() * qtde; }
};

// A line from the fee record the act dialog filled.
Line lineFromAto(const ICaixaAto& ato);

// Orders the lines as the desk keeps them (code, document value, discount,
// then each amount with its deduction) and groups equal neighbours; every
// line of a group gets the group's key, so that an action on the group
// reaches all of its lines. newKey gives each group its key.
std::vector<Group> regroup(std::vector<Line>& lines, const std::function<QString()>& newKey);
// The order regroup keeps.
bool lineBefore(const Line& a, const Line& b);

// Where count copies of a new line went among lines as regroup left them.
struct Placed {
  int line = 0;   // the first copy's index in lines
  int group = 0;  // its group's index in groups
  bool newGroup = false;
};
// Adds count copies of the line after their equals, joining the group of the
// same charge or opening one with a new key: the lines and groups regroup
// would give, the other groups keeping their keys. A search and one insert,
// so adding lines one at a time does not re-sort the whole attendance.
Placed insertLine(std::vector<Line>& lines, std::vector<Group>& groups, Line line, int count,
                  const std::function<QString()>& newKey);

enum class DiscountKind { LegalEmolumento, LegalTotal, Office };
// The kinds in the order the question offers them.
QStringList discountChoices();
DiscountKind discountKindOf(const QString& choice);
// amount × percent ÷ 100, to the nearest cent, halves away from zero.
Money percentOf(Money amount, int percent);
// Applies the discount to one line. A legal deduction of the whole charge
// takes the seal too only at exactly 100 %; the office discount never leaves
// more discounted than the emolument.
void applyDiscount(Line& line, DiscountKind kind, int percent);

// The detail text the desk copies to the clipboard.
QString detailText(const Line& line);
// "Nome de cliente inválido." / "Documento de cliente inválido." or empty.
QString validate(const QString& nome, const QString& documento);

// The sum of the lines' totals.
Money sum(const std::vector<Line>& lines);

}  // namespace Attendance
