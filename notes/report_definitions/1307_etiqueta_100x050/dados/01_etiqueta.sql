-- titulo: Etiqueta
-- tabela: tb_notas_autografo_recs
select r.reconhecimento as chave,
       group_concat(case when r.forma = 'SEMELHANÇA' then c.nome end order by r.id separator ', ') as semelhanca,
       group_concat(case when r.forma in ('DUT', 'AUTENTICIDADE') then c.nome end
                    order by r.forma = 'AUTENTICIDADE', r.id separator ', ') as autenticidade,
       count(*) as firmas, date_format(max(r.data), '%d/%m/%Y') as data,
       group_concat(r.selo order by r.id separator ', ') as selos, 'PRM002' as subscrevente
from tb_notas_autografo_recs r
left join tb_notas_autografo c on c.id = r.firma_id
where r.reconhecimento = 'PRM001'
group by r.reconhecimento
