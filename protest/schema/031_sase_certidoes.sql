-- Protest certificates as the SASE listing reads them, and the indexes that
-- take the listing from an act item to the title that it charged.
CREATE TABLE IF NOT EXISTS tb_protesto_certidoes (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  qtde INT NULL,
  cx INT NULL,
  cx_bc INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_protesto_certidoes
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD COLUMN IF NOT EXISTS qtde INT NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD COLUMN IF NOT EXISTS cx_bc INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cx (cx),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cx_bc (cx_bc);

CREATE TABLE IF NOT EXISTS tb_protesto_certidoes_titulos (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  numero INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_protesto_certidoes_titulos
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_titulos_indice (indice, id);

ALTER TABLE tb_protesto
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ap (cx_ap),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_apdg (cx_apdg),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_nt (cx_nt),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ed (cx_ed),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dv (cx_dv),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dvca (cx_dvca),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dvdg (cx_dvdg),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_st (cx_st),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_stca (cx_stca),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_pt (cx_pt),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ptca (cx_ptca),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ptdg (cx_ptdg),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ca (cx_ca),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_caca (cx_caca),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_cadg (cx_cadg);
