-- The SASE listing and the charging window each index the charge stamps.
-- Where the SASE file came first, its one-column index took the name and the
-- charging file's index (the stamp, then the act's date, so the acts still to
-- charge are read by range) was skipped. That index serves both: put it in.
ALTER TABLE tb_pt_distribuicao
  DROP INDEX IF EXISTS ix_tb_pt_distribuicao_cx_dg, ADD INDEX ix_tb_pt_distribuicao_cx_dg (cx_dg, proc_ds_data);
