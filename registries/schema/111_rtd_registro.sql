-- The registration window's columns of the parties and diligences (the
-- charging made the tables first with what it reads).
ALTER TABLE tb_rtd_b_registro_partes
  ADD COLUMN IF NOT EXISTS chave VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS pessoal INT NULL,
  ADD COLUMN IF NOT EXISTS cpf_cnpj VARCHAR(18) NULL,
  ADD COLUMN IF NOT EXISTS nome VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS participacao DOUBLE NULL,
  ADD COLUMN IF NOT EXISTS nt_endereco LONGTEXT NULL,
  ADD COLUMN IF NOT EXISTS nt_certidao LONGTEXT NULL,
  -- The personal index: the distinct persons, and a person's registrations.
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_nome (nome, cpf_cnpj, id),
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_partes_cpf (cpf_cnpj, id);

ALTER TABLE tb_rtd_b_registro_ocorrencia
  ADD COLUMN IF NOT EXISTS chave VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS ocorrencia VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS observacao LONGTEXT NULL,
  ADD COLUMN IF NOT EXISTS usuario INT NULL,
  -- The most frequent descriptions offered in the diligence dialog.
  ADD INDEX IF NOT EXISTS ix_tb_rtd_b_registro_ocorrencia_ocorrencia (ocorrencia);

-- A registration number is given once: the save takes it under a lock on the
-- last numbered row, and a unique key refuses a second desk that found no row
-- to lock (an empty book). The key covers the rows the program writes (they
-- carry a record key); unnumbered rows ("not registered") stay NULL.
ALTER TABLE tb_rtd_b_registro
  ADD COLUMN IF NOT EXISTS numero_unico INT AS (IF(chave IS NULL, NULL, numero)) PERSISTENT,
  ADD UNIQUE INDEX IF NOT EXISTS ux_tb_rtd_b_registro_numero (numero_unico);
ALTER TABLE tb_rpj_b_registro
  ADD COLUMN IF NOT EXISTS numero_unico INT AS (IF(chave IS NULL, NULL, numero)) PERSISTENT,
  ADD UNIQUE INDEX IF NOT EXISTS ux_tb_rpj_b_registro_numero (numero_unico);
