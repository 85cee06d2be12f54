#pragma once
// The acts of one protocol as the acts window keeps them in memory: the acts
// with their parties and properties, what changed, the numbering of new
// acts, which tabs an act shows, and the one save script with its lock.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/kernel/Money.h"
#include "real_estate/atos/AtoHelpers.h"

class DbConnection;

// temp_change of acts, parties and properties.
enum TTempChange : int { tcNovo = 0, tcAlterado = 1, tcInalterado = 2, tcLido = 3 };

struct TAtoMem {
  int id = 0;  // 0: not saved
  int livro = 0;
  int numero = 0;
  int tipo = 0;
  int ato = 0;
  QDate data;
  QString titulo;
  Money valor_alienacao;
  Money valor_avaliacao;
  QString doi_natureza;
  QString doi_natureza_complementar;
  QString doi_formapgto;
  QDate doi_dt_alienacao;
  int temp_change = tcNovo;
  int temp_autoinc = 0;
  // The number was handed out by this window for a new matrix or entry, so
  // the save may move the whole group when another desk took it meanwhile.
  bool temp_novo_numero = false;

  QString temp_livro() const;
  QString temp_tipo() const;
};

struct TPessoalMem {
  int id = 0;
  int temp_index = 0;  // the act's temp_autoinc
  int db_ri_05_pessoal_id = 0;
  QString figura;
  Money participacao;
  QString cpfCnpj;
  QString nomeCompleto;
  QString procurador_cpf_cnpj;
  QString hashIndisponibilidade;
  int temp_change = tcNovo;
  QString temp_cpfCnpjNomeCompleto() const { return cpfCnpj + QStringLiteral(" - ") + nomeCompleto; }
};

struct TRealMem {
  int id = 0;
  int temp_index = 0;
  int db_ri_04_real_id = 0;
  QString db_ri_04_real_titulo;
  int temp_change = tcNovo;
};

// The first letter upper case, the rest lower case ("Matrícula", "Registro").
QString PrimeiraMaiuscula(const QString& text);

class TAtosProtocolo {
 public:
  int FProtocoloID = 0;
  int numero = 0;  // the protocol's number
  QDate data;
  QString natureza_titulo;
  int talaoId = 0;
  QList<TAtoMem> tb_atos;  // ordered by livro, numero, ato
  QList<TPessoalMem> pessoal;
  QList<TRealMem> real;

  void Limpar();
  // Inserts at its place in the order; returns its index.
  int Incluir(TAtoMem ato);
  // Puts the acts back in order after numbers changed; returns the new index of `index`.
  int Ordenar(int index = -1);
  int Indice(int livro, int numero, int ato) const;
  bool TemNumero(int livro, int numero) const;
  QList<int> PessoasDoAto(int autoinc) const;
  QList<int> ImoveisDoAto(int autoinc) const;
  // The act with its parties and properties.
  void RemoverAto(int index);
  // Posting or removing a party or property of an unchanged act marks it changed.
  void MarcarAlterado(int autoinc);
  int ProximoAutoInc() { return ++autoinc_; }

 private:
  int autoinc_ = 0;
};

// A property attached to the receipt book, as the pending list offers it.
struct TRealItem {
  int id = 0;
  QString descricao;  // "000000 - " and the title
};

// The message refusing a party, empty when it may be posted.
QString ValidarParte(const TPessoalMem& parte);
extern const QStringList kFiguras;

// Which tab buttons an act shows: 0 auxiliary data, 1 registration data,
// 2 "Ind. Real", 3 "Ind. Pessoal".
bool TabVisivel(int tab, int livro, int tipo);

struct TNovoAtoResposta {
  QString livro;
  QString numero;
  QString ato;
  QString tipo;
};
enum class TNovoAtoFalha { Nenhuma, NumeroInvalido, AtoInvalido, JaCadastrado };
QString MensagemNovoAto(TNovoAtoFalha falha);

namespace AtosProtocolo {
// Reads the protocol's header and acts (temp_change 3).
void Carregar(DbConnection& db, int protocoloId, TAtosProtocolo& p);
// Reads the acts of these ids into an empty set (a window without protocol).
void CarregarAtos(DbConnection& db, const QList<int>& ids, TAtosProtocolo& p);
// Reads the parties and properties of an act read from the database; it becomes 2.
void CarregarDetalhes(DbConnection& db, TAtosProtocolo& p, int index);

// The properties attached to the book, in the order they were attached.
QList<TRealItem> ImoveisPendentes(DbConnection& db, int talaoId);
// A new party of the personal-index record, with its document and name.
TPessoalMem ParteDoIndice(DbConnection& db, int pessoalId);

// Appends the act asked for (and a new matrix's opening act); `indice` gets
// the requested act's index. Nothing is appended on a failure.
TNovoAtoFalha NovoAto(DbConnection& db, TAtosProtocolo& p, const TNovoAtoResposta& r, int* indice = nullptr);

// The ids of the listed acts that have one; "0" when none.
QString Mantidos(const TAtosProtocolo& p);
// Acts of the protocol in the database that the list no longer holds.
int Apagados(DbConnection& db, const TAtosProtocolo& p);

using GuidFn = std::function<QString()>;
// The save script; guid makes the braced keys (tests give fixed ones).
QString Script(DbConnection& db, const TAtosProtocolo& p, const GuidFn& guid, QStringList* guids = nullptr);

// Writes everything in one transaction under the lock of the books the new
// acts go into. A new matrix or entry whose number another desk took
// meanwhile moves to the next free number, a new act whose number was taken
// to the next free act; each move is told in the returned texts and made in
// `p`. On success the set is read again from the database (ids, nothing
// new); on a failure `p` is left as it was.
QStringList Salvar(DbConnection& db, TAtosProtocolo& p, const GuidFn& guid = nullptr);
}  // namespace AtosProtocolo
