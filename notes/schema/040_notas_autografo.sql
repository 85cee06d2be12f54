-- Signature cards and the signatures recognised on them. The notes module
-- writes them; the cashier's charging reads them and fills the charge stamps
-- (cx, cx_dg, cx_ab: the id of the act item that charged the act, null until
-- charged).
CREATE TABLE IF NOT EXISTS tb_notas_autografo (
  id INT NOT NULL AUTO_INCREMENT,
  chave VARCHAR(20) NULL,
  numero INT NULL,
  tipo VARCHAR(20) NULL,
  dtabertura DATETIME NULL,
  funcionario_id INT NULL,
  funcionario_nome VARCHAR(200) NULL,
  cpf_cnpj VARCHAR(18) NULL,
  documento VARCHAR(40) NULL,
  documento_emissor VARCHAR(10) NULL,
  documento_emissao DATETIME NULL,
  mf VARCHAR(3) NULL,
  nome VARCHAR(200) NULL,
  telefone1 VARCHAR(20) NULL,
  telefone2 VARCHAR(20) NULL,
  dtnascimento DATETIME NULL,
  nacionalidade VARCHAR(40) NULL,
  estado_civil VARCHAR(20) NULL,
  filiacao_pai VARCHAR(200) NULL,
  filiacao_mae VARCHAR(200) NULL,
  profissao VARCHAR(40) NULL,
  atividade VARCHAR(40) NULL,
  end_cep VARCHAR(12) NULL,
  end_uf VARCHAR(2) NULL,
  end_cidade VARCHAR(40) NULL,
  end_bairro VARCHAR(40) NULL,
  end_logradouro VARCHAR(200) NULL,
  email VARCHAR(200) NULL,
  rel_incapaz VARCHAR(3) NULL,
  def_visual VARCHAR(3) NULL,
  foto LONGBLOB NULL,
  biometria1 LONGBLOB NULL,
  biometria2 LONGBLOB NULL,
  observacao VARCHAR(255) NULL,
  selo_dg VARCHAR(20) NULL,
  cx INT NULL,
  cx_dg INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_notas_autografo_nome (nome(60), id),
  -- The cashier's pending openings and digitizations.
  KEY ix_tb_notas_autografo_cx (cx, dtabertura),
  KEY ix_tb_notas_autografo_cx_dg (cx_dg, dtabertura)
) ENGINE=InnoDB;

-- Where the table came from another module first: the columns and indexes
-- the charging reads.
ALTER TABLE tb_notas_autografo
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD COLUMN IF NOT EXISTS tipo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS dtabertura DATETIME NULL,
  ADD COLUMN IF NOT EXISTS cpf_cnpj VARCHAR(18) NULL,
  ADD COLUMN IF NOT EXISTS nome VARCHAR(200) NULL,
  ADD COLUMN IF NOT EXISTS selo_dg VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD COLUMN IF NOT EXISTS cx_dg INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cx (cx, dtabertura),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_cx_dg (cx_dg, dtabertura);

CREATE TABLE IF NOT EXISTS tb_notas_autografo_recs (
  id INT NOT NULL AUTO_INCREMENT,
  firma_id INT NULL,
  data DATETIME NULL,
  forma VARCHAR(20) NULL,
  livro INT NULL,
  folha INT NULL,
  selo VARCHAR(20) NULL,
  cx INT NULL,
  cx_ab INT NULL,
  PRIMARY KEY (id),
  KEY ix_tb_notas_autografo_recs_firma (firma_id, data),
  -- The cashier's pending recognitions and vehicle-document searches.
  KEY ix_tb_notas_autografo_recs_cx (cx, data),
  KEY ix_tb_notas_autografo_recs_cx_ab (cx_ab, data)
) ENGINE=InnoDB;

-- Where the table came from another module first: the columns and indexes
-- the charging reads.
ALTER TABLE tb_notas_autografo_recs
  ADD COLUMN IF NOT EXISTS firma_id INT NULL,
  ADD COLUMN IF NOT EXISTS data DATETIME NULL,
  ADD COLUMN IF NOT EXISTS forma VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS selo VARCHAR(20) NULL,
  ADD COLUMN IF NOT EXISTS cx INT NULL,
  ADD COLUMN IF NOT EXISTS cx_ab INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_firma (firma_id, data),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_cx (cx, data),
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_recs_cx_ab (cx_ab, data);
