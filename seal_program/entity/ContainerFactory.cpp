/*
 * Builds the entity containers: each factory method only names its entity type, and make adds the
 * data module and the page size.
 */
#include "seal_program/entity/ContainerFactory.h"

namespace SealProgram {

namespace {
// Each call gives a new container, but all hold a reference to the one TDModule, so none may be
// used after FreeInstance.
template <class T>
std::shared_ptr<TObjectSet<T>> make() {
  return std::make_shared<TObjectSet<T>>(TDModule::GetInstance(), TContainerFactory::kPageSize);
}
}  // namespace

std::shared_ptr<TObjectSet<Tdb_sist_cliente_historico>> TContainerFactory::db_sist_cliente_historico() {
  return make<Tdb_sist_cliente_historico>();
}
std::shared_ptr<TObjectSet<Tdb_sist_usuario>> TContainerFactory::db_sist_usuario() { return make<Tdb_sist_usuario>(); }
std::shared_ptr<TObjectSet<Tcaixa_mov_atendimento>> TContainerFactory::caixa_mov_atendimento() {
  return make<Tcaixa_mov_atendimento>();
}
std::shared_ptr<TObjectSet<Tcaixa_mov_itens>> TContainerFactory::caixa_mov_itens() { return make<Tcaixa_mov_itens>(); }
std::shared_ptr<TObjectSet<Tcaixa_atos>> TContainerFactory::caixa_atos() { return make<Tcaixa_atos>(); }

}  // namespace SealProgram
