-- titulo: Fecho
-- tabela: tb_protesto_certidoes
select c.id, c.selo,
       concat('O referido é verdade e dou fé. Emitida em ', ifnull(date_format(c.data, '%d/%m/%Y'), ''),
              ifnull(concat(' por ', nullif(trim(c.usuario), '')), ''), '.') as fe
from tb_protesto_certidoes c
where c.id = :Certidao§id
