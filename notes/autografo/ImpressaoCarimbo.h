#pragma once
// How a desk prints a recognition's stamp ([PARAMS] REC_TIPO) and the matrix
// job itself, apart from the questions the window asks.
#include <QDate>
#include <QString>
#include <QStringList>

#include "notes/autografo/CarimboReconhecimento.h"

class DbConnection;

namespace ImpressaoCarimbo {

enum class Tipo { Matricial, Etiqueta100x050, Etiqueta090x030, SemImpressao, Desconhecido };
// Missing or empty counts as the matrix printer.
Tipo TipoDe(const QString& recTipo);
// "Matricial,Etiqueta 090x030,Etiqueta 100x050,Sem Impressão"
QString Opcoes();
// The label report of the kind, 0 for the others.
int RelatorioEtiqueta(Tipo t);

inline QString MensagemChaveNaoEncontrada() { return QStringLiteral("Chave não encontrada. Operação cancelada!"); }
QString MensagemFalhaImpressora(const QString& impressora, const QString& erro);

// The stamp's data: the rows of the key, the office settings, today's date
// and the fees of the rows. `firmas` empty when the key has no row.
Carimbo::Dados Montar(DbConnection& db, const QString& chave, const QString& subscrevente, const QDate& hoje);

// Sends the job to the printer of that name (RawPrinterSeam); false with the
// printer's message when it failed.
bool Enviar(const QByteArray& bytes, const QString& impressora, QString* erro);

}  // namespace ImpressaoCarimbo
