-- titulo: Registro
-- tabela: tb_pn_nacimento
select n.id, lpad(n.numero, 6, '0') as numero, lpad(n.livro, 5, '0') as livro, lpad(n.folha, 3, '0') as folha,
       date_format(n.data, '%d/%m/%Y') as data, n.declarante, n.nascNome as nome, n.nascSexo as sexo,
       date_format(n.nascDataHora, '%d/%m/%Y %H:%i') as nascimento, n.nascLocal as local, n.nascMunicipio as municipio,
       n.nascDNV as dnv, n.maeNome as mae, n.maeQualificacao as mae_qualificacao, n.paiNome as pai,
       n.paiQualificacao as pai_qualificacao, n.Test1Nome as testemunha1, n.Test2Nome as testemunha2,
       n.Observacao as observacao
from tb_pn_nacimento n
where n.id = 'PRM001'
