#pragma once
// The protest register's list as the schema check sees it: the orders and
// prefix searches a clerk uses, each served by an index of tb_protesto.
#include "core/controller/ListCatalog.h"

namespace ProtestoListas {
ListCatalog::RegisterList Registro();
}
