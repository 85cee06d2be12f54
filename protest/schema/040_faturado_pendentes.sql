-- The cashier's pending protest acts: one index per charge stamp with the
-- date of its act, so that the acts still to charge are read by range.
ALTER TABLE tb_protesto
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ap (cx_ap, data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_apdg (cx_apdg, data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_nt (cx_nt, data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ed (cx_ed, ap_notforma, ap_notdata),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dv (cx_dv, dv_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dvdg (cx_dvdg, dv_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_dvca (cx_dvca, dv_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_pt (cx_pt, pt_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ptdg (cx_ptdg, pt_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ptca (cx_ptca, pt_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_ca (cx_ca, ca_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_cadg (cx_cadg, ca_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_cx_caca (cx_caca, ca_data);

-- Protest certificates issued; the cashier charges the search (cx_bc), the
-- additional search of a ten-year certificate (cx_bc2) and the certificate (cx).
CREATE TABLE IF NOT EXISTS tb_protesto_certidoes (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  cliente VARCHAR(200) NULL,
  cliente_cpf_cnpj VARCHAR(18) NULL,
  selo VARCHAR(20) NULL,
  data DATE NULL,
  tempo VARCHAR(2) NULL,
  tipo VARCHAR(12) NULL,
  qtde INT NULL,
  usuario VARCHAR(50) NULL,
  cx_bc INT NULL,
  cx_bc2 INT NULL,
  cx INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

ALTER TABLE tb_protesto_certidoes
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD COLUMN IF NOT EXISTS cliente VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS cliente_cpf_cnpj VARCHAR(18) NULL,
  ADD COLUMN IF NOT EXISTS selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS data DATE NULL,
  ADD COLUMN IF NOT EXISTS tempo VARCHAR(2) NULL,
  ADD COLUMN IF NOT EXISTS tipo VARCHAR(12) NULL,
  ADD COLUMN IF NOT EXISTS qtde INT NULL,
  ADD COLUMN IF NOT EXISTS cx_bc INT NULL,
  ADD COLUMN IF NOT EXISTS cx_bc2 INT NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cx (cx, data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cx_bc (cx_bc, data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cx_bc2 (cx_bc2, data);
