-- Whether a text is a valid CPF or CNPJ: its digits (any mask is ignored)
-- must be eleven, resp. fourteen, and pass both modulo-11 check digits (a
-- remainder below 2 gives the digit 0, else 11 less the remainder).
CREATE FUNCTION sistema_funcoes_valida_cpf(p_texto VARCHAR(100)) RETURNS TINYINT
  DETERMINISTIC NO SQL
BEGIN
  DECLARE d VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(p_texto, ''), '[^0-9]', '');
  DECLARE i INT;
  DECLARE s INT;
  DECLARE r INT;
  IF CHAR_LENGTH(d) <> 11 THEN
    RETURN 0;
  END IF;
  SET s = 0, i = 1;
  WHILE i <= 9 DO
    SET s = s + CAST(SUBSTRING(d, i, 1) AS UNSIGNED) * (11 - i);
    SET i = i + 1;
  END WHILE;
  SET r = s % 11;
  IF (CASE WHEN r < 2 THEN 0 ELSE 11 - r END) <> CAST(SUBSTRING(d, 10, 1) AS UNSIGNED) THEN
    RETURN 0;
  END IF;
  SET s = 0, i = 1;
  WHILE i <= 10 DO
    SET s = s + CAST(SUBSTRING(d, i, 1) AS UNSIGNED) * (12 - i);
    SET i = i + 1;
  END WHILE;
  SET r = s % 11;
  RETURN (CASE WHEN r < 2 THEN 0 ELSE 11 - r END) = CAST(SUBSTRING(d, 11, 1) AS UNSIGNED);
END;

CREATE FUNCTION sistema_funcoes_valida_cnpj(p_texto VARCHAR(100)) RETURNS TINYINT
  DETERMINISTIC NO SQL
BEGIN
  DECLARE d VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(p_texto, ''), '[^0-9]', '');
  DECLARE pesos1 VARCHAR(12) DEFAULT '543298765432';
  DECLARE pesos2 VARCHAR(13) DEFAULT '6543298765432';
  DECLARE i INT;
  DECLARE s INT;
  DECLARE r INT;
  IF CHAR_LENGTH(d) <> 14 THEN
    RETURN 0;
  END IF;
  SET s = 0, i = 1;
  WHILE i <= 12 DO
    SET s = s + CAST(SUBSTRING(d, i, 1) AS UNSIGNED) * CAST(SUBSTRING(pesos1, i, 1) AS UNSIGNED);
    SET i = i + 1;
  END WHILE;
  SET r = s % 11;
  IF (CASE WHEN r < 2 THEN 0 ELSE 11 - r END) <> CAST(SUBSTRING(d, 13, 1) AS UNSIGNED) THEN
    RETURN 0;
  END IF;
  SET s = 0, i = 1;
  WHILE i <= 13 DO
    SET s = s + CAST(SUBSTRING(d, i, 1) AS UNSIGNED) * CAST(SUBSTRING(pesos2, i, 1) AS UNSIGNED);
    SET i = i + 1;
  END WHILE;
  SET r = s % 11;
  RETURN (CASE WHEN r < 2 THEN 0 ELSE 11 - r END) = CAST(SUBSTRING(d, 14, 1) AS UNSIGNED);
END;
