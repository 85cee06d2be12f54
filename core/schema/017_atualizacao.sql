-- Settings of the update service: the service address (https; plain http
-- only with UPDSRVHTP "SIM"), and the maker's Ed25519 public key that every
-- downloaded item must be signed with (base64 of the 32 bytes, or PEM).
INSERT IGNORE INTO sistema_cadastro (CODIGO, VALOR) VALUES
  ('UPDSRVEND', ''),
  ('UPDSRVHTP', 'NÃO'),
  ('UPDCHVPUB', '');
