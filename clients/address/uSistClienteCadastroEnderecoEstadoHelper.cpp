/*
 * Looks up Brazilian states in one fixed table of code, abbreviation and name. The name,
 * abbreviation and validity queries all go through find, which gives null for a code outside the
 * table; GetCodigos walks the same table, so its row order is the order callers see. Row 0 is an
 * ordinary hit for the name and abbreviation, and only IsUnidadeFederativa shuts it out.
 */
#include "clients/address/uSistClienteCadastroEnderecoEstadoHelper.h"

#include <array>

namespace {
struct Estado {
    qint32 codigo;
    const char* sigla;
    const char* nome;  // UTF-8
};

// In pick-list order.
constexpr std::array<Estado, 28> kEstados{{
    {12, "AC", "ACRE"},
    {27, "AL", "ALAGOAS"},
    {16, "AP", "AMAPÁ"},
    {13, "AM", "AMAZONAS"},
    {29, "BA", "BAHIA"},
    {23, "CE", "CEARÁ"},
    {53, "DF", "DISTRITO FEDERAL"},
    {32, "ES", "ESPÍRITO SANTO"},
    {52, "GO", "GOIÁS"},
    {21, "MA", "MARANHÃO"},
    {51, "MT", "MATO GROSSO"},
    {50, "MS", "MATO GROSSO DO SUL"},
    {31, "MG", "MINAS GERAIS"},
    {15, "PA", "PARÁ"},
    {25, "PB", "PARAÍBA"},
    {41, "PR", "PARANÁ"},
    {26, "PE", "PERNAMBUCO"},
    {22, "PI", "PIAUÍ"},
    {33, "RJ", "RIO DE JANEIRO"},
    {24, "RN", "RIO GRANDE DO NORTE"},
    {43, "RS", "RIO GRANDE DO SUL"},
    {11, "RO", "RONDÔNIA"},
    {14, "RR", "RORAIMA"},
    {42, "SC", "SANTA CATARINA"},
    {35, "SP", "SÃO PAULO"},
    {28, "SE", "SERGIPE"},
    {17, "TO", "TOCANTINS"},
    {0, "NE", "NÃO ESPECIFICADO"},
}};

// A linear scan is enough for 28 rows. The pointer leads into the constant table, so it stays
// valid and is never freed.
const Estado* find(qint32 codigo)
{
    for (const Estado& e : kEstados)
        if (e.codigo == codigo)
            return &e;
    return nullptr;
}
}  // namespace

QString TEstadoHelper::GetNome(qint32 Codigo)
{
    const Estado* e = find(Codigo);
    // The names carry accents stored as UTF-8, so decoding them as Latin-1 would garble "CEARÁ".
    return e ? QString::fromUtf8(e->nome) : QString();
}

QString TEstadoHelper::GetSigla(qint32 Codigo)
{
    const Estado* e = find(Codigo);
    return e ? QString::fromLatin1(e->sigla) : QString();
}

QList<qint32> TEstadoHelper::GetCodigos()
{
    QList<qint32> codigos;
    codigos.reserve(qsizetype(kEstados.size()));
    for (const Estado& e : kEstados)
        codigos.append(e.codigo);
    return codigos;
}

bool TEstadoHelper::IsUnidadeFederativa(qint32 Codigo)
{
    // The test for 0 has to come on top of find, because 0 has a row of its own: 23 gives true, 0
    // and 99 give false.
    return Codigo != 0 && find(Codigo) != nullptr;
}
