#pragma once
// The import of eDUT transfers into the RTD batch and the batch's save: one
// registration of category "eDUT" per transfer, numbered on from the RTD
// book's next number and page, with its two seals, the buyer as presenter,
// the buyer and the seller as parties, the vehicle summary and the data text.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "cashier/seals/SealReservations.h"
#include "registries/edut/IEdutClient.h"

class DbConnection;

struct EdutParte {
  QString figura;  // "COMPRADOR", "VENDEDOR"
  QString cpfCnpj;
  QString nome;
  double participacao = 100;
};

struct EdutRegistro {
  int id = 0;  // after the save
  int numero = 0, livro = 0, folha = 0;
  QDate data;
  QString selo, seloDigitalizacao;
  QString tipo = QStringLiteral("eDUT");
  QString natureza = QStringLiteral("TRANSFERÊNCIA ELETRÔNICA DE VEÍCULO");
  double valor = 0;
  QDate emissao;
  QString resumo;
  int cecaf = 0;
  QString cecafDados;
  QString cecafStatus = QStringLiteral("[P] ENVIAR");
  QString apresCpfCnpj, apresNome;
  QList<EdutParte> partes;
};

// The RTD book's next place: number, book and page.
struct RtdPosicao {
  int numero = 1, livro = 1, folha = 1;
  // The place after this one; a book holds pages 1 to 300.
  RtdPosicao seguinte() const;
  bool operator==(const RtdPosicao&) const = default;
};

namespace RtdNumeracao {
// The RTD window's proposal: the place after the registration inserted last
// that has a number (RtdNumbering).
RtdPosicao proposta(DbConnection& db);
}  // namespace RtdNumeracao

namespace EdutImport {
// The registration of a transfer read from its page, at the place given.
EdutRegistro registro(const TDut& dut, const RtdPosicao& at, const QDate& hoje);
// Free seals of a type (neither used nor reserved).
int selosLivres(DbConnection& db, int tipo);

// What the window hands in and gets back.
struct Seams {
  // Seals of a type for the count, reserved for this desk (the seal picker),
  // or an empty list. May throw.
  std::function<QStringList(int quantidade, int tipo)> selecionarSelos;
  Seams();
};

class Importer {
 public:
  Importer(DbConnection& db, IEdutClient& client, Seams seams = Seams());
  // Signs in with the office's user and password; a failure shows the
  // client's status.
  bool entrar();
  // The typed transfer; an empty list when it was refused (message shown).
  QList<EdutRegistro> umaTransferencia(const QString& cecafText, const RtdPosicao& at);
  // Every waiting transfer, numbered on from at. Empty when nothing was
  // imported (message shown where the clerk must know why); cancelado() then
  // tells whether the new registration of the window must be given up.
  QList<EdutRegistro> pendentes(const RtdPosicao& at);
  bool pendentesDeEnvio() const { return pendentesDeEnvio_; }

 private:
  DbConnection& db_;
  IEdutClient& client_;
  Seams seams_;
  bool pendentesDeEnvio_ = false;
};

// The registrations stand as the listing left them: the listed ones
// "[P] ENVIAR" again; when the listing was complete, every other one still
// "[P] ENVIAR" "CONCLUIDO" (no longer waiting there). One transaction.
// Returns how many registrations carry a listed number.
int remarcar(DbConnection& db, const QList<int>& listados, bool listagemCompleta);

// Saves the batch in one transaction under the RTD numbering's lock on the
// last numbered row (backed by its unique key): the rows
// take consecutive places from the book's next one (renumbered when another
// desk took places meanwhile), their parties, and the use of their seals of
// types 11 and 1 reserved for the holder. Fills id, numero, livro, folha.
void gravar(DbConnection& db, QList<EdutRegistro>& rows, const SealHolder& holder = SealHolder::current());
}  // namespace EdutImport
