#pragma once
// The numbering of a public power of attorney: book, leaves and act number
// proposed from the last act, checked again and stored with the date, the
// clerk and the two seals in one transaction.
#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>

#include "cashier/seals/SealReservations.h"

class DbConnection;

// A book holds this many leaves.
constexpr int kFolhasPorLivro = 300;

// Where the last act of the table stands (0 where the table has none).
struct UltimaPaginacao {
  int livro = 0;   // the largest book as a number
  int folhaf = 0;  // the largest last leaf within that book
  int numero = 0;  // the largest act number of any book
};

struct PaginacaoProcuracao {
  int livro = 1;
  int folhaI = 1;
  int folhaF = 1;
  int numero = 1;
  QString selo;     // type 6
  QString selo_bc;  // type 1
};

// The next act after `ultima` for a deed of `paginas` leaves: the next leaf of
// the last book, or leaf 1 of the next book when the deed would not end
// within the book.
PaginacaoProcuracao ProporPaginacao(const UltimaPaginacao& ultima, int paginas);

// What the table holds now.
UltimaPaginacao LerUltimaPaginacao(DbConnection& db);

// The proposal for the power of attorney `id`: its stored numbers and seals
// when it was finalised before (`finalizada` true), else the next act.
PaginacaoProcuracao LerPaginacao(DbConnection& db, int id, int paginas, bool* finalizada = nullptr);

// The dialog's checks, in order; empty when the input may be stored.
QString ValidarFinalizacao(const QString& livro, const QString& folhaI, const QString& folhaF, const QString& selo6);

// "05 de março de 2019", with the Portuguese month names whatever the locale.
QString DataLavratura(const QDate& data);

// What the clerk confirmed.
struct FinalizacaoProcuracao {
  int id = 0;
  QString numero;  // the texts of the dialog's boxes
  QString livro;
  QString folhaI;
  QString folhaF;
  QDate data;
  QString escrevente_nome;  // as listed; stored capitalised
  QString escrevente_funcao;
  QString selo;
  QString selo_bc;
};

// The date and clerk the row held before (empty for a first finalisation).
struct FinalizacaoAnterior {
  QDate data;
  QString escrevente_nome;
  QString escrevente_funcao;
};

enum class ResultadoFinalizacao { Gravada, PaginacaoUtilizada };

inline const QString kPaginacaoUtilizada = QStringLiteral("Paginação já utilizado por outro usuário.");

// Stores the finalisation. In one transaction that locks the row and the
// last act: the number and the leaves are refused (PaginacaoUtilizada, nothing
// written) when another act holds the number or any of the leaves in that
// book, the row is updated, and the seals that are new to the act are used
// (they must be reserved for `holder`). `anterior` receives what the row held.
ResultadoFinalizacao GravarFinalizacao(DbConnection& db, const FinalizacaoProcuracao& f,
                                       FinalizacaoAnterior* anterior = nullptr,
                                       const SealHolder& holder = SealHolder::current());

// The replacements the texts take after a finalisation, in order: the four
// placeholders, and for a re-finalisation that changed the date or the clerk
// the former date, name and function by the new ones.
QVector<QPair<QString, QString>> SubstituicoesFinalizacao(const FinalizacaoAnterior& anterior,
                                                          const FinalizacaoProcuracao& f);

// The numbering caption written by the finalisation (six-digit act number).
QString LegendaFinalizacao(const FinalizacaoProcuracao& f);
// The caption of a reopened deed (seven-digit act number).
QString LegendaReabrir(const QString& numero, const QString& livro, const QString& folhaI, const QString& folhaF);
