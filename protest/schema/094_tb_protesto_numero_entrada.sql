-- A title inserted with its number moves the counter only when the number is
-- past it: an entry of many titles reserves their numbers with one bump of the
-- counter and inserts them numbered, instead of updating the counter row once
-- per title. A title without a number still takes the next one.
CREATE OR REPLACE TRIGGER tg_tb_protesto_numero BEFORE INSERT ON tb_protesto FOR EACH ROW
BEGIN
  DECLARE proximo INT;
  IF NEW.numero IS NULL THEN
    UPDATE tb_protesto_numeracao SET ultimo = ultimo + 1 WHERE id = 1;
    SELECT ultimo INTO proximo FROM tb_protesto_numeracao WHERE id = 1;
    SET NEW.numero = proximo;
  ELSEIF NEW.numero > (SELECT ultimo FROM tb_protesto_numeracao WHERE id = 1) THEN
    UPDATE tb_protesto_numeracao SET ultimo = GREATEST(ultimo, NEW.numero) WHERE id = 1;
  END IF;
  IF NEW.custas_aguardar IS NULL OR TRIM(NEW.custas_aguardar) = '' THEN
    SET NEW.custas_aguardar = 'NÃO';
  END IF;
END;
