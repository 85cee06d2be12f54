-- Attendances: one row per client visit with its acts. An attendance without
-- a number is a budget ("orçamento").
CREATE TABLE caixa_mov_atendimento (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  atendimento VARCHAR(14) NULL,
  usuario_id INT NULL,
  data DATETIME NULL,
  cliente VARCHAR(200) NULL,
  cliente_cpf_cnpj VARCHAR(50) NULL,
  observacao LONGTEXT NULL,
  status INT NULL,
  status_pgto INT NOT NULL DEFAULT 1,
  situacao VARCHAR(20) NULL,
  PRIMARY KEY (id),
  -- No number is handed out twice, whatever the numbering does.
  UNIQUE KEY ux_caixa_mov_atendimento_numero (atendimento),
  KEY ix_caixa_mov_atendimento_data (data, id),
  KEY ix_caixa_mov_atendimento_usuario (usuario_id, data),
  KEY ix_caixa_mov_atendimento_cliente (cliente, id),
  KEY ix_caixa_mov_atendimento_cpf (cliente_cpf_cnpj, id),
  KEY ix_caixa_mov_atendimento_pgto (status_pgto, data)
) ENGINE=InnoDB;

-- The act lines of an attendance; an act charged twice is two lines.
CREATE TABLE caixa_mov_itens (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NOT NULL,
  ato_codigo VARCHAR(10) NULL,
  ato_referencia VARCHAR(10) NULL,
  ato_descricao VARCHAR(200) NULL,
  ato_qtde_auxiliar INT NULL DEFAULT 0,
  ato_valor_doc DECIMAL(19,4) NULL DEFAULT 0,
  ato_valor_desc DECIMAL(19,4) NULL DEFAULT 0,
  valor_emolumento DECIMAL(19,4) NULL DEFAULT 0,
  valor_fermoju DECIMAL(19,4) NULL DEFAULT 0,
  valor_ferc DECIMAL(19,4) NULL DEFAULT 0,
  valor_faadep DECIMAL(19,4) NULL DEFAULT 0,
  valor_frmmp DECIMAL(19,4) NULL DEFAULT 0,
  valor_iss DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_emolumento DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_fermoju DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_ferc DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_faadep DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_frmmp DECIMAL(19,4) NULL DEFAULT 0,
  dlegal_iss DECIMAL(19,4) NULL DEFAULT 0,
  execucao_data DATETIME NULL,
  execucao_usuario VARCHAR(50) NULL,
  caixa_id INT NULL,
  sd_selo_serie VARCHAR(20) NULL,
  sd_dados LONGTEXT NULL,
  sd_lote VARCHAR(20) NULL,
  sd_referencia VARCHAR(40) NULL,
  sd_tipo_movimentacao INT NULL,
  tipoDeducao INT NULL,
  PRIMARY KEY (id),
  KEY ix_caixa_mov_itens_indice (indice, id),
  KEY ix_caixa_mov_itens_caixa (caixa_id),
  KEY ix_caixa_mov_itens_selo (sd_selo_serie),
  KEY ix_caixa_mov_itens_lote (sd_lote)
) ENGINE=InnoDB;

-- Payments of an attendance; a reversed payment keeps its row with the
-- reversing cash register and day.
CREATE TABLE caixa_mov_pgto (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  indice INT NOT NULL,
  caixa_id INT NULL,
  pg_data DATETIME NULL,
  pg_forma VARCHAR(60) NULL,
  pg_destino VARCHAR(60) NULL,
  pg_valor DECIMAL(19,4) NULL DEFAULT 0,
  pg_observacao TEXT NULL,
  extorno_caixa_id INT NULL,
  extorno_data DATE NULL,
  PRIMARY KEY (id),
  KEY ix_caixa_mov_pgto_indice (indice, extorno_caixa_id),
  KEY ix_caixa_mov_pgto_caixa (caixa_id),
  KEY ix_caixa_mov_pgto_extorno (extorno_caixa_id)
) ENGINE=InnoDB;

-- The attendance counter: one row, locked by whoever numbers an attendance,
-- so that numbering is serialised without server-wide locks.
CREATE TABLE caixa_mov_atendimento_numeracao (
  id INT NOT NULL,
  dia DATE NULL,
  ultimo INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT INTO caixa_mov_atendimento_numeracao (id, dia, ultimo) VALUES (1, NULL, 0);

-- The next attendance number: the day as yyyyMMdd and the day's sequence in
-- four digits (shown "20261216.0042"). An attendance that has a number keeps
-- it; an unknown id gives null. The attendance row is locked before the
-- counter, always in that order, so two desks never deadlock here.
CREATE FUNCTION caixa_mov_atendimento_gerar(p_id INT) RETURNS VARCHAR(14)
  MODIFIES SQL DATA
BEGIN
  DECLARE v_atual VARCHAR(14) DEFAULT NULL;
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_dia DATE;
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
  SELECT dia, ultimo INTO v_dia, v_ultimo FROM caixa_mov_atendimento_numeracao WHERE id = 1 FOR UPDATE;
  IF v_dia IS NULL OR v_dia <> v_hoje THEN
    SET v_ultimo = 0;
  END IF;
  SET v_ultimo = v_ultimo + 1;
  IF v_ultimo > 9999 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Limite diario de 9999 atendimentos numerados atingido.';
  END IF;
  UPDATE caixa_mov_atendimento_numeracao SET dia = v_hoje, ultimo = v_ultimo WHERE id = 1;
  SET v_numero = CONCAT(DATE_FORMAT(v_hoje, '%Y%m%d'), LPAD(v_ultimo, 4, '0'));
  UPDATE caixa_mov_atendimento SET atendimento = v_numero WHERE id = p_id;
  RETURN v_numero;
END;

-- The payment state of an attendance, from its lines (debit D: amounts less
-- legal deductions and discount), its valid payments (P) and its reversed
-- payments (R: rows with a reversing register or day). Rules, first match:
--   1 ORÇADO               nothing ever paid, no number and not charged (status 2)
--   2 DEVEDOR              nothing ever paid, D > 0
--   8 (no name)            nothing ever paid, nothing to pay (D <= 0)
--   9 FINALIZADO           P > 0, P >= D and every line (at least one) executed
--   3 PAGO                 P > 0, P >= D
--   5 ESTORNADO PARCIALMENTE  0 < P < D after a reversal
--   4 PAGO PARCIALMENTE    0 < P < D
--   6 ESTORNADO            P = 0 after a reversal, D > 0 still owed
--   7 DEVOLVIDO            P = 0 after a reversal, nothing owed any more
-- Stores the state in status_pgto and returns it; an unknown id gives null.
CREATE FUNCTION caixa_mov_itens_pgto_update(p_id INT) RETURNS INT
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
    IF (v_numero IS NULL OR TRIM(v_numero) = '') AND NOT (v_status <=> 2) THEN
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
