-- Business days as a table, so that "the date plus n business days" is one
-- indexed read instead of a holiday query for every day stepped over: each
-- calendar day from 1950 to 2150 with whether it is a business day (neither
-- Saturday, Sunday nor a holiday). The holiday table's triggers keep it in
-- step; dates outside the range step day by day as before.
CREATE TABLE IF NOT EXISTS sistema_calendario_dias (
  data DATE NOT NULL,
  util TINYINT NOT NULL,
  PRIMARY KEY (data),
  KEY ix_sistema_calendario_dias_util (util, data)
) ENGINE=InnoDB;

INSERT IGNORE INTO sistema_calendario_dias (data, util)
SELECT d, DAYOFWEEK(d) NOT IN (1, 7) AND NOT EXISTS (
         SELECT 1 FROM sistema_calendario_feriados f
         WHERE f.data = d OR (f.data IS NULL AND f.mes = MONTH(d) AND f.dia = DAY(d)))
FROM (SELECT DATE_ADD('1950-01-01', INTERVAL seq DAY) AS d FROM seq_0_to_73413) dias;

-- Whether a date is a business day by the holiday table as it stands.
CREATE OR REPLACE FUNCTION sistema_funcoes_EhDiaUtil(d DATE) RETURNS TINYINT
  READS SQL DATA
  RETURN DAYOFWEEK(d) NOT IN (1, 7) AND NOT EXISTS (
           SELECT 1 FROM sistema_calendario_feriados f
           WHERE f.data = d OR (f.data IS NULL AND f.mes = MONTH(d) AND f.dia = DAY(d)));

-- The days a holiday row names: its date, or its day and month in every year.
CREATE OR REPLACE PROCEDURE sistema_calendario_recalcula(d DATE, dd INT, mm INT)
  MODIFIES SQL DATA
BEGIN
  IF d IS NOT NULL THEN
    UPDATE sistema_calendario_dias SET util = sistema_funcoes_EhDiaUtil(data) WHERE data = d;
  ELSEIF dd IS NOT NULL AND mm IS NOT NULL THEN
    UPDATE sistema_calendario_dias SET util = sistema_funcoes_EhDiaUtil(data)
    WHERE data IN (SELECT DATE_ADD(MAKEDATE(1950 + seq, 1), INTERVAL mm - 1 MONTH) + INTERVAL dd - 1 DAY
                   FROM seq_0_to_200);
  END IF;
END;

CREATE TRIGGER tg_calendario_feriados_insert AFTER INSERT ON sistema_calendario_feriados FOR EACH ROW
  CALL sistema_calendario_recalcula(NEW.data, NEW.dia, NEW.mes);

CREATE TRIGGER tg_calendario_feriados_update AFTER UPDATE ON sistema_calendario_feriados FOR EACH ROW
BEGIN
  CALL sistema_calendario_recalcula(OLD.data, OLD.dia, OLD.mes);
  CALL sistema_calendario_recalcula(NEW.data, NEW.dia, NEW.mes);
END;

CREATE TRIGGER tg_calendario_feriados_delete AFTER DELETE ON sistema_calendario_feriados FOR EACH ROW
  CALL sistema_calendario_recalcula(OLD.data, OLD.dia, OLD.mes);

-- Business days: the date plus n days that are neither Saturday, Sunday nor a
-- holiday. A null date gives null; n below 1 gives the date itself.
CREATE OR REPLACE FUNCTION sistema_funcoes_IncDiaUtil(d DATE, n INT) RETURNS DATE
  READS SQL DATA
BEGIN
  DECLARE r DATE DEFAULT NULL;
  DECLARE falta INT DEFAULT IFNULL(n, 0);
  DECLARE salto INT DEFAULT 0;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET r = NULL;
  IF d IS NULL THEN
    RETURN NULL;
  END IF;
  IF falta < 1 THEN
    RETURN d;
  END IF;
  IF d >= '1950-01-01' THEN
    SET salto = falta - 1;
    SELECT data INTO r FROM sistema_calendario_dias WHERE util = 1 AND data > d ORDER BY data LIMIT salto, 1;
    IF r IS NOT NULL THEN
      RETURN r;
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
