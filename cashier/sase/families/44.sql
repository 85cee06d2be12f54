-- Protocol 5026 and act 5024 of a legal entity.
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  case when a.ato_valor_doc > 0 then a.ato_valor_doc else 0.01 end as valorDocumento,
  ifnull(a.valor_emolumento, 0) - ifnull(a.dlegal_emolumento, 0) - ifnull(a.ato_valor_desc, 0) as valor_emolumento,
  ifnull(a.valor_ferc, 0) - ifnull(a.dlegal_ferc, 0) as valor_ferc,
  ifnull(a.valor_fermoju, 0) - ifnull(a.dlegal_fermoju, 0) as valor_fermoju,
  ifnull(a.valor_faadep, 0) - ifnull(a.dlegal_faadep, 0) as valor_faadep,
  ifnull(a.valor_frmmp, 0) - ifnull(a.dlegal_frmmp, 0) as valor_frmmp,
  ifnull(a.valor_iss, 0) - ifnull(a.dlegal_iss, 0) as valor_iss,
  r.entcpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  r.protocolo as nrRegistroOrdemAverbPren,
  r.protocolo as protocolo
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_rpj_b_registro r on r.cx_pt = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('5026')
union all
select
  a.id as chaveZadodovu,
  a.execucao_data as data,
  a.ato_codigo as ato_codigo,
  b.atendimento as talao,
  case when a.ato_valor_doc > 0 then a.ato_valor_doc else 0.01 end as valorDocumento,
  ifnull(a.valor_emolumento, 0) - ifnull(a.dlegal_emolumento, 0) - ifnull(a.ato_valor_desc, 0) as valor_emolumento,
  ifnull(a.valor_ferc, 0) - ifnull(a.dlegal_ferc, 0) as valor_ferc,
  ifnull(a.valor_fermoju, 0) - ifnull(a.dlegal_fermoju, 0) as valor_fermoju,
  ifnull(a.valor_faadep, 0) - ifnull(a.dlegal_faadep, 0) as valor_faadep,
  ifnull(a.valor_frmmp, 0) - ifnull(a.dlegal_frmmp, 0) as valor_frmmp,
  ifnull(a.valor_iss, 0) - ifnull(a.dlegal_iss, 0) as valor_iss,
  r.entcpf_cnpj as cpfCnpj,
  a.sd_dados as sd_dados,
  r.protocolo as nrRegistroOrdemAverbPren,
  r.protocolo as protocolo
from caixa_mov_itens a
join caixa_mov_atendimento b on b.id = a.indice and b.atendimento is not null
join tb_rpj_b_registro r on r.cx_rg = a.id
where a.sd_lote is null
  and a.execucao_data < date_add(@data, interval 1 day)
  and a.ato_codigo in ('5024')
order by chaveZadodovu;
