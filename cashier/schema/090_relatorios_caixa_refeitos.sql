-- The delivered cashier reports 1105 (seal stock: each type's code and
-- name), 1106 (register closing: a total under the payment forms) and 1109
-- (receipt: totals of the acts and of the payments) have new layouts.
-- Delivered rows are never edited in place (an office's edit is a row of its
-- own, origin "Cartório"), so the old delivered rows go and the schema tool,
-- which seeds the definitions after the schema files, loads the new ones.
DELETE FROM sistema_relatorios
WHERE origem = 'Sistema' AND id IN (1105, 1106, 1109);
