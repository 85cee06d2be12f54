-- Electronic titles: the lookups of the CRA exchange (remittance protocols,
-- withdrawal and cancellation requests) and the return lists per presenter.
ALTER TABLE tb_protesto
  ADD INDEX IF NOT EXISTS ix_tb_protesto_ds_data (proc_ds_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_eletronico_apres (proc_eletronico, apres_cpf_cnpj),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_retorno_pend (apres_cpf_cnpj, proc_retorno_numero, situacao, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_ret_canc_pend (apres_cpf_cnpj, proc_ret_canc_numero, situacao),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_retorno_data (apres_cpf_cnpj, proc_retorno_data),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_ret_canc_data (apres_cpf_cnpj, proc_ret_canc_data);
