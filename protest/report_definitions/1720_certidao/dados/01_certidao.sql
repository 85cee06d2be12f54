-- titulo: Certidao
-- tabela: tb_protesto_certidoes
select lpad(c.numero, 6, '0') as numero, c.cliente, c.cliente_cpf_cnpj as documento, c.selo, c.tipo, c.qtde,
       date_format(c.data, '%d/%m/%Y') as emissao, c.usuario,
       case c.tipo
         when 'Positiva' then 'CERTIDÃO POSITIVA DE PROTESTO'
         when 'Negativa' then 'CERTIDÃO NEGATIVA DE PROTESTO'
         when 'Cancelamento' then 'CERTIDÃO DE CANCELAMENTO DE PROTESTO'
         else 'CERTIDÃO DE PROTESTO - 2ª VIA'
       end as titulo,
       case c.tipo
         when 'Positiva' then concat('CERTIFICO, a pedido de parte interessada, que revendo os livros de protesto deste Tabelionato nos últimos ',
              cast(c.tempo as unsigned), ' anos, CONSTA(M) ', c.qtde, ' protesto(s) lavrado(s) contra ', c.cliente,
              ', CPF/CNPJ ', c.cliente_cpf_cnpj, ', conforme a relação abaixo.')
         when 'Negativa' then concat('CERTIFICO, a pedido de parte interessada, que revendo os livros de protesto deste Tabelionato nos últimos ',
              cast(c.tempo as unsigned), ' anos, NADA CONSTA em nome de ', c.cliente, ', CPF/CNPJ ', c.cliente_cpf_cnpj, '.')
         when 'Cancelamento' then concat('CERTIFICO, a pedido de parte interessada, que o(s) protesto(s) abaixo relacionado(s), lavrado(s) contra ',
              c.cliente, ', CPF/CNPJ ', c.cliente_cpf_cnpj, ', foi(ram) CANCELADO(S) nos termos da lei.')
         else concat('CERTIFICO, a pedido de parte interessada, que esta é a segunda via do instrumento do protesto abaixo, lavrado contra ',
              c.cliente, ', CPF/CNPJ ', c.cliente_cpf_cnpj, '.')
       end as texto,
       lpad(p.numero, 6, '0') as protocolo, date_format(p.pt_data, '%d/%m/%Y') as protestado,
       if(p.numero is null, '', concat(lpad(ifnull(p.pt_livro, 0), 3, '0'), ' / ', lpad(ifnull(p.pt_folha, 0), 3, '0'), ifnull(p.pt_flado, ''))) as livro_folha,
       date_format(p.ca_data, '%d/%m/%Y') as cancelado, p.apres_nome as apresentante, p.tit_especie_sigla as especie,
       if(p.numero is null, '', concat('R$ ', replace(replace(replace(format(p.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.'))) as valor
from tb_protesto_certidoes c
left join tb_protesto_certidoes_titulos ct on ct.indice = c.id
left join tb_protesto p on p.numero = ct.numero
where c.numero = 'PRM001'
order by p.numero
