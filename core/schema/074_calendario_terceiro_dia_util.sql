-- Each calendar day carries its date plus three business days (a notified
-- title's last day to pay), so a list showing it for a hundred titles reads
-- one primary key per row instead of three keys. NULL where the answer falls
-- outside the calendar: readers fall back on sistema_funcoes_IncDiaUtil there.
ALTER TABLE sistema_calendario_dias
  ADD COLUMN IF NOT EXISTS util_mais3 DATE NULL;

-- The days of the years y1 to y2 from their business-day numbers.
CREATE OR REPLACE PROCEDURE sistema_calendario_mais3(y1 INT, y2 INT)
  MODIFIES SQL DATA
  UPDATE sistema_calendario_dias a
  JOIN sistema_calendario_anos y ON y.ano = a.ano
  LEFT JOIN sistema_calendario_dias b ON b.util = 1
    AND b.ano = IF(a.ordem + 3 <= y.uteis, a.ano, a.ano + 1)
    AND b.ordem = IF(a.ordem + 3 <= y.uteis, a.ordem + 3, a.ordem + 3 - y.uteis)
  SET a.util_mais3 = b.data
  WHERE a.data >= MAKEDATE(y1, 1) AND a.data < MAKEDATE(y2 + 1, 1)
    AND NOT (a.util_mais3 <=> b.data);

-- Numbering a year again also sets the days that count into it: its own and
-- the last days of the year before.
CREATE OR REPLACE PROCEDURE sistema_calendario_renumera(y1 INT, y2 INT)
  MODIFIES SQL DATA
BEGIN
  UPDATE sistema_calendario_dias c
  JOIN (SELECT data, SUM(util) OVER (PARTITION BY ano ORDER BY data) AS o FROM sistema_calendario_dias
        WHERE data >= MAKEDATE(y1, 1) AND data < MAKEDATE(y2 + 1, 1)) x
    ON x.data = c.data
  SET c.ordem = x.o
  WHERE NOT (c.ordem <=> x.o);
  INSERT INTO sistema_calendario_anos (ano, uteis)
  SELECT ano, SUM(util) FROM sistema_calendario_dias
  WHERE data >= MAKEDATE(y1, 1) AND data < MAKEDATE(y2 + 1, 1)
  GROUP BY ano
  ON DUPLICATE KEY UPDATE uteis = VALUES(uteis);
  CALL sistema_calendario_mais3(y1 - 1, y2);
END;

CALL sistema_calendario_mais3(1950, 2150);
