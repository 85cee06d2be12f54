/*
 * Decides what the act dialog does next, working on the act record and on a quantity kept beside
 * it. next() takes the field contents and the focused field, writes what was entered to the record
 * and answers with the field to open or with accept. A new act goes from code to description, then
 * to the document value if one is needed, the quantity, in some cases the auxiliary number, and
 * the total; a record that arrives with a code goes straight to the total. display() works the
 * amounts out afresh from the record on each call.
 */
#include "cashier/acts/AtoEntry.h"

#include "cashier/fees/FeeComputation.h"
#include "core/kernel/NumberText.h"

namespace {
// The largest band end that still means "no upper bound".
const Money kSemLimite = *Money::parseDecimal(u"9999999999.99");

// Text that is no number, or one too large for an int, gives 0, the same code clear() sets.
int codeOf(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}
}  // namespace

AtoDisplay AtoEntry::display() const {
  const ICaixaAto& a = *ato_;
  AtoDisplay d;
  // Code 0 comes out as "000000", which next() treats like an empty code field.
  d.codigo = QStringLiteral("%1").arg(a.GetCodigo(), 6, 10, QLatin1Char('0'));
  d.descricao = a.GetDescricao();
  d.aux = a.GetAux();
  d.qtde = qtde_;
  d.valor = FormatMoney(a.GetDOCUMENTO());
  // With quantity 0 the amounts are shown for one unit while the quantity itself stays 0. An
  // amount of 10.00 with a deduction of 2.00 shows 8.00 for quantity 0 or 1, and 24.00 for
  // quantity 3.
  const int q = qtde_ == 0 ? 1 : qtde_;
  const Money e = (a.GetEMOLUMENTO() - a.GetDLegalEMOLUMENTOS()) * q;
  const Money f = (a.GetFERMOJU() - a.GetDLegalFERMOJU()) * q;
  const Money s = (a.GetSELO() - a.GetDLegalSELO()) * q;
  const Money fa = (a.GetFAADEP() - a.GetDLegalFAADEP()) * q;
  const Money fr = (a.GetFRMMP() - a.GetDLegalFRMMP()) * q;
  const Money is = (a.GetISS() - a.GetDLegalISS()) * q;
  d.emolumento = FormatMoney(e);
  d.fermoju = FormatMoney(f);
  d.selo = FormatMoney(s);
  d.faadep = FormatMoney(fa);
  d.frmmp = FormatMoney(fr);
  d.iss = FormatMoney(is);
  d.total = FormatMoney(e + f + s + fa + fr + is);
  return d;
}

// The focus is left alone, because next() still tests it after refreshing.
void AtoEntry::refresh(AtoFields& f) const {
  const AtoDisplay d = display();
  f.codigo = d.codigo;
  f.descricao = d.descricao;
  f.valor = d.valor;
  f.qtde = d.qtde;
  f.aux = d.aux;
}

// True when the act has a stepped surcharge, a band that starts above zero or a band with an upper
// end. A band end of 50000.00 counts as such; 9999999999.99 does not.
bool AtoEntry::needsValue() const {
  const ICaixaAto& a = *ato_;
  return (a.Getacrescimo_valor() > Money() && a.Getacrescimo_Intervalo() > Money()) ||
         a.Getacrescimo_Inicial() > Money() || a.Getacrescimo_Final() < kSemLimite;
}

AtoStep AtoEntry::next(AtoFields& f) {
  ICaixaAto& a = *ato_;
  AtoStep step;
  auto goTo = [&](AtoField field) {
    step.target = field;
    return step;
  };
  auto finish = [&] {
    step.target = AtoField::Total;
    step.confirmEnabled = true;
    return step;
  };
  // codigo_ keeps the value given at construction, so later changes of the record's code do not
  // alter this choice.
  const bool opened = codigo_ != 0;
  if (opened) {
    // A record that came with its act: only the quantity is set, to 1.
    qtde_ = 1;
    refresh(f);
    step.refreshed = true;
  } else {
    const QString code = f.codigo.trimmed();
    if (code.isEmpty() || code == QLatin1String("000000")) {
      step.findEnabled = true;
      return goTo(AtoField::Codigo);
    }
    if (f.focus == AtoField::Codigo) {
      // A newly entered code may bring another act, so its value has to be asked for again.
      valorDado_ = false;
      a.SetCodigo(codeOf(f.codigo));
      refresh(f);
      step.refreshed = true;
      if (a.GetCodigo() > 0) return goTo(AtoField::Descricao);
    }
    if (f.descricao.trimmed().isEmpty()) return goTo(AtoField::Descricao);
    a.SetDescricao(f.descricao);
    // A surcharge amount without an interval needs the auxiliary number; it is asked for when
    // Enter leaves the quantity with that number still 0.
    if (a.Getacrescimo_valor() > Money() && a.Getacrescimo_Intervalo().isZero() && f.aux == 0 &&
        f.focus == AtoField::Qtde)
      return goTo(AtoField::Aux);
    const bool semFermoju = a.GetEMOLUMENTO() > Money() && a.GetFERMOJU().isZero();
    if (f.focus == AtoField::Total && semFermoju) {
      step.accept = true;
      return step;
    }
    // An act with an emolument but no FERMOJU skips the value question and goes from quantity to
    // total.
    if (f.focus == AtoField::Qtde && semFermoju) {
      qtde_ = f.qtde;
      return finish();
    }
    // Text that gives no usable amount counts as zero and so meets the zero test below.
    const Money valor = Money::fromDoubleRounded(ParseCurrency(f.valor), 2).value_or(Money());
    if (f.focus == AtoField::Valor) valorDado_ = true;
    // An act whose emolument is the typed value is asked for it once; a 0
    // typed there is taken as it is.
    const bool valorDigitado = a.GetCodigo() > 0 && a.GetEMOLUMENTO().isZero() && !valorDado_;
    if (valor.isZero() && (needsValue() || valorDigitado)) return goTo(AtoField::Valor);
    a.SetDOCUMENTO(valor);
    if (f.qtde == 0) return goTo(AtoField::Qtde);
  }
  if (f.focus == AtoField::Total) {
    step.accept = true;
    return step;
  }
  try {
    a.SetDescricao(f.descricao);
    qtde_ = f.qtde;
    a.SetAux(f.aux);
    a.SetDOCUMENTO(Money::fromDoubleRounded(ParseCurrency(f.valor), 2).value_or(Money()));
  } catch (...) {
    // If a setter throws, the caller's fields are brought back to what the record now holds before
    // the exception goes on.
    refresh(f);
    throw;
  }
  refresh(f);
  step.refreshed = true;
  return finish();
}

void AtoEntry::clear() {
  ICaixaAto& a = *ato_;
  a.BeginUpdate();
  a.SetCodigo(0);
  a.SetAux(0);
  a.SetDOCUMENTO(Money());
  a.EndUpdate();
  qtde_ = 0;
  valorDado_ = false;
}

// The percentage is checked before the type, and both 0 and 100 are accepted. The reduction starts
// from the amounts the record holds now, so a second discount applies to already reduced ones. A
// type other than the two known ones writes nothing.
AtoEntry::Discount AtoEntry::applyDiscount(const QString& tipo, const QString& percentual) {
  QString t = percentual.trimmed();
  t.replace(u',', u'.');
  const std::optional<Money> p = t.isEmpty() ? std::nullopt : Money::parseDecimal(t);
  if (!p || *p < Money() || *p > Money::fromInteger(100)) return Discount::Invalid;
  ICaixaAto& a = *ato_;
  auto reduced = [&](Money amount) { return amount - PercentOf(amount, *p); };
  if (tipo == QLatin1String("EMOLUMENTOS")) {
    a.SetEMOLUMENTO(reduced(a.GetEMOLUMENTO()));
    return Discount::Applied;
  }
  if (tipo == QLatin1String("TOTAL")) {
    // The six results are computed before the first setter runs, so no setter can influence an
    // amount still to be read.
    const Money iss = reduced(a.GetISS()), faadep = reduced(a.GetFAADEP()), frmmp = reduced(a.GetFRMMP()),
                selo = reduced(a.GetSELO()), fermoju = reduced(a.GetFERMOJU()), emol = reduced(a.GetEMOLUMENTO());
    a.BeginUpdate();
    a.SetEMOLUMENTO(emol);
    a.SetFERMOJU(fermoju);
    a.SetSELO(selo);
    a.SetFRMMP(frmmp);
    a.SetFAADEP(faadep);
    a.SetISS(iss);
    a.EndUpdate();
    return Discount::Applied;
  }
  return Discount::Unchanged;
}
