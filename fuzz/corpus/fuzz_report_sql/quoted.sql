select ';' as a, "-- ;" as b, `x;``y` /* c; */ # d;
 from t