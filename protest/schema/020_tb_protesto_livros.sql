-- The protocol books read the titles by entry day and protocol number, and
-- the instrument book renumbering by book and leaf.
ALTER TABLE tb_protesto
  ADD COLUMN IF NOT EXISTS ap_folhan INT NULL,
  ADD COLUMN IF NOT EXISTS pt_data DATE NULL,
  ADD INDEX IF NOT EXISTS ix_tb_protesto_data_numero (data, numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_pt_livro (pt_livro, pt_folha);
