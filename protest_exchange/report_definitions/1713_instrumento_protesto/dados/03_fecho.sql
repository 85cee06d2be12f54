-- titulo: Fecho
-- tabela: tb_protesto
select p.id,
       if(exists(select 1 from caixa_mov_itens i where i.id in (p.cx_pt, p.cx_ptca, p.cx_ptdg)), '',
          'Emolumentos e custas do ato: ainda não cobrados no caixa.') as custas_nota,
       concat_ws(', ', nullif(trim((select s.VALOR from sistema_cadastro s where s.CODIGO = 'CADGRLCID')), ''),
                 date_format(p.pt_data, '%e de %M de %Y', 'pt_BR')) as local_data,
       ifnull(nullif(concat_ws('   ', concat('Selo do ato: ', nullif(trim(p.pt_selo), '')),
                               concat('Selo auxiliar: ', nullif(trim(p.pt_seloaux), '')),
                               concat('Selo de digitalização: ', nullif(trim(p.pt_selo_digitalizacao), ''))), ''),
              'Selo: não atribuído ao ato') as selos,
       ifnull(nullif(trim((select s.VALOR from sistema_cadastro s where s.CODIGO = 'CADGRLTNO')), ''), '') as tabeliao
from tb_protesto p
where p.id = :Titulos§id
