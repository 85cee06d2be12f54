-- titulo: Atos
-- tabela: caixa_mov_itens
select codigo, descricao, qtde,
       concat('R$ ', replace(replace(replace(format(total, 2), ',', '#'), '.', ','), '#', '.')) as valor,
       total as valor_num
from (select lpad(i.ato_codigo, 6, '0') as codigo, i.ato_descricao as descricao, count(*) as qtde,
             round(sum(
                ifnull(i.valor_emolumento,0)+ifnull(i.valor_fermoju,0)+ifnull(i.valor_ferc,0)+ifnull(i.valor_faadep,0)
               +ifnull(i.valor_frmmp,0)+ifnull(i.valor_iss,0)-ifnull(i.dlegal_emolumento,0)-ifnull(i.dlegal_fermoju,0)
               -ifnull(i.dlegal_ferc,0)-ifnull(i.dlegal_faadep,0)-ifnull(i.dlegal_frmmp,0)-ifnull(i.dlegal_iss,0)
               -ifnull(i.ato_valor_desc,0)), 2) as total
      from caixa_mov_itens i
      where i.indice = PRM001
      group by i.ato_codigo, i.ato_descricao) x
order by codigo
