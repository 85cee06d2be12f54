-- The cashier's pending distributions and their digitizations, by day.
ALTER TABLE tb_pt_distribuicao
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_cx_ds (cx_ds, proc_ds_data),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_cx_dg (cx_dg, proc_ds_data);
