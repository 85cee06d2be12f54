-- Search charged with a return, stay, protest or cancellation: judicial order.
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  a.ato_valor_doc as valorDocumento,
  0 as valor_emolumento,
  0 as valor_ferc,
  0 as valor_fermoju,
  0 as valor_faadep,
  0 as valor_frmmp,
  0 as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  'false' as distribuicaoEletronica,
  ifnull(p.numero, 0) as protocolo,
  'GRATUITO_POR_DETERMINACAO_JUDICIAL' as tipoCobranca,
  'GRATUITA' as tipoMovimentacao,
  'MANDADO JUDICIAL' as justificativa
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_protesto p on p.cx_dvca = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('1006')
  and p.tit_especie_sigla = 'SJ'
union all
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  a.ato_valor_doc as valorDocumento,
  0 as valor_emolumento,
  0 as valor_ferc,
  0 as valor_fermoju,
  0 as valor_faadep,
  0 as valor_frmmp,
  0 as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  'false' as distribuicaoEletronica,
  ifnull(p.numero, 0) as protocolo,
  'GRATUITO_POR_DETERMINACAO_JUDICIAL' as tipoCobranca,
  'GRATUITA' as tipoMovimentacao,
  'MANDADO JUDICIAL' as justificativa
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_protesto p on p.cx_stca = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('1006')
  and p.tit_especie_sigla = 'SJ'
union all
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  a.ato_valor_doc as valorDocumento,
  0 as valor_emolumento,
  0 as valor_ferc,
  0 as valor_fermoju,
  0 as valor_faadep,
  0 as valor_frmmp,
  0 as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  'false' as distribuicaoEletronica,
  ifnull(p.numero, 0) as protocolo,
  'GRATUITO_POR_DETERMINACAO_JUDICIAL' as tipoCobranca,
  'GRATUITA' as tipoMovimentacao,
  'MANDADO JUDICIAL' as justificativa
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_protesto p on p.cx_ptca = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('1006')
  and p.tit_especie_sigla = 'SJ'
union all
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  a.ato_valor_doc as valorDocumento,
  0 as valor_emolumento,
  0 as valor_ferc,
  0 as valor_fermoju,
  0 as valor_faadep,
  0 as valor_frmmp,
  0 as valor_iss,
  b.cliente_cpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  'false' as distribuicaoEletronica,
  ifnull(p.numero, 0) as protocolo,
  'GRATUITO_POR_DETERMINACAO_JUDICIAL' as tipoCobranca,
  'GRATUITA' as tipoMovimentacao,
  'MANDADO JUDICIAL' as justificativa
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_protesto p on p.cx_caca = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('1006')
  and p.tit_especie_sigla = 'SJ'
order by chaveZadodovu;
