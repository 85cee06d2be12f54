/*
 * Builds desk lines from fee records, keeps them sorted and grouped by equal charge, applies
 * discounts and checks the client's data. Lines and groups are two vectors that must stay in step:
 * regroup rebuilds the groups from the lines, and insertLine relies on both still being in
 * lineBefore order. Sorting and grouping read the same charge key, so a discount can change where
 * a line belongs, and regroup has to run before the next insert.
 */
#include "cashier/attendance/AttendanceLines.h"

#include <algorithm>
#include <tuple>

#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"

namespace Attendance {

namespace {
// Indexed by Amount: a name out of step with the enum would send an amount to another amount's
// column.
const char* const kNames[AmountCount] = {"emolumento", "fermoju", "ferc", "faadep", "frmmp", "iss"};

// The order of the desk's lines after the code: document value, discount, then each
// amount followed by its deduction (emolument, FERMOJU, seal, FAADEP, FRMMP, ISS).
auto chargeKey(const Line& l) {
  // The tuple holds references into l, so it must not outlive the line.
  return std::tie(l.doc, l.desc, l.valor[Emolumento], l.dlegal[Emolumento], l.valor[Fermoju],
                  l.dlegal[Fermoju], l.valor[Ferc], l.dlegal[Ferc], l.valor[Faadep], l.dlegal[Faadep],
                  l.valor[Frmmp], l.dlegal[Frmmp], l.valor[Iss], l.dlegal[Iss]);
}
}  // namespace

QString amountColumn(int a) { return QStringLiteral("valor_") + QLatin1String(kNames[a]); }
QString deductionColumn(int a) { return QStringLiteral("dlegal_") + QLatin1String(kNames[a]); }

Money Line::total() const {
  Money t = -desc;
  for (int a = 0; a < AmountCount; ++a) t += valor[a] - dlegal[a];
  return t;
}

bool Line::sameCharge(const Line& o) const { return codigo == o.codigo && chargeKey(*this) == chargeKey(o); }

// The id stays 0, which makes the save insert the line. The quantity is not carried here;
// insertLine takes it as count.
Line lineFromAto(const ICaixaAto& ato) {
  Line l;
  l.codigo = QString::number(ato.GetCodigo());
  l.descricao = ato.GetDescricao();
  l.aux = ato.GetAux();
  l.doc = ato.GetDOCUMENTO();
  // Follows the order of Amount, with the seal in the Ferc slot.
  l.valor = {ato.GetEMOLUMENTO(), ato.GetFERMOJU(), ato.GetSELO(), ato.GetFAADEP(), ato.GetFRMMP(), ato.GetISS()};
  l.dlegal = {ato.GetDLegalEMOLUMENTOS(), ato.GetDLegalFERMOJU(), ato.GetDLegalSELO(),
              ato.GetDLegalFAADEP(),      ato.GetDLegalFRMMP(),   ato.GetDLegalISS()};
  return l;
}

bool lineBefore(const Line& a, const Line& b) {
  // Codes compare as numbers where they are numbers, as the catalogue orders them.
  bool okA = false, okB = false;
  const qlonglong ca = a.codigo.toLongLong(&okA), cb = b.codigo.toLongLong(&okB);
  // As text, 10 would come before 9. Equal numbers go on to the charge key.
  if (okA && okB && ca != cb) return ca < cb;
  if (!(okA && okB) && a.codigo != b.codigo) return a.codigo < b.codigo;
  return chargeKey(a) < chargeKey(b);
}

std::vector<Group> regroup(std::vector<Line>& lines, const std::function<QString()>& newKey) {
  std::stable_sort(lines.begin(), lines.end(), lineBefore);
  std::vector<Group> groups;
  for (Line& l : lines) {
    // Looking at the last group alone relies on the sort having put equal charges side by side.
    if (!groups.empty() && groups.back().first.sameCharge(l)) {
      ++groups.back().qtde;
    } else {
      Group g;
      g.first = l;
      g.qtde = 1;
      g.chave = newKey();
      groups.push_back(g);
    }
    l.chave = groups.back().chave;
    // The group's first line was copied before it had this key, so the copy is given it too.
    groups.back().first.chave = groups.back().chave;
  }
  return groups;
}

Placed insertLine(std::vector<Line>& lines, std::vector<Group>& groups, Line line, int count,
                  const std::function<QString()>& newKey) {
  Placed out;
  // Nothing is inserted and no key is drawn; the indexes stay 0 and do not point at a placed line.
  if (count <= 0) return out;
  // After its equals, as the stable sort of regroup puts a line added last.
  const auto at = std::upper_bound(lines.begin(), lines.end(), line, lineBefore);
  out.line = int(at - lines.begin());
  // The group of the line before it: the last group whose first line is not after it.
  const auto after = std::upper_bound(groups.begin(), groups.end(), line,
                                      [](const Line& l, const Group& g) { return lineBefore(l, g.first); });
  // With groups A (2 lines) and C (1 line), a new B gets line index 2 and before = 0; A differs,
  // so B opens group 1. A line before every group gives -1.
  const int before = int(after - groups.begin()) - 1;
  if (before >= 0 && groups[before].first.sameCharge(line)) {
    out.group = before;
    groups[before].qtde += count;
  } else {
    out.group = before + 1;
    out.newGroup = true;
    Group g;
    g.first = line;
    g.qtde = count;
    g.chave = newKey();
    g.first.chave = g.chave;
    groups.insert(groups.begin() + out.group, std::move(g));
  }
  line.chave = groups[out.group].chave;
  lines.insert(lines.begin() + out.line, size_t(count), line);
  return out;
}

QStringList discountChoices() {
  return {QStringLiteral("DESC. LEGAL - EMOLUMENTOS"), QStringLiteral("DESC. LEGAL - TOTAL"),
          QStringLiteral("DESC. CONCEDIDO PELO CARTÓRIO")};
}

// Compares with the exact labels of discountChoices, so both must change together; any other text,
// even an empty one, counts as the office discount.
DiscountKind discountKindOf(const QString& choice) {
  if (choice == QLatin1String("DESC. LEGAL - EMOLUMENTOS")) return DiscountKind::LegalEmolumento;
  if (choice == QLatin1String("DESC. LEGAL - TOTAL")) return DiscountKind::LegalTotal;
  return DiscountKind::Office;
}

Money percentOf(Money amount, int percent) {
  // In whole cents, rounded once here: the grid, the receipt, the payment and
  // the stored debit then all add up the same figure.
  constexpr int kUnitsPerCent = 100;
  const __int128 p = __int128(amount.units()) * percent;  // in units × 100
  const __int128 d = 100 * kUnitsPerCent;
  // Dividing by 10000 leaves whole cents. 50 % of 1.25 is 12500 × 50 = 625000, so q = 62 and r =
  // 5000; the half rounds up to 63 cents, or 6300 units.
  __int128 q = p / d;
  const __int128 r = p % d;
  // Division truncates toward zero and the remainder takes the sign of p, so negative amounts need
  // their own test.
  if (r >= d / 2) ++q;
  else if (r <= -d / 2) --q;
  q *= kUnitsPerCent;
  if (q > INT64_MAX || q < INT64_MIN) throw Exception(QStringLiteral("Valor fora do limite."));
  return Money::fromUnits(int64_t(q));
}

// Each kind overwrites the fields it sets, so applying the same kind again replaces the earlier
// figure instead of adding to it.
void applyDiscount(Line& l, DiscountKind kind, int percent) {
  switch (kind) {
    case DiscountKind::LegalEmolumento:
      l.dlegal[Emolumento] = percentOf(l.valor[Emolumento], percent);
      break;
    case DiscountKind::LegalTotal:
      for (int a : {Emolumento, Fermoju, Faadep, Frmmp, Iss}) l.dlegal[a] = percentOf(l.valor[a], percent);
      if (percent == 100) l.dlegal[Ferc] = l.valor[Ferc];
      // Cuts the office discount to what the legal one leaves. Emolument 100, office 30, legal 80
      // %: 80 + 30 exceeds 100, so desc becomes 20.
      if (l.dlegal[Emolumento] + l.desc > l.valor[Emolumento]) l.desc = l.valor[Emolumento] - l.dlegal[Emolumento];
      break;
    case DiscountKind::Office:
      l.desc = percentOf(l.valor[Emolumento], percent);
      break;
  }
}

QString detailText(const Line& l) {
  QString t = QStringLiteral("CÓDIGO: ") + QStringLiteral("%1").arg(l.codigo.toLongLong(), 6, 10, QLatin1Char('0'));
  const Money off = l.dlegal[Emolumento] + l.desc;
  if (off > Money() && !l.valor[Emolumento].isZero()) {
    // The text shows the share still charged: 95 off an emolument of 100 prints (05%). The test
    // above also keeps a zero emolument out of this division.
    const qint64 pct = qint64(__int128(off.units()) * 100 / l.valor[Emolumento].units());
    t += QStringLiteral("(%1%)").arg(100 - pct, 2, 10, QLatin1Char('0'));
  }
  // The office discount is taken from the emolument here, so the total below equals Line::total().
  const Money emol = l.valor[Emolumento] - l.dlegal[Emolumento] - l.desc;
  auto net = [&](int a) { return l.valor[a] - l.dlegal[a]; };
  const Money total = emol + net(Iss) + net(Fermoju) + net(Ferc) + net(Faadep) + net(Frmmp);
  t += QStringLiteral("; EMOL: ") + FormatMoney(emol) + QStringLiteral("; ISS: ") + FormatMoney(net(Iss)) +
       QStringLiteral("; FERM: ") + FormatMoney(net(Fermoju)) + QStringLiteral("; SELO: ") + FormatMoney(net(Ferc)) +
       QStringLiteral("; FAADEP: ") + FormatMoney(net(Faadep)) + QStringLiteral("; FRMMP: ") +
       FormatMoney(net(Frmmp)) + QStringLiteral("; TOTAL: ") + FormatMoney(total);
  return t;
}

QString validate(const QString& nome, const QString& documento) {
  if (nome.trimmed().isEmpty()) return QStringLiteral("Nome de cliente inválido.");
  const QString f = FormatCpfCnpj(documento);
  // Tests the text as typed and as formatted, so a filler number is refused in either form.
  for (const QString& s : {documento.trimmed(), f})
    if (s == QLatin1String("111.111.111-11") || s == QLatin1String("00.000.000/0000-00"))
      return QStringLiteral("Documento de cliente inválido.");
  if (f.isEmpty()) return QStringLiteral("Documento de cliente inválido.");
  return QString();
}

Money sum(const std::vector<Line>& lines) {
  Money s;
  for (const Line& l : lines) s += l.total();
  return s;
}

}  // namespace Attendance
