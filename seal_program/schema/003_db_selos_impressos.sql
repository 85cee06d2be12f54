-- The seals whose image the seal program wrote for an act. A seal printed
-- stays with its act: it is neither cleared nor replaced, so it never goes
-- back to the stock for another act.
CREATE TABLE IF NOT EXISTS db_selos_impressos (
  id INT NOT NULL AUTO_INCREMENT,
  caixa_mov_itens_id INT NOT NULL,
  selo VARCHAR(20) NOT NULL,
  impresso DATETIME NOT NULL,
  usuario VARCHAR(40) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_selos_impressos (caixa_mov_itens_id, selo)
) ENGINE=InnoDB;
