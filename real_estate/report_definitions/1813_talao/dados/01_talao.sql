-- titulo: Talao
-- tabela: db_ri_00_talao
select t.id, t.db_atendimento_id as id_atendimento, lpad(t.numero, 6, '0') as numero, date_format(t.data, '%d/%m/%Y') as data,
       lpad(t.db_atendimento_id, 6, '0') as atendimento, ifnull(a.atendimento, '') as atendimento_numero,
       ifnull(lpad(p.numero, 6, '0'), '') as protocolo, ifnull(date_format(p.data, '%d/%m/%Y'), '') as protocolo_data,
       if(p.id is null, 'CERTIDÃO', 'REGISTRO') as natureza,
       t.apresentante_nome, t.apresentante_cpf_cnpj, t.portador_nome, t.portador_telefone, t.portador_email,
       ifnull(t.informacoes, '') as informacoes
from db_ri_00_talao t
left join caixa_mov_atendimento a on a.id = t.db_atendimento_id
left join db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id
where t.numero = PRM001
