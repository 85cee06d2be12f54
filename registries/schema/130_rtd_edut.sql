-- The batch sender lists the eDUT registrations still to send, and the
-- import finds registrations by transfer number.
ALTER TABLE tb_rtd_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cecaf (cecaf),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cecaf_status (tipo, cecaf_status, cecaf);

-- The state eDUT system's address and the national eDUT site's home (https),
-- and the office's user there; the password is a protected setting, kept
-- in the protected settings' own table.
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES
  ('RTDDUTURL', ''), ('RTDDUTNAC', ''), ('RTDDUTUSE', '');
