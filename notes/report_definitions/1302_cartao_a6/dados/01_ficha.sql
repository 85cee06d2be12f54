-- titulo: Ficha
-- tabela: tb_notas_autografo
select n.id, lpad(n.numero, 6, '0') as numero, n.tipo, date_format(n.dtabertura, '%d/%m/%Y') as abertura,
       n.nome, n.cpf_cnpj, concat_ws(' - ', nullif(trim(n.documento), ''), nullif(trim(n.documento_emissor), '')) as documento,
       date_format(n.dtnascimento, '%d/%m/%Y') as nascimento, n.nacionalidade, n.estado_civil, n.profissao,
       concat_ws(' e ', nullif(trim(n.filiacao_pai), ''), nullif(trim(n.filiacao_mae), '')) as filiacao,
       concat_ws(', ', nullif(trim(n.end_logradouro), ''), nullif(trim(n.end_bairro), ''),
                 nullif(concat_ws('/', nullif(trim(n.end_cidade), ''), nullif(trim(n.end_uf), '')), '')) as endereco,
       concat_ws(' / ', nullif(trim(n.telefone1), ''), nullif(trim(n.telefone2), '')) as telefones, n.selo_dg
from tb_notas_autografo n
where n.numero = 'PRM001'
order by n.dtabertura desc, n.id desc
limit 1
