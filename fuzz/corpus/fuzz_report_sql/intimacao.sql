-- titulo: Titulos
-- tabela: tb_protesto
WITH RECURSIVE lista (item, resto) AS (
  SELECT TRIM(SUBSTRING_INDEX(CONCAT('PRM001', ','), ',', 1)),
         SUBSTRING(CONCAT('PRM001', ','), LOCATE(',', CONCAT('PRM001', ',')) + 1)
  UNION ALL
  SELECT TRIM(SUBSTRING_INDEX(resto, ',', 1)), SUBSTRING(resto, LOCATE(',', resto) + 1)
  FROM lista WHERE resto <> ''
),
dias (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM dias WHERE i < 60),
titulos AS (
  SELECT p.*,
         ROUND(IFNULL(p.tit_valorprotestado, 0), 2) AS valor_num,
         ROUND((SELECT (IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'PRTAPT' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final AND t.tit_valorprotestado BETWEEN a.acrescimo_inicial AND a.acrescimo_final ORDER BY a.id LIMIT 1), 0)
                  + IF(t.ap_notforma = 'EDITAL', IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'PRTEDT' AND a.uf = 'CE' AND t.ap_notdata BETWEEN a.data_inicial AND a.data_final AND t.tit_valorprotestado BETWEEN a.acrescimo_inicial AND a.acrescimo_final ORDER BY a.id LIMIT 1), 0), 0)
                  + IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'XX1006' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final ORDER BY a.id LIMIT 1), 0)
                  + IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'XX6012' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final ORDER BY a.id LIMIT 1), 0)
                  + IF(t.ap_notar_envio >= t.data, IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'PRTAPTNAR' LIMIT 1), 0), 0)
                  + IF((SELECT COALESCE(STR_TO_DATE(c.VALOR, '%d/%m/%Y'), STR_TO_DATE(c.VALOR, '%Y-%m-%d')) FROM sistema_cadastro c WHERE c.CODIGO = 'PRTBLTDTI' LIMIT 1) <= t.data, IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'PRTBLTTRR' LIMIT 1), 0), 0)
                  + IF((SELECT COALESCE(STR_TO_DATE(c.VALOR, '%d/%m/%Y'), STR_TO_DATE(c.VALOR, '%Y-%m-%d')) FROM sistema_cadastro c WHERE c.CODIGO = 'PRTBLTDTI' LIMIT 1) <= t.data, IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'PRTBLTTRP' LIMIT 1), 0), 0)
                  + IF(t.proc_eletronico = 'SIM', IFNULL(t.proc_ds_vrsvalor, 0), 0)
                  + IF(IFNULL(t.proc_eletronico, '') <> 'SIM' AND EXISTS (SELECT 1 FROM tb_protesto_apresentantes p WHERE p.CPF_CNPJ = t.apres_cpf_cnpj AND p.DV_DT = 'SIM'), IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'DSTPRT' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final AND t.tit_valorprotestado BETWEEN a.acrescimo_inicial AND a.acrescimo_final ORDER BY a.id LIMIT 1), 0), 0)
                  + IF(IFNULL(t.proc_eletronico, '') <> 'SIM', IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'XX1006' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final ORDER BY a.id LIMIT 1), 0), 0)
                  + IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'XX1003' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final ORDER BY a.id LIMIT 1), 0)
                  + IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), 0), 2) FROM caixa_atos a WHERE a.referencia = 'XX1006' AND a.uf = 'CE' AND t.data BETWEEN a.data_inicial AND a.data_final ORDER BY a.id LIMIT 1), 0))
                FROM tb_protesto t WHERE t.id = p.id), 2) AS custas_num
  FROM lista
  JOIN tb_protesto p ON p.numero = CAST(lista.item AS SIGNED)
  WHERE lista.item REGEXP '^[0-9]+$'
),
uteis AS (
  SELECT x.numero, x.dia, ROW_NUMBER() OVER (PARTITION BY x.numero ORDER BY x.dia) AS ordem
  FROM (SELECT b.numero, b.base + INTERVAL d.i DAY AS dia
        FROM (SELECT DISTINCT numero, IFNULL(DATE(ap_notdata), CURDATE()) AS base FROM titulos) b
        CROSS JOIN dias d) x
  WHERE DAYOFWEEK(x.dia) NOT IN (1, 7)
    AND NOT EXISTS (SELECT 1 FROM sistema_calendario_feriados f
                    WHERE f.data = x.dia OR (f.data IS NULL AND f.mes = MONTH(x.dia) AND f.dia = DAY(x.dia)))
)
SELECT p.numero, LPAD(p.numero, 6, '0') AS protocolo, DATE_FORMAT(p.data, '%d/%m/%Y') AS data_apontamento,
       p.dev_nome, p.dev_cpf_cnpj, p.dev_endereco, p.dev_bairro, p.dev_cidade, p.dev_uf, p.dev_cep,
       CONCAT_WS(' - ', NULLIF(TRIM(p.dev_endereco), ''), NULLIF(TRIM(p.dev_bairro), ''),
                 NULLIF(CONCAT_WS('/', NULLIF(TRIM(p.dev_cidade), ''), NULLIF(TRIM(p.dev_uf), '')), ''),
                 CONCAT('CEP ', NULLIF(TRIM(p.dev_cep), ''))) AS endereco_completo,
       CONCAT_WS(' - ', NULLIF(TRIM(p.dev_nome), ''), NULLIF(TRIM(p.dev_cpf_cnpj), '')) AS devedor,
       CONCAT_WS('   ', CONCAT('Sacador/Credor: ', NULLIF(TRIM(p.cred_nome), '')),
                 CONCAT('Cedente: ', NULLIF(TRIM(p.ced_nome), ''))) AS partes,
       p.apres_nome, p.cred_nome, p.ced_nome, p.tit_especie, p.tit_numero,
       DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y') AS emissao, p.tit_venc,
       CONCAT_WS('   ', CONCAT('Espécie: ', NULLIF(TRIM(p.tit_especie), '')), CONCAT('Número: ', NULLIF(TRIM(p.tit_numero), '')),
                 CONCAT('Emissão: ', DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y')),
                 CONCAT('Vencimento: ', NULLIF(IF(p.tit_venc REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}$',
                                                  DATE_FORMAT(p.tit_venc, '%d/%m/%Y'), TRIM(p.tit_venc)), ''))) AS dados_titulo,
       REPLACE(REPLACE(REPLACE(FORMAT(p.valor_num, 2), ',', '#'), '.', ','), '#', '.') AS valor,
       REPLACE(REPLACE(REPLACE(FORMAT(p.custas_num, 2), ',', '#'), '.', ','), '#', '.') AS custas,
       REPLACE(REPLACE(REPLACE(FORMAT(p.valor_num + p.custas_num, 2), ',', '#'), '.', ','), '#', '.') AS total,
       DATE_FORMAT(u.dia, '%d/%m/%Y') AS prazo,
       p.ap_notar, p.ap_notforma
FROM titulos p
LEFT JOIN uteis u ON u.numero = p.numero AND u.ordem = 3
ORDER BY p.numero
