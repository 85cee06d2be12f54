/*
 * Hands out a new object set on each call, built by one shared template helper over the current
 * connection. That connection is looked up during the call: the one given to SetConnection if
 * there is one, otherwise the mapping module's database.
 */
#include "core/entity/TDBContainerFactory.h"

#include "core/data/MappingModule.h"

namespace {
// Held but not owned: whoever sets it keeps it alive while it is in use, and setting null goes
// back to the module's database.
DbConnection* g_connection = nullptr;
constexpr int kPageSize = 100;

template <class T>
std::shared_ptr<TContainerObjectSet<T>> make(int pageSize) {
  return std::make_shared<TContainerObjectSet<T>>(TDBContainerFactory::Connection(), pageSize);
}
}  // namespace

void TDBContainerFactory::SetConnection(DbConnection* connection) { g_connection = connection; }

DbConnection& TDBContainerFactory::Connection() {
  return g_connection ? *g_connection : TDModule::GetInstance().DataBase();
}

std::shared_ptr<TContainerObjectSet<Tdb_sist_cliente>> TDBContainerFactory::db_sist_cliente() {
  return make<Tdb_sist_cliente>(kPageSize);
}
std::shared_ptr<TContainerObjectSet<Tdb_sist_usuario>> TDBContainerFactory::db_sist_usuario() {
  return make<Tdb_sist_usuario>(kPageSize);
}
std::shared_ptr<TContainerObjectSet<Tdb_atendimento>> TDBContainerFactory::db_atendimento() {
  return make<Tdb_atendimento>(kPageSize);
}
std::shared_ptr<TContainerObjectSet<Tdb_atendimento_atos>> TDBContainerFactory::db_atendimento_atos() {
  return make<Tdb_atendimento_atos>(kPageSize);
}
std::shared_ptr<TContainerObjectSet<Tdb_protesto>> TDBContainerFactory::db_protesto() {
  return make<Tdb_protesto>(kPageSize);
}
std::shared_ptr<TContainerObjectSet<Tdb_protesto>> TDBContainerFactory::db_protesto(int offset) {
  return make<Tdb_protesto>(offset);
}
