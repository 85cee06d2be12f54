#pragma once
// The words of a real-estate act's book and type, and the numbers of new
// matrices and acts from what the acts table already holds.
#include <QString>

class DbConnection;

// 0 matrix book, 1 auxiliary book.
enum TLivroTipo : int { ltMatricula = 0, ltAuxiliar = 1 };
// 0 opening, 1 registration, 2 annotation.
enum TAtoTipo : int { atAbertura = 0, atRegistro = 1, atAverbacao = 2 };

struct TAtoRef {
  TLivroTipo livro = ltMatricula;
  int numero = 0;
  TAtoTipo tipo = atAbertura;
  int ato = 0;
};

QString AtoTipoToStr(TAtoTipo tipo);
// Any other text gives the opening.
TAtoTipo StrToAtoTipo(const QString& text);
QString LivroTipoToStr(TLivroTipo livro);
// Any other text gives the matrix book.
TLivroTipo StrToLivroTipo(const QString& text);

// Saved acts of every protocol; db null: the data module's connection.
// The act with that book, number and act number (its type not compared); 0 when none.
int GetAtoID(const TAtoRef& ref, DbConnection* db = nullptr);
// The book's highest number plus 1.
int GetProximoNumero(const TAtoRef& ref, DbConnection* db = nullptr);
// The highest act number of that book and number plus 1.
int GetProximoAto(const TAtoRef& ref, DbConnection* db = nullptr);
