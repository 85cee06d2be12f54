#pragma once
// The working position of one protocol book during one numbering run, and the
// step that carries an entry past the end of a side, a leaf or a book.
#include <QDate>
#include <QString>

struct TLivro {
  QDate Data;  // the calendar day being processed
  int Livro = 1;
  int Folha = 1;
  // Entry within the leaf, both sides together: 1..MaximoNaFolha on the
  // front, MaximoNaFolha+1..2*MaximoNaFolha on the back.
  int FolhaN = 0;
  QString FolhaLado;  // "" front, "V" back
  int MaximoNoLivro = 300;
  int MaximoNaFolha = 12;
  int CoeficienteVerso = 1;  // 2 when both sides of a leaf are used
};

// The caller adds one to FolhaN first; the step carries the overflow into
// Folha and Livro and sets FolhaLado. Throws Exception (record unchanged)
// when a maximum is zero or less.
void NextProtocolBookPosition(TLivro& livro);
