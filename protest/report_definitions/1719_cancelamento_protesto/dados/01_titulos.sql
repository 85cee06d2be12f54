-- titulo: Titulos
-- tabela: tb_protesto
select lpad(t.numero, 6, '0') as protocolo, t.dev_nome as devedor, t.apres_nome as apresentante,
       trim(concat(ifnull(t.tit_especie_sigla, ''), ' ', ifnull(t.tit_numero, ''))) as titulo,
       lpad(t.ca_processo, 6, '0') as processo, date_format(t.ca_data, '%d/%m/%Y') as data, t.ca_selo as selo,
       concat('L:', lpad(t.pt_livro, 3, '0'), ' F:', lpad(t.pt_folha, 3, '0'), ifnull(t.pt_flado, '')) as livro,
       concat('R$ ', replace(replace(replace(format(ifnull(t.tit_valorprotestado, 0), 2), ',', '#'), '.', ','), '#', '.')) as valor,
       ifnull(t.tit_valorprotestado, 0) as valor_num
from tb_protesto t
where t.numero in (select j.n from json_table(concat('[', 'PRM001', ']'), '$[*]' columns (n int path '$')) j)
  and t.situacao = 'CANCELADO'
order by t.numero
