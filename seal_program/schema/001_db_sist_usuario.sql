-- The seal program's users: a login and password over a client version,
-- which gives the user's full name and CPF/CNPJ. `senha` holds the kernel's
-- password form (Argon2id). cpfcnpj and nomeCompleto are read by the main
-- program's older user entity only.
CREATE TABLE db_sist_usuario (
  id INT NOT NULL AUTO_INCREMENT,
  login VARCHAR(40) NULL,
  senha VARCHAR(160) NULL,
  db_sist_cliente_historico_id INT NULL,
  cpfcnpj VARCHAR(18) NULL,
  nomeCompleto VARCHAR(200) NULL,
  PRIMARY KEY (id),
  -- The login looks a user up by it; one user per login.
  UNIQUE KEY ux_db_sist_usuario_login (login),
  KEY ix_db_sist_usuario_cliente (db_sist_cliente_historico_id),
  CONSTRAINT FK_db_sist_usuario_db_sist_cliente_historico FOREIGN KEY (db_sist_cliente_historico_id)
    REFERENCES db_sist_cliente_historico (id)
) ENGINE=InnoDB;
