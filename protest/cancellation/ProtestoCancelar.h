#pragma once
// Cancellation of protests: the protocol numbers asked, the checks that the
// titles can be cancelled together, the seals and process numbers of each
// title, and the stored step (one update and one audit row per title).
// Process numbers are taken again under the cancellation lock when the step
// is stored, so two desks never write the same one.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

struct TituloCancelar {
  qint64 id = 0;
  int numero = 0;
  QString situacao;
  QString devNome, devDoc, apresNome;
  QString titNumero;  // title kind's abbreviation, a blank and the title's number
  QString titVenc;
  QString especieSigla;

  QDate caData;
  QString caSelo, caSeloDg;
  int caProcesso = 0;
  // Seals of earlier acts taken only now ("CDA" titles); empty: nothing to add.
  QString apSelo, apSeloDg, ptSelo, ptSeloDigitalizacao;

  bool cda() const { return especieSigla.trimmed() == QLatin1String("CDA"); }
};

namespace ProtestoCancelar {
// A comma-separated list of whole numbers, blanks around them allowed.
bool lerProtocolos(const QString& resposta, QList<int>& numeros);
QString leituraSql(const QList<int>& numeros);
QList<TituloCancelar> ler(DbConnection& db, const QList<int>& numeros);
// The refusal of the batch (its message), or empty when it can be cancelled.
QString recusa(const QList<TituloCancelar>& titulos);
// N = n + k × c seals of each type, k = 2 with "PRTAPTSEL" = "SIM", else 1.
int selosNecessarios(const QList<TituloCancelar>& titulos, bool seloApontamento);
// The highest stored cancellation process (0 when none).
int baseProcesso(DbConnection& db);
// Gives each title its process (base + position) and seals in the picker's
// order: the cancellation seal, then for "CDA" titles the entry seal (only
// with seloApontamento) and the protest seal; the r-th type-1 seal.
void preparar(QList<TituloCancelar>& titulos, int base, const QStringList& selos5, const QStringList& selos1,
              bool seloApontamento);
// The seals of both types that the prepared titles do not use.
QStringList selosNaoUsados(const QList<TituloCancelar>& titulos, const QStringList& selos, int tipo);

QString auditoria(const TituloCancelar& t);
QString script(DbConnection& db, const QList<TituloCancelar>& titulos, const QString& usuario);
// Stores the cancellation in one transaction under its lock: the titles
// must still be "PROTESTADO"; processes are numbered again from the stored
// ones and the date is the server's. On success the list holds what was
// stored; on failure it throws and nothing is stored.
void confirmar(DbConnection& db, QList<TituloCancelar>& titulos, const QString& usuario);
}  // namespace ProtestoCancelar
