-- The day's counter is the last lock an attendance unit takes and is held
-- only for the two writes that need it. The payment state is worked out
-- before it, as the state the attendance has once numbered.

DROP FUNCTION IF EXISTS caixa_mov_itens_pgto_estado;
-- The payment state of caixa_mov_itens_pgto_update; p_numerando = 1 takes the
-- attendance as numbered (its number is written later in the same unit).
CREATE FUNCTION caixa_mov_itens_pgto_estado(p_id INT, p_numerando INT) RETURNS INT
  MODIFIES SQL DATA
BEGIN
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_numero VARCHAR(14);
  DECLARE v_status INT;
  DECLARE v_debito DECIMAL(23,4) DEFAULT 0;
  DECLARE v_linhas INT DEFAULT 0;
  DECLARE v_executadas INT DEFAULT 0;
  DECLARE v_pago DECIMAL(23,4) DEFAULT 0;
  DECLARE v_estornos INT DEFAULT 0;
  DECLARE v_estado INT;
  SELECT COUNT(*), MAX(atendimento), MAX(status) INTO v_achou, v_numero, v_status
    FROM caixa_mov_atendimento WHERE id = p_id FOR UPDATE;
  IF v_achou = 0 THEN
    RETURN NULL;
  END IF;
  SELECT COUNT(*), COUNT(execucao_data),
         COALESCE(SUM(IFNULL(valor_emolumento, 0) + IFNULL(valor_fermoju, 0) + IFNULL(valor_ferc, 0)
                    + IFNULL(valor_faadep, 0) + IFNULL(valor_frmmp, 0) + IFNULL(valor_iss, 0)
                    - IFNULL(dlegal_emolumento, 0) - IFNULL(dlegal_fermoju, 0) - IFNULL(dlegal_ferc, 0)
                    - IFNULL(dlegal_faadep, 0) - IFNULL(dlegal_frmmp, 0) - IFNULL(dlegal_iss, 0)
                    - IFNULL(ato_valor_desc, 0)), 0)
    INTO v_linhas, v_executadas, v_debito
    FROM caixa_mov_itens WHERE indice = p_id;
  SELECT COALESCE(SUM(CASE WHEN extorno_caixa_id IS NULL AND extorno_data IS NULL THEN IFNULL(pg_valor, 0) ELSE 0 END), 0),
         COALESCE(SUM(CASE WHEN extorno_caixa_id IS NULL AND extorno_data IS NULL THEN 0 ELSE 1 END), 0)
    INTO v_pago, v_estornos
    FROM caixa_mov_pgto WHERE indice = p_id;
  IF v_pago <= 0 AND v_estornos = 0 THEN
    IF (v_numero IS NULL OR TRIM(v_numero) = '') AND NOT (p_numerando <=> 1) AND NOT (v_status <=> 2) THEN
      SET v_estado = 1;
    ELSEIF v_debito > 0 THEN
      SET v_estado = 2;
    ELSE
      SET v_estado = 8;
    END IF;
  ELSEIF v_pago > 0 AND v_pago >= v_debito THEN
    IF v_linhas > 0 AND v_executadas = v_linhas THEN
      SET v_estado = 9;
    ELSE
      SET v_estado = 3;
    END IF;
  ELSEIF v_pago > 0 THEN
    IF v_estornos > 0 THEN
      SET v_estado = 5;
    ELSE
      SET v_estado = 4;
    END IF;
  ELSEIF v_debito > 0 THEN
    SET v_estado = 6;
  ELSE
    SET v_estado = 7;
  END IF;
  UPDATE caixa_mov_atendimento SET status_pgto = v_estado WHERE id = p_id;
  RETURN v_estado;
END;

DROP FUNCTION IF EXISTS caixa_mov_itens_pgto_update;
-- The payment state as the attendance stands (see 010 for the rules).
CREATE FUNCTION caixa_mov_itens_pgto_update(p_id INT) RETURNS INT
  MODIFIES SQL DATA
BEGIN
  RETURN caixa_mov_itens_pgto_estado(p_id, 0);
END;

DROP FUNCTION IF EXISTS caixa_mov_atendimento_gerar;
-- The next attendance number, as in 010. The attendance row is locked before
-- the counter; the counter is taken and moved by one update, and from there
-- to the commit only the number is written.
CREATE FUNCTION caixa_mov_atendimento_gerar(p_id INT) RETURNS VARCHAR(14)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_atual VARCHAR(14) DEFAULT NULL;
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_ultimo INT;
  DECLARE v_hoje DATE DEFAULT CURDATE();
  DECLARE v_numero VARCHAR(14);
  SELECT COUNT(*), MAX(atendimento) INTO v_achou, v_atual
    FROM caixa_mov_atendimento WHERE id = p_id FOR UPDATE;
  IF v_achou = 0 THEN
    RETURN NULL;
  END IF;
  IF v_atual IS NOT NULL AND TRIM(v_atual) <> '' THEN
    RETURN v_atual;
  END IF;
  -- ultimo is assigned before dia, so it still sees the counter's old day.
  UPDATE caixa_mov_atendimento_numeracao
     SET ultimo = LAST_INSERT_ID(IF(dia <=> v_hoje, ultimo + 1, 1)), dia = v_hoje
   WHERE id = 1;
  SET v_ultimo = LAST_INSERT_ID();
  IF v_ultimo > 9999 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Limite diario de 9999 atendimentos numerados atingido.';
  END IF;
  SET v_numero = CONCAT(DATE_FORMAT(v_hoje, '%Y%m%d'), LPAD(v_ultimo, 4, '0'));
  UPDATE caixa_mov_atendimento SET atendimento = v_numero WHERE id = p_id;
  RETURN v_numero;
END;
