-- The SASE listing and the charging window each index the charge stamps.
-- Where the SASE file came first, its one-column index took the name and the
-- charging file's index (the stamp, then the act's date, so the acts still to
-- charge are read by range) was skipped. That index serves both: put it in.
ALTER TABLE tb_rtd_b_registro
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_cx_rg, ADD INDEX ix_tb_rtd_b_registro_cx_rg (cx_rg, data),
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_cx_pt, ADD INDEX ix_tb_rtd_b_registro_cx_pt (cx_pt, data),
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_cx_dg, ADD INDEX ix_tb_rtd_b_registro_cx_dg (cx_dg, data);
ALTER TABLE tb_rpj_b_registro
  DROP INDEX IF EXISTS ix_tb_rpj_b_registro_cx_rg, ADD INDEX ix_tb_rpj_b_registro_cx_rg (cx_rg, data),
  DROP INDEX IF EXISTS ix_tb_rpj_b_registro_cx_pt, ADD INDEX ix_tb_rpj_b_registro_cx_pt (cx_pt, data),
  DROP INDEX IF EXISTS ix_tb_rpj_b_registro_cx_dg, ADD INDEX ix_tb_rpj_b_registro_cx_dg (cx_dg, data);
ALTER TABLE tb_rtd_b_registro_ocorrencia
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_ocorrencia_cx, ADD INDEX ix_tb_rtd_b_registro_ocorrencia_cx (cx, data_hora);
ALTER TABLE tb_rtd_b_registro_partes
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_partes_cx_nt, ADD INDEX ix_tb_rtd_b_registro_partes_cx_nt (cx_nt, indice),
  DROP INDEX IF EXISTS ix_tb_rtd_b_registro_partes_cx_ct, ADD INDEX ix_tb_rtd_b_registro_partes_cx_ct (cx_ct, nt_certidao_data);
