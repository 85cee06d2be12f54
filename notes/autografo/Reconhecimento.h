#pragma once
// Signature recognition: the list of the signatures of one document, the
// presence book's pages, and the recording of a recognition under one key
// with its seals, all in one transaction.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "cashier/fees/FeeComputation.h"
#include "notes/autografo/CarimboReconhecimento.h"

class DbConnection;

namespace Formas {
inline QString Semelhanca() { return QStringLiteral("SEMELHANÇA"); }
inline QString Autenticidade() { return QStringLiteral("AUTENTICIDADE"); }
inline QString Dut() { return QStringLiteral("DUT"); }
inline QString SinalPublico() { return QStringLiteral("SINAL PÚBLICO"); }
inline QString SinalPublicoDut() { return QStringLiteral("SINAL PÚBLICO (DUT)"); }
// The kind of picker result 1..5 (1-3 from the kind picker, 4-5 the public
// sign); empty for any other value.
QString DoResultado(int resultado);
// Seal type of the kind: 14 for the vehicle documents, else 2.
int TipoSelo(const QString& forma);
// Kinds that cannot be confirmed without a presence-book page.
bool ExigeLivro(const QString& forma);
// The act references the cashier charges for one recognition of the kind.
QStringList Referencias(const QString& forma);
}  // namespace Formas

struct RecEntry {
  int id = 0;     // the card's id
  int firma = 0;  // the card's number
  QString nome;
  QString forma;
  std::optional<int> livro;
  std::optional<int> folha;
};

namespace Reconhecimento {

// Whether the card may join the list: one entry per card (two holders of one
// name are two cards).
bool JaNaLista(const QList<RecEntry>& lista, int cardId);
// The index of the first entry that needs a presence-book page and has none, or -1.
int SemLivro(const QList<RecEntry>& lista);
// Seals each type needs: {type-2 count, type-14 count}.
std::pair<int, int> ContarSelos(const QList<RecEntry>& lista);

// A card of the list was deleted before the confirmation.
QString MensagemFichaExcluida();

// The caption of the card window's "Exibir Recs" button for a list of n entries.
QString LegendaExibirRecs(int n);

// The seal picker: n seals of the type, reserved for this desk; empty when
// the clerk gave up or the stock is short.
using PickSeals = std::function<QStringList(int quantidade, int tipo)>;

// Records the list under a new key: picks the seals of type 2 then 14, and
// writes one row per entry and the seals' use in one transaction. Returns the
// key, or an empty text when the seals were not given (nothing written). A
// failed write releases the picked seals and throws.
QString Confirmar(DbConnection& db, const QList<RecEntry>& lista, const PickSeals& pick, const QString& usuario);

// The presence book: 300 pages a book.
constexpr int kFolhasPorLivro = 300;
struct Pagina {
  int livro = 0;
  int folha = 0;
  bool operator==(const Pagina&) const = default;
};
// The page after the last one handed out (a suggestion; 000/000 shown when
// no book was started yet).
Pagina SugerirPagina(DbConnection& db);
// Takes qtde pages under the counter's lock and returns the first: the next
// free one, or `pedida`, a page the clerk typed over the suggestion (the
// counter then moves past it when it lies beyond). A range that does not fit
// in the rest of a book starts the next one.
Pagina TomarPaginas(DbConnection& db, int qtde, std::optional<Pagina> pedida = std::nullopt);
// The pure step of the counter: the first page of qtde after `ultima`.
Pagina Proxima(const Pagina& ultima, int qtde);

// The rows of a recognition for its stamp, in the order the database gives them.
QList<Carimbo::Firma> Firmas(DbConnection& db, const QString& chave);
// Sum over the rows of what the cashier charges each kind on that date.
FeeAmounts Custas(DbConnection& db, const QList<Carimbo::Firma>& firmas, const QDate& data);

}  // namespace Reconhecimento
