-- tb_protesto is close to InnoDB's 64 indexes per table. Two older indexes
-- are served by the list indexes: the debtor name's prefix index by
-- (dev_nome, numero DESC), and (situacao, numero) by (situacao, numero DESC),
-- which is read backwards for an ascending number order.
ALTER TABLE tb_protesto
  DROP INDEX IF EXISTS ix_tb_protesto_dev_nome,
  DROP INDEX IF EXISTS ix_tb_protesto_sit_numero;
