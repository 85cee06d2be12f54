-- 20 November (Dia Nacional de Zumbi e da Consciência Negra) is a national
-- holiday only from 2024 on: the fixed row that made it one in every year
-- gives way to a dated row for each year from 2024.
DELETE FROM sistema_calendario_feriados WHERE dia = 20 AND mes = 11 AND data IS NULL;

INSERT INTO sistema_calendario_feriados (data)
WITH RECURSIVE anos (ano) AS (SELECT 2024 UNION ALL SELECT ano + 1 FROM anos WHERE ano < 2100)
SELECT STR_TO_DATE(CONCAT(ano, '-11-20'), '%Y-%m-%d') FROM anos
WHERE NOT EXISTS (SELECT 1 FROM sistema_calendario_feriados f
                  WHERE f.data = STR_TO_DATE(CONCAT(anos.ano, '-11-20'), '%Y-%m-%d'));
