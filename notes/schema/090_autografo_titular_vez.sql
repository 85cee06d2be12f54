-- A save changes the holder's row, not only locks it: on a cluster a lock
-- reaches no other node, and an unchanged row is no part of the write set
-- the nodes compare at commit, so two desks on two nodes both went ahead.
ALTER TABLE tb_notas_autografo_titular ADD COLUMN IF NOT EXISTS vez INT NOT NULL DEFAULT 0;
