-- Protocol books of the top menu. The day tables hold one row per closed day
-- of the protest protocol book and of the distribution book; the row with the
-- greatest data is where the next run resumes. A day is closed once: the
-- unique key turns a second closing into an error instead of a second row.
CREATE TABLE tb_protesto_livro (
  id INT NOT NULL AUTO_INCREMENT,
  data DATE NOT NULL,
  livro INT NULL,
  folha INT NULL,
  folhan INT NULL,
  flado VARCHAR(2) NULL,
  qtde INT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_protesto_livro_data (data)
) ENGINE=InnoDB;

CREATE TABLE tb_pt_distribuicao_livro (
  id INT NOT NULL AUTO_INCREMENT,
  data DATE NOT NULL,
  livro INT NULL,
  folha INT NULL,
  folhan INT NULL,
  flado VARCHAR(2) NULL,
  qtde INT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_pt_distribuicao_livro_data (data)
) ENGINE=InnoDB;

-- The protocol books of the title and entity registries: one row per book
-- line, appended in book order (the greatest id is the last line). A day's
-- closing line has numero 0 and its text in outros_livros.
CREATE TABLE tb_rtd_a_protocolo (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  livro INT NULL,
  folha INT NULL,
  folhan INT NULL,
  flado VARCHAR(2) NULL,
  data DATE NULL,
  apresentante VARCHAR(200) NULL,
  especie VARCHAR(200) NULL,
  outros_livros VARCHAR(255) NULL,
  origem VARCHAR(3) NULL,
  PRIMARY KEY (id),
  KEY ix_tb_rtd_a_protocolo_data (data)
) ENGINE=InnoDB;

CREATE TABLE tb_rpj_a_protocolo (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  livro INT NULL,
  folha INT NULL,
  folhan INT NULL,
  flado VARCHAR(2) NULL,
  data DATE NULL,
  apresentante VARCHAR(200) NULL,
  especie VARCHAR(200) NULL,
  outros_livros VARCHAR(255) NULL,
  PRIMARY KEY (id),
  KEY ix_tb_rpj_a_protocolo_data (data)
) ENGINE=InnoDB;

-- One row per book: a numbering run locks its book's row first and bumps it,
-- so two desks never number the same book at once (the bump also makes a
-- conflict visible at commit on a cluster).
CREATE TABLE sistema_livros_protocolo (
  livro VARCHAR(10) NOT NULL,
  versao BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (livro)
) ENGINE=InnoDB;
INSERT INTO sistema_livros_protocolo (livro) VALUES ('PRTAPT'), ('PRTDST'), ('PRTPRT'), ('RTD'), ('RPJ');
