-- titulo: Registro
-- tabela: tb_pn_nacimento
select n.id, lpad(n.numero, 6, '0') as numero, lpad(n.livro, 5, '0') as livro, lpad(n.folha, 3, '0') as folha,
       date_format(n.data, '%d/%m/%Y') as data, n.acervo, n.nascNome as nome, n.nascCPF as cpf, n.nascSexo as sexo,
       date_format(n.nascDataHora, '%d/%m/%Y') as nascimento_data, date_format(n.nascDataHora, '%H:%i') as nascimento_hora,
       n.nascMunicipio as municipio, n.nascLocal as local, n.nascDNV as dnv, n.nascGemeo as gemeo,
       concat_ws(' e ', nullif(trim(n.paiNome), ''), nullif(trim(n.maeNome), '')) as filiacao,
       concat_ws(', ', nullif(trim(n.paiAvoM), ''), nullif(trim(n.paiAvoF), ''), nullif(trim(n.maeAvoM), ''),
                 nullif(trim(n.maeAvoF), '')) as avos,
       n.Averbacoes as averbacoes, n.Observacao as observacao
from tb_pn_nacimento n
where n.id = 'PRM001'
