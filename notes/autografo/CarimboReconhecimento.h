#pragma once
// The recognition stamp for the matrix printer: the bytes of one job, from
// values only, so that the same recognition always gives the same bytes.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "cashier/fees/FeeComputation.h"

namespace Carimbo {

struct Firma {
  QString forma;
  QString nome;
};

struct Dados {
  QString razao;         // CADGRLRZO
  QString cnpj;          // CADGRLCNP
  QString fone;          // CADGRLFAX
  QString cidade;        // CADGRLCID
  QString subscrevente;  // the clerk who signs
  QString chave;         // the recognition key
  QDate hoje;
  QList<Firma> firmas;   // in the order the rows were read
  FeeAmounts custas;     // summed over the rows
};

// "janeiro" … "dezembro", whatever the desk's locale.
QString MesExtenso(int mes);
// The recognition sentence, accents kept, with the closing date.
QString Frase(const QList<Firma>& firmas, const QString& cidade, const QDate& hoje);
// The fee line: each amount with a decimal point.
QString LinhaCustas(const FeeAmounts& custas);
// The whole job, ESC "q" at the end.
QByteArray Bytes(const Dados& d);

}  // namespace Carimbo
