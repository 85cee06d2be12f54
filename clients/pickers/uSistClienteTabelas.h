#pragma once
// The built-in code tables of the client versions: marital state,
// nationality (country) and profession. The codes are what the versions
// store; the words are how the register shows them.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace SistClienteTabelas {
// Marital state 1 to 6; any other code has no words.
QString EstadoCivilCaption(qint32 Codigo);
QString EstadoCivilMasculino(qint32 Codigo);
QString EstadoCivilFeminino(qint32 Codigo);
QList<qint32> EstadoCivilCodigos();

// Country names, and the codes in the order of the nationality list.
QString Pais(qint32 Codigo);
QString NacionalidadeMasculino(qint32 Codigo);
QString NacionalidadeFeminino(qint32 Codigo);
QList<qint32> PaisCodigos();

// Profession names (mixed case); codes without a name give empty text.
QString Profissao(qint32 Codigo);
// The codes the profession list offers, ascending, 999 last.
QList<qint32> ProfissaoListaCodigos();
// The codes that have a name, in the table's order.
QList<qint32> ProfissaoCodigos();
// The distinct named professions in upper case, in alphabetical order
// (accents ignored): the pick list of other registers.
QStringList ProfissoesMaiusculas();
}  // namespace SistClienteTabelas
