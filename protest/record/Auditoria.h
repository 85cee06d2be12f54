#pragma once
// The audit row of a step on a title: who, the module, the step, the title's
// number and one line per changed column ("label: old > new", an empty old
// value written "NULL"), lines separated by carriage returns. Its insert goes
// into the same script as the update it documents.
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;

class TAuditoriaTexto {
 public:
  // One line; an old value that is empty (after trimming) is written "NULL".
  TAuditoriaTexto& linha(const QString& rotulo, const QString& antigo, const QString& novo);
  // A line only when the value changed.
  TAuditoriaTexto& alteracao(const QString& rotulo, const QString& antigo, const QString& novo);
  bool vazio() const { return linhas_.isEmpty(); }
  QString texto() const { return linhas_.join(QChar(u'\r')); }

 private:
  QStringList linhas_;
};

namespace Auditoria {
inline const QString kModulo = QStringLiteral("Protesto de Títulos");
// The insert of the audit row. `referenciaSql` is an SQL expression of the
// title's number (a quoted literal, or a subquery when the number is given by
// the insert itself). Values are quoted through quote.
QString insertSql(const std::function<QString(const QString&)>& quote, const QString& usuario,
                  const QString& descricao, const QString& referenciaSql, const QString& detalhe);
}  // namespace Auditoria
