-- The password every new user receives until changing it.
INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('CADUSRSEN', '3847');
