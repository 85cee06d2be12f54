-- The parties and diligences of the registrations of titles and documents,
-- and the indexes that take the SASE listing from an act item to the row it
-- charged. Each charge column holds the id of the caixa_mov_itens row.
CREATE TABLE IF NOT EXISTS tb_rtd_b_registro_partes (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  figura VARCHAR(40) NULL,
  nt_selo VARCHAR(20) NULL,
  nt_certidao_data DATE NULL,
  nt_certidao_selo VARCHAR(20) NULL,
  cx_nt INT NULL,
  cx_ct INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_rtd_b_registro_partes
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS figura VARCHAR(40) NULL,
  ADD COLUMN IF NOT EXISTS nt_selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS nt_certidao_data DATE NULL,
  ADD COLUMN IF NOT EXISTS nt_certidao_selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx_nt INT NULL,
  ADD COLUMN IF NOT EXISTS cx_ct INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_indice (indice),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_cx_nt (cx_nt),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_cx_ct (cx_ct);

CREATE TABLE IF NOT EXISTS tb_rtd_b_registro_ocorrencia (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  data_hora DATETIME NULL,
  cx INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_rtd_b_registro_ocorrencia
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS data_hora DATETIME NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_ocorrencia_cx (cx);

ALTER TABLE tb_rtd_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_rg (cx_rg),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_pt (cx_pt),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cx_dg (cx_dg);
ALTER TABLE tb_rpj_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_rg (cx_rg),
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_pt (cx_pt),
  ADD INDEX IF NOT EXISTS ix_tb_rpj_b_registro_cx_dg (cx_dg);
