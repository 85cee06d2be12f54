-- Capture settings of the imaging window: the source's own dialog, the
-- progress indicator, the colour mode asked of the scanner (0 line art,
-- 1 grey, 2 colour), dropping blank pages with their two sensitivities, and
-- counting stored pages of a protocol by the header row's id.
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES
  ('DIGSCNCFG', 'NÃO'),
  ('DIGSCNPRG', 'NÃO'),
  ('DIGSCNCOR', '1'),
  ('DIGBRCDEL', 'NÃO'),
  ('DIGBRCPIX', '995'),
  ('DIGBRCCOR', '200'),
  ('DIGSCNUID', 'NÃO');
