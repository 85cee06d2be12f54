-- titulo: Pagamentos
-- tabela: caixa_mov_pgto
select p.pg_forma as forma, ifnull(p.pg_forma_documento, '') as documento,
       date_format(p.pg_data, '%d/%m/%Y') as data,
       concat('R$ ', replace(replace(replace(format(p.pg_valor, 2), ',', '#'), '.', ','), '#', '.')) as valor,
       round(p.pg_valor, 2) as valor_num
from caixa_mov_pgto p
where p.indice = PRM001 and p.extorno_caixa_id is null and p.extorno_data is null
order by p.id
