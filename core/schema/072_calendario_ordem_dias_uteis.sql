-- Each calendar day carries the number of business days from its year's start
-- up to and including it, and each year its count of business days, so "the
-- date plus n business days" is the business day numbered n above the date's
-- in its year or, past the year's count, in the next: three key reads, which a
-- list can join for every row it shows without calling a stored function per
-- row. Numbering within the year keeps a holiday change to one year's days.
ALTER TABLE sistema_calendario_dias
  ADD COLUMN IF NOT EXISTS ano SMALLINT AS (YEAR(data)) STORED,
  ADD COLUMN IF NOT EXISTS ordem SMALLINT NULL,
  ADD KEY IF NOT EXISTS ix_sistema_calendario_dias_ordem (util, ano, ordem);

CREATE TABLE IF NOT EXISTS sistema_calendario_anos (
  ano SMALLINT NOT NULL,
  uteis SMALLINT NOT NULL,
  PRIMARY KEY (ano)
) ENGINE=InnoDB;

-- Numbers the days of the years y1 to y2 again and counts each year's.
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
END;

CALL sistema_calendario_renumera(1950, 2150);

-- The holiday table's triggers call this for the old and the new row: the days
-- the row names are set again and, where one changed, its year is numbered
-- again (a yearly holiday: the years from the first to the last changed one).
CREATE OR REPLACE PROCEDURE sistema_calendario_recalcula(d DATE, dd INT, mm INT)
  MODIFIES SQL DATA
BEGIN
  DECLARE primeiro INT DEFAULT NULL;
  DECLARE ultimo INT DEFAULT NULL;
  IF d IS NOT NULL THEN
    SELECT MIN(ano), MAX(ano) INTO primeiro, ultimo FROM sistema_calendario_dias
    WHERE data = d AND util <> sistema_funcoes_EhDiaUtil(data);
    UPDATE sistema_calendario_dias SET util = sistema_funcoes_EhDiaUtil(data) WHERE data = d;
  ELSEIF dd IS NOT NULL AND mm IS NOT NULL THEN
    SELECT MIN(ano), MAX(ano) INTO primeiro, ultimo FROM sistema_calendario_dias
    WHERE data IN (SELECT DATE_ADD(MAKEDATE(1950 + seq, 1), INTERVAL mm - 1 MONTH) + INTERVAL dd - 1 DAY
                   FROM seq_0_to_200)
      AND util <> sistema_funcoes_EhDiaUtil(data);
    UPDATE sistema_calendario_dias SET util = sistema_funcoes_EhDiaUtil(data)
    WHERE data IN (SELECT DATE_ADD(MAKEDATE(1950 + seq, 1), INTERVAL mm - 1 MONTH) + INTERVAL dd - 1 DAY
                   FROM seq_0_to_200);
  END IF;
  IF primeiro IS NOT NULL THEN
    CALL sistema_calendario_renumera(primeiro, ultimo);
  END IF;
END;

-- Business days: the date plus n days that are neither Saturday, Sunday nor a
-- holiday. A null date gives null; n below 1 gives the date itself. The number
-- is carried over the years' counts; dates whose answer falls outside the
-- calendar step day by day.
CREATE OR REPLACE FUNCTION sistema_funcoes_IncDiaUtil(d DATE, n INT) RETURNS DATE
  READS SQL DATA
BEGIN
  DECLARE r DATE DEFAULT NULL;
  DECLARE falta INT DEFAULT IFNULL(n, 0);
  DECLARE y INT DEFAULT NULL;
  DECLARE t INT DEFAULT NULL;
  DECLARE u INT DEFAULT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET u = NULL;
  IF d IS NULL THEN
    RETURN NULL;
  END IF;
  IF falta < 1 THEN
    RETURN d;
  END IF;
  SELECT ano, ordem + falta INTO y, t FROM sistema_calendario_dias WHERE data = d;
  IF t IS NOT NULL THEN
    SET u = (SELECT uteis FROM sistema_calendario_anos WHERE ano = y);
    WHILE u IS NOT NULL AND t > u DO
      SET t = t - u;
      SET y = y + 1;
      SET u = (SELECT uteis FROM sistema_calendario_anos WHERE ano = y);
    END WHILE;
    IF u IS NOT NULL THEN
      SET r = (SELECT data FROM sistema_calendario_dias WHERE util = 1 AND ano = y AND ordem = t);
      IF r IS NOT NULL THEN
        RETURN r;
      END IF;
    END IF;
  END IF;
  SET r = d;
  WHILE falta > 0 DO
    SET r = DATE_ADD(r, INTERVAL 1 DAY);
    IF sistema_funcoes_EhDiaUtil(r) THEN
      SET falta = falta - 1;
    END IF;
  END WHILE;
  RETURN r;
END;
