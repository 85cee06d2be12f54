-- The SASE remittance of the act items: the lote is a number (the next one is
-- max + 1), the reference is the name of the file that reported the item.
ALTER TABLE caixa_mov_itens
  MODIFY COLUMN sd_lote INT NULL,
  MODIFY COLUMN sd_referencia VARCHAR(255) NULL,
  -- The listing reads the unreported items of a family's codes up to a day.
  ADD INDEX IF NOT EXISTS ix_caixa_mov_itens_sase (sd_lote, ato_codigo, execucao_data),
  ADD INDEX IF NOT EXISTS ix_caixa_mov_itens_referencia (sd_referencia, sd_lote);

-- Whoever hands out a lote locks this row first and bumps it, so two desks
-- never stamp one lote (the bump also shows a conflict at commit on a cluster).
CREATE TABLE IF NOT EXISTS caixa_sase_remessa_trava (
  id INT NOT NULL,
  versao INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO caixa_sase_remessa_trava (id, versao) VALUES (1, 0);
