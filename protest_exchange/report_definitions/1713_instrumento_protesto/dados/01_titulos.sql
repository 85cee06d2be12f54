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
       DATE_FORMAT(p.pt_data, '%d/%m/%Y') AS data_protesto, LPAD(IFNULL(p.pt_livro, 0), 6, '0') AS livro,
       CONCAT(LPAD(IFNULL(p.pt_folha, 0), 4, '0'), IFNULL(p.pt_flado, '')) AS folha,
       p.cred_nome, p.cred_cpf_cnpj, p.apres_nome, p.dev_nome, p.dev_cpf_cnpj, p.dev_endereco, p.dev_cidade, p.dev_uf,
       p.tit_especie, p.tit_numero, DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y') AS emissao, p.tit_venc,
       REPLACE(REPLACE(REPLACE(FORMAT(p.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.') AS valor,
       p.motivo
FROM lista
JOIN tb_protesto p ON p.numero = CAST(lista.item AS SIGNED)
WHERE lista.item REGEXP '^[0-9]+$' AND p.pt_data IS NOT NULL
ORDER BY p.numero
