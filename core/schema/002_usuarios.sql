-- The program's users. `senha` holds the salted password form
-- ("pbkdf2-sha256$…") or, until the next login, the historic transform.
CREATE TABLE sistema_usuarios (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(11) NULL,
  mf VARCHAR(10) NULL,
  nome VARCHAR(200) NULL,
  nick VARCHAR(40) NULL,
  senha VARCHAR(160) NULL,
  funcao VARCHAR(40) NULL,
  nivel VARCHAR(20) NULL,
  q_nacionalidade VARCHAR(40) NULL,
  q_estado_civil VARCHAR(40) NULL,
  q_profissao VARCHAR(40) NULL,
  q_identidade VARCHAR(40) NULL,
  q_cpf_cnpj VARCHAR(18) NULL,
  q_endereco VARCHAR(200) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_sistema_usuarios_nick (nick),
  KEY ix_sistema_usuarios_nome (nome)
) ENGINE=InnoDB;
