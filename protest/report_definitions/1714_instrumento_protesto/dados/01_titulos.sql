-- titulo: Titulos
-- tabela: tb_protesto
select lpad(t.numero, 6, '0') as protocolo, t.dev_nome as devedor, t.apres_nome as apresentante,
       concat(ifnull(t.tit_especie_sigla, ''), ' ', ifnull(t.tit_numero, '')) as titulo,
       concat('R$ ', replace(replace(replace(format(t.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.')) as valor,
       date_format(t.pt_data, '%d/%m/%Y') as data,
       concat('L:', lpad(t.pt_livro, 3, '0'), ' F:', lpad(t.pt_folha, 3, '0'), ifnull(t.pt_flado, '')) as livro,
       t.pt_selo as selo
from tb_protesto t
where t.numero in (select j.n from json_table(concat('[', 'PRM001', ']'), '$[*]' columns (n int path '$')) j)
  and t.situacao = 'PROTESTADO'
order by t.numero
