-- The eDUT import writes the buyer and the seller of each transfer as
-- parties of its registration.
ALTER TABLE tb_rtd_b_registro_partes
  ADD COLUMN IF NOT EXISTS pessoal INT NULL,
  ADD COLUMN IF NOT EXISTS cpf_cnpj VARCHAR(18) NULL,
  ADD COLUMN IF NOT EXISTS nome VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS participacao DOUBLE NULL;

-- The batch sender lists the eDUT registrations still to send, and the
-- import finds registrations by transfer number.
ALTER TABLE tb_rtd_b_registro
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cecaf (cecaf),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_cecaf_status (tipo, cecaf_status, cecaf);

-- Registrations take their numbers one desk at a time through this row.
INSERT IGNORE INTO sistema_livros_protocolo (livro) VALUES ('RTDREG');

-- The state eDUT system's address and the national eDUT site's home (https),
-- and the office's user there; the password is a protected setting.
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES
  ('RTDDUTURL', ''), ('RTDDUTNAC', ''), ('RTDDUTUSE', ''), ('RTDDUTPAS', '');
