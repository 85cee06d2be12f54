#pragma once
// The distribution register's list as the schema check sees it: the orders
// and prefix searches a clerk uses, each served by an index.
#include "core/controller/ListCatalog.h"

namespace DistribuicaoListas {
ListCatalog::RegisterList Registro();
}
