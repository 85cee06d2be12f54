-- A new expense carries a record key, so that the desk finds its row again
-- when the answer to its insert is lost with the connection.
ALTER TABLE caixa_despesas
  ADD COLUMN IF NOT EXISTS chave VARCHAR(20) NULL,
  ADD UNIQUE KEY IF NOT EXISTS ux_caixa_despesas_chave (chave);
