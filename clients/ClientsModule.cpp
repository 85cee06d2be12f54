/*
 * Points the users register's ProfessionNames hook at the clients' upper-case profession list.
 */
#include "clients/ClientsModule.h"

#include "clients/pickers/uSistClienteTabelas.h"
#include "core/login/sist_LoginUsuarios_Unit.h"

void InstallClientLookups()
{
    UsersRegisterSeams::ProfessionNames = [] { return SistClienteTabelas::ProfissoesMaiusculas(); };
}
