-- Public powers of attorney, their parties and the text models of their
-- powers. A row with id 0 is a print scratch row; no list shows it.
CREATE TABLE IF NOT EXISTS tb_notas_procuracao (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  numero INT NULL,
  data DATE NULL,
  livro VARCHAR(10) NULL,
  folhaI INT NULL,
  folhaf INT NULL,
  descricao VARCHAR(255) NULL,
  poderes LONGTEXT NULL,
  av_situacao VARCHAR(20) NULL,
  av_complemento LONGTEXT NULL,
  selo VARCHAR(20) NULL,
  selo_bc VARCHAR(20) NULL,
  status VARCHAR(20) NULL,
  escrevente_nome VARCHAR(200) NULL,
  escrevente_funcao VARCHAR(100) NULL,
  procuracao LONGBLOB NULL,
  traslado LONGBLOB NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

-- The book as a number: books are text, and "00010" must follow "00009"
-- whatever a clerk typed.
ALTER TABLE tb_notas_procuracao
  ADD COLUMN IF NOT EXISTS livro_numero INT AS (IF(livro REGEXP '^[0-9]{1,9}$', CAST(livro AS UNSIGNED), NULL)) PERSISTENT,
  -- One act per number: the finalisation's own check is backed here. The
  -- list orders by a column and then by number downwards.
  ADD UNIQUE INDEX IF NOT EXISTS ux_tb_notas_procuracao_numero (numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_folhas (livro_numero, folhaf, folhaI),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_data (data, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_livro (livro, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_folhaI (folhaI, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_folhaf (folhaf, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_descricao (descricao, numero DESC),
  ADD INDEX IF NOT EXISTS ix_tb_notas_procuracao_av_situacao (av_situacao, numero DESC);

CREATE TABLE IF NOT EXISTS tb_notas_proc_partes (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  indice INT NULL,
  figura VARCHAR(20) NULL,
  mf VARCHAR(3) NULL,
  nome VARCHAR(200) NULL,
  cpf_cnpj VARCHAR(18) NULL,
  qualificacao LONGTEXT NULL,
  rogo_motivo VARCHAR(40) NULL,
  level_id INT NULL,
  level_indice INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_notas_proc_partes_indice (indice, figura, id),
  KEY ix_tb_notas_proc_partes_nome (nome(60), indice),
  KEY ix_tb_notas_proc_partes_cpf_cnpj (cpf_cnpj, indice)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS tb_notas_proc_modelos (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  titulo VARCHAR(200) NULL,
  redacao LONGTEXT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_notas_proc_modelos_titulo (titulo, id)
) ENGINE=InnoDB;

-- The card lookup of a party: the newest card of a CPF/CNPJ.
ALTER TABLE tb_notas_autografo
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cpf_cnpj_id (cpf_cnpj, id);


-- The texts a desk prints: its own row per printing, so that two desks
-- printing at once each print their own deed.
CREATE TABLE IF NOT EXISTS tb_notas_proc_impressao (
  id INT NOT NULL AUTO_INCREMENT,
  procuracao_id INT NOT NULL,
  criado DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  procuracao LONGBLOB NULL,
  traslado LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY ix_tb_notas_proc_impressao_criado (criado)
) ENGINE=InnoDB;
