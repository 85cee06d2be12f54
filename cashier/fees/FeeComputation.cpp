/*
 * Computes the amounts of an act in 128-bit integers counting units of 0,0001. ComputeFees holds
 * the surcharge as a fraction, builds the emolument and FERMOJU on its denominator and sends each
 * result through RoundToCents at the very end. The mul and add helpers throw instead of wrapping
 * around.
 */
#include "cashier/fees/FeeComputation.h"

#include "core/kernel/Exceptions.h"

namespace {
using i128 = __int128;

[[noreturn]] void overflow() { throw Exception(QStringLiteral("Valor fora do limite do tipo moeda.")); }

i128 mul(i128 a, i128 b) {
  i128 r = 0;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}
i128 add(i128 a, i128 b) {
  i128 r = 0;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

Money fromUnits128(i128 units) {
  if (units > i128(INT64_MAX) || units < i128(INT64_MIN)) overflow();
  return Money::fromUnits(int64_t(units));
}

// A fraction of units with a positive denominator.
struct Frac {
  i128 num = 0;
  i128 den = 1;
};
}  // namespace

// Rounds the magnitude and restores the sign afterwards, so both signs behave alike: 12350 units
// give 123 cents with rest 50, which becomes 124, and -12350 gives -124.
Money RoundToCents(i128 numerator, i128 denominator) {
  // One cent is 100 units: cents = numerator / (denominator * 100).
  const i128 d = mul(denominator, 100);
  const bool negative = numerator < 0;
  const i128 n = negative ? -numerator : numerator;
  i128 cents = n / d;
  const i128 rest = n % d;
  if (mul(rest, 2) >= d) cents += 1;
  return fromUnits128(mul(negative ? -cents : cents, 100));
}

Money PercentOf(Money value, Money percent) {
  // units * percentUnits / (100 * 10000)
  return RoundToCents(mul(value.units(), percent.units()), i128(100) * Money::kScale);
}

FeeAmounts ComputeFees(const FeeRow& row, Money documento, int aux) {
  const i128 V = row.acrescimo_valor.units();
  const i128 I = row.acrescimo_intervalo.units();
  const i128 N = row.acrescimo_inicial.units();
  const i128 M = row.acrescimo_maximo.units();
  const i128 D = documento.units();

  Frac a;  // the surcharge, in units
  if (V <= 0) {
    a = {0, 1};
  } else if (I <= 0) {
    a = {mul(V, aux), 1};
  } else {
    // Document 250,00, start 100,00, step 100,00 and 5,00 per step make 1.5 steps, or 7,50. A
    // ceiling of 6,00 would replace that.
    a = {mul(add(D, -N), V), I};
    // The ceiling always applies, a ceiling of 0 included.
    if (a.num > mul(M, I)) a = {M, 1};
  }
  // A document below the start value gives a negative surcharge, which lowers the emolument but
  // leaves FERMOJU at its base.
  const bool positive = a.num > 0;

  // Emolument E = base + A, over A's denominator.
  const Frac e{add(mul(row.valor_emolumento.units(), a.den), a.num), a.den};
  // FERMOJU = base + A / 20.
  const Frac f = positive ? Frac{add(mul(mul(row.valor_fermoju.units(), a.den), 20), a.num), mul(a.den, 20)}
                          : Frac{row.valor_fermoju.units(), 1};
  auto rate = [&](Money r) {
    return RoundToCents(mul(r.units(), e.num), mul(e.den, Money::kScale));
  };
  FeeAmounts out;
  out.emolumento = RoundToCents(e.num, e.den);
  out.fermoju = RoundToCents(f.num, f.den);
  out.selo = RoundToCents(row.valor_ferc.units(), 1);
  out.faadep = rate(row.aliquota_faadep);
  out.frmmp = rate(row.aliquota_frmmp);
  out.iss = rate(row.aliquota_iss);
  return out;
}
