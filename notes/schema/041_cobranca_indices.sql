-- The SASE listing and the charging window each index the charge stamps.
-- Where the SASE file came first, its one-column index took the name and the
-- charging file's index (the stamp, then the act's date, so the acts still to
-- charge are read by range) was skipped. That index serves both: put it in.
ALTER TABLE tb_notas_autografo
  DROP INDEX IF EXISTS ix_tb_notas_autografo_cx, ADD INDEX ix_tb_notas_autografo_cx (cx, dtabertura),
  DROP INDEX IF EXISTS ix_tb_notas_autografo_cx_dg, ADD INDEX ix_tb_notas_autografo_cx_dg (cx_dg, dtabertura);
ALTER TABLE tb_notas_autografo_recs
  DROP INDEX IF EXISTS ix_tb_notas_autografo_recs_cx, ADD INDEX ix_tb_notas_autografo_recs_cx (cx, data),
  DROP INDEX IF EXISTS ix_tb_notas_autografo_recs_cx_ab, ADD INDEX ix_tb_notas_autografo_recs_cx_ab (cx_ab, data);
