-- Postal codes: filled from the postal service's published list, read by the
-- address fields (eight-digit CEP -> state, city, district, street).
CREATE TABLE IF NOT EXISTS sistema_cep (
  cep CHAR(8) NOT NULL,
  uf CHAR(2) NOT NULL DEFAULT '',
  cidade VARCHAR(100) NOT NULL DEFAULT '',
  bairro VARCHAR(100) NOT NULL DEFAULT '',
  rua VARCHAR(150) NOT NULL DEFAULT '',
  PRIMARY KEY (cep)
) ENGINE=InnoDB;
