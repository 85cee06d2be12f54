-- Office settings: one row per nine-letter code.
CREATE TABLE sistema_cadastro (
  id INT NOT NULL AUTO_INCREMENT,
  CODIGO VARCHAR(10) NOT NULL,
  VALOR LONGTEXT NULL,
  STREAM LONGBLOB NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_sistema_cadastro_codigo (CODIGO)
) ENGINE=InnoDB;

-- Lookup words (civil states, nationalities, professions, address types, issuers).
CREATE TABLE sistema_msgedom (
  id INT NOT NULL AUTO_INCREMENT,
  codigo VARCHAR(10) NOT NULL,
  str1 VARCHAR(200) NULL,
  str2 VARCHAR(200) NULL,
  str3 VARCHAR(200) NULL,
  str4 VARCHAR(200) NULL,
  PRIMARY KEY (id),
  KEY ix_sistema_msgedom_codigo (codigo)
) ENGINE=InnoDB;

-- Civil states: str1 code word, str2 masculine, str3 feminine.
INSERT INTO sistema_msgedom (codigo, str1, str2, str3) VALUES
  ('QECIV', 'SOLTEIRO', 'SOLTEIRO', 'SOLTEIRA'),
  ('QECIV', 'CASADO', 'CASADO', 'CASADA'),
  ('QECIV', 'DIVORCIADO', 'DIVORCIADO', 'DIVORCIADA'),
  ('QECIV', 'VIUVO', 'VIÚVO', 'VIÚVA'),
  ('QECIV', 'SEPARADO', 'SEPARADO JUDICIALMENTE', 'SEPARADA JUDICIALMENTE'),
  ('QECIV', 'UNIAO', 'CONVIVENTE EM UNIÃO ESTÁVEL', 'CONVIVENTE EM UNIÃO ESTÁVEL');

-- Countries: str1 code, str2 country, str3 masculine and str4 feminine nationality.
INSERT INTO sistema_msgedom (codigo, str1, str2, str3, str4) VALUES
  ('QPAIS', 'BR', 'BRASIL', 'BRASILEIRO', 'BRASILEIRA'),
  ('QPAIS', 'AR', 'ARGENTINA', 'ARGENTINO', 'ARGENTINA'),
  ('QPAIS', 'BO', 'BOLÍVIA', 'BOLIVIANO', 'BOLIVIANA'),
  ('QPAIS', 'CL', 'CHILE', 'CHILENO', 'CHILENA'),
  ('QPAIS', 'CO', 'COLÔMBIA', 'COLOMBIANO', 'COLOMBIANA'),
  ('QPAIS', 'PY', 'PARAGUAI', 'PARAGUAIO', 'PARAGUAIA'),
  ('QPAIS', 'PE', 'PERU', 'PERUANO', 'PERUANA'),
  ('QPAIS', 'UY', 'URUGUAI', 'URUGUAIO', 'URUGUAIA'),
  ('QPAIS', 'VE', 'VENEZUELA', 'VENEZUELANO', 'VENEZUELANA'),
  ('QPAIS', 'PT', 'PORTUGAL', 'PORTUGUÊS', 'PORTUGUESA'),
  ('QPAIS', 'ES', 'ESPANHA', 'ESPANHOL', 'ESPANHOLA'),
  ('QPAIS', 'IT', 'ITÁLIA', 'ITALIANO', 'ITALIANA'),
  ('QPAIS', 'DE', 'ALEMANHA', 'ALEMÃO', 'ALEMÃ'),
  ('QPAIS', 'FR', 'FRANÇA', 'FRANCÊS', 'FRANCESA'),
  ('QPAIS', 'JP', 'JAPÃO', 'JAPONÊS', 'JAPONESA'),
  ('QPAIS', 'CN', 'CHINA', 'CHINÊS', 'CHINESA'),
  ('QPAIS', 'US', 'ESTADOS UNIDOS', 'NORTE-AMERICANO', 'NORTE-AMERICANA');

-- Professions: str1 masculine, str2 feminine.
INSERT INTO sistema_msgedom (codigo, str1, str2) VALUES
  ('QPROF', 'ADMINISTRADOR', 'ADMINISTRADORA'),
  ('QPROF', 'ADVOGADO', 'ADVOGADA'),
  ('QPROF', 'AGRICULTOR', 'AGRICULTORA'),
  ('QPROF', 'APOSENTADO', 'APOSENTADA'),
  ('QPROF', 'AUTÔNOMO', 'AUTÔNOMA'),
  ('QPROF', 'COMERCIANTE', 'COMERCIANTE'),
  ('QPROF', 'CONTADOR', 'CONTADORA'),
  ('QPROF', 'DO LAR', 'DO LAR'),
  ('QPROF', 'EMPRESÁRIO', 'EMPRESÁRIA'),
  ('QPROF', 'ENGENHEIRO', 'ENGENHEIRA'),
  ('QPROF', 'ESTUDANTE', 'ESTUDANTE'),
  ('QPROF', 'FUNCIONÁRIO PÚBLICO', 'FUNCIONÁRIA PÚBLICA'),
  ('QPROF', 'MÉDICO', 'MÉDICA'),
  ('QPROF', 'MOTORISTA', 'MOTORISTA'),
  ('QPROF', 'PROFESSOR', 'PROFESSORA'),
  ('QPROF', 'SERVIDOR PÚBLICO', 'SERVIDORA PÚBLICA'),
  ('QPROF', 'VENDEDOR', 'VENDEDORA');

-- Address types.
INSERT INTO sistema_msgedom (codigo, str1) VALUES
  ('QEND', 'RUA'), ('QEND', 'AVENIDA'), ('QEND', 'TRAVESSA'), ('QEND', 'ALAMEDA'),
  ('QEND', 'PRAÇA'), ('QEND', 'RODOVIA'), ('QEND', 'ESTRADA'), ('QEND', 'LARGO'),
  ('QEND', 'VIELA'), ('QEND', 'QUADRA'), ('QEND', 'SÍTIO'), ('QEND', 'FAZENDA');

-- Issuers of identity documents.
INSERT INTO sistema_msgedom (codigo, str1) VALUES
  ('QDCTO', 'SSP'), ('QDCTO', 'DETRAN'), ('QDCTO', 'PC'), ('QDCTO', 'IFP'),
  ('QDCTO', 'DPF'), ('QDCTO', 'MTE'), ('QDCTO', 'OAB'), ('QDCTO', 'CREA');

-- The database version the update service compares; a new schema starts at zero.
INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('UPDVERSAO', '000000');
