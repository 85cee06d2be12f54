-- The certificates issued for a receipt book, with the charge of each: the
-- id of the caixa_mov_itens row of the certificate act (caixa_id) and of the
-- search act that went with it (caixa_taxa_id). Written when the clerk
-- confirms the request; the SASE listing reads them by those ids.
CREATE TABLE IF NOT EXISTS db_ri_00_talao_certidoes (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_00_talao_id INT NOT NULL,
  numero VARCHAR(20) NULL,
  data DATE NULL,
  matricula VARCHAR(50) NULL,
  caixa_id INT NULL,
  caixa_taxa_id INT NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_00_talao_certidoes_talao (db_ri_00_talao_id, id),
  -- An act line charges one certificate at most.
  UNIQUE KEY ux_db_ri_00_talao_certidoes_caixa (caixa_id),
  UNIQUE KEY ux_db_ri_00_talao_certidoes_taxa (caixa_taxa_id),
  CONSTRAINT fk_db_ri_00_talao_certidoes_talao FOREIGN KEY (db_ri_00_talao_id)
    REFERENCES db_ri_00_talao (id) ON DELETE CASCADE
) ENGINE=InnoDB;
