#pragma once
// Protest or return of the titles whose deadline has run: the list of due
// titles, the protest date, the protest-book positions and return process
// numbers, and the stored step (one update and one audit row per title).
// Positions and process numbers are taken again under the protest book's
// lock when the step is stored, so two desks never write the same ones.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/kernel/BookPosition.h"

class DbConnection;

struct TituloProtestar {
  qint64 id = 0;
  int numero = 0;
  QDate data;
  QString especieSigla;
  QString titNumero;
  QString valorProtestado;  // decimal text as stored
  QString devDoc, devNome, apresDoc;
  QString eletronico;  // proc_eletronico
  QString notForma;
  QDate notData, notArEnvio;
  QDate tempDataLimite;  // the deadline proper (null: not notified)
  QDate dataPT;          // fourth business day after the notification
  QDate dvData;          // return request
  QString vrsAcrescimo;
  QDate dataLimite;  // the date used for ordering and dating
  QString solucao;   // "PT", "DV" or empty

  // Result of the step.
  QDate rsData;
  QString rsSelo, rsSeloDg;
  int rsProcesso = 0;
  int rsLivro = 0, rsFolha = 0, rsFolhan = 0;
  QString rsFlado;
  QString rsAlegou;

  bool cda() const { return especieSigla.trimmed() == QLatin1String("CDA"); }
  bool temPedidoDevolucao() const { return dvData.isValid(); }
  bool isEletronico() const { return eletronico.trimmed() == QLatin1String("SIM"); }
  // "PROTESTADO" for "PT", "DEVOLVIDO" for "DV".
  QString rsStatus() const;
  // "L:001 F:002:V" for a protest, the process "000012" for a return.
  QString rsEscrituracao() const;
};

namespace ProtestoProtestar {
// The irregularity texts of the return dialog; the first two characters are the code.
const QStringList& irregularidades();

// The titles due for protest or return, with their computed dates.
QString listaSql();
// The list as the window shows it: by AP_DataLimite, Numero; "PT" for titles
// without a return request, "DV" for the others.
QList<TituloProtestar> carregar(DbConnection& db);

// The protest date: the first day after the deadline that is neither a
// weekend day nor a holiday (holidays in a row are all skipped).
QDate dataProtesto(const QDate& limite, const std::function<bool(const QDate&)>& feriado);

// The last protest-book position (book 1, leaf 1, count 1 when none) with
// the book limits of the settings "PRTPRTMNL", "PRTPRTMNF", "PRTPRTUVR".
TPaginacao ultimaPosicao(DbConnection& db, const TPaginacao& limites);
TPaginacao limitesDoLivro();
// "select ifnull(max(dv_processo),1) ...": the next return is this plus one.
int baseProcessoDevolucao(DbConnection& db);

// Gives the "PT" rows their book positions after `posicao` and the "DV" rows
// the process numbers after `baseProcesso`, in row order. Throws Exception
// (rows unchanged) when the book limits are not positive.
void numerar(QList<TituloProtestar>& selecao, TPaginacao posicao, int baseProcesso);

// The selection in the confirmation's order: "DV" before "PT", then
// AP_DataLimite, Numero.
void ordenarSelecao(QList<TituloProtestar>& selecao);

// The script that stores the step: per row the title's update, its audit
// row and the use of its seals.
QString script(DbConnection& db, const QList<TituloProtestar>& selecao, const QString& usuario);
// The audit text of one row.
QString auditoria(const TituloProtestar& t);

// Stores the step as one transaction under the protest book's lock: checks
// that every title is still "APONTADO", numbers the selection again from the
// stored book and processes, and sends the script. On success the selection
// holds what was stored; on failure it throws and nothing is stored.
void confirmar(DbConnection& db, QList<TituloProtestar>& selecao, const TPaginacao& limites, const QString& usuario);

// The electronic title returned for an irregularity: its own unit.
void marcarIrregular(DbConnection& db, qint64 id, const QString& codigo);
}  // namespace ProtestoProtestar
