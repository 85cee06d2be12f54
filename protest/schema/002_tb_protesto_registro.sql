-- The protest register completes the title table: money with four decimals
-- (the kernel's fixed-point amount), every column of the title record, the
-- unique protocol number and the indexes of the register's lists and lookups.
ALTER TABLE tb_protesto
  MODIFY COLUMN tit_valor DECIMAL(19,4) NULL DEFAULT 0,
  MODIFY COLUMN tit_valorprotestado DECIMAL(19,4) NULL DEFAULT 0,
  MODIFY COLUMN ap_boleto_valor DECIMAL(19,4) NULL DEFAULT 0,
  MODIFY COLUMN custas_vrsdescontos DECIMAL(19,4) NULL DEFAULT 0,
  MODIFY COLUMN custas_vrsacrescimo DECIMAL(19,4) NULL DEFAULT 0,
  MODIFY COLUMN proc_ds_vrsvalor DECIMAL(19,4) NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS ap_folhan INT NULL,
  ADD COLUMN IF NOT EXISTS pt_folhan INT NULL,
  ADD COLUMN IF NOT EXISTS custas_pago_dl VARCHAR(3) NULL,
  ADD COLUMN IF NOT EXISTS tit_moeda INT NULL,
  ADD COLUMN IF NOT EXISTS proc_status TINYINT(1) NULL;

ALTER TABLE tb_protesto
  DROP COLUMN IF EXISTS ap_datalimite,
  DROP INDEX IF EXISTS ix_tb_protesto_numero,
  ADD UNIQUE INDEX IF NOT EXISTS ux_tb_protesto_numero (numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_dev_doc (dev_cpf_cnpj, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_apres_doc (apres_cpf_cnpj, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cred_doc (cred_cpf_cnpj, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_ced_doc (ced_cpf_cnpj, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_dev_nome (dev_nome(60), id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_sit_numero (situacao, numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_sit_notdata (situacao, ap_notdata),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_pt_livro (pt_livro, pt_folha, pt_folhan),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_dv_processo (dv_processo),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_st_processo (st_processo),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_ca_processo (ca_processo);

-- The presenters' defaults; entered by the office's administrator, read by
-- the register.
CREATE TABLE IF NOT EXISTS tb_protesto_apresentantes (
  id INT NOT NULL AUTO_INCREMENT,
  CPF_CNPJ VARCHAR(18) NOT NULL,
  NOME VARCHAR(200) NULL,
  PG_AP VARCHAR(3) NULL DEFAULT 'NÃO',
  PG_DL VARCHAR(3) NULL DEFAULT 'NÃO',
  PG_ED VARCHAR(3) NULL DEFAULT 'NÃO',
  PG_PT VARCHAR(3) NULL DEFAULT 'NÃO',
  DV_DT VARCHAR(3) NULL DEFAULT 'NÃO',
  pg_da VARCHAR(3) NULL DEFAULT 'NÃO',
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_protesto_apresentantes_doc (CPF_CNPJ)
) ENGINE=InnoDB;

-- The lock of the protocol numbering: one row, bumped by every insert of a
-- title in the insert's own transaction. The bump locks the row, so desks
-- entering titles at once take turns and never hand out a number twice; a
-- rolled-back entry gives its number back, so the numbers have no gaps.
CREATE TABLE IF NOT EXISTS tb_protesto_numeracao (
  id INT NOT NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO tb_protesto_numeracao (id, ultimo)
  SELECT 1, IFNULL(MAX(numero), 0) FROM tb_protesto;

-- A title inserted without a protocol number (the register's entry, a CRA
-- import) takes the next one; one inserted with its number keeps it and
-- moves the counter past it. A title without custas_aguardar waits for
-- nothing.
CREATE TRIGGER tg_tb_protesto_numero BEFORE INSERT ON tb_protesto FOR EACH ROW
BEGIN
  DECLARE proximo INT;
  IF NEW.numero IS NULL THEN
    UPDATE tb_protesto_numeracao SET ultimo = ultimo + 1 WHERE id = 1;
    SELECT ultimo INTO proximo FROM tb_protesto_numeracao WHERE id = 1;
    SET NEW.numero = proximo;
  ELSE
    UPDATE tb_protesto_numeracao SET ultimo = GREATEST(ultimo, NEW.numero) WHERE id = 1;
  END IF;
  IF NEW.custas_aguardar IS NULL OR TRIM(NEW.custas_aguardar) = '' THEN
    SET NEW.custas_aguardar = 'NÃO';
  END IF;
END;
