-- titulo: Permissoes
-- tabela: sistema_usuarios_permissoes
select p.codigo, p.consultar, p.cadastrar, p.editar, p.excluir
from sistema_usuarios_permissoes p
where p.usuario_id = :Usuarios§id
order by p.codigo
