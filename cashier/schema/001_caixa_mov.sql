-- Cash-register openings and closings: one row per opening of a user's register.
CREATE TABLE caixa_mov (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  data_abertura DATETIME NULL,
  data_fechamento DATETIME NULL,
  usuario_id INT NULL,
  vrs_inicial DECIMAL(15,4) NOT NULL DEFAULT 0,
  vrs_entrada DECIMAL(15,4) NOT NULL DEFAULT 0,
  vrs_saida DECIMAL(15,4) NOT NULL DEFAULT 0,
  vrs_saldo DECIMAL(15,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY ix_caixa_mov_usuario (usuario_id, data_fechamento)
) ENGINE=InnoDB;
