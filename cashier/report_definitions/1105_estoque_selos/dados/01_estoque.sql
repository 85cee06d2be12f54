-- titulo: Estoque
-- tabela: caixa_selos_estoque
SELECT e.tipo,
       COALESCE(ELT(e.tipo, 'Selo 01 - REG. DISTRIBUIÇÃO', 'Selo 02 - REC. DE FIRMA', 'Selo 03 - AUTENTICAÇÃO',
                    'Selo 04 - CERTIDÃO', 'Selo 05 - NOTARIAL I', 'Selo 06 - NOTARIAL II', 'Selo 07 - NOTARIAL III',
                    'Selo 08 - REGISTRAL', 'Selo 09 - 2ª VIAS RC', 'Selo 10 - REG. CASAMENTO', 'Selo 11 - REG. TD/PJ',
                    'Selo 12 - REG. IMÓVEIS I', 'Selo 13 - REG. IMÓVEIS II', 'Selo 14 - TRANSF. DE VEÍC.',
                    'Selo 15 - NOTORIAL IV'),
                CONCAT('Selo ', LPAD(e.tipo, 2, '0'))) AS selo_tipo,
       SUM(e.UTILIZADO IS NULL AND e.EMPENHO IS NULL) AS livres,
       SUM(e.UTILIZADO IS NULL AND e.EMPENHO IS NOT NULL) AS reservados,
       MIN(CASE WHEN e.UTILIZADO IS NULL AND e.EMPENHO IS NULL THEN e.selo END) AS primeiro,
       MAX(CASE WHEN e.UTILIZADO IS NULL AND e.EMPENHO IS NULL THEN e.selo END) AS ultimo
FROM caixa_selos_estoque e
WHERE e.UTILIZADO IS NULL
GROUP BY e.tipo
ORDER BY e.tipo
