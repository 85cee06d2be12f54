-- Clients: one row per client (person or company), found by its CPF/CNPJ,
-- and one version row per save of its data. Versions are only ever inserted;
-- other modules keep the id of the version they used.
CREATE TABLE db_sist_cliente (
  id INT NOT NULL AUTO_INCREMENT,
  -- A new braced GUID at every save: the saving batch finds its row again by it.
  chave VARCHAR(38) NULL,
  cpfCnpj VARCHAR(18) NULL,
  -- Columns of the older client entity; the register keeps its data in the versions.
  data DATE NOT NULL DEFAULT (CURRENT_DATE),
  nomeCompleto VARCHAR(200) NULL,
  genero VARCHAR(20) NULL DEFAULT 'MASCULINO',
  telefone VARCHAR(20) NULL,
  email VARCHAR(200) NULL,
  observacao TEXT NULL,
  -- The document when it is a valid CPF or CNPJ in its mask, else null: one
  -- client per real document, while "ISENTO", typed text and placeholders such
  -- as 000.000.000-00 (all digits the same) may repeat.
  cpfCnpjUnico VARCHAR(18) AS (CASE
    WHEN cpfCnpj REGEXP '^[0-9]{3}[.][0-9]{3}[.][0-9]{3}-[0-9]{2}$'
      AND MOD(MOD((SUBSTRING(cpfCnpj,1,1)*10+SUBSTRING(cpfCnpj,2,1)*9+SUBSTRING(cpfCnpj,3,1)*8+SUBSTRING(cpfCnpj,5,1)*7+SUBSTRING(cpfCnpj,6,1)*6+SUBSTRING(cpfCnpj,7,1)*5+SUBSTRING(cpfCnpj,9,1)*4+SUBSTRING(cpfCnpj,10,1)*3+SUBSTRING(cpfCnpj,11,1)*2)*10,11),10) = SUBSTRING(cpfCnpj,13,1)
      AND MOD(MOD((SUBSTRING(cpfCnpj,1,1)*11+SUBSTRING(cpfCnpj,2,1)*10+SUBSTRING(cpfCnpj,3,1)*9+SUBSTRING(cpfCnpj,5,1)*8+SUBSTRING(cpfCnpj,6,1)*7+SUBSTRING(cpfCnpj,7,1)*6+SUBSTRING(cpfCnpj,9,1)*5+SUBSTRING(cpfCnpj,10,1)*4+SUBSTRING(cpfCnpj,11,1)*3+SUBSTRING(cpfCnpj,13,1)*2)*10,11),10) = SUBSTRING(cpfCnpj,14,1)
      AND REPLACE(REPLACE(REPLACE(REPLACE(cpfCnpj,'.',''),'-',''),'/',''),LEFT(cpfCnpj,1),'') <> ''
      THEN cpfCnpj
    WHEN cpfCnpj REGEXP '^[0-9]{2}[.][0-9]{3}[.][0-9]{3}/[0-9]{4}-[0-9]{2}$'
      AND MOD(MOD((SUBSTRING(cpfCnpj,1,1)*5+SUBSTRING(cpfCnpj,2,1)*4+SUBSTRING(cpfCnpj,4,1)*3+SUBSTRING(cpfCnpj,5,1)*2+SUBSTRING(cpfCnpj,6,1)*9+SUBSTRING(cpfCnpj,8,1)*8+SUBSTRING(cpfCnpj,9,1)*7+SUBSTRING(cpfCnpj,10,1)*6+SUBSTRING(cpfCnpj,12,1)*5+SUBSTRING(cpfCnpj,13,1)*4+SUBSTRING(cpfCnpj,14,1)*3+SUBSTRING(cpfCnpj,15,1)*2)*10,11),10) = SUBSTRING(cpfCnpj,17,1)
      AND MOD(MOD((SUBSTRING(cpfCnpj,1,1)*6+SUBSTRING(cpfCnpj,2,1)*5+SUBSTRING(cpfCnpj,4,1)*4+SUBSTRING(cpfCnpj,5,1)*3+SUBSTRING(cpfCnpj,6,1)*2+SUBSTRING(cpfCnpj,8,1)*9+SUBSTRING(cpfCnpj,9,1)*8+SUBSTRING(cpfCnpj,10,1)*7+SUBSTRING(cpfCnpj,12,1)*6+SUBSTRING(cpfCnpj,13,1)*5+SUBSTRING(cpfCnpj,14,1)*4+SUBSTRING(cpfCnpj,15,1)*3+SUBSTRING(cpfCnpj,17,1)*2)*10,11),10) = SUBSTRING(cpfCnpj,18,1)
      AND REPLACE(REPLACE(REPLACE(REPLACE(cpfCnpj,'.',''),'-',''),'/',''),LEFT(cpfCnpj,1),'') <> ''
      THEN cpfCnpj
  END) PERSISTENT,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_sist_cliente_chave (chave),
  UNIQUE KEY ux_db_sist_cliente_cpfcnpj (cpfCnpjUnico),
  KEY ix_db_sist_cliente_cpfcnpj (cpfCnpj)
) ENGINE=InnoDB;

CREATE TABLE db_sist_cliente_historico (
  id INT NOT NULL AUTO_INCREMENT,
  db_sist_cliente_id INT NOT NULL,
  data DATETIME NULL,
  nomeCompleto VARCHAR(200) NULL,
  -- "MASCULINO" or "FEMENINO".
  genero VARCHAR(20) NULL,
  nacionalidade INT NULL,
  estadoCivil INT NULL,
  profissao INT NULL,
  -- JSON texts; null when the client has no parents, address or phone.
  filiacao TEXT NULL,
  endereco TEXT NULL,
  telefone TEXT NULL,
  email VARCHAR(200) NULL,
  observacao TEXT NULL,
  -- Written only by the seal program on the versions it adds, with its own
  -- columns below; the register reads the document from the client row.
  cpfCnpj VARCHAR(18) NULL,
  dtNacimento DATE NULL,
  nacionalidadeHelper VARCHAR(40) NULL,
  estadoCivilHelper VARCHAR(50) NULL,
  profissaoHelper TEXT NULL,
  PRIMARY KEY (id),
  -- Name-prefix search; the client id makes it cover the search's grouping.
  KEY ix_db_sist_cliente_historico_nome (nomeCompleto, db_sist_cliente_id),
  KEY ix_db_sist_cliente_historico_cliente (db_sist_cliente_id),
  CONSTRAINT fk_db_sist_cliente_historico_cliente FOREIGN KEY (db_sist_cliente_id)
    REFERENCES db_sist_cliente (id) ON UPDATE CASCADE
) ENGINE=InnoDB;
