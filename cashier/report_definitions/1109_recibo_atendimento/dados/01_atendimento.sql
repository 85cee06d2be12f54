-- titulo: Atendimento
-- tabela: caixa_mov_atendimento
select lpad(a.id, 6, '0') as identificador,
       if(ifnull(a.atendimento, '') = '', '', concat(left(a.atendimento, 8), '.', substr(a.atendimento, 9, 4))) as numero,
       date_format(a.data, '%d/%m/%Y') as data, a.cliente, a.cliente_cpf_cnpj, u.nick as usuario
from caixa_mov_atendimento a
left join sistema_usuarios u on u.id = a.usuario_id
where a.id = PRM001
