-- Business days: the date plus n days that are neither Saturday, Sunday nor a
-- holiday of the calendar (a dated row, or a row recurring on its month and
-- day). A null date gives null; n below 1 gives the date itself.
CREATE FUNCTION sistema_funcoes_IncDiaUtil(d DATE, n INT) RETURNS DATE
  READS SQL DATA
BEGIN
  DECLARE r DATE DEFAULT d;
  DECLARE falta INT DEFAULT IFNULL(n, 0);
  IF d IS NULL THEN
    RETURN NULL;
  END IF;
  WHILE falta > 0 DO
    SET r = DATE_ADD(r, INTERVAL 1 DAY);
    IF DAYOFWEEK(r) NOT IN (1, 7) AND NOT EXISTS (
         SELECT 1 FROM sistema_calendario_feriados f
         WHERE f.data = r OR (f.data IS NULL AND f.mes = MONTH(r) AND f.dia = DAY(r))) THEN
      SET falta = falta - 1;
    END IF;
  END WHILE;
  RETURN r;
END;

-- What users did: one row per step, written in the same transaction as the
-- change it documents.
CREATE TABLE IF NOT EXISTS sistema_usuarios_auditoria (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  data_hora DATETIME NULL DEFAULT CURRENT_TIMESTAMP,
  usuario VARCHAR(40) NULL,
  modulo VARCHAR(60) NULL,
  descricao VARCHAR(100) NULL,
  referencia VARCHAR(40) NULL,
  descricao_detalhada LONGTEXT NULL,
  PRIMARY KEY (id),
  KEY ix_sistema_usuarios_auditoria_ref (modulo, referencia, id),
  KEY ix_sistema_usuarios_auditoria_data (data_hora)
) ENGINE=InnoDB;
