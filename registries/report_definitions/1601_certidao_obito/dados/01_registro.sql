-- titulo: Registro
-- tabela: tb_pn_obito
select o.id, lpad(o.numero, 6, '0') as numero, lpad(o.livro, 5, '0') as livro, lpad(o.folha, 3, '0') as folha,
       if(o.livroTipo = 'AUXILIAR', 'C-AUXILIAR', 'C') as tipo_livro, date_format(o.data, '%d/%m/%Y') as data,
       o.acervo, o.nome, o.cpf, o.sexo, o.cor, concat(o.estadocivil, ifnull(o.estadocivilcomplemento, '')) as estadocivil,
       date_format(o.nacimento, '%d/%m/%Y') as nascimento, o.naturalidade, o.nacionalidade,
       concat_ws(' e ', nullif(trim(o.pai), ''), nullif(trim(o.mae), '')) as filiacao,
       date_format(o.obito_data, '%d/%m/%Y') as obito_data, date_format(o.obito_data, '%H:%i') as obito_hora,
       o.obito_local, o.obito_causa, o.obito_seputamento, o.obito_declarante, o.obito_medico, o.obito_crm,
       o.Averbacoes as averbacoes, o.Observacao as observacao
from tb_pn_obito o
where o.id = 'PRM001'
