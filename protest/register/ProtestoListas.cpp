/*
 * Describes the register's list over tb_protesto as plain data: its SELECT, taken from TProtesto,
 * and the columns used for ordering, prefix search and dates. Each call builds a fresh value and
 * touches no database.
 */
#include "protest/register/ProtestoListas.h"

#include "protest/register/Protesto_Unit.h"

namespace ProtestoListas {
ListCatalog::RegisterList Registro() {
  ListCatalog::RegisterList l;
  l.name = QStringLiteral("tb_protesto");
  l.sqlSelect = TProtesto::ListSQL();
  // The search and date columns below all appear here too, so a column dropped from this list
  // should be checked against those.
  l.orderColumns = {QStringLiteral("numero"),      QStringLiteral("data"),           QStringLiteral("tit_numero"),
                    QStringLiteral("tit_venc"),    QStringLiteral("tit_valor"),      QStringLiteral("tit_valorprotestado"),
                    QStringLiteral("dev_nome"),    QStringLiteral("dev_cpf_cnpj"),   QStringLiteral("apres_nome"),
                    QStringLiteral("apres_cpf_cnpj"), QStringLiteral("cred_nome"),   QStringLiteral("ced_nome"),
                    QStringLiteral("situacao"),    QStringLiteral("ap_notdata"),     QStringLiteral("pg_data"),
                    QStringLiteral("dv_data"),     QStringLiteral("st_data"),        QStringLiteral("pt_data"),
                    QStringLiteral("ca_data"),     QStringLiteral("proc_ds_protocolo")};
  // Prefix searches (LIKE 'x%') only use an index on text columns.
  l.searchColumns = {QStringLiteral("tit_numero"),   QStringLiteral("dev_nome"),  QStringLiteral("dev_cpf_cnpj"),
                     QStringLiteral("apres_nome"),   QStringLiteral("apres_cpf_cnpj"), QStringLiteral("cred_nome"),
                     QStringLiteral("ced_nome"),     QStringLiteral("situacao")};
  // The due date, tit_venc, is not among the dates: the register also accepts text there that does
  // not read as a date.
  l.dateColumns = {QStringLiteral("data"),    QStringLiteral("ap_notdata"), QStringLiteral("pg_data"), QStringLiteral("dv_data"),
                   QStringLiteral("st_data"), QStringLiteral("pt_data"),    QStringLiteral("ca_data")};
  l.hasNumero = true;
  return l;
}
}  // namespace ProtestoListas
