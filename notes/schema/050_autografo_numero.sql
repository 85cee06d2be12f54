-- The imaging of a card finds the card by its number.
ALTER TABLE tb_notas_autografo
  ADD INDEX IF NOT EXISTS ix_tb_notas_autografo_numero (numero, id);
