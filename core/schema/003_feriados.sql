-- Holiday calendar: a dated holiday on one day (data), or a fixed holiday that
-- recurs every year on its day and month (dia, mes).
CREATE TABLE sistema_calendario_feriados (
  id INT NOT NULL AUTO_INCREMENT,
  data DATE NULL,
  dia INT NULL,
  mes INT NULL,
  PRIMARY KEY (id),
  KEY ix_sistema_calendario_feriados_data (data),
  KEY ix_sistema_calendario_feriados_mes_dia (mes, dia)
) ENGINE=InnoDB;

-- Fixed national holidays.
INSERT INTO sistema_calendario_feriados (dia, mes) VALUES
  (1, 1),    -- Confraternização Universal
  (21, 4),   -- Tiradentes
  (1, 5),    -- Dia do Trabalho
  (7, 9),    -- Independência do Brasil
  (12, 10),  -- Nossa Senhora Aparecida
  (2, 11),   -- Finados
  (15, 11),  -- Proclamação da República
  (20, 11),  -- Dia Nacional de Zumbi e da Consciência Negra
  (25, 12);  -- Natal
