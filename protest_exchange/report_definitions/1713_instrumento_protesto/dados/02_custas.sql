-- titulo: Custas
-- tabela: caixa_mov_itens
select i.id, i.ato_codigo as codigo, i.ato_descricao as descricao,
       round(ifnull(i.valor_emolumento, 0) - ifnull(i.dlegal_emolumento, 0), 2) as emolumento,
       round(ifnull(i.valor_fermoju, 0) - ifnull(i.dlegal_fermoju, 0), 2) as fermoju,
       round(ifnull(i.valor_ferc, 0) - ifnull(i.dlegal_ferc, 0), 2) as selo,
       round(ifnull(i.valor_faadep, 0) - ifnull(i.dlegal_faadep, 0), 2) as faadep,
       round(ifnull(i.valor_frmmp, 0) - ifnull(i.dlegal_frmmp, 0), 2) as frmmp,
       round(ifnull(i.valor_iss, 0) - ifnull(i.dlegal_iss, 0), 2) as iss,
       round(ifnull(i.ato_valor_desc, 0), 2) as desconto,
       round(ifnull(i.valor_emolumento, 0) + ifnull(i.valor_fermoju, 0) + ifnull(i.valor_ferc, 0) + ifnull(i.valor_faadep, 0)
             + ifnull(i.valor_frmmp, 0) + ifnull(i.valor_iss, 0) - ifnull(i.dlegal_emolumento, 0) - ifnull(i.dlegal_fermoju, 0)
             - ifnull(i.dlegal_ferc, 0) - ifnull(i.dlegal_faadep, 0) - ifnull(i.dlegal_frmmp, 0) - ifnull(i.dlegal_iss, 0)
             - ifnull(i.ato_valor_desc, 0), 2) as total
from tb_protesto p
join caixa_mov_itens i on i.id in (p.cx_pt, p.cx_ptca, p.cx_ptdg)
where p.id = :Titulos§id
order by i.id
