-- The distribution register: one row per title handed to a protest office.
-- id is the distribution number, chosen by the program (never auto-numbered).
-- proc_protocolo holds 23 characters: a second check value of 10 makes the
-- check part three characters long.
CREATE TABLE tb_pt_distribuicao (
  id INT NOT NULL,
  chave VARCHAR(40) NULL,
  proc_protocolo VARCHAR(23) NULL,
  proc_status VARCHAR(10) NULL,
  proc_ds_zadodovu INT NULL,
  proc_ds_pgcustas VARCHAR(3) NULL,
  proc_ds_data DATE NULL,
  proc_ds_selo VARCHAR(20) NULL,
  proc_ds_eletronico TINYINT(1) NOT NULL DEFAULT 0,
  proc_ds_vrsvalor DECIMAL(18,2) NULL,
  proc_remessa VARCHAR(10) NULL,
  proc_remessa_arquivo VARCHAR(60) NULL,
  tit_especie_sigla VARCHAR(3) NULL,
  tit_especie VARCHAR(50) NULL,
  tit_endosso VARCHAR(12) NULL,
  tit_aceite VARCHAR(3) NULL,
  tit_motivo VARCHAR(200) NULL,
  tit_dtemissao DATE NULL,
  tit_dtvencimento DATE NULL,
  tit_nosson VARCHAR(40) NULL,
  tit_numero VARCHAR(40) NULL,
  tit_vr_total DOUBLE NULL,
  tit_vr_saldo DOUBLE NULL,
  tit_moeda INT NULL,
  apres_cpf_cnpj VARCHAR(18) NULL,
  apres_nome VARCHAR(200) NULL,
  apres_cep VARCHAR(10) NULL,
  apres_endereco VARCHAR(200) NULL,
  apres_bairro VARCHAR(40) NULL,
  apres_cidade VARCHAR(40) NULL,
  apres_uf VARCHAR(2) NULL,
  dev_cpf_cnpj VARCHAR(18) NULL,
  dev_nome VARCHAR(200) NULL,
  dev_cep VARCHAR(10) NULL,
  dev_endereco VARCHAR(200) NULL,
  dev_bairro VARCHAR(40) NULL,
  dev_cidade VARCHAR(40) NULL,
  dev_uf VARCHAR(2) NULL,
  dev_tipodoc VARCHAR(3) NULL,
  dev_doc VARCHAR(20) NULL,
  sac_cpf_cnpj VARCHAR(18) NULL,
  sac_nome VARCHAR(200) NULL,
  sac_endereco VARCHAR(200) NULL,
  sac_cep VARCHAR(10) NULL,
  sac_cidade VARCHAR(40) NULL,
  sac_uf VARCHAR(2) NULL,
  ced_cpf_cnpj VARCHAR(18) NULL,
  ced_nome VARCHAR(200) NULL,
  ced_codigo VARCHAR(15) NULL,
  lc_operacao VARCHAR(10) NULL,
  lc_contrato VARCHAR(20) NULL,
  lc_parcela VARCHAR(5) NULL,
  lc_tipo VARCHAR(2) NULL,
  observacao LONGTEXT NULL,
  proc_ap_data DATE NULL,
  proc_oc_tipo VARCHAR(1) NULL,
  proc_oc_irregularidade VARCHAR(10) NULL,
  proc_oc_data DATE NULL,
  proc_ca_data DATE NULL,
  proc_zadodovu_custas DOUBLE NULL,
  cx_ds INT NULL,
  cx_dg INT NULL,
  livro INT NULL,
  folha INT NULL,
  folhaN VARCHAR(10) NULL,
  flado VARCHAR(2) NULL,
  PRIMARY KEY (id),
  -- The last manual entry (the window's proposal) without a scan.
  KEY ix_tb_pt_distribuicao_eletronico (proc_ds_eletronico, id),
  -- Whether a remittance was distributed (the electronic window's status).
  KEY ix_tb_pt_distribuicao_remessa (proc_remessa, apres_cpf_cnpj),
  -- The latest entry of a party's document (filling in party data).
  KEY ix_tb_pt_distribuicao_dev (dev_cpf_cnpj, id),
  KEY ix_tb_pt_distribuicao_apres (apres_cpf_cnpj, id),
  KEY ix_tb_pt_distribuicao_ced (ced_cpf_cnpj, id),
  KEY ix_tb_pt_distribuicao_sac (sac_cpf_cnpj, id),
  KEY ix_tb_pt_distribuicao_protocolo (proc_protocolo),
  KEY ix_tb_pt_distribuicao_data (proc_ds_data, id),
  -- The cashier's pending distribution acts.
  KEY ix_tb_pt_distribuicao_cx (cx_ds, id)
) ENGINE=InnoDB;

-- The lock of the distribution numbering: every desk that hands out numbers
-- and offices locks this one row first and bumps it, so two desks never give
-- the same number or skip an office (the bump also makes a conflict visible
-- at commit on a cluster).
CREATE TABLE tb_pt_distribuicao_numeracao (
  id INT NOT NULL,
  versao BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT INTO tb_pt_distribuicao_numeracao (id, versao) VALUES (1, 0);
