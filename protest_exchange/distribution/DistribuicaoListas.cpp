/*
 * Describes the distribution table to the list catalog: its select, and the columns it may be
 * ordered by, searched by prefix or filtered by date. The select is taken from TDistribuicao
 * itself, so the description follows the list's own query.
 */
#include "protest_exchange/distribution/DistribuicaoListas.h"

#include "protest_exchange/distribution/Distribuicao_Unit.h"

namespace DistribuicaoListas {
ListCatalog::RegisterList Registro() {
  ListCatalog::RegisterList l;
  l.name = QStringLiteral("tb_pt_distribuicao");
  l.sqlSelect = TDistribuicao::ListSQL();
  // Each search and date column below is also an order column; a column added here needs an index
  // that serves its ordering.
  l.orderColumns = {QStringLiteral("id"),          QStringLiteral("proc_protocolo"),   QStringLiteral("proc_ds_data"),
                    QStringLiteral("proc_ds_zadodovu"), QStringLiteral("tit_numero"),  QStringLiteral("tit_dtvencimento"),
                    QStringLiteral("tit_vr_total"), QStringLiteral("apres_nome"),      QStringLiteral("apres_cpf_cnpj"),
                    QStringLiteral("dev_nome"),    QStringLiteral("dev_cpf_cnpj"),     QStringLiteral("ced_nome")};
  // Prefix searches (LIKE 'x%') only use an index on text columns.
  l.searchColumns = {QStringLiteral("proc_protocolo"), QStringLiteral("tit_numero"), QStringLiteral("apres_nome"),
                     QStringLiteral("apres_cpf_cnpj"), QStringLiteral("dev_nome"),   QStringLiteral("dev_cpf_cnpj"),
                     QStringLiteral("ced_nome")};
  l.dateColumns = {QStringLiteral("proc_ds_data"), QStringLiteral("tit_dtvencimento")};
  l.hasNumero = false;
  return l;
}
}  // namespace DistribuicaoListas
