/*
 * Builds the SQL of the letter list and deletes a letter with its asset lines. Count and page
 * statements read the same joined source under the same filter, so the total counts joined rows: a
 * letter with three asset lines counts as three.
 */
#include "real_estate/oficios/Oficios.h"

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace Oficios {

QString listSource() {
  return QStringLiteral(
      "(SELECT o.id, o.origem, b.pessoa_nome, b.pessoa_cpfcnpj, b.matricula_cnpj, b.canc_data, o.numero, o.processo, "
      "o.data, o.instituicao, o.reparticao, o.end_cep, o.end_uf, o.end_cidade, o.end_bairro, o.end_logradouro, "
      "o.telefone, o.email, o.funcionario, o.descricao, b.id AS bem_id "
      "FROM SISTEMA_OFICIOS o LEFT JOIN SISTEMA_OFICIOS_BENS b ON b.indice = o.id) l");
}

// The filter must not be empty, or the statement would end in a bare AND.
QString countStatement(const QString& filter) {
  return QStringLiteral("SELECT COUNT(*) \rFROM ") + listSource() + QStringLiteral("\rWHERE 1 AND ") + filter;
}

// id and bem_id break ties in the caller's order, so rows keep their place between pages. First
// 100 and limit 50 give rows 101 to 150. arg acts on the last literal only, so percent signs in
// the filter stay untouched.
QString pageStatement(const QString& filter, const QString& order, int first, int limit) {
  return QStringLiteral("SELECT * \rFROM ") + listSource() + QStringLiteral("\rWHERE 1 AND ") + filter +
         QStringLiteral("\rORDER BY ") + order + QStringLiteral(", id DESC, bem_id\rLIMIT %1,%2").arg(first).arg(limit);
}

QString recusaCnibText() { return QStringLiteral("Não é permitido excluir lançamente com origem \"CNIB\"."); }
QString falhaText() { return QStringLiteral("Operação não permitida."); }

// Failures come back as Falhou instead of an exception. An id without a row passes the origin
// check, deletes nothing and counts as Excluido.
Exclusao excluir(DbConnection& db, int id) {
  try {
    const DbResult r = db.query(QStringLiteral("SELECT IFNULL(origem, '') FROM SISTEMA_OFICIOS WHERE id = %1").arg(id));
    if (r.rowCount() > 0 && r.text(0, 0) == QLatin1String("CNIB")) return Exclusao::RecusadoCnib;
    ExecInTransaction(QStringLiteral("DELETE FROM SISTEMA_OFICIOS_BENS WHERE indice = %1;\r\n"
                                     "DELETE FROM SISTEMA_OFICIOS WHERE id = %1;")
                          .arg(id),
                      &db);
    return Exclusao::Excluido;
  } catch (const std::exception&) {
    return Exclusao::Falhou;
  }
}

}  // namespace Oficios
