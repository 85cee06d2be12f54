-- The real-estate registry's rows that the SASE listing reads: protocol
-- entries, property and auxiliary records and the acts on them. Each charge
-- column holds the id of the caixa_mov_itens row that charged the act.
CREATE TABLE IF NOT EXISTS tb_ri_01_protocolo (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  caixa_id INT NULL,
  apres_cpf_cnpj VARCHAR(18) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_ri_01_protocolo
  ADD COLUMN IF NOT EXISTS numero INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_id INT NULL,
  ADD COLUMN IF NOT EXISTS apres_cpf_cnpj VARCHAR(18) NULL,
  ADD INDEX IF NOT EXISTS ix_tb_ri_01_protocolo_numero (numero),
  ADD INDEX IF NOT EXISTS ix_tb_ri_01_protocolo_caixa (caixa_id);

CREATE TABLE IF NOT EXISTS tb_ri_02_matriculas (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_ri_02_matriculas ADD COLUMN IF NOT EXISTS numero INT NULL;

CREATE TABLE IF NOT EXISTS tb_ri_03_auxiliar (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_ri_03_auxiliar ADD COLUMN IF NOT EXISTS numero INT NULL;

CREATE TABLE IF NOT EXISTS tb_ri_02_matriculas_atos (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  protocolo INT NULL,
  caixa_id INT NULL,
  caixa_taxa_id INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_ri_02_matriculas_atos
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS protocolo INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_id INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_taxa_id INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_ri_02_matriculas_atos_caixa (caixa_id),
  ADD INDEX IF NOT EXISTS ix_tb_ri_02_matriculas_atos_taxa (caixa_taxa_id);

CREATE TABLE IF NOT EXISTS tb_ri_03_auxiliar_atos (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NULL,
  protocolo INT NULL,
  caixa_id INT NULL,
  caixa_taxa_id INT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
ALTER TABLE tb_ri_03_auxiliar_atos
  ADD COLUMN IF NOT EXISTS indice INT NULL,
  ADD COLUMN IF NOT EXISTS protocolo INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_id INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_taxa_id INT NULL,
  ADD INDEX IF NOT EXISTS ix_tb_ri_03_auxiliar_atos_caixa (caixa_id),
  ADD INDEX IF NOT EXISTS ix_tb_ri_03_auxiliar_atos_taxa (caixa_taxa_id);
