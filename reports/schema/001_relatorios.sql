-- Report definitions: one row per printable report, numbered by id.
CREATE TABLE sistema_relatorios (
  id INT NOT NULL AUTO_INCREMENT,
  local VARCHAR(100) NULL,
  grupo VARCHAR(255) NULL,
  ordem INT NULL DEFAULT 0,
  titulo VARCHAR(255) NULL,
  descricao TEXT NULL,
  origem VARCHAR(20) NULL,
  exibir VARCHAR(3) NULL DEFAULT 'SIM',
  editavel VARCHAR(3) NULL DEFAULT 'SIM',
  tipo VARCHAR(20) NULL DEFAULT 'MISTO',
  layout VARCHAR(255) NULL,
  imagem LONGBLOB NULL,
  xmlDB LONGBLOB NULL,
  xmlPergunta LONGBLOB NULL,
  xmlReport LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY ix_sistema_relatorios_local (local)
) ENGINE=InnoDB;

-- Layout models: the office's standard title, page header and page footer bands.
CREATE TABLE sistema_relatorios_modelo (
  id INT NOT NULL AUTO_INCREMENT,
  titulo VARCHAR(255) NULL,
  xmlreport LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY ix_sistema_relatorios_modelo_titulo (titulo)
) ENGINE=InnoDB;
