-- The parties of a registration of titles and documents and the diligences
-- of a notified party; the charging of specialty acts reads them and fills
-- their charge stamps (the id of the act item that charged the act).
CREATE TABLE IF NOT EXISTS tb_rtd_b_registro_partes (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  figura VARCHAR(40) NULL,
  nt_selo VARCHAR(20) NULL,
  nt_certidao_data DATE NULL,
  nt_certidao_selo VARCHAR(20) NULL,
  cx_nt INT NULL,
  cx_ct INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_rtd_b_registro_partes_indice (indice),
  KEY ix_tb_rtd_b_registro_partes_cx_nt (cx_nt, indice),
  KEY ix_tb_rtd_b_registro_partes_cx_ct (cx_ct, nt_certidao_data)
) ENGINE=InnoDB;

-- Where the table came from another module first: the columns and indexes
-- the charging reads.
ALTER TABLE tb_rtd_b_registro_partes
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS figura VARCHAR(40) NULL,
  ADD COLUMN IF NOT EXISTS nt_selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS nt_certidao_data DATE NULL,
  ADD COLUMN IF NOT EXISTS nt_certidao_selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx_nt INT NULL,
  ADD COLUMN IF NOT EXISTS cx_ct INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_indice (indice),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_cx_nt (cx_nt, indice),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_cx_ct (cx_ct, nt_certidao_data);

CREATE TABLE IF NOT EXISTS tb_rtd_b_registro_ocorrencia (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  data_hora DATETIME NULL,
  cx INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_rtd_b_registro_ocorrencia_indice (indice),
  KEY ix_tb_rtd_b_registro_ocorrencia_cx (cx, data_hora)
) ENGINE=InnoDB;

-- Where the table came from another module first: the columns and indexes
-- the charging reads.
ALTER TABLE tb_rtd_b_registro_ocorrencia
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS data_hora DATETIME NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_ocorrencia_indice (indice),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_ocorrencia_cx (cx, data_hora);

-- The cashier's pending registrations, protocols and digitizations.
ALTER TABLE tb_rtd_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_rg (cx_rg, data),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_pt (cx_pt, data),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_dg (cx_dg, data);

ALTER TABLE tb_rpj_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_rg (cx_rg, data),
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_pt (cx_pt, data),
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_dg (cx_dg, data);

-- The organisation that presents the office's electronic vehicle transfers
-- (eDUT registrations are charged to it): its name and CNPJ.
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES ('RTDEDTNOM', ''), ('RTDEDTDOC', '');
