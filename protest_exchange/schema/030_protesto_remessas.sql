-- The numbering row of the bureau remittances: a desk locks it while it
-- takes the next remittance number and stamps it on the titles.
CREATE TABLE tb_protesto_remessa_numeracao (
  id INT NOT NULL,
  versao BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT INTO tb_protesto_remessa_numeracao (id, versao) VALUES (1, 0);
