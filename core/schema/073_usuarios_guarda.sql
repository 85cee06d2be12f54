-- Levels and rights are written only by the routines below. They run with the
-- rights of the account that created them (the schema tool's), while the
-- program's own account may not write sistema_usuarios.nivel,
-- sistema_usuarios_permissoes nor sistema_usuarios_prova (its grants are made
-- by the schema tool). So config.ini alone raises nobody: the acting MASTER
-- proves the session with the proof the program derives from the password
-- typed at login, and the database keeps only the proof's SHA-256.
CREATE TABLE IF NOT EXISTS sistema_usuarios_prova (
  usuario_id INT NOT NULL,
  sal CHAR(32) NOT NULL,
  verificador CHAR(64) NOT NULL,
  PRIMARY KEY (usuario_id)
) ENGINE=InnoDB;

CREATE OR REPLACE PROCEDURE ledrano_usuario_exige_master(p_autor INT, p_prova VARCHAR(128), p_mensagem VARCHAR(128))
SQL SECURITY DEFINER
BEGIN
  IF p_autor IS NULL OR p_prova IS NULL OR NOT EXISTS (
       SELECT 1 FROM sistema_usuarios u JOIN sistema_usuarios_prova v ON v.usuario_id = u.id
       WHERE u.id = p_autor AND UPPER(TRIM(u.nivel)) = 'MASTER' AND v.verificador = SHA2(p_prova, 256)) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = p_mensagem;
  END IF;
END;

-- Gives the user a level; an unchanged level needs no proof. The acting user
-- is named to the older triggers for the time of the write.
CREATE OR REPLACE PROCEDURE ledrano_usuario_nivel(p_autor INT, p_prova VARCHAR(128), p_usuario INT, p_nivel VARCHAR(20))
SQL SECURITY DEFINER
BEGIN
  DECLARE v_antes INT DEFAULT @ledrano_usuario_id;
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_atual VARCHAR(20);
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    SET @ledrano_usuario_id = v_antes;
    RESIGNAL;
  END;
  SELECT COUNT(*), MAX(nivel) INTO v_achou, v_atual FROM sistema_usuarios WHERE id = p_usuario FOR UPDATE;
  IF v_achou = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuario nao encontrado.';
  END IF;
  IF NOT (UPPER(TRIM(NULLIF(p_nivel, ''))) <=> UPPER(TRIM(NULLIF(v_atual, '')))) THEN
    IF p_usuario = p_autor AND ledrano_nivel_ordem(p_nivel) > ledrano_nivel_ordem(v_atual) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nenhum usuario eleva o proprio nivel de permissao.';
    END IF;
    CALL ledrano_usuario_exige_master(p_autor, p_prova, 'Somente um usuario MASTER altera o nivel de permissao.');
    SET @ledrano_usuario_id = p_autor;
    UPDATE sistema_usuarios SET nivel = NULLIF(p_nivel, '') WHERE id = p_usuario;
    SET @ledrano_usuario_id = v_antes;
  END IF;
END;

-- Grants (p_revogar = 0) or revokes the four rights of a permission code.
CREATE OR REPLACE PROCEDURE ledrano_usuario_permissao(p_autor INT, p_prova VARCHAR(128), p_usuario INT,
    p_codigo VARCHAR(10), p_revogar INT, p_consultar CHAR(1), p_cadastrar CHAR(1), p_editar CHAR(1), p_excluir CHAR(1))
SQL SECURITY DEFINER
BEGIN
  DECLARE v_antes INT DEFAULT @ledrano_usuario_id;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    SET @ledrano_usuario_id = v_antes;
    RESIGNAL;
  END;
  CALL ledrano_usuario_exige_master(p_autor, p_prova, 'Somente um usuario MASTER concede permissoes.');
  IF NOT EXISTS (SELECT 1 FROM sistema_usuarios WHERE id = p_usuario) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuario nao encontrado.';
  END IF;
  SET @ledrano_usuario_id = p_autor;
  IF p_revogar <> 0 THEN
    DELETE FROM sistema_usuarios_permissoes WHERE usuario_id = p_usuario AND codigo = p_codigo;
  ELSE
    INSERT INTO sistema_usuarios_permissoes (usuario_id, codigo, consultar, cadastrar, editar, excluir)
    VALUES (p_usuario, p_codigo, IF(p_consultar = 'S', 'S', 'N'), IF(p_cadastrar = 'S', 'S', 'N'),
            IF(p_editar = 'S', 'S', 'N'), IF(p_excluir = 'S', 'S', 'N'))
    ON DUPLICATE KEY UPDATE consultar = VALUES(consultar), cadastrar = VALUES(cadastrar),
                            editar = VALUES(editar), excluir = VALUES(excluir);
  END IF;
  SET @ledrano_usuario_id = v_antes;
END;

-- Sets the verifier of the user's proof. A user that has one must show the
-- current proof; one that has none yet (made before the guard, or just now by
-- the register) receives it.
CREATE OR REPLACE PROCEDURE ledrano_usuario_prova(p_usuario INT, p_prova_atual VARCHAR(128), p_sal CHAR(32),
    p_prova_nova VARCHAR(128))
SQL SECURITY DEFINER
BEGIN
  DECLARE v_verificador CHAR(64);
  DECLARE v_achou INT DEFAULT 0;
  IF p_sal IS NULL OR LENGTH(p_sal) <> 32 OR p_prova_nova IS NULL OR LENGTH(p_prova_nova) < 64 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Prova de senha invalida.';
  END IF;
  SELECT COUNT(*) INTO v_achou FROM sistema_usuarios WHERE id = p_usuario FOR UPDATE;
  IF v_achou = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuario nao encontrado.';
  END IF;
  SELECT MAX(verificador) INTO v_verificador FROM sistema_usuarios_prova WHERE usuario_id = p_usuario FOR UPDATE;
  IF v_verificador IS NOT NULL AND NOT (v_verificador <=> SHA2(p_prova_atual, 256)) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha anterior do usuario nao confere.';
  END IF;
  INSERT INTO sistema_usuarios_prova (usuario_id, sal, verificador) VALUES (p_usuario, p_sal, SHA2(p_prova_nova, 256))
  ON DUPLICATE KEY UPDATE sal = VALUES(sal), verificador = VALUES(verificador);
END;
