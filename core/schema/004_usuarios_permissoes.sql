-- What each user may do under a permission code ("PRTCT20031"...): the four
-- basic rights, "S" for yes. A user of level MASTER holds every right.
CREATE TABLE sistema_usuarios_permissoes (
  id INT NOT NULL AUTO_INCREMENT,
  usuario_id INT NOT NULL,
  codigo VARCHAR(10) NOT NULL,
  consultar CHAR(1) NOT NULL DEFAULT 'N',
  cadastrar CHAR(1) NOT NULL DEFAULT 'N',
  editar CHAR(1) NOT NULL DEFAULT 'N',
  excluir CHAR(1) NOT NULL DEFAULT 'N',
  PRIMARY KEY (id),
  UNIQUE KEY ux_usuarios_permissoes (usuario_id, codigo)
) ENGINE=InnoDB;

-- Office-defined lists: one row per item.
CREATE TABLE sistema_cadastro_itens (
  id INT NOT NULL AUTO_INCREMENT,
  indice VARCHAR(10) NOT NULL,
  v1 VARCHAR(200) NULL,
  v2 VARCHAR(200) NULL,
  v3 VARCHAR(200) NULL,
  v4 VARCHAR(200) NULL,
  v5 VARCHAR(200) NULL,
  stream1 LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY ix_cadastro_itens_indice (indice)
) ENGINE=InnoDB;
