-- titulo: Titulos
-- tabela: tb_protesto
WITH RECURSIVE lista (item, resto) AS (
  SELECT TRIM(SUBSTRING_INDEX(CONCAT('PRM001', ','), ',', 1)),
         SUBSTRING(CONCAT('PRM001', ','), LOCATE(',', CONCAT('PRM001', ',')) + 1)
  UNION ALL
  SELECT TRIM(SUBSTRING_INDEX(resto, ',', 1)), SUBSTRING(resto, LOCATE(',', resto) + 1)
  FROM lista WHERE resto <> ''
)
SELECT LPAD(p.numero, 6, '0') AS protocolo, DATE_FORMAT(p.pg_data, '%d/%m/%Y') AS pagamento,
       p.tit_especie_sigla AS especie, p.tit_numero AS titulo, p.dev_nome AS devedor,
       CONCAT('R$ ', REPLACE(REPLACE(REPLACE(FORMAT(p.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.')) AS valor,
       IFNULL(p.tit_valorprotestado, 0) AS valor_num
FROM lista
JOIN tb_protesto p ON p.numero = CAST(lista.item AS SIGNED)
WHERE lista.item REGEXP '^[0-9]+$' AND p.situacao = 'PAGO'
ORDER BY p.numero
