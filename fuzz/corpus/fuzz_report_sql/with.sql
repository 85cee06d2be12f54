with t as (select 1 as v), u (w) as (select 2)
select * from t, u -- fim
;