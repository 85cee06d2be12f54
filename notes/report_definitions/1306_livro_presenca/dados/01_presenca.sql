-- titulo: Presenca
-- tabela: tb_notas_autografo
with recursive paginas (i) as (
  select 0 union all select i + 1 from paginas where i + 1 < greatest(cast('PRM002' as unsigned), 1)
)
select lpad(cast('PRM003' as unsigned), 3, '0') as livro, lpad(cast('PRM004' as unsigned) + p.i, 3, '0') as folha,
       lpad(n.numero, 6, '0') as numero, n.nome, n.cpf_cnpj,
       concat_ws(' - ', nullif(trim(n.documento), ''), nullif(trim(n.documento_emissor), '')) as documento,
       date_format(now(), '%d/%m/%Y %H:%i') as data
from paginas p
join tb_notas_autografo n on n.numero = 'PRM001'
order by p.i
