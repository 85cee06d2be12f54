-- titulo: Titulos
-- tabela: tb_protesto_certidoes_titulos
select lpad(p.numero, 6, '0') as protocolo, date_format(p.pt_data, '%d/%m/%Y') as protestado,
       concat(lpad(ifnull(p.pt_livro, 0), 3, '0'), ' / ', lpad(ifnull(p.pt_folha, 0), 3, '0'), ifnull(p.pt_flado, '')) as livro_folha,
       date_format(p.ca_data, '%d/%m/%Y') as cancelado, p.apres_nome as apresentante, p.tit_especie_sigla as especie,
       concat('R$ ', replace(replace(replace(format(ifnull(p.tit_valorprotestado, 0), 2), ',', '#'), '.', ','), '#', '.')) as valor
from tb_protesto_certidoes_titulos ct
join tb_protesto p on p.numero = ct.numero
where ct.indice = :Certidao§id
order by p.numero
