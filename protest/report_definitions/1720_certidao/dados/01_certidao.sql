-- titulo: Certidao
-- tabela: tb_protesto_certidoes
select c.id, lpad(c.numero, 6, '0') as numero, c.cliente, c.cliente_cpf_cnpj as documento, c.selo, c.tipo, c.qtde,
       date_format(c.data, '%d/%m/%Y') as emissao, c.usuario,
       case c.tipo
         when 'Positiva' then 'CERTIDÃO POSITIVA DE PROTESTO'
         when 'Negativa' then 'CERTIDÃO NEGATIVA DE PROTESTO'
         when 'Cancelamento' then 'CERTIDÃO DE CANCELAMENTO DE PROTESTO'
         else 'CERTIDÃO DE PROTESTO - 2ª VIA'
       end as titulo,
       case c.tipo
         when 'Positiva' then concat('CERTIFICO, a pedido de parte interessada, que revendo os livros de protesto deste Tabelionato nos últimos ',
              ifnull(cast(c.tempo as unsigned), 0), ' anos, CONSTA(M) ', ifnull(c.qtde, 0), ' protesto(s) lavrado(s) contra ',
              c.pessoa, ', conforme a relação abaixo.')
         when 'Negativa' then concat('CERTIFICO, a pedido de parte interessada, que revendo os livros de protesto deste Tabelionato nos últimos ',
              ifnull(cast(c.tempo as unsigned), 0), ' anos, NADA CONSTA em nome de ', c.pessoa, '.')
         when 'Cancelamento' then concat('CERTIFICO, a pedido de parte interessada, que o(s) protesto(s) abaixo relacionado(s), lavrado(s) contra ',
              c.pessoa, ', foi(ram) CANCELADO(S) nos termos da lei.')
         else concat('CERTIFICO, a pedido de parte interessada, que esta é a segunda via do instrumento do protesto abaixo, lavrado contra ',
              c.pessoa, '.')
       end as texto
from (select x.*, concat_ws(', CPF/CNPJ ', ifnull(nullif(trim(x.cliente), ''), 'pessoa não identificada'),
                            nullif(trim(x.cliente_cpf_cnpj), '')) as pessoa
      from tb_protesto_certidoes x
      where x.numero = 'PRM001') c
