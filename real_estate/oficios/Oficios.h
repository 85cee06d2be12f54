#pragma once
// The list and the deletion of received official letters. The list shows one
// line per asset line and one for a letter without any; its statements read
// a join whose columns have one name each, so the search form's conditions
// and orders (which name a column without its table) mean the letter's `id`
// and `numero`.
#include <QString>

class DbConnection;

namespace Oficios {

// The joined rows the list reads.
QString listSource();
QString countStatement(const QString& filter);
QString pageStatement(const QString& filter, const QString& order, int first, int limit);

enum class Exclusao { Excluido, RecusadoCnib, Falhou };
QString recusaCnibText();
QString falhaText();
// Deletes the letter and its asset lines in one transaction; a letter of
// origin "CNIB" is refused.
Exclusao excluir(DbConnection& db, int id);

}  // namespace Oficios
