-- titulo: Texto
-- tabela: tb_notas_proc_impressao
select i.procuracao as texto
from tb_notas_proc_impressao i
where i.id = 0PRM002 and i.procuracao_id = 0PRM001
