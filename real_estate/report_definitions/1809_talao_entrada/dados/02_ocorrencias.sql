-- titulo: Ocorrencias
-- tabela: db_ri_00_talao_ocorrencias
select date_format(o.data_hora, '%d/%m/%Y %H:%i:%s') as data_hora,
       elt(o.tipo + 1, 'NÃO DEFINIDO', 'ENTRADA', 'ANÁLISE', 'EDITORAÇÃO', 'PENDENTE', 'PENDENTE COM CLIENTE',
           'REANÁLISE', 'AGUARDANDO RETIRADA', 'CONCLUÍDO', 'CANCELADO POR SOLICITAÇÃO',
           'CANCELADO POR DECURSO DE PRAZO', 'ADMINISTRATIVO', 'CERTIDÃO') as ocorrencia,
       ifnull(o.observacao, '') as observacao
from db_ri_00_talao_ocorrencias o
where o.db_ri_00_talao_id = :Talao§id
order by o.id
