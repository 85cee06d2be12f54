-- titulo: Formas
-- tabela: caixa_mov_pgto
select ifnull(p.pg_forma, '') as forma, count(*) as qtde,
       concat('R$ ', replace(replace(replace(format(sum(p.pg_valor), 2), ',', '#'), '.', ','), '#', '.')) as valor,
       sum(count(*)) over () as total_qtde,
       concat('R$ ', replace(replace(replace(format(sum(sum(p.pg_valor)) over (), 2), ',', '#'), '.', ','), '#', '.')) as total
from caixa_mov_pgto p
where p.caixa_id = PRM001 and p.extorno_caixa_id is null and p.extorno_data is null
group by p.pg_forma
order by p.pg_forma
