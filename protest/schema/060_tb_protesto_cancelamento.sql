-- The lock of the cancellation process numbers: the confirmation of a
-- cancellation holds this row while it numbers and stores its titles, so two
-- desks never give one process number twice. (Protest-book positions and
-- return process numbers are taken under the protest book's row PRTPRT.)
INSERT IGNORE INTO sistema_livros_protocolo (livro) VALUES ('PRTCAN');
