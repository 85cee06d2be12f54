-- titulo: Atos
-- tabela: caixa_mov_itens
select i.ato_codigo as codigo, i.ato_descricao as descricao, count(*) as qtde,
       sum(ifnull(i.ato_qtde_auxiliar, 0)) as aux,
       concat('R$ ', replace(replace(replace(format(ifnull(i.ato_valor_doc, 0), 2), ',', '#'), '.', ','), '#', '.')) as valor_doc
from caixa_mov_itens i
where i.indice = :Talao§id_atendimento
  and trim(i.ato_codigo) regexp '^[0-9]{1,9}$' and cast(trim(i.ato_codigo) as unsigned) between 7000 and 7999
group by i.ato_codigo, i.ato_descricao, i.ato_valor_doc
order by i.ato_codigo
