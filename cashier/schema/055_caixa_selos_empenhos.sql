-- The stale-reservation sweep reads the unused reservations that carry a
-- session through this index, not the whole stock of used seals.
CREATE INDEX IF NOT EXISTS ix_caixa_selos_estoque_empenhados
  ON caixa_selos_estoque (UTILIZADO, empenho_sessao);
