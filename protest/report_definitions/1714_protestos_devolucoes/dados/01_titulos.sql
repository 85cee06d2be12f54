-- titulo: Titulos
-- tabela: tb_protesto
select lpad(t.numero, 6, '0') as protocolo, t.dev_nome as devedor, t.situacao,
       date_format(if(t.situacao = 'DEVOLVIDO', t.dv_data, t.pt_data), '%d/%m/%Y') as data,
       if(t.situacao = 'DEVOLVIDO', lpad(t.dv_processo, 6, '0'),
          concat('L:', lpad(t.pt_livro, 3, '0'), ' F:', lpad(t.pt_folha, 3, '0'), ifnull(t.pt_flado, ''))) as escrituracao,
       concat('R$ ', replace(replace(replace(format(ifnull(t.tit_valorprotestado, 0), 2), ',', '#'), '.', ','), '#', '.')) as valor,
       ifnull(t.tit_valorprotestado, 0) as valor_num
from tb_protesto t
where t.numero in (select j.n from json_table(concat('[', 'PRM001', ']'), '$[*]' columns (n int path '$')) j)
order by t.situacao, t.numero
