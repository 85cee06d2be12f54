-- Tokens of the write units that committed: after a lost connection the
-- program looks its unit up here before it repeats it. Rows older than a few
-- days are pruned by the program.
CREATE TABLE sistema_unidades_gravadas (
  token CHAR(32) NOT NULL,
  gravado DATETIME NOT NULL,
  PRIMARY KEY (token),
  KEY ix_sistema_unidades_gravadas_gravado (gravado)
) ENGINE=InnoDB;
