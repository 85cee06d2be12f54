-- The delivered protest reports 1700, 1701, 1706, 1713, 1714, 1715, 1719 and
-- 1720 have new layouts: rows grow with long names, addresses read as they
-- are written, lists total their values, the protest instrument carries its
-- certifying text, signature, seals and fees, and a certificate without
-- titles prints no table. Delivered rows are never edited in place (an
-- office's edit is stored as a row of its own, origin "Cartório"), so the old
-- delivered rows go and the schema tool, which seeds the definitions after
-- the schema files, loads the new ones.
DELETE FROM sistema_relatorios
WHERE origem = 'Sistema' AND id IN (1700, 1701, 1706, 1713, 1714, 1715, 1719, 1720);
