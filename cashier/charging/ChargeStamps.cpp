/*
 * Maps a charged act to the table and column that record its charge. The rules sit in one constant
 * list, and the lookup walks it by sector and reference, then by label. The posting script writes
 * the item's id into the column found, and the pending conditions in ChargingSql.cpp test the same
 * column for null, so a stamped act drops out of the lists.
 */
#include "cashier/charging/ChargeStamps.h"

namespace Charging {

// The labels must match the servico texts built in ChargingSql.cpp letter for letter, accents and
// brackets included. Where acts of one sector share a reference but not a column, as with XX5023
// in Protesto, the rules need labels to tell them apart.
const std::vector<StampRule>& StampRules() {
  using S = Sector;
  static const std::vector<StampRule> rules = {
      {S::Notas, "XX2006", "AUTOGRAFO - ABERTURA", "tb_notas_autografo", "cx"},
      {S::Notas, "XX2006", "AUTOGRAFO - DUT [BUSCA]", "tb_notas_autografo_recs", "cx_ab"},
      {S::Notas, "XX5023", "", "tb_notas_autografo", "cx_dg"},
      {S::Notas, "XX2001", "", "tb_notas_autografo_recs", "cx"},
      {S::Notas, "XX2021", "", "tb_notas_autografo_recs", "cx"},
      {S::Distribuicao, "DSTPRT", "", "tb_pt_distribuicao", "cx_ds"},
      {S::Distribuicao, "XX5023", "DISTRIBUIÇÃO [DIGITALIZAÇÃO]", "tb_pt_distribuicao", "cx_dg"},
      {S::Protesto, "PRTAPT", "", "tb_protesto", "cx_ap"},
      {S::Protesto, "XX5023", "PROTESTO[APONTAMENTO DIGITALIZAÇÃO]", "tb_protesto", "cx_apdg"},
      {S::Protesto, "XX6012", "", "tb_protesto", "cx_nt"},
      {S::Protesto, "PRTEDT", "", "tb_protesto", "cx_ed"},
      {S::Protesto, "PRTDVL", "", "tb_protesto", "cx_dv"},
      {S::Protesto, "XX5023", "PROTESTO[DEVOLUÇÃO DIGITALIZAÇÃO]", "tb_protesto", "cx_dvdg"},
      {S::Protesto, "XX1006", "PROTESTO[DEVOLUÇÃO BUSCA]", "tb_protesto", "cx_dvca"},
      {S::Protesto, "PRTPRT", "", "tb_protesto", "cx_pt"},
      {S::Protesto, "XX5023", "PROTESTO[PROTESTO DIGITALIZAÇÃO]", "tb_protesto", "cx_ptdg"},
      {S::Protesto, "XX1006", "PROTESTO[PROTESTO BUSCA]", "tb_protesto", "cx_ptca"},
      {S::Protesto, "PRTCAN", "", "tb_protesto", "cx_ca"},
      {S::Protesto, "XX5023", "PROTESTO[CANCELAMENTO DIGITALIZAÇÃO]", "tb_protesto", "cx_cadg"},
      {S::Protesto, "XX1006", "PROTESTO[CANCELAMENTO BUSCA]", "tb_protesto", "cx_caca"},
      {S::Protesto, "XX1006", "PROTESTO[CERTIDÃO BUSCA]", "tb_protesto_certidoes", "cx_bc"},
      {S::Protesto, "XX1006", "PROTESTO[CERTIDÃO BUSCA ADICIONAL]", "tb_protesto_certidoes", "cx_bc2"},
      {S::Protesto, "PRTNEG", "PROTESTO[CERTIDÃO NEGATIVA]", "tb_protesto_certidoes", "cx"},
      {S::Protesto, "PRTPOS", "PROTESTO[CERTIDÃO POSITIVA]", "tb_protesto_certidoes", "cx"},
      {S::Protesto, "PRT2VI", "PROTESTO[CERTIDÃO 2a VIA]", "tb_protesto_certidoes", "cx"},
      {S::Rtd, "RTDREG", "", "tb_rtd_b_registro", "cx_rg"},
      {S::Rtd, "XX6011", "", "tb_rtd_b_registro_partes", "cx_nt"},
      {S::Rtd, "XX6012", "", "tb_rtd_b_registro_ocorrencia", "cx"},
      {S::Rtd, "XX6015", "", "tb_rtd_b_registro_partes", "cx_ct"},
      {S::Rtd, "RTDPRN", "", "tb_rtd_b_registro", "cx_pt"},
      {S::Rtd, "XX5023", "", "tb_rtd_b_registro", "cx_dg"},
      {S::Rcpj, "XX5026", "", "tb_rpj_b_registro", "cx_pt"},
      {S::Rcpj, "RPJREG", "", "tb_rpj_b_registro", "cx_rg"},
      {S::Rcpj, "RPJAVB", "", "tb_rpj_b_registro", "cx_rg"},
      {S::Rcpj, "XX5023", "", "tb_rpj_b_registro", "cx_dg"},
  };
  return rules;
}

std::optional<StampTarget> StampFor(Sector sector, const QString& referencia, const QString& servico) {
  // The list is static, so a pointer into it stays valid.
  const StampRule* any = nullptr;
  for (const StampRule& r : StampRules()) {
    if (r.sector != sector || r.referencia != referencia) continue;
    if (r.servico.isEmpty()) {
      // A rule without a label is kept aside while the search goes on, as a labelled one may still
      // follow.
      if (!any) any = &r;
    } else if (r.servico == servico) {
      return StampTarget{r.table, r.column};
    }
  }
  if (any) return StampTarget{any->table, any->column};
  // XX2006 in Notas has just two labelled rules, so a third label ends here and BuildPostingScript
  // throws.
  return std::nullopt;
}

}  // namespace Charging
