-- The seal stock: one row per official seal the office holds. A seal is free
-- while UTILIZADO and EMPENHO are both null; EMPENHO (non-null, the empty
-- text included) reserves it, UTILIZADO marks it used. The empenho_* columns
-- say who reserved it, when, and from which database session, so that a
-- reservation left behind by a program that died can be released.
CREATE TABLE caixa_selos_estoque (
  id INT NOT NULL AUTO_INCREMENT,
  tipo INT NOT NULL,
  selo VARCHAR(10) NOT NULL,
  data DATE NULL,
  observacao TEXT NULL,
  UTILIZADO DATETIME NULL,
  EMPENHO VARCHAR(40) NULL,
  empenho_usuario VARCHAR(50) NULL,
  empenho_data DATETIME NULL,
  empenho_sessao BIGINT UNSIGNED NULL,
  empenho_servidor INT UNSIGNED NULL,
  caixa_mov_itens_id INT NULL,
  PRIMARY KEY (id),
  -- One row per seal of a type: a series registered twice at once fails whole.
  UNIQUE KEY ux_caixa_selos_estoque (tipo, selo),
  -- The free seals of a type in seal order (picker lists and reservations).
  KEY ix_caixa_selos_estoque_livres (tipo, UTILIZADO, EMPENHO, selo),
  KEY ix_caixa_selos_estoque_empenho (empenho_sessao),
  KEY ix_caixa_selos_estoque_item (caixa_mov_itens_id)
) ENGINE=InnoDB;

-- The record of used seals: one row per seal taken by an act, written in the
-- act's own transaction.
CREATE TABLE caixa_selos_utilizados (
  id INT NOT NULL AUTO_INCREMENT,
  tipo INT NOT NULL,
  selo VARCHAR(10) NOT NULL,
  observacao TEXT NULL,
  entrada_data DATE NULL,
  saida_data DATE NULL,
  saida_caixa INT NULL,
  saida_local VARCHAR(200) NULL,
  saida_numero VARCHAR(20) NULL,
  remessa_numero INT NULL,
  remessa_data DATE NULL,
  remessa_ato VARCHAR(6) NULL,
  remessa_sequencia VARCHAR(12) NULL,
  PRIMARY KEY (id),
  -- A seal is used once.
  UNIQUE KEY ux_caixa_selos_utilizados (tipo, selo),
  KEY ix_caixa_selos_utilizados_selo (selo),
  KEY ix_caixa_selos_utilizados_saida (saida_local, saida_numero)
) ENGINE=InnoDB;
