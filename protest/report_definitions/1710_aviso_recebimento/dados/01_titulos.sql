-- titulo: Titulos
-- tabela: tb_protesto
WITH RECURSIVE lista (item, resto) AS (
  SELECT TRIM(SUBSTRING_INDEX(CONCAT('PRM001', ','), ',', 1)),
         SUBSTRING(CONCAT('PRM001', ','), LOCATE(',', CONCAT('PRM001', ',')) + 1)
  UNION ALL
  SELECT TRIM(SUBSTRING_INDEX(resto, ',', 1)), SUBSTRING(resto, LOCATE(',', resto) + 1)
  FROM lista WHERE resto <> ''
)
SELECT p.numero, LPAD(p.numero, 6, '0') AS protocolo, DATE_FORMAT(p.data, '%d/%m/%Y') AS data_apontamento,
       p.dev_nome, p.dev_cpf_cnpj, p.dev_endereco, p.dev_bairro, p.dev_cidade, p.dev_uf, p.dev_cep,
       TRIM(CONCAT_WS(' ', p.dev_endereco, p.dev_bairro, p.dev_cidade, p.dev_uf)) AS endereco_completo,
       CONCAT_WS(' - ', NULLIF(TRIM(p.dev_endereco), ''), NULLIF(TRIM(p.dev_bairro), '')) AS endereco_linha,
       CONCAT_WS('   ', NULLIF(CONCAT_WS(' - ', NULLIF(TRIM(p.dev_cidade), ''), NULLIF(TRIM(p.dev_uf), '')), ''),
                 CONCAT('CEP ', NULLIF(TRIM(p.dev_cep), ''))) AS cidade_linha,
       p.apres_nome, p.cred_nome, p.ced_nome, p.tit_especie, p.tit_numero,
       DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y') AS emissao, p.tit_venc,
       REPLACE(REPLACE(REPLACE(FORMAT(p.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.') AS valor,
       p.ap_notar, p.ap_notforma
FROM lista
JOIN tb_protesto p ON p.numero = CAST(lista.item AS SIGNED)
WHERE lista.item REGEXP '^[0-9]+$'
ORDER BY p.numero
