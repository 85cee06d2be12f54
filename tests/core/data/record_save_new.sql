 INSERT INTO tb_pai SET CHAVE = 'KEY00000001',id = null,nome = 'JOÃO D\'ÁVILA',valor = '2500.75',dt = '2024-01-15',hora = '09:30:00',momento = '2024-01-15 09:30:05',foto = null,obs = null;

 INSERT INTO tb_filho SET CHAVE = 'KEY00000002',id = null,descricao = 'PRIMEIRO', INDICE = (  SELECT ID FROM tb_pai WHERE CHAVE = 'KEY00000001');
 INSERT INTO tb_filho SET CHAVE = 'KEY00000003',id = null,descricao = 'SEGUNDO', INDICE = (  SELECT ID FROM tb_pai WHERE CHAVE = 'KEY00000001');