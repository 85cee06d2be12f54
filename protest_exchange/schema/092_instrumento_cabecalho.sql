-- The delivered protest instrument (1713) now prints the office's whole
-- heading on every instrument, not only on the first page. The old delivered
-- row goes and the schema tool, which seeds the definitions after the schema
-- files, loads the new one; an office's own copy (origin "Cartório") stays.
DELETE FROM sistema_relatorios WHERE origem = 'Sistema' AND id = 1713;
