-- The office's catalogue of title natures by category of registration, and
-- the figures (roles) of the parties of each nature.
CREATE TABLE IF NOT EXISTS tb_rtd_titulos (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  tipo VARCHAR(12) NULL,
  natureza VARCHAR(100) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_rtd_titulos_chave (chave),
  -- The nature list of a category, and a nature's first or last row.
  KEY ix_tb_rtd_titulos_tipo (tipo, natureza),
  KEY ix_tb_rtd_titulos_natureza (natureza, id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_rtd_titulos_partes (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  indice INT NULL,
  figura VARCHAR(40) NULL,
  padrao INT NOT NULL DEFAULT 0,
  apresentante INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY ux_tb_rtd_titulos_partes_chave (chave),
  KEY ix_tb_rtd_titulos_partes_indice (indice, id)
) ENGINE=InnoDB;
