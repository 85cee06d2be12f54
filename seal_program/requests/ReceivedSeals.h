#pragma once
// The digital seals received from the court, as the tiles list them: one
// type, perhaps one request (by its serial) and one range of seal numbers.
#include <QString>
#include <vector>

#include "seal_program/data/DModule.h"

namespace SealProgram {

struct ReceivedSealFilter {
  QString solicitacao;
  int tipo = 1;
  QString serieInicial;
  QString serieFinal;
};

struct ReceivedSeal {
  int id = 0;
  int codigo = 0;
  QString selo;  // serie, a hyphen and validador
};

// The statement and its values; the range applies only when both ends are given.
QString ReceivedSealsSql(const ReceivedSealFilter& f, TParams& params);
// The seals in type and number order.
std::vector<ReceivedSeal> ListReceivedSeals(TDModule& dm, const ReceivedSealFilter& f);

}  // namespace SealProgram
