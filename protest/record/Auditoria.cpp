/*
 * Builds the text of an audit row line by line and then the INSERT that stores it.
 */
#include "protest/record/Auditoria.h"

TAuditoriaTexto& TAuditoriaTexto::linha(const QString& rotulo, const QString& antigo, const QString& novo) {
  // Only the old value gets the NULL marker: "Pago" from blank to "01/02/2024" gives "Pago: NULL >
  // 01/02/2024", while an empty new value leaves nothing after the ">".
  const QString velho = antigo.trimmed().isEmpty() ? QStringLiteral("NULL") : antigo;
  linhas_ << rotulo + QStringLiteral(": ") + velho + QStringLiteral(" > ") + novo;
  return *this;
}

TAuditoriaTexto& TAuditoriaTexto::alteracao(const QString& rotulo, const QString& antigo, const QString& novo) {
  if (antigo.trimmed() != novo.trimmed()) linha(rotulo, antigo, novo);
  return *this;
}

namespace Auditoria {
// referenciaSql goes in unquoted so that it can be a subquery; a literal must arrive already
// quoted.
QString insertSql(const std::function<QString(const QString&)>& quote, const QString& usuario,
                  const QString& descricao, const QString& referenciaSql, const QString& detalhe) {
  return QStringLiteral("INSERT INTO sistema_usuarios_auditoria (usuario, modulo, descricao, referencia, "
                        "descricao_detalhada) VALUES (") +
         quote(usuario) + QStringLiteral(", ") + quote(kModulo) + QStringLiteral(", ") + quote(descricao) +
         QStringLiteral(", ") + referenciaSql + QStringLiteral(", ") + quote(detalhe) + QStringLiteral(");");
}
}  // namespace Auditoria
