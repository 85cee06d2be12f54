-- Addresses of the CRA site and of the distribution exchange. The CRA site is
-- reached only over https; the exchange's passwords go over plain http only
-- when DSPTRCHTP is 'SIM'.
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES
  ('PRTCRAEND', ''),
  ('DSPTRCEND', ''),
  ('DSPTRCHTP', 'NÃO');
