-- The lock and counter of the boleto remittance files: one row, taken for
-- update by every file written (a new remittance or one written again), so
-- two desks take turns: the second reads the first one's remittance number
-- of the day and its file number. `ultimo` is the last number written in the
-- header (columns 111-117); the bank refuses a number it has already had.
CREATE TABLE IF NOT EXISTS tb_protesto_boleto_sequencial (
  id INT NOT NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO tb_protesto_boleto_sequencial (id, ultimo) VALUES (1, 0);
