#pragma once
// A new receipt book from a paid attendance: the attendances still without a
// book, the attendance's "Tabela VII" act lines and their grouping, the
// contact's lookup and the write of the book with its first occurrence and,
// for the protocol act 7025, its protocol.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/db/DbConnection.h"
#include "core/kernel/Money.h"

struct AtoLinha {
  int id = 0;
  QString ato_codigo;
  int ato_qtde_auxiliar = 0;
  Money ato_valor_doc;
  QString ato_descricao;
  Money ato_valor_desc;
  Money ato_valor_desc_legal;
  int qtde = 1;  // grouped rows only
};

struct AtendimentoTalao {
  int id = 0;
  QString cliente_cpf_cnpj;
  QString cliente;
  QString observacao;
};

struct NovoTalao {
  int atendimentoId = 0;
  QString contato;
  QString telefone;
  QString email;
  QString cpfCnpj;
  QString apresentante;
  QString informacoes;
};

namespace TalaoNovo {
// The act code of the protocol.
constexpr int kProtocolo = 7025;

// SQL that is true when the act line's code (alias.ato_codigo) is a whole
// number from `de` to `ate`: "709" is 709, not a code of the range 7000-7099.
QString CodigoEntre(const QString& alias, int de, int ate);
// The code as a number; -1 when it is not a whole number.
int CodigoNumero(const QString& codigo);

// The list of "Solicitações": without a value, paid attendances of the last
// five days with an act from 7000 to 7099 and no book of those days; with a
// value, those of any date without any book that match it by the field
// ("Atendimento", "CPF/CNPJ" or "Nome"). Columns id, data,
// protocolo_apres_cpf_cnpj, protocolo_apres_nome.
QString AtendimentosSql(DbConnection& db, const QString& campo, const QString& valor);
DbResult Atendimentos(DbConnection& db, const QString& campo, const QString& valor);

std::optional<AtendimentoTalao> LerAtendimento(DbConnection& db, int atendimentoId);
// The act lines from 7000 to 7999, by code.
QList<AtoLinha> LerAtos(DbConnection& db, int atendimentoId);
// Lines of one code with the same values become one row that counts them and sums their auxiliary quantity.
QList<AtoLinha> Atd_AgruparItens(const QList<AtoLinha>& linhas);
// The client's first name as the contact; empty for a name of one word.
QString ContatoDoNome(const QString& cliente);
// Telephone and e-mail of the newest book whose contact is like the text.
std::pair<QString, QString> ContatoAnterior(DbConnection& db, const QString& contato);

// Messages of the refusals.
QString MensagemSemAtos();
QString MensagemDoisProtocolos();
QString MensagemNaoPago();
QString MensagemJaTemTalao();

// Whether the lines hold more than one protocol act.
bool MaisDeUmProtocolo(const QList<AtoLinha>& linhas);
// The one script of the write: the book, @talao_id, its first occurrence,
// the protocol when asked, and "select @talao_id;".
QString Script(DbConnection& db, const NovoTalao& dados, bool comProtocolo);
// Writes the book in one transaction and returns its id. The attendance is
// read again under lock: one no longer paid, or that holds a book by now,
// is refused with an Exception and nothing is written; so is a second 7025.
int Gravar(DbConnection& db, const NovoTalao& dados, const QList<AtoLinha>& linhas);
// The number of a book.
int NumeroDoTalao(DbConnection& db, int talaoId);
}  // namespace TalaoNovo
