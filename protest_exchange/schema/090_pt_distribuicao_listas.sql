-- The distribution list orders by the column of a title click, then ID DESC
-- (the table has no numero), and searches by a prefix of that column: one
-- index in that very order for each column a clerk sorts or searches by.
ALTER TABLE tb_pt_distribuicao
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_protocolo (proc_protocolo, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_data (proc_ds_data, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_cartorio (proc_ds_zadodovu, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_tit_numero (tit_numero, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_venc (tit_dtvencimento, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_valor (tit_vr_total, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_apres_nome (apres_nome, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_apres_doc (apres_cpf_cnpj, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_dev_nome (dev_nome, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_dev_doc (dev_cpf_cnpj, id DESC),
  ADD INDEX IF NOT EXISTS ix_tb_pt_distribuicao_l_ced_nome (ced_nome, id DESC);
