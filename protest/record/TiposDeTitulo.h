#pragma once
// Kinds of title: the full names the register offers and the abbreviations
// the CRA files and the distribution office carry.
#include <QString>
#include <QStringList>

// The full name of the first kind, in table order, whose abbreviation is
// exactly Sigla (case and blanks count); empty for any other text.
QString GetEspecieNome(const QString& Sigla);
// The abbreviation of the kind whose full name is exactly Nome; empty otherwise.
QString GetEspecieSigla(const QString& Nome);

namespace Especies {
struct Especie {
  const char* siglaParaNome;  // the abbreviation read from files
  const char* nomeParaSigla;  // the abbreviation written for the name
  const char* nome;
};
// The 53 kinds in table order.
const QList<Especie>& tabela();
// The 53 full names sorted as the register's kind box lists them.
QStringList nomesOrdenados();
}  // namespace Especies
