#pragma once
// The properties of a receipt book: the property search by one of ten fields
// and seven operators, each mapped to its SQL through a fixed table (a name
// from config.ini only chooses a row), the house-number split and the write
// of the book's attachments in one transaction.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/db/DbConnection.h"

struct RealSelecionado {
  int id = 0;  // attachment row; 0 for a property added in the window
  int db_ri_04_real_id = 0;
  int indicador = 0;
  QString matricula;
  QString descricao;
  bool apagar = false;
};

struct NumeroSeparado {
  std::optional<qint64> numero;  // the digits; none when there are none
  QString letra;                 // every other character, in order
};

namespace RealEntrada {
QStringList Campos();
QStringList Operadores();
QString CampoPadrao();     // "Denominação"
QString OperadorPadrao();  // "contém"
// The field that turns "Derivações" on.
bool CampoComDerivacoes(const QString& campo);

// The condition of the search; nullopt when the field or the operator is not
// one of the lists (nothing is built from such a name).
std::optional<QString> Condicao(DbConnection& db, const QString& campo, const QString& operador,
                                const QString& valor, bool derivacoes);
// The search's statement: one row per record, ordered by registration number.
QString BuscaSql(const QString& condicao);

NumeroSeparado SepararNumero(const QString& numero);
// "zone/00000".
QString Matricula(const QString& zona, const QString& numero);
// Street name, ", ", house number, ", ", neighbourhood.
QString Descricao(const QString& nome, const QString& numero, const QString& bairro);

// The book's attachments, none marked.
QList<RealSelecionado> Ler(DbConnection& db, int talao);
// The statements of "Confirmar", in list order.
QString ConfirmarScript(int talao, const QList<RealSelecionado>& lista);
void Confirmar(DbConnection& db, int talao, const QList<RealSelecionado>& lista);
}  // namespace RealEntrada
