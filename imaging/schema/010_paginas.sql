-- Page tables of the imaged documents: one row per page, the page's JPEG
-- bytes in STREAM. Pages of a protocol point to their header row by INDICE;
-- pages of a book carry the book and leaf themselves.

-- Header rows of the deed documents: only imaging makes them, one per
-- protocol number (the unique key keeps two desks from making two).
CREATE TABLE IF NOT EXISTS tb_notas_escritura (
  ID INT NOT NULL AUTO_INCREMENT,
  NUMERO INT NOT NULL,
  PRIMARY KEY (ID),
  UNIQUE KEY ux_tb_notas_escritura_numero (NUMERO)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_notas_escritura_docs (
  ID INT NOT NULL AUTO_INCREMENT,
  INDICE INT NULL,
  FOLHA INT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_tb_notas_escritura_docs_indice (INDICE, ID, FOLHA)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_notas_escritura_livro (
  ID INT NOT NULL AUTO_INCREMENT,
  LIVRO VARCHAR(10) NULL,
  FOLHA INT NULL,
  FOLHA_VERSO INT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_tb_notas_escritura_livro_folha (LIVRO, FOLHA, FOLHA_VERSO, ID)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_notas_autografo_ficha (
  ID INT NOT NULL AUTO_INCREMENT,
  INDICE INT NULL,
  FOLHA INT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_tb_notas_autografo_ficha_indice (INDICE, ID, FOLHA)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_notas_autografo_docs (
  ID INT NOT NULL AUTO_INCREMENT,
  INDICE INT NULL,
  FOLHA INT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_tb_notas_autografo_docs_indice (INDICE, ID, FOLHA)
) ENGINE=InnoDB;

-- The registry's book pages are imaged either by registration or by leaf.
CREATE TABLE IF NOT EXISTS tb_rtd_b_registro_livro (
  ID INT NOT NULL AUTO_INCREMENT,
  INDICE INT NULL,
  LIVRO VARCHAR(10) NULL,
  FOLHA INT NULL,
  FOLHA_VERSO INT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_tb_rtd_b_registro_livro_indice (INDICE, ID, FOLHA),
  KEY ix_tb_rtd_b_registro_livro_folha (LIVRO, FOLHA, FOLHA_VERSO, ID)
) ENGINE=InnoDB;
