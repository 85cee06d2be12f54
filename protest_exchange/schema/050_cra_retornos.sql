-- The return files sent to the CRA, one per presenter and day: the row is
-- taken before the file is written, so two desks never send the same number
-- nor two returns of one presenter on one day; it is dropped again when the
-- upload fails and when the day's return is reversed.
CREATE TABLE IF NOT EXISTS tb_protesto_cra_retornos (
  id INT NOT NULL AUTO_INCREMENT,
  apresentante VARCHAR(3) NOT NULL,
  data DATE NOT NULL,
  numero INT NOT NULL,
  situacao VARCHAR(10) NOT NULL DEFAULT 'GERADO',
  arquivo VARCHAR(255) NULL,
  usuario VARCHAR(40) NULL,
  criado DATETIME NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_protesto_cra_retornos_dia (apresentante, data),
  UNIQUE KEY ux_tb_protesto_cra_retornos_numero (apresentante, numero)
) ENGINE=InnoDB;
