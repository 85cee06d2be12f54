#pragma once
// The register window's decisions and statements as plain values: the new
// title's proposal, the lookups, the protest-book proposal, the typing aids,
// the alert counters and the audit row of a save.
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/kernel/BookPosition.h"

class DbConnection;

struct AlertCounts {
  int notificar = 0;
  int protestar = 0;
};

namespace ProtestoRegistro {
// The last title (highest id) beside the server's date ("hoje").
QString ultimoTituloSql();
// The latest title whose document column equals the quoted document.
QString ultimoPorDocumentoSql(const QString& coluna, const QString& documentoQuoted);
// The latest title of the presenter joined with its defaults.
QString apresentanteSql(const QString& documentoQuoted);
// The last protest-book entry.
QString ultimoLivroProtestoSql();

struct PropostaLivro {
  int livro = 0, folha = 0, contador = 0;
  QString lado;
};
// The next protest-book position after Livro/Folha/Itens of p, with p's
// MaxItens entries per side and MaxVerso sides: 300 leaves per book, "V" on
// the back of a leaf.
PropostaLivro proximaPosicaoLivro(const TPaginacao& p);

// The due date as typed: characters 1-2, 3-4 and 5-8 as "dd/mm/yyyy" when
// that reads as a date; other text unchanged.
QString vencimentoDigitado(const QString& texto);
// An amount field's text once left: "R$ 2.500,75", as the desk and the
// cashier show amounts; blank or text that is no amount stays as it is.
QString valorDigitado(const QString& texto);
// A document as typed: its digits, masked when they are a valid CPF or CNPJ.
QString documentoDigitado(const QString& texto);
// The colour of the state label.
QColor corRotuloSituacao(const QString& situacao);
// The register's irregularity texts, in order.
const QStringList& irregularidades();

// One row, "Notificar" and "Protestar".
QString alertasSql();
AlertCounts alertas(DbConnection& db);

// The audit row of a save of the register: the new title (every filled
// column, referenced by the number the insert gave it, found by its key) or
// the changed columns of an edited one.
QString auditoriaSalvar(const std::function<QString(const QString&)>& quote, const QString& usuario, bool insercao,
                        const QString& chave, const QHash<QString, QString>& antes,
                        const QHash<QString, QString>& depois);
inline const QString kAuditoriaInclusao = QStringLiteral("CADASTRO - Apontar Título");
inline const QString kAuditoriaAlteracao = QStringLiteral("CADASTRO - Alterar Título");
}  // namespace ProtestoRegistro
