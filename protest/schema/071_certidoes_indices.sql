-- The certificate table may have been created first by the cashier's
-- charging file, without the keys the certificate window relies on: the
-- printed number unique, the lists by date, client and document, and the
-- seal wide enough for any seal number.
ALTER TABLE tb_protesto_certidoes
  MODIFY COLUMN selo VARCHAR(30) NULL,
  ADD UNIQUE INDEX IF NOT EXISTS ux_tb_protesto_certidoes_numero (numero),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_data (data, id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_cliente (cliente(60), id),
  ADD INDEX IF NOT EXISTS ix_tb_protesto_certidoes_doc (cliente_cpf_cnpj, id);
