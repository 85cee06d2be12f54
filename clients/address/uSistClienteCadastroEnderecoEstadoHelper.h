#pragma once
// The Brazilian states by their two-digit IBGE codes, plus 0 for a state
// that was not given.
#include <QList>
#include <QString>
#include <QtGlobal>

class TEstadoHelper {
public:
    TEstadoHelper() = delete;

    // Upper-case name ("CEARÁ" for 23, "NÃO ESPECIFICADO" for 0); empty for
    // any other number.
    static QString GetNome(qint32 Codigo);
    // Two-letter abbreviation ("CE" for 23, "NE" for 0); empty otherwise.
    static QString GetSigla(qint32 Codigo);
    // The 28 codes in the order of the state pick list: alphabetical by
    // name, the unspecified state last.
    static QList<qint32> GetCodigos();
    // True for the 27 federative units (0 is not one).
    static bool IsUnidadeFederativa(qint32 Codigo);
};
