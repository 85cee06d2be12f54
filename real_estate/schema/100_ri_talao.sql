-- Receipt books (talões) of the real-estate registry, their state history,
-- properties and persons, and the protocol of a book with its acts and the
-- acts' parties and properties. The program never writes the numbers and
-- dates the database hands out here: the triggers below fill them.

-- The numbering of books and protocols: one row per series, locked by every
-- insert in the insert's own transaction, so desks opening books at once take
-- turns and never get one number twice; a rolled-back insert gives its number
-- back, so the numbers have no gaps.
CREATE TABLE IF NOT EXISTS db_ri_numeracao (
  serie VARCHAR(20) NOT NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (serie)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_00_talao (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  data DATE NULL,
  db_atendimento_id INT NULL,
  portador_nome VARCHAR(200) NULL,
  portador_telefone VARCHAR(50) NULL,
  portador_email VARCHAR(200) NULL,
  apresentante_cpf_cnpj VARCHAR(50) NULL,
  apresentante_nome VARCHAR(200) NULL,
  informacoes LONGTEXT NULL,
  -- The current state: the tipo of the book's occurrence with the highest
  -- id, kept by the occurrences' trigger, so the lists and counts of a state
  -- are read through an index.
  ultima_ocorrencia INT NULL,
  ultima_ocorrencia_id INT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_ri_00_talao_numero (numero),
  KEY ix_db_ri_00_talao_ocorrencia (ultima_ocorrencia, id),
  -- One book per attendance.
  UNIQUE KEY ux_db_ri_00_talao_atendimento (db_atendimento_id),
  KEY ix_db_ri_00_talao_data (data, id),
  KEY ix_db_ri_00_talao_apresentante (apresentante_nome, id),
  KEY ix_db_ri_00_talao_portador (portador_nome, id)
) ENGINE=InnoDB;

-- One row per state change, never updated; the highest id is the book's
-- current state. The rows go with their book.
CREATE TABLE IF NOT EXISTS db_ri_00_talao_ocorrencias (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_00_talao_id INT NOT NULL,
  data_hora DATETIME NULL,
  tipo INT NOT NULL DEFAULT 0,
  observacao LONGTEXT NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_00_talao_ocorrencias_talao (db_ri_00_talao_id, id),
  CONSTRAINT fk_db_ri_00_talao_ocorrencias_talao FOREIGN KEY (db_ri_00_talao_id)
    REFERENCES db_ri_00_talao (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_00_talao_real (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_00_talao_id INT NOT NULL,
  db_ri_04_real_id INT NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_00_talao_real_talao (db_ri_00_talao_id, id),
  KEY ix_db_ri_00_talao_real_real (db_ri_04_real_id),
  CONSTRAINT fk_db_ri_00_talao_real_talao FOREIGN KEY (db_ri_00_talao_id)
    REFERENCES db_ri_00_talao (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_00_talao_pessoal (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_00_talao_id INT NOT NULL,
  db_sist_cliente_historico_id INT NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_00_talao_pessoal_talao (db_ri_00_talao_id, id),
  KEY ix_db_ri_00_talao_pessoal_cliente (db_sist_cliente_historico_id),
  CONSTRAINT fk_db_ri_00_talao_pessoal_talao FOREIGN KEY (db_ri_00_talao_id)
    REFERENCES db_ri_00_talao (id) ON DELETE CASCADE
) ENGINE=InnoDB;

-- At most one protocol per book.
CREATE TABLE IF NOT EXISTS db_ri_01_protocolo (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_00_talao_id INT NULL,
  numero INT NULL,
  data DATE NULL,
  natureza_titulo VARCHAR(200) NULL,
  apres_cpf_cnpj VARCHAR(50) NULL,
  apres_nome VARCHAR(200) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_ri_01_protocolo_numero (numero),
  UNIQUE KEY ux_db_ri_01_protocolo_talao (db_ri_00_talao_id),
  CONSTRAINT fk_db_ri_01_protocolo_talao FOREIGN KEY (db_ri_00_talao_id)
    REFERENCES db_ri_00_talao (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_01_protocolo_atos (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(40) NULL,
  db_ri_01_protocolo_id INT NULL,
  livro INT NULL,
  numero INT NULL,
  tipo VARCHAR(2) NULL,
  ato INT NULL,
  data DATE NULL,
  titulo VARCHAR(200) NULL,
  valor_alienacao DECIMAL(19,4) NULL,
  valor_avaliacao DECIMAL(19,4) NULL,
  doi_natureza VARCHAR(40) NULL,
  doi_natureza_complementar VARCHAR(40) NULL,
  doi_formapgto VARCHAR(20) NULL,
  doi_dt_alienacao DATE NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_ri_01_protocolo_atos_chave (chave),
  KEY ix_db_ri_01_protocolo_atos_protocolo (db_ri_01_protocolo_id, id),
  KEY ix_db_ri_01_protocolo_atos_livro (livro, numero, ato),
  CONSTRAINT fk_db_ri_01_protocolo_atos_protocolo FOREIGN KEY (db_ri_01_protocolo_id)
    REFERENCES db_ri_01_protocolo (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_01_protocolo_atos_pessoal (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_01_protocolo_atos_id INT NOT NULL,
  db_ri_05_pessoal_id INT NULL,
  figura VARCHAR(40) NULL,
  participacao DECIMAL(19,4) NULL,
  procurador_cpf_cnpj VARCHAR(50) NULL,
  hashIndisponibilidade VARCHAR(200) NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_01_protocolo_atos_pessoal_ato (db_ri_01_protocolo_atos_id, id),
  KEY ix_db_ri_01_protocolo_atos_pessoal_pessoal (db_ri_05_pessoal_id),
  CONSTRAINT fk_db_ri_01_protocolo_atos_pessoal_ato FOREIGN KEY (db_ri_01_protocolo_atos_id)
    REFERENCES db_ri_01_protocolo_atos (id) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS db_ri_01_protocolo_atos_real (
  id INT NOT NULL AUTO_INCREMENT,
  db_ri_01_protocolo_atos_id INT NOT NULL,
  db_ri_04_real_id INT NULL,
  PRIMARY KEY (id),
  KEY ix_db_ri_01_protocolo_atos_real_ato (db_ri_01_protocolo_atos_id, id),
  KEY ix_db_ri_01_protocolo_atos_real_real (db_ri_04_real_id),
  CONSTRAINT fk_db_ri_01_protocolo_atos_real_ato FOREIGN KEY (db_ri_01_protocolo_atos_id)
    REFERENCES db_ri_01_protocolo_atos (id) ON DELETE CASCADE
) ENGINE=InnoDB;

INSERT IGNORE INTO db_ri_numeracao (serie, ultimo) SELECT 'TALAO', IFNULL(MAX(numero), 0) FROM db_ri_00_talao;
INSERT IGNORE INTO db_ri_numeracao (serie, ultimo) SELECT 'PROTOCOLO', IFNULL(MAX(numero), 0) FROM db_ri_01_protocolo;

-- A book inserted without a number takes the next one and today's date; one
-- inserted with its number keeps it and moves the counter past it.
CREATE TRIGGER IF NOT EXISTS tg_db_ri_00_talao_numero BEFORE INSERT ON db_ri_00_talao FOR EACH ROW
BEGIN
  DECLARE proximo INT;
  IF NEW.numero IS NULL THEN
    SELECT ultimo + 1 INTO proximo FROM db_ri_numeracao WHERE serie = 'TALAO' FOR UPDATE;
    UPDATE db_ri_numeracao SET ultimo = proximo WHERE serie = 'TALAO';
    SET NEW.numero = proximo;
  ELSE
    SELECT ultimo INTO proximo FROM db_ri_numeracao WHERE serie = 'TALAO' FOR UPDATE;
    UPDATE db_ri_numeracao SET ultimo = GREATEST(ultimo, NEW.numero) WHERE serie = 'TALAO';
  END IF;
  IF NEW.data IS NULL THEN
    SET NEW.data = CURDATE();
  END IF;
END;

CREATE TRIGGER IF NOT EXISTS tg_db_ri_01_protocolo_numero BEFORE INSERT ON db_ri_01_protocolo FOR EACH ROW
BEGIN
  DECLARE proximo INT;
  IF NEW.numero IS NULL THEN
    SELECT ultimo + 1 INTO proximo FROM db_ri_numeracao WHERE serie = 'PROTOCOLO' FOR UPDATE;
    UPDATE db_ri_numeracao SET ultimo = proximo WHERE serie = 'PROTOCOLO';
    SET NEW.numero = proximo;
  ELSE
    SELECT ultimo INTO proximo FROM db_ri_numeracao WHERE serie = 'PROTOCOLO' FOR UPDATE;
    UPDATE db_ri_numeracao SET ultimo = GREATEST(ultimo, NEW.numero) WHERE serie = 'PROTOCOLO';
  END IF;
  IF NEW.data IS NULL THEN
    SET NEW.data = CURDATE();
  END IF;
END;

CREATE TRIGGER IF NOT EXISTS tg_db_ri_00_talao_ocorrencias_data BEFORE INSERT ON db_ri_00_talao_ocorrencias FOR EACH ROW
BEGIN
  IF NEW.data_hora IS NULL THEN
    SET NEW.data_hora = NOW();
  END IF;
END;

-- The book's current state follows its newest occurrence (by id, also when
-- two desks commit out of order).
CREATE TRIGGER IF NOT EXISTS tg_db_ri_00_talao_ocorrencias_atual AFTER INSERT ON db_ri_00_talao_ocorrencias FOR EACH ROW
BEGIN
  UPDATE db_ri_00_talao SET ultima_ocorrencia = NEW.tipo, ultima_ocorrencia_id = NEW.id
   WHERE id = NEW.db_ri_00_talao_id AND (ultima_ocorrencia_id IS NULL OR ultima_ocorrencia_id < NEW.id);
END;
