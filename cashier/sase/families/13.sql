-- Cancellation of a protest. Judicial order.
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  a.ato_valor_doc as valorDocumento,
  a.sd_selo_serie as serieInicial,
  a.sd_selo_serie as serieFinal,
  0 as valor_emolumento,
  0 as valor_ferc,
  0 as valor_fermoju,
  0 as valor_faadep,
  0 as valor_frmmp,
  0 as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  case when ifnull(a.sd_selo_serie, '') = '' then '99' else '5' end as ato_selo_codigo,
  'false' as distribuicaoEletronica,
  ifnull(p.numero, 0) as protocolo,
  ifnull(p.numero, 0) as nrOrdemLivroApontamento,
  ifnull(p.numero, 0) as nrOrdemRegistroProtesto,
  ifnull(p.proc_ds_protocolo, 0) as nrOrdemLivroDistribuicao,
  case when p.ap_notforma = 'EDITAL' then 'true' else 'false' end as intimacaoEdital,
  'GRATUITO_POR_DETERMINACAO_JUDICIAL' as tipoCobranca,
  'GRATUITA' as tipoMovimentacao,
  'MANDADO JUDICIAL' as justificativa
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_protesto p on p.cx_ca = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('3007')
  and p.tit_especie_sigla = 'SJ'
order by chaveZadodovu;
