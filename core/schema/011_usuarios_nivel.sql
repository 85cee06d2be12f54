-- Permission levels and rights are given by a MASTER only, and nobody raises
-- their own level. The program names the acting user in @ledrano_usuario_id
-- in the same script as its writes to users and rights; writes that name
-- nobody (the administrator's own tools) are not checked here.
CREATE FUNCTION ledrano_nivel_ordem(n VARCHAR(20)) RETURNS INT DETERMINISTIC
  RETURN CASE UPPER(TRIM(n)) WHEN 'MASTER' THEN 3 WHEN 'NIVEL1' THEN 2 WHEN 'NIVEL2' THEN 1 ELSE 0 END;

CREATE PROCEDURE ledrano_exige_master(mensagem VARCHAR(128))
BEGIN
  IF @ledrano_usuario_id IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM sistema_usuarios WHERE id = @ledrano_usuario_id AND UPPER(TRIM(nivel)) = 'MASTER') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = mensagem;
  END IF;
END;

CREATE TRIGGER tg_usuarios_nivel_insert BEFORE INSERT ON sistema_usuarios FOR EACH ROW
BEGIN
  IF ledrano_nivel_ordem(NEW.nivel) > 0 THEN
    CALL ledrano_exige_master('Somente um usuario MASTER altera o nivel de permissao.');
  END IF;
END;

CREATE TRIGGER tg_usuarios_nivel_update BEFORE UPDATE ON sistema_usuarios FOR EACH ROW
BEGIN
  IF NOT (UPPER(TRIM(NEW.nivel)) <=> UPPER(TRIM(OLD.nivel))) THEN
    IF NEW.id = @ledrano_usuario_id AND ledrano_nivel_ordem(NEW.nivel) > ledrano_nivel_ordem(OLD.nivel) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nenhum usuario eleva o proprio nivel de permissao.';
    END IF;
    CALL ledrano_exige_master('Somente um usuario MASTER altera o nivel de permissao.');
  END IF;
END;

CREATE TRIGGER tg_usuarios_permissoes_insert BEFORE INSERT ON sistema_usuarios_permissoes FOR EACH ROW
  CALL ledrano_exige_master('Somente um usuario MASTER concede permissoes.');

CREATE TRIGGER tg_usuarios_permissoes_update BEFORE UPDATE ON sistema_usuarios_permissoes FOR EACH ROW
  CALL ledrano_exige_master('Somente um usuario MASTER concede permissoes.');

CREATE TRIGGER tg_usuarios_permissoes_delete BEFORE DELETE ON sistema_usuarios_permissoes FOR EACH ROW
  CALL ledrano_exige_master('Somente um usuario MASTER concede permissoes.');
