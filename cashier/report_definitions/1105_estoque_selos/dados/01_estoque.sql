-- titulo: Estoque
-- tabela: caixa_selos_estoque
SELECT e.tipo,
       CONCAT('Selo ', LPAD(e.tipo, 2, '0')) AS selo_tipo,
       SUM(e.UTILIZADO IS NULL AND e.EMPENHO IS NULL) AS livres,
       SUM(e.UTILIZADO IS NULL AND e.EMPENHO IS NOT NULL) AS reservados,
       MIN(CASE WHEN e.UTILIZADO IS NULL AND e.EMPENHO IS NULL THEN e.selo END) AS primeiro,
       MAX(CASE WHEN e.UTILIZADO IS NULL AND e.EMPENHO IS NULL THEN e.selo END) AS ultimo
FROM caixa_selos_estoque e
WHERE e.UTILIZADO IS NULL
GROUP BY e.tipo
ORDER BY e.tipo
