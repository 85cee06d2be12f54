#pragma once
// The party tree of a power of attorney as the register keeps it: grantors,
// grantees and witnesses on the top level, representatives, attorneys-in-fact
// and signers at request under the grantor they act for.
#include <QString>
#include <QStringList>
#include <QVector>

#include "notes/procuracao/ProcuracaoTexto.h"

// Whether the figure is one of the top level.
bool FiguraDoTopo(const QString& figura);
// The order of a top-level row in the list: 1 grantor, 2 grantee, 3 witness (0 otherwise).
int LevelOrdem(const QString& figura);

// The figures offered for the entry panel, seen from the current row (none
// when the set is empty). A grantor that others act for stays a grantor
// while they are there.
QStringList FigurasPermitidas(const QVector<ParteProcuracao>& partes, const ParteProcuracao* atual, bool editando);

// The row "Adicionar" appends: the next node number, under the current row.
ParteProcuracao NovaParte(const QVector<ParteProcuracao>& partes, const ParteProcuracao* atual);

// The tree rules applied before a row is stored in the set.
void AjustarParte(ParteProcuracao& parte);

// "Confirmar": empty when the row may be stored, else the message.
QString ValidarParte(const ParteProcuracao& parte);
// The CPF/CNPJ as stored: formatted when valid, else as typed.
QString CpfCnpjDigitado(const QString& texto);

// The rows "Apagar" removes with the row at `index`: itself and, for a
// grantor, the rows that act for it. Indexes in ascending order.
QVector<int> PartesApagadas(const QVector<ParteProcuracao>& partes, int index);
