-- The office's credentials of outside systems (stored protected under the
-- office key), kept apart from the settings: the report account reads
-- sistema_cadastro and is never given this table.
CREATE TABLE IF NOT EXISTS sistema_cadastro_protegido (
  id INT NOT NULL AUTO_INCREMENT,
  CODIGO VARCHAR(10) NOT NULL,
  VALOR LONGTEXT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_sistema_cadastro_protegido_codigo (CODIGO)
) ENGINE=InnoDB;

-- Move the rows an older database keeps among the settings. A value found
-- there was written after any earlier move, so it wins, unless it is empty
-- and the kept one is not.
START TRANSACTION;
INSERT INTO sistema_cadastro_protegido (CODIGO, VALOR)
SELECT UPPER(c.CODIGO), c.VALOR FROM sistema_cadastro c
WHERE c.CODIGO IN ('DSPCRASNH', 'PRTCRASNH', 'RTDDUTPAS')
ON DUPLICATE KEY UPDATE
  VALOR = IF(COALESCE(VALUES(VALOR), '') = '', sistema_cadastro_protegido.VALOR, VALUES(VALOR));
DELETE FROM sistema_cadastro WHERE CODIGO IN ('DSPCRASNH', 'PRTCRASNH', 'RTDDUTPAS');
COMMIT;
