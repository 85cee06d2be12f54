-- Transfers of paid amounts to presenters: the lists of untransferred paid
-- titles, of batches by date and of one batch's titles are read through these.
ALTER TABLE tb_protesto
  ADD INDEX IF NOT EXISTS ix_tb_protesto_repasse_pendente (situacao, pg_repasse_numero, pg_data, numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_repasse_data (pg_repasse_data, pg_repasse_numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_repasse_numero (pg_repasse_numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_dev_doc_pt (dev_cpf_cnpj, situacao, pt_data);

-- The lock of the batch numbering: a batch locks this row before it reads the
-- highest batch number, so two desks confirming at once take turns and never
-- stamp one number on two batches. `ultimo` records the last number given.
CREATE TABLE IF NOT EXISTS tb_protesto_repasse_numeracao (
  id INT NOT NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO tb_protesto_repasse_numeracao (id, ultimo)
  SELECT 1, IFNULL(MAX(pg_repasse_numero), 0) FROM tb_protesto;

-- Protest certificates issued, and the titles each one covers.
CREATE TABLE IF NOT EXISTS tb_protesto_certidoes (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  cliente VARCHAR(200) NULL,
  cliente_cpf_cnpj VARCHAR(18) NULL,
  selo VARCHAR(30) NULL,
  data DATE NULL,
  tempo VARCHAR(2) NULL,
  tipo VARCHAR(12) NULL,
  qtde INT NULL,
  usuario VARCHAR(50) NULL,
  cx_bc INT NULL,
  cx_bc2 INT NULL,
  cx INT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_protesto_certidoes_numero (numero),
  KEY ix_tb_protesto_certidoes_data (data, id),
  KEY ix_tb_protesto_certidoes_cliente (cliente(60), id),
  KEY ix_tb_protesto_certidoes_doc (cliente_cpf_cnpj, id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_protesto_certidoes_titulos (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NOT NULL,
  numero INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_protesto_certidoes_titulos_indice (indice)
) ENGINE=InnoDB;

-- The certificate numbering: one row, bumped by every insert of a certificate
-- in the insert's own transaction, so two desks never print one number twice.
CREATE TABLE IF NOT EXISTS tb_protesto_certidoes_numeracao (
  id INT NOT NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO tb_protesto_certidoes_numeracao (id, ultimo)
  SELECT 1, IFNULL(MAX(numero), 0) FROM tb_protesto_certidoes;

CREATE TRIGGER IF NOT EXISTS tg_tb_protesto_certidoes_numero BEFORE INSERT ON tb_protesto_certidoes FOR EACH ROW
BEGIN
  DECLARE proximo INT;
  IF NEW.numero IS NULL THEN
    UPDATE tb_protesto_certidoes_numeracao SET ultimo = ultimo + 1 WHERE id = 1;
    SELECT ultimo INTO proximo FROM tb_protesto_certidoes_numeracao WHERE id = 1;
    SET NEW.numero = proximo;
  ELSE
    UPDATE tb_protesto_certidoes_numeracao SET ultimo = GREATEST(ultimo, NEW.numero) WHERE id = 1;
  END IF;
END;

-- The deadline a certificate counts for a title notified on n: three days
-- after a notification from Sunday to Tuesday, five from Wednesday to Friday,
-- four on a Saturday, plus the holidays in those days, moved off a weekend.
CREATE FUNCTION IF NOT EXISTS protesto_certidao_prazo(n DATE) RETURNS DATE
READS SQL DATA
BEGIN
  DECLARE k INT;
  DECLARE h INT;
  DECLARE f DATE;
  DECLARE r DATE;
  IF n IS NULL THEN
    RETURN NULL;
  END IF;
  SET k = CASE DAYOFWEEK(n) WHEN 1 THEN 3 WHEN 2 THEN 3 WHEN 3 THEN 3 WHEN 7 THEN 4 ELSE 5 END;
  SET f = n + INTERVAL k DAY;
  SELECT COUNT(*) INTO h FROM sistema_calendario_feriados c
   WHERE c.data BETWEEN n AND f
      OR (c.mes = MONTH(n) AND c.mes = MONTH(f) AND c.dia BETWEEN DAY(n) AND DAY(f));
  SET r = f + INTERVAL h DAY;
  IF DAYOFWEEK(r) = 7 THEN
    SET r = r + INTERVAL 2 DAY;
  ELSEIF DAYOFWEEK(r) = 1 THEN
    SET r = r + INTERVAL 1 DAY;
  END IF;
  RETURN r;
END;
