-- The search that went with a certificate, charged by its own line.
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  case when trim(ifnull(a.sd_selo_serie, '')) = '' then '99' else '4' end as ato_selo_codigo,
  b.atendimento as talao,
  case when trim(ifnull(a.sd_selo_serie, '')) = '' then 0 else 1 end as quantidadeSelos,
  case when ifnull(a.ato_valor_doc, 0) = 0 then 0.00 else a.ato_valor_doc end as valorDocumento,
  a.sd_selo_serie as serieInicial,
  a.sd_selo_serie as serieFinal,
  ifnull(a.valor_emolumento, 0) - ifnull(a.dlegal_emolumento, 0) - ifnull(a.ato_valor_desc, 0) as valor_emolumento,
  ifnull(a.valor_ferc, 0) - ifnull(a.dlegal_ferc, 0) as valor_ferc,
  ifnull(a.valor_fermoju, 0) - ifnull(a.dlegal_fermoju, 0) as valor_fermoju,
  ifnull(a.valor_faadep, 0) - ifnull(a.dlegal_faadep, 0) as valor_faadep,
  ifnull(a.valor_frmmp, 0) - ifnull(a.dlegal_frmmp, 0) as valor_frmmp,
  ifnull(a.valor_iss, 0) - ifnull(a.dlegal_iss, 0) as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  case when ifnull(a.valor_emolumento, 0) = ifnull(a.dlegal_emolumento, 0) then 'GRATUITO_POR_DETERMINACAO_JUDICIAL' when ifnull(a.dlegal_fermoju, 0) > 0 then 'DEDUCAO' when ifnull(a.dlegal_emolumento, 0) = 0 then 'NORMAL' else 'LIVRE' end as tipoCobranca,
  case when ifnull(a.valor_emolumento, 0) = ifnull(a.dlegal_emolumento, 0) then 'GRATUITA' when ifnull(a.dlegal_fermoju, 0) > 0 then 'DEDUCAO' else 'REGISTRO_IMOVEIS' end as tipoMovimentacao,
  case when ifnull(a.dlegal_fermoju, 0) > 0 then '99' else '' end as tipoDeducao,
  case when ifnull(a.valor_emolumento, 0) = ifnull(a.dlegal_emolumento, 0) then 'GRATUITO_POR_DETERMINACAO_JUDICIAL' when ifnull(a.dlegal_fermoju, 0) > 0 then 'DESCONTO LEGAL' when ifnull(a.dlegal_emolumento, 0) = 0 then '' else 'DESCONTO CONCEDIDO' end as justificativa,
  x.numero as nrOrdemRegistroPrenotacao
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join db_ri_00_talao_certidoes x on x.caixa_taxa_id = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('7019')
order by chaveZadodovu;
