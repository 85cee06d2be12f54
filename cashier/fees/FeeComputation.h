#pragma once
// The six amounts of one act from its catalogue row, in exact arithmetic:
// the surcharge of a band is a fraction of steps, so every amount is held as
// a fraction and rounded to cents once, halves away from zero.
#include "core/kernel/Money.h"

struct FeeRow {
  Money valor_emolumento, valor_fermoju, valor_ferc;
  // Rates as fractions of the emolument with four decimals (0.0500 for 5 %).
  Money aliquota_faadep, aliquota_iss, aliquota_frmmp;
  Money acrescimo_inicial, acrescimo_intervalo, acrescimo_valor, acrescimo_maximo;
};

struct FeeAmounts {
  Money emolumento, fermoju, selo, faadep, frmmp, iss;
  Money total() const { return emolumento + fermoju + selo + faadep + frmmp + iss; }
};

// Surcharge: none without a value per step; per auxiliary unit (no ceiling)
// without a step width; else (documento - inicial) / intervalo steps, a
// fraction counted in proportion, capped at acrescimo_maximo. FERMOJU gets 5 %
// of a positive surcharge; the rates apply to the unrounded emolument.
// Throws Exception when an amount leaves the range of the money type.
FeeAmounts ComputeFees(const FeeRow& row, Money documento, int aux);

// numerator / denominator units of 0,0001 rounded to cents, halves away from
// zero; the denominator must be positive.
Money RoundToCents(__int128 numerator, __int128 denominator);
// value * percent / 100 rounded to cents, halves away from zero.
Money PercentOf(Money value, Money percent);
