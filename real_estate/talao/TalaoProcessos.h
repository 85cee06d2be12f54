#pragma once
// The receipt books' process list, their state history and new occurrences,
// the counts of the status buttons and the reversal of the last book, on a
// given connection.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/db/DbConnection.h"
#include "real_estate/talao/TalaoEstados.h"

struct ProcessosFiltro {
  TButtonSelected botao = TButtonSelected::Entrada;
  // "Solicitação", "Protocolo", "Atendimento" or "Cliente".
  QString local = QStringLiteral("Protocolo");
  QString valor;
  // The dates restrict only when asked to, so one day or "from today" can be searched.
  bool restringirDatas = false;
  QDate inicio;
  QDate fim;
};

// The counts of the six counted buttons; empty when no book has a state of the group's kind at all.
struct TalaoContagem {
  std::optional<int> t1, t2, t3, t4, t5, t6;
};

namespace TalaoProcessos {
// "Cliente" searches names that begin with the value unless it holds a "%".
QString PadraoCliente(const QString& valor);
// The list's statement with every value quoted on the connection.
QString LocalizarSql(DbConnection& db, const ProcessosFiltro& filtro);
// One row per book: id, atendimento, talao, protocoloID, protocolo,
// protocolo_apres_cpf_cnpj, protocolo_apres_nome, data, portador_nome,
// portador_telefone, portador_email, ultima_ocorrencia.
DbResult Localizar(DbConnection& db, const ProcessosFiltro& filtro);

// The occurrences of a book in the order they were inserted: id, data_hora, tipo, observacao.
DbResult Historico(DbConnection& db, int talaoId);
// Whether the book's attendance holds the protocol act 7025.
bool ComProtocolo(DbConnection& db, int talaoId);
// Inserts one occurrence in a transaction of its own.
void InserirOcorrencia(DbConnection& db, int talaoId, const QDateTime& dataHora, int tipo, const QString& observacao);

// The current state of every book counted per button: one aggregate read.
QString ContagemSql();
TalaoContagem Contar(DbConnection& db);
// "Entrada (3)" and so on, in the order Entrada, Análise, Editoração,
// p/ Retirada, Pendente, Certidões; a missing count shows empty parentheses.
QStringList Legendas(const TalaoContagem& c);
QStringList LegendasSimples();

enum class Extorno { Feito, NaoEOUltimo, NaoEOUltimoProtocolo };
// Deletes the book and its protocol (their dependants go with them) when it
// is the last book and its protocol the last one; the checks and the deletes
// are one transaction that holds the numbering, so no book is opened
// meanwhile, and the numbers go back to the counters.
Extorno Extornar(DbConnection& db, int talaoId);
}  // namespace TalaoProcessos
