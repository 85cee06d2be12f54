-- titulo: Registro
-- tabela: tb_pn_obito
select o.id, lpad(o.numero, 6, '0') as numero, lpad(o.livro, 5, '0') as livro, lpad(o.folha, 3, '0') as folha,
       date_format(o.data, '%d/%m/%Y') as data, o.nome, o.cpf, o.sexo, o.cor, o.estadocivil, o.estadocivilcomplemento,
       o.profissao, o.endereco, o.naturalidade, date_format(o.nacimento, '%d/%m/%Y') as nascimento, o.pai, o.mae,
       date_format(o.obito_data, '%d/%m/%Y %H:%i') as obito, o.obito_local, o.obito_causa, o.obito_seputamento,
       o.obito_declarante, o.obito_dec_qualificacao, o.obito_medico, o.obito_crm, o.eleitor, o.beneficio,
       o.Observacao as observacao
from tb_pn_obito o
where o.id = 'PRM001'
