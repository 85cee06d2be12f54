-- titulo: Caixa
-- tabela: caixa_mov
select lpad(t.id, 6, '0') as caixa, t.usuario,
       date_format(t.data_abertura, '%d/%m/%Y %H:%i') as abertura,
       ifnull(date_format(t.data_fechamento, '%d/%m/%Y %H:%i'), 'EM ABERTO') as fechamento,
       concat('R$ ', replace(replace(replace(format(t.inicial, 2), ',', '#'), '.', ','), '#', '.')) as inicial,
       concat('R$ ', replace(replace(replace(format(t.servicos, 2), ',', '#'), '.', ','), '#', '.')) as servicos,
       concat('R$ ', replace(replace(replace(format(t.entrada, 2), ',', '#'), '.', ','), '#', '.')) as entrada,
       concat('R$ ', replace(replace(replace(format(t.saida, 2), ',', '#'), '.', ','), '#', '.')) as saida,
       concat('R$ ', replace(replace(replace(format(t.inicial + t.entrada - t.saida, 2), ',', '#'), '.', ','), '#', '.')) as saldo
from (
  select m.id, u.nick as usuario, m.data_abertura, m.data_fechamento, ifnull(m.vrs_inicial, 0) as inicial,
         (select ifnull(sum(ifnull(i.valor_emolumento,0)+ifnull(i.valor_fermoju,0)+ifnull(i.valor_ferc,0)
                 +ifnull(i.valor_faadep,0)+ifnull(i.valor_frmmp,0)+ifnull(i.valor_iss,0)),0)
            from caixa_mov_itens i where i.caixa_id = m.id) as servicos,
         (select ifnull(sum(p.pg_valor),0) from caixa_mov_pgto p
           where p.caixa_id = m.id and p.extorno_caixa_id is null and p.extorno_data is null) as entrada,
         (select ifnull(sum(d.dp_valor),0) from caixa_despesas d where d.caixa_id = m.id and d.pg_data is not null)
         + (select ifnull(sum(p.pg_valor),0) from caixa_mov_pgto p
             where p.extorno_caixa_id = m.id and p.caixa_id <> m.id) as saida
  from caixa_mov m
  left join sistema_usuarios u on u.id = m.usuario_id
  where m.id = PRM001
) t
