-- Streets of the registry and their dated names. A property points to one
-- dated name, so a property described under an older name is still found.
CREATE TABLE IF NOT EXISTS db_ri_99_logradouros (
  id INT NOT NULL AUTO_INCREMENT,
  -- A fresh braced GUID at every save: the saving script finds the row by it.
  chave VARCHAR(38) NULL,
  numero INT NULL,
  cep VARCHAR(8) NULL,
  descricao LONGTEXT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_ri_99_logradouros_chave (chave),
  KEY ix_db_ri_99_logradouros_numero (numero)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_99_logradouros_items (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NOT NULL,
  data DATE NULL,
  legislacao LONGTEXT NULL,
  nome VARCHAR(200) NULL,
  bairro VARCHAR(100) NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_99_logradouros_items_indice (indice, data, id),
  KEY ix_db_ri_99_logradouros_items_nome (nome),
  KEY ix_db_ri_99_logradouros_items_bairro (bairro),
  CONSTRAINT fk_db_ri_99_logradouros_items_indice FOREIGN KEY (indice)
    REFERENCES db_ri_99_logradouros (id) ON DELETE CASCADE
) ENGINE=InnoDB;
