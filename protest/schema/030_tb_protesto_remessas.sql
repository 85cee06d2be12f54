-- The bureau stamps: the unsent titles of the remittances window, the titles
-- of one remittance and the highest number in use.
ALTER TABLE tb_protesto ADD INDEX IF NOT EXISTS ix_tb_protesto_pt_serasa (pt_serasa_numero, pt_data, numero);
ALTER TABLE tb_protesto ADD INDEX IF NOT EXISTS ix_tb_protesto_ca_serasa (ca_serasa_numero, ca_data, numero);
