-- titulo: Usuarios
-- tabela: sistema_usuarios
select u.id, u.nome, u.nick, u.funcao, u.nivel, date('PRM004') as emissao
from sistema_usuarios u
where u.id >= 0PRM003
  and ('PRM001' = '""' or u.nome like concat('%', 'PRM001', '%'))
  and ('PRM002' = 'TODOS' or u.nivel = 'PRM002')
order by u.nome, u.id
