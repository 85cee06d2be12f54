-- The cashier's charge of a protocol entry and of an act, read by the SASE
-- listing: each column holds the id of the caixa_mov_itens row that charged
-- it (caixa_taxa_id: the fee of the act).
ALTER TABLE db_ri_01_protocolo
  ADD COLUMN IF NOT EXISTS caixa_id INT NULL,
  ADD INDEX IF NOT EXISTS ix_db_ri_01_protocolo_caixa (caixa_id);
ALTER TABLE db_ri_01_protocolo_atos
  ADD COLUMN IF NOT EXISTS caixa_id INT NULL,
  ADD COLUMN IF NOT EXISTS caixa_taxa_id INT NULL,
  ADD INDEX IF NOT EXISTS ix_db_ri_01_protocolo_atos_caixa (caixa_id),
  ADD INDEX IF NOT EXISTS ix_db_ri_01_protocolo_atos_taxa (caixa_taxa_id);

-- The listing used to read tables of its own; their rows move into the
-- registry's and the tables go. Created empty first so that a second run of
-- this step finds them, moves nothing and drops them again.
CREATE TABLE IF NOT EXISTS tb_ri_01_protocolo (
  id INT NOT NULL AUTO_INCREMENT, numero INT NULL, caixa_id INT NULL, apres_cpf_cnpj VARCHAR(18) NULL,
  PRIMARY KEY (id)) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS tb_ri_02_matriculas (
  id INT NOT NULL AUTO_INCREMENT, numero INT NULL, PRIMARY KEY (id)) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS tb_ri_03_auxiliar (
  id INT NOT NULL AUTO_INCREMENT, numero INT NULL, PRIMARY KEY (id)) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS tb_ri_02_matriculas_atos (
  id INT NOT NULL AUTO_INCREMENT, indice INT NULL, protocolo INT NULL, caixa_id INT NULL, caixa_taxa_id INT NULL,
  PRIMARY KEY (id)) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS tb_ri_03_auxiliar_atos (
  id INT NOT NULL AUTO_INCREMENT, indice INT NULL, protocolo INT NULL, caixa_id INT NULL, caixa_taxa_id INT NULL,
  PRIMARY KEY (id)) ENGINE=InnoDB;

-- Protocol entries by number: an entry the registry holds already keeps its
-- own values and takes the charge and presenter it lacks.
UPDATE db_ri_01_protocolo p
  JOIN tb_ri_01_protocolo s ON s.numero = p.numero
  SET p.caixa_id = COALESCE(p.caixa_id, s.caixa_id),
      p.apres_cpf_cnpj = COALESCE(p.apres_cpf_cnpj, s.apres_cpf_cnpj);
INSERT INTO db_ri_01_protocolo (numero, caixa_id, apres_cpf_cnpj)
  SELECT s.numero, s.caixa_id, s.apres_cpf_cnpj
  FROM tb_ri_01_protocolo s
  WHERE s.numero IS NOT NULL
    AND s.id = (SELECT MIN(t.id) FROM tb_ri_01_protocolo t WHERE t.numero = s.numero)
    AND NOT EXISTS (SELECT 1 FROM db_ri_01_protocolo p WHERE p.numero = s.numero);
-- The protocol number an act names is kept even where no entry had it.
INSERT INTO db_ri_01_protocolo (numero)
  SELECT DISTINCT s.protocolo
  FROM (SELECT protocolo FROM tb_ri_02_matriculas_atos UNION SELECT protocolo FROM tb_ri_03_auxiliar_atos) s
  WHERE s.protocolo IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM db_ri_01_protocolo p WHERE p.numero = s.protocolo);
-- A charged entry without a number takes the next one, as every new entry;
-- after the numbered ones, so that it takes none of theirs.
INSERT INTO db_ri_01_protocolo (numero, caixa_id, apres_cpf_cnpj)
  SELECT NULL, s.caixa_id, s.apres_cpf_cnpj
  FROM tb_ri_01_protocolo s
  WHERE s.numero IS NULL AND s.caixa_id IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM db_ri_01_protocolo p WHERE p.caixa_id = s.caixa_id);

-- Acts on a property record go to book 0, on an auxiliary record to book 1,
-- numbered by their record and bound to their protocol entry.
INSERT INTO db_ri_01_protocolo_atos (db_ri_01_protocolo_id, livro, numero, caixa_id, caixa_taxa_id)
  SELECT p.id, 0, m.numero, s.caixa_id, s.caixa_taxa_id
  FROM tb_ri_02_matriculas_atos s
  LEFT JOIN tb_ri_02_matriculas m ON m.id = s.indice
  LEFT JOIN db_ri_01_protocolo p ON p.numero = s.protocolo
  WHERE NOT EXISTS (SELECT 1 FROM db_ri_01_protocolo_atos d
                    WHERE d.livro = 0 AND d.numero <=> m.numero AND d.db_ri_01_protocolo_id <=> p.id
                      AND d.caixa_id <=> s.caixa_id AND d.caixa_taxa_id <=> s.caixa_taxa_id);
INSERT INTO db_ri_01_protocolo_atos (db_ri_01_protocolo_id, livro, numero, caixa_id, caixa_taxa_id)
  SELECT p.id, 1, m.numero, s.caixa_id, s.caixa_taxa_id
  FROM tb_ri_03_auxiliar_atos s
  LEFT JOIN tb_ri_03_auxiliar m ON m.id = s.indice
  LEFT JOIN db_ri_01_protocolo p ON p.numero = s.protocolo
  WHERE NOT EXISTS (SELECT 1 FROM db_ri_01_protocolo_atos d
                    WHERE d.livro = 1 AND d.numero <=> m.numero AND d.db_ri_01_protocolo_id <=> p.id
                      AND d.caixa_id <=> s.caixa_id AND d.caixa_taxa_id <=> s.caixa_taxa_id);

DROP TABLE IF EXISTS tb_ri_02_matriculas_atos, tb_ri_03_auxiliar_atos, tb_ri_02_matriculas, tb_ri_03_auxiliar,
  tb_ri_01_protocolo;
