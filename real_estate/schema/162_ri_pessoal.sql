-- Personal-index records ("Indicador Pessoal"): one per client version, made
-- on demand; its number comes from the 'PESSOAL' row of db_ri_numeracao,
-- taken under lock by the insert.
CREATE TABLE IF NOT EXISTS db_ri_05_pessoal (
  id INT NOT NULL AUTO_INCREMENT,
  numero INT NULL,
  db_sist_cliente_historico_id INT NOT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_db_ri_05_pessoal_numero (numero),
  UNIQUE KEY ux_db_ri_05_pessoal_versao (db_sist_cliente_historico_id)
) ENGINE=InnoDB;

INSERT IGNORE INTO db_ri_numeracao (serie, ultimo) SELECT 'PESSOAL', IFNULL(MAX(numero), 0) FROM db_ri_05_pessoal;
