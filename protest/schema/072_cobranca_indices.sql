-- The SASE listing and the charging window each index the charge stamps.
-- Where the SASE file came first, its one-column index took the name and the
-- charging file's index (the stamp, then the act's date, so the acts still to
-- charge are read by range) was skipped. That index serves both: put it in.
ALTER TABLE tb_protesto
  DROP INDEX IF EXISTS ix_tb_protesto_cx_ap, ADD INDEX ix_tb_protesto_cx_ap (cx_ap, data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_apdg, ADD INDEX ix_tb_protesto_cx_apdg (cx_apdg, data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_nt, ADD INDEX ix_tb_protesto_cx_nt (cx_nt, data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_ed, ADD INDEX ix_tb_protesto_cx_ed (cx_ed, ap_notforma, ap_notdata),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_dv, ADD INDEX ix_tb_protesto_cx_dv (cx_dv, dv_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_dvca, ADD INDEX ix_tb_protesto_cx_dvca (cx_dvca, dv_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_dvdg, ADD INDEX ix_tb_protesto_cx_dvdg (cx_dvdg, dv_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_pt, ADD INDEX ix_tb_protesto_cx_pt (cx_pt, pt_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_ptca, ADD INDEX ix_tb_protesto_cx_ptca (cx_ptca, pt_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_ptdg, ADD INDEX ix_tb_protesto_cx_ptdg (cx_ptdg, pt_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_ca, ADD INDEX ix_tb_protesto_cx_ca (cx_ca, ca_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_caca, ADD INDEX ix_tb_protesto_cx_caca (cx_caca, ca_data),
  DROP INDEX IF EXISTS ix_tb_protesto_cx_cadg, ADD INDEX ix_tb_protesto_cx_cadg (cx_cadg, ca_data);
ALTER TABLE tb_protesto_certidoes
  DROP INDEX IF EXISTS ix_tb_protesto_certidoes_cx, ADD INDEX ix_tb_protesto_certidoes_cx (cx, data),
  DROP INDEX IF EXISTS ix_tb_protesto_certidoes_cx_bc, ADD INDEX ix_tb_protesto_certidoes_cx_bc (cx_bc, data);

-- The certificate window records who issued each certificate; the table may
-- have come from a file that did not know that column.
ALTER TABLE tb_protesto_certidoes ADD COLUMN IF NOT EXISTS usuario VARCHAR(50) NULL;
