#pragma once
// The refusal codes a clerk picks for a title of a remittance.
#include <QStringList>

// Each as code, " - ", text, in code order (71 entries).
QStringList DistributionIrregularityCodes();
