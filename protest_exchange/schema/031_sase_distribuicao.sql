-- The SASE listing reaches a distribution from the item that charged its digitization.
ALTER TABLE tb_pt_distribuicao ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_cx_dg (cx_dg);
