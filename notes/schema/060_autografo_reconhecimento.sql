-- The columns the card register and the recognitions write besides those the
-- charging reads, and the indexes of their look-ups.
ALTER TABLE tb_notas_autografo
  ADD COLUMN IF NOT EXISTS cx_ab INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cpf (cpf_cnpj, dtabertura),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_chave (chave);

-- The recognition key is shared by every row of one confirmation. A column
-- named chave is a row's own record key (unique by the schema's rule), so the
-- recognition key lives in a column of its own.
ALTER TABLE tb_notas_autografo_recs
  ADD COLUMN IF NOT EXISTS reconhecimento VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS usuario VARCHAR(40) NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_reconhecimento (reconhecimento),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_data (data, selo),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_selo (selo, data);

-- One row per CPF/CNPJ that ever had a card: a save locks it, so that two
-- desks opening a card for the same holder at once are taken one after the
-- other and the second sees the first one's card.
CREATE TABLE IF NOT EXISTS tb_notas_autografo_titular (
  cpf_cnpj VARCHAR(18) NOT NULL,
  PRIMARY KEY (cpf_cnpj)
) ENGINE=InnoDB;

-- The presence book's last page handed out, one row, taken under its lock.
CREATE TABLE IF NOT EXISTS tb_notas_autografo_presenca (
  id INT NOT NULL,
  livro INT NOT NULL DEFAULT 0,
  folha INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
-- Seeded once from the highest book and page already stored (kept as text
-- by older tables, hence the casts).
INSERT IGNORE INTO tb_notas_autografo_presenca (id, livro, folha)
  SELECT 1, coalesce(max(cast(livro AS UNSIGNED)), 0),
         coalesce((SELECT max(cast(r2.folha AS UNSIGNED)) FROM tb_notas_autografo_recs r2
                   WHERE cast(r2.livro AS UNSIGNED) =
                         (SELECT max(cast(r3.livro AS UNSIGNED)) FROM tb_notas_autografo_recs r3)), 0)
  FROM tb_notas_autografo_recs;

-- Rows an older program kept with their recognition key in chave.
SET @autografo_chave = IF((SELECT count(*) FROM information_schema.columns WHERE table_schema = database()
                           AND table_name = 'tb_notas_autografo_recs' AND column_name = 'chave') > 0,
                          'UPDATE tb_notas_autografo_recs SET reconhecimento = chave WHERE reconhecimento IS NULL', 'DO 0');
PREPARE autografo_chave FROM @autografo_chave;
EXECUTE autografo_chave;
DEALLOCATE PREPARE autografo_chave;
