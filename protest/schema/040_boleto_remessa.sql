-- The remittances of an emission date and the titles of one remittance are
-- read by emission date and number.
ALTER TABLE tb_protesto
  ADD INDEX IF NOT EXISTS ix_tb_protesto_boleto (ap_boleto_emissao, ap_boleto_remessa, numero);
