-- The delivered notification letter (1701) now prints the office's whole
-- heading on every letter, the deadline date and the amount to pay (title,
-- fees and costs, total); the return receipt (1710) leaves no separator
-- after an address without district; the court stays (1716) and the transfer
-- report (1718) wrap long debtor and creditor names. The old delivered rows go and the schema tool, which seeds
-- the definitions after the schema files, loads the new ones; an office's own
-- copy (origin "Cartório") stays.
DELETE FROM sistema_relatorios WHERE origem = 'Sistema' AND id IN (1701, 1710, 1716, 1718);
