-- titulo: Titulos
-- tabela: tb_protesto
WITH RECURSIVE lista (item, resto) AS (
  SELECT TRIM(SUBSTRING_INDEX(CONCAT('PRM001', ','), ',', 1)),
         SUBSTRING(CONCAT('PRM001', ','), LOCATE(',', CONCAT('PRM001', ',')) + 1)
  UNION ALL
  SELECT TRIM(SUBSTRING_INDEX(resto, ',', 1)), SUBSTRING(resto, LOCATE(',', resto) + 1)
  FROM lista WHERE resto <> ''
)
SELECT t.*,
       CONCAT('CERTIFICO que, em ', t.data_apontamento, ', foi apontado neste Tabelionato, sob o protocolo nº ', t.protocolo,
              ', o título abaixo descrito',
              IFNULL(CONCAT(', apresentado por ', t.apresentante), ''),
              IFNULL(CONCAT(', tendo como sacador/credor ', t.credor), ''),
              IFNULL(CONCAT(', cedente ', t.cedente), ''),
              ', contra ', IFNULL(t.devedor, 'devedor não identificado'),
              IFNULL(CONCAT(', com endereço em ', t.endereco), ''), '. ',
              IF(t.notificado IS NULL, 'Decorrido',
                 CONCAT('Intimado(a) o(a) devedor(a) em ', t.notificado, IFNULL(CONCAT(' ', t.forma), ''), ' e decorrido')),
              ' o prazo legal sem que a intimação fosse atendida, LAVREI O PROTESTO', IFNULL(CONCAT(' ', t.motivo_texto), ''),
              ' em ', t.data_protesto, ', registrado no Livro ', t.livro, ', Folha ', t.folha, '.',
              IFNULL(CONCAT(' Declaração oferecida pelo(a) devedor(a): ', t.alegou, '.'), '')) AS texto
FROM (
  SELECT p.id, p.numero, LPAD(p.numero, 6, '0') AS protocolo, DATE_FORMAT(p.data, '%d/%m/%Y') AS data_apontamento,
         DATE_FORMAT(p.pt_data, '%d/%m/%Y') AS data_protesto, LPAD(IFNULL(p.pt_livro, 0), 6, '0') AS livro,
         CONCAT(LPAD(IFNULL(p.pt_folha, 0), 4, '0'), IFNULL(p.pt_flado, '')) AS folha,
         p.cred_nome, p.cred_cpf_cnpj, p.apres_nome, p.dev_nome, p.dev_cpf_cnpj, p.dev_endereco, p.dev_cidade, p.dev_uf,
         p.tit_especie, p.tit_numero, DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y') AS emissao, p.tit_venc,
         REPLACE(REPLACE(REPLACE(FORMAT(p.tit_valorprotestado, 2), ',', '#'), '.', ','), '#', '.') AS valor,
         IFNULL(p.tit_valorprotestado, 0) AS valor_num, p.motivo,
         NULLIF(CONCAT_WS(', CPF/CNPJ ', NULLIF(TRIM(p.apres_nome), ''), NULLIF(TRIM(p.apres_cpf_cnpj), '')), '') AS apresentante,
         NULLIF(CONCAT_WS(', CPF/CNPJ ', NULLIF(TRIM(p.cred_nome), ''), NULLIF(TRIM(p.cred_cpf_cnpj), '')), '') AS credor,
         NULLIF(CONCAT_WS(', CPF/CNPJ ', NULLIF(TRIM(p.ced_nome), ''), NULLIF(TRIM(p.ced_cpf_cnpj), '')), '') AS cedente,
         NULLIF(CONCAT_WS(', CPF/CNPJ ', NULLIF(TRIM(p.dev_nome), ''), NULLIF(TRIM(p.dev_cpf_cnpj), '')), '') AS devedor,
         NULLIF(CONCAT_WS(' - ', NULLIF(TRIM(p.dev_endereco), ''), NULLIF(TRIM(p.dev_bairro), ''),
                          NULLIF(CONCAT_WS('/', NULLIF(TRIM(p.dev_cidade), ''), NULLIF(TRIM(p.dev_uf), '')), ''),
                          CONCAT('CEP ', NULLIF(TRIM(p.dev_cep), ''))), '') AS endereco,
         DATE_FORMAT(p.ap_notdata, '%d/%m/%Y') AS notificado,
         CASE UPPER(TRIM(p.ap_notforma))
           WHEN 'PORTADOR DO TABELIONATO' THEN 'pelo portador do Tabelionato'
           WHEN 'PORTADOR DO TABELIONATO RECUSADA' THEN 'pelo portador do Tabelionato (recebimento recusado)'
           WHEN 'AR' THEN 'por carta registrada com aviso de recebimento'
           WHEN 'EDITAL' THEN 'por edital'
         END AS forma,
         NULLIF(TRIM(p.motivo), '') AS motivo_texto, NULLIF(TRIM(p.pt_alegou), '') AS alegou,
         NULLIF(CONCAT_WS('   ', CONCAT('Espécie: ', NULLIF(TRIM(p.tit_especie), '')),
                          CONCAT('Número: ', NULLIF(TRIM(p.tit_numero), '')),
                          CONCAT('Emissão: ', DATE_FORMAT(p.tit_dataemissao, '%d/%m/%Y')),
                          CONCAT('Vencimento: ', NULLIF(IF(p.tit_venc REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}$',
                                                           DATE_FORMAT(p.tit_venc, '%d/%m/%Y'), TRIM(p.tit_venc)), ''))), '')
           AS dados_titulo,
         CONCAT_WS('   ', CONCAT('Valor do título: R$ ', REPLACE(REPLACE(REPLACE(FORMAT(NULLIF(p.tit_valor, 0), 2), ',', '#'), '.', ','), '#', '.')),
                   CONCAT('Valor protestado: R$ ', REPLACE(REPLACE(REPLACE(FORMAT(IFNULL(p.tit_valorprotestado, 0), 2), ',', '#'), '.', ','), '#', '.')))
           AS valores
  FROM lista
  JOIN tb_protesto p ON p.numero = CAST(lista.item AS SIGNED)
  WHERE lista.item REGEXP '^[0-9]+$' AND p.pt_data IS NOT NULL
) t
ORDER BY t.numero
