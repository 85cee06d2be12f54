-- A small act catalogue for trying the cashier out. Every amount here is a
-- demonstration value, not the state's fee table: an office loads its own.
-- Loaded by "ledrano_schema --demo" into an empty catalogue only.
INSERT INTO caixa_atos (data_inicial, data_final, uf, codigo, referencia, tipo, setor, descricao, descricao_abreviada,
  descricao_explicativa, selo, selo_derivado, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss,
  aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, acrescimo_valor, acrescimo_maximo)
VALUES
 ('2000-01-01', '2099-12-31', 'CE', 1001, 'DM1001', 1, 'NOTAS', 'Reconhecimento de firma por semelhança (valores de demonstração)', 'DEMO FIRMA SEMELHANCA',
  'Valores de demonstração.', 2, 0, 4.5000, 0.4500, 1.2000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 1002, 'DM1002', 1, 'NOTAS', 'Autenticação de cópia, por página (valores de demonstração)', 'DEMO AUTENTICACAO',
  'Valores de demonstração.', 3, 0, 3.9000, 0.3900, 1.2000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 1003, 'DM1003', 1, 'NOTAS', 'Procuração sem valor declarado (valores de demonstração)', 'DEMO PROCURACAO',
  'Valores de demonstração.', 4, 0, 62.3000, 6.2300, 1.2000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 2001, 'DM2001', 2, 'NOTAS', 'Escritura com valor declarado, até R$ 10.000,00 (valores de demonstração)', 'DEMO ESCRITURA ATE 10 MIL',
  'Valores de demonstração.', 4, 0, 180.0000, 18.0000, 1.2000, 0.0500, 0.0500, 0.0300, 0, 10000.00, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 2002, 'DM2001', 2, 'NOTAS', 'Escritura com valor declarado, acima de R$ 10.000,00 (valores de demonstração)', 'DEMO ESCRITURA ACIMA 10 MIL',
  'Valores de demonstração: 12,00 a cada R$ 1.000,00 acima de R$ 10.000,00, até R$ 3.000,00.', 4, 0, 260.0000, 26.0000, 1.2000, 0.0500, 0.0500, 0.0300,
  10000.01, 9999999999.99, 1000.0000, 12.0000, 3000.0000),
 ('2000-01-01', '2099-12-31', 'CE', 3001, 'DM3001', 3, 'PROTESTO', 'Apontamento de título (valores de demonstração)', 'DEMO APONTAMENTO',
  'Valores de demonstração.', 5, 1, 21.4000, 2.1400, 1.2000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 3009, 'DM3009', 3, 'PROTESTO', 'Intimação, por devedor (valores de demonstração)', 'DEMO INTIMACAO',
  'Valores de demonstração: 8,50 por devedor.', 5, 0, 0.0000, 0.0000, 0.0000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 8.5000, 0),
 ('2000-01-01', '2099-12-31', 'CE', 4001, 'DM4001', 4, 'REGISTRO', 'Certidão de inteiro teor (valores de demonstração)', 'DEMO CERTIDAO',
  'Valores de demonstração.', 6, 0, 28.7000, 2.8700, 1.2000, 0.0500, 0.0500, 0.0300, 0, 9999999999.99, 0, 0, 0),
 ('2000-01-01', '2099-12-31', 'CE', 5001, 'DM5001', 5, 'DIVERSOS', 'Diligência, valor informado (valores de demonstração)', 'DEMO DILIGENCIA',
  'Valores de demonstração: o emolumento é o valor digitado.', 0, 0, 0.0000, 0.0000, 0.0000, 0.0000, 0.0500, 0.0000, 0, 9999999999.99, 0, 0, 0);
