-- titulo: Titulos
-- tabela: tb_protesto
select lpad(t.numero, 6, '0') as protocolo, date_format(t.data, '%d/%m/%Y') as protocolado,
       t.tit_especie_sigla as especie, t.tit_numero as titulo, t.dev_nome as devedor,
       concat('R$ ', replace(replace(replace(format(t.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.')) as valor,
       ifnull(t.tit_valorprotestado, 0) as valor_num, t.situacao
from tb_protesto t
where t.situacao = 'PRM001'
order by t.situacao, t.numero
