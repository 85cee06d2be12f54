-- Per-user settings: one row per user (`indice` = sistema_usuarios.id) and
-- key (`dado`, for grid layouts "dbgrid_" plus the window's name).
CREATE TABLE sistema_usuarios_config (
  id INT NOT NULL AUTO_INCREMENT,
  indice INT NOT NULL,
  dado VARCHAR(120) NOT NULL,
  valor LONGBLOB NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_sistema_usuarios_config (indice, dado)
) ENGINE=InnoDB;
