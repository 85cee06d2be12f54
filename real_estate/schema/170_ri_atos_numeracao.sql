-- An act is one book, number and act number across every protocol: the key
-- backs the acts window's numbering when two desks save at once.
ALTER TABLE db_ri_01_protocolo_atos
  ADD UNIQUE KEY IF NOT EXISTS ux_db_ri_01_protocolo_atos_ato (livro, numero, ato);
ALTER TABLE db_ri_01_protocolo_atos DROP INDEX IF EXISTS ix_db_ri_01_protocolo_atos_livro;

-- One row per book, locked by every save of acts of that book, so that the
-- desks writing into one book take turns and see each other's numbers.
INSERT IGNORE INTO db_ri_numeracao (serie, ultimo) VALUES ('LIVRO_0', 0), ('LIVRO_1', 0);
