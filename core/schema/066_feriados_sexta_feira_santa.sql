-- Good Friday (Sexta-feira Santa), the national holiday that moves with
-- Easter, as a dated row for each year from 2000 to 2100, so that no deadline
-- counts it. Easter Sunday by the Gregorian computus (Meeus/Jones/Butcher);
-- Good Friday is two days before. Carnival and Corpus Christi are not
-- national holidays: each office adds them in its own calendar.
INSERT INTO sistema_calendario_feriados (data)
WITH RECURSIVE anos (ano) AS (SELECT 2000 UNION ALL SELECT ano + 1 FROM anos WHERE ano < 2100),
p1 AS (SELECT ano, ano MOD 19 AS a, ano DIV 100 AS b, ano MOD 100 AS c FROM anos),
p2 AS (SELECT ano, a, b, c, b DIV 4 AS d, b MOD 4 AS e, (b + 8) DIV 25 AS f FROM p1),
p3 AS (SELECT ano, a, c, e, (19 * a + b - d - (b - f + 1) DIV 3 + 15) MOD 30 AS h FROM p2),
p4 AS (SELECT ano, a, h, (32 + 2 * e + 2 * (c DIV 4) - h - c MOD 4) MOD 7 AS l FROM p3),
p5 AS (SELECT ano, h + l - 7 * ((a + 11 * h + 22 * l) DIV 451) + 114 AS n FROM p4),
sexta AS (SELECT MAKEDATE(ano, 1) + INTERVAL (n DIV 31 - 1) MONTH + INTERVAL (n MOD 31) DAY - INTERVAL 2 DAY AS dia
          FROM p5)
SELECT dia FROM sexta
WHERE NOT EXISTS (SELECT 1 FROM sistema_calendario_feriados f WHERE f.data = sexta.dia);
