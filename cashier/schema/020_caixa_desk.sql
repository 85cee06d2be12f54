-- The payment lines as the payment window takes them: where the money was
-- taken, the payment document's number and due date.
ALTER TABLE caixa_mov_pgto
  ADD COLUMN IF NOT EXISTS pg_origem VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS pg_forma_documento VARCHAR(30) NULL,
  ADD COLUMN IF NOT EXISTS pg_vencimento DATE NULL;

-- The office's expenses (accounts to pay); a paid one (pg_data set) is money
-- out of the cash register it belongs to.
CREATE TABLE IF NOT EXISTS caixa_despesas (
  id INT NOT NULL AUTO_INCREMENT,
  data DATE NULL,
  dp_tipo VARCHAR(60) NULL,
  dp_descricao VARCHAR(200) NULL,
  dp_documento VARCHAR(60) NULL,
  dp_vencimento DATE NULL,
  dp_valor DECIMAL(15,2) NULL DEFAULT 0,
  dp_diario VARCHAR(3) NULL,
  dp_contabio VARCHAR(3) NULL,
  pg_data DATE NULL,
  pg_documento VARCHAR(60) NULL,
  pg_local VARCHAR(60) NULL,
  caixa_id INT NULL,
  PRIMARY KEY (id),
  KEY ix_caixa_despesas_caixa (caixa_id, pg_data),
  KEY ix_caixa_despesas_pagamento (pg_data, id),
  KEY ix_caixa_despesas_vencimento (dp_vencimento, id)
) ENGINE=InnoDB;

-- One open cash register per user. Registers that an earlier release left
-- open twice for one user keep only the newest open; the older ones are
-- closed now, their totals untouched.
UPDATE caixa_mov m
  JOIN (SELECT usuario_id, MAX(id) AS ultimo FROM caixa_mov
        WHERE data_fechamento IS NULL GROUP BY usuario_id HAVING COUNT(*) > 1) d
    ON d.usuario_id = m.usuario_id
   SET m.data_fechamento = NOW()
 WHERE m.data_fechamento IS NULL AND m.id < d.ultimo;
ALTER TABLE caixa_mov
  ADD COLUMN IF NOT EXISTS aberto_usuario_id INT AS (IF(data_fechamento IS NULL, usuario_id, NULL)) PERSISTENT,
  ADD UNIQUE KEY IF NOT EXISTS ux_caixa_mov_aberto (aberto_usuario_id);
