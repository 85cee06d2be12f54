/*
 * Runs the protocol books from the user's side: asks for dates or positions, calls the numbering
 * code on the default connection and reports the end. With Ctrl held, the day books and registry
 * books are first cut back to a date the user enters, then numbered again from there. Cancelling
 * that question ends the call before anything is changed. Errors from the numbering are not caught
 * here, so the closing message appears only after a run that returned.
 */
#include "core/books/ProtocolBooks.h"

#include <QDate>
#include <functional>
#include <optional>

#include "core/books/DayBook.h"
#include "core/books/RegistryBook.h"
#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/grid/GridPrint.h"
#include "core/kernel/Tipos.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

namespace ProtocolBooks {

namespace {
const QString kConcluido = QStringLiteral("Processo concluido!!!");

// The date after which the book is cut back; none when cancelled or unreadable.
std::optional<QDate> askDate(const QString& title) {
  // An empty v after the call is how a cancelled dialog shows.
  TArrayString v;
  PerguntarValores(title, {QStringLiteral("Data")}, {QStringLiteral("99/99/9999")}, {10}, {TTipos::tpData},
                   {QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}, {}, v);
  if (v.isEmpty()) return std::nullopt;
  // The text must match the format and be a real date: 31/02/2024 is refused with a message.
  const QDate d = QDate::fromString(v.value(0).trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) {
    ShowMessageBox(QStringLiteral("Data inválida."));
    return std::nullopt;
  }
  return d;
}

// bothSides is a function so that the setting is read only once the date question has been
// answered.
void dayBook(DayBook::Kind kind, bool ctrlHeld, const QString& title, const std::function<bool()>& bothSides) {
  DbConnection& db = DefaultConnection();
  if (ctrlHeld) {
    const std::optional<QDate> after = askDate(title);
    if (!after) return;
    // The cut and the run that follows are two transactions. If the run is refused because the
    // book is busy, the deleted days stay deleted.
    DayBook::reset(db, kind, *after);
  }
  DayBook::run(db, kind, bothSides());
  ShowMessageBox(kConcluido);
}

void registryBook(RegistryBook::Book book, bool ctrlHeld, const QString& title) {
  DbConnection& db = DefaultConnection();
  if (ctrlHeld) {
    const std::optional<QDate> after = askDate(title);
    if (!after) return;
    RegistryBook::reset(db, book, *after);
  }
  // The registrations are checked before numbering; the flag tells the check whether the book is
  // the RTD one.
  const QList<RegistryBook::Falta> faltas =
      RegistryBook::check(RegistryBook::registrations(db, book), book == RegistryBook::Book::RTD);
  if (!faltas.isEmpty()) {
    const QString path =
        GridPrint::writeFile(GridPrint::outputFolder(), QStringLiteral("PrintHTML.htm"), RegistryBook::checkPage(faltas));
    GridPrint::openFile(path);
    // Without Ctrl, pending faults stop the run once the page is shown. With Ctrl the user may
    // answer no to correcting them first, and the numbering goes on.
    if (!ctrlHeld) return;
    if (AskYesNo(QStringLiteral("Corrigir pendências primeiro?"))) return;
  }
  RegistryBook::Settings s;
  // Only the exact text SIM turns on both sides; an empty or other value means one side.
  s.bothSides = GetCadastroValue(QStringLiteral("RTDPRTUVR")) == QLatin1String("SIM");
  s.city = GetCadastroValue(QStringLiteral("CADGRLCID"));
  RegistryBook::run(db, book, s);
  ShowMessageBox(QStringLiteral("Operação concluida com sucesso."));
}
}  // namespace

void ProtocoloPRTAPT(bool ctrlHeld) {
  dayBook(DayBook::Kind::Protesto, ctrlHeld, QStringLiteral("Protocolo [PROTESTO]"),
          [] { return GetCadastroValue(QStringLiteral("PRTAPTUVR")) == QLatin1String("SIM"); });
}

// This book uses both sides without asking a setting.
void ProtocoloPRTDST(bool ctrlHeld) {
  dayBook(DayBook::Kind::Distribuicao, ctrlHeld, QStringLiteral("Protocolo [DISTRIBUIÇÃO]"), [] { return true; });
}

// Here Ctrl unlocks the function instead of adding a cut; without it only a notice appears.
void ProtocoloPRTPRT(bool ctrlHeld) {
  if (!ctrlHeld) {
    ShowMessageBox(QStringLiteral("Esta função só é nescessária quando há problema na numeração do livro de "
                                  "Instrumento de Protesto.\r Se esse for o caso, contate o suporte."));
    return;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Instrumento de Protesto"), {QStringLiteral("Livro"), QStringLiteral("Folha")},
                   {QStringLiteral("999999"), QStringLiteral("999")}, {6, 3}, {TTipos::tpInteiro, TTipos::tpInteiro}, {},
                   {}, v);
  if (v.isEmpty()) return;
  bool okLivro = false, okFolha = false;
  const int livro = v.value(0).trimmed().toInt(&okLivro);
  const int folha = v.value(1).trimmed().toInt(&okFolha);
  // A blank field fails the conversion and is refused, but zero is allowed: book 12, leaf 0
  // renumbers from leaf 1 of book 12.
  if (!okLivro || !okFolha || livro < 0 || folha < 0) {
    ShowMessageBox(QStringLiteral("Valor inválido"));
    return;
  }
  DayBook::renumberInstrumentBook(DefaultConnection(), livro, folha);
  ShowMessageBox(kConcluido);
}

void ProtocoloRTD(bool ctrlHeld) { registryBook(RegistryBook::Book::RTD, ctrlHeld, QStringLiteral("Protocolo [RTD]")); }

// When the setting joins both protocols, this book is not run by itself and the user is sent to
// the RTD one.
void ProtocoloRPJ(bool ctrlHeld) {
  if (GetCadastroValue(QStringLiteral("RTDRPJUNI")) == QLatin1String("SIM")) {
    ShowMessageBox(QStringLiteral("    Os protocolos do RTD e RCPJ estão unificados.\r    Encerre o RTD."));
    return;
  }
  registryBook(RegistryBook::Book::RPJ, ctrlHeld, QStringLiteral("Protocolo [RCPJ]"));
}

}  // namespace ProtocolBooks
