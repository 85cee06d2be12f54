-- The notes module's rows that the cashier charges and the SASE listing
-- reads: signature cards and recognised signatures. Each charge column holds
-- the id of the caixa_mov_itens row that charged the act (null: not charged).
CREATE TABLE IF NOT EXISTS tb_notas_autografo (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  nome VARCHAR(200) NULL,
  cpf_cnpj VARCHAR(18) NULL,
  tipo VARCHAR(40) NULL,
  dtabertura DATE NULL,
  selo_dg VARCHAR(20) NULL,
  cx INT NULL,
  cx_dg INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_notas_autografo
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD COLUMN IF NOT EXISTS nome VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS cpf_cnpj VARCHAR(18) NULL,
  ADD COLUMN IF NOT EXISTS tipo VARCHAR(40) NULL,
  ADD COLUMN IF NOT EXISTS dtabertura DATE NULL,
  ADD COLUMN IF NOT EXISTS selo_dg VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD COLUMN IF NOT EXISTS cx_dg INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cx (cx),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cx_dg (cx_dg);

CREATE TABLE IF NOT EXISTS tb_notas_autografo_recs (
  id INT NOT NULL AUTO_INCREMENT,
  firma_id INT NULL,
  data DATETIME NULL,
  forma VARCHAR(40) NULL,
  livro VARCHAR(10) NULL,
  folha VARCHAR(10) NULL,
  selo VARCHAR(20) NULL,
  cx INT NULL,
  cx_ab INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_notas_autografo_recs
  ADD COLUMN IF NOT EXISTS firma_id INT NULL,
  ADD COLUMN IF NOT EXISTS data DATETIME NULL,
  ADD COLUMN IF NOT EXISTS forma VARCHAR(40) NULL,
  ADD COLUMN IF NOT EXISTS livro VARCHAR(10) NULL,
  ADD COLUMN IF NOT EXISTS folha VARCHAR(10) NULL,
  ADD COLUMN IF NOT EXISTS selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD COLUMN IF NOT EXISTS cx_ab INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_cx (cx),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_cx_ab (cx_ab);
