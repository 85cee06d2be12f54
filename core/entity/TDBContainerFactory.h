#pragma once
// Containers of the entities on the mapping layer's connection; the caller
// holds the container, which ends with its last reference.
#include <memory>

#include "core/entity/Entities.h"
#include "core/entity/ObjectSet.h"
#include "core/entity/Tdb_protesto.h"

class DbConnection;

class TDBContainerFactory {
 public:
  static std::shared_ptr<TContainerObjectSet<Tdb_sist_cliente>> db_sist_cliente();
  static std::shared_ptr<TContainerObjectSet<Tdb_sist_usuario>> db_sist_usuario();
  static std::shared_ptr<TContainerObjectSet<Tdb_atendimento>> db_atendimento();
  static std::shared_ptr<TContainerObjectSet<Tdb_atendimento_atos>> db_atendimento_atos();
  static std::shared_ptr<TContainerObjectSet<Tdb_protesto>> db_protesto();
  // offset is the page size: -1 reads every matching title at once.
  static std::shared_ptr<TContainerObjectSet<Tdb_protesto>> db_protesto(int offset);

  // Tests and tools: the connection the containers use (default: the mapping module's).
  static void SetConnection(DbConnection* connection);
  static DbConnection& Connection();
};
