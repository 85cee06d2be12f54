-- The digital seals the state court sends are written "AAA000000-A1A1"
-- (fourteen characters); the stock and its record of used seals hold them whole.
ALTER TABLE caixa_selos_estoque MODIFY COLUMN selo VARCHAR(20) NOT NULL;
ALTER TABLE caixa_selos_utilizados MODIFY COLUMN selo VARCHAR(20) NOT NULL;

-- The seal requests made to the court, by the serial people type.
CREATE TABLE IF NOT EXISTS db_selos_solicitacao (
  id INT NOT NULL AUTO_INCREMENT,
  serial VARCHAR(40) NULL,
  data DATETIME NULL,
  PRIMARY KEY (id),
  KEY ix_db_selos_solicitacao_serial (serial)
) ENGINE=InnoDB;

-- The digital seals received from the court: number (serie) and validation
-- code (validador) apart, by type (codigo) and request.
CREATE TABLE IF NOT EXISTS db_selos (
  id INT NOT NULL AUTO_INCREMENT,
  codigo INT NOT NULL,
  serie VARCHAR(9) NOT NULL,
  validador VARCHAR(4) NULL,
  recebido DATETIME NULL,
  utilizado DATETIME NULL,
  informado DATETIME NULL,
  db_selos_solicitacao_id INT NULL,
  PRIMARY KEY (id),
  -- A seal number is received once per type.
  UNIQUE KEY ux_db_selos (codigo, serie),
  -- The tiles of one request in type and number order.
  KEY ix_db_selos_solicitacao (db_selos_solicitacao_id, codigo, serie),
  CONSTRAINT FK_db_selos_db_selos_solicitacao FOREIGN KEY (db_selos_solicitacao_id)
    REFERENCES db_selos_solicitacao (id)
) ENGINE=InnoDB;
