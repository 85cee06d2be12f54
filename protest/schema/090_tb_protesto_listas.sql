-- The register list orders by the column of a title click, then NUMERO DESC,
-- and searches by a prefix of that column. Each column a clerk sorts or
-- searches the protest list by gets an index in that very order, so a page
-- is read from the index instead of sorting the whole table. (A prefix index
-- such as dev_nome(60) cannot serve an ORDER BY.) InnoDB allows 64 indexes
-- per table: the other columns of the grid still sort when clicked.
ALTER TABLE tb_protesto
  -- The number order itself breaks ties by id (numero is unique, but may be
  -- null while a title is entered, so its unique index alone does not serve it).
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_numero (numero, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_data (data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_tit_numero (tit_numero, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_tit_venc (tit_venc, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_tit_valor (tit_valor, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_tit_valorprot (tit_valorprotestado, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_dev_nome (dev_nome, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_dev_doc (dev_cpf_cnpj, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_apres_nome (apres_nome, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_apres_doc (apres_cpf_cnpj, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_cred_nome (cred_nome, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_ced_nome (ced_nome, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_situacao (situacao, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_ap_notdata (ap_notdata, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_pg_data (pg_data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_dv_data (dv_data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_st_data (st_data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_pt_data (pt_data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_ca_data (ca_data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_l_ds_protocolo (proc_ds_protocolo, numero DESC);
