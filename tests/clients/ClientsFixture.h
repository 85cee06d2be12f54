#pragma once
// What the client register's tests share: the fresh schema opened as the
// register's sessions open it, for the windows or for the record alone,
// and one client with every part of the record filled in.
#include <QtTest>

#include "ModuleDesk.h"
#include "TestDatabase.h"
#include "clients/record/uSistClienteEntidades.h"
#include "clients/record/uSistClienteVersao.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace ClientsFixture {

// José D'Ávila, quotes and accents in his names, with address and phone.
inline TSistClienteDados dAvila()
{
    using namespace Qt::StringLiterals;
    TSistClienteDados d;
    d.cpfCnpj = u"529.982.247-25"_s;
    d.nomeCompleto = u"JOSÉ D'ÁVILA"_s;
    d.genero = u"MASCULINO"_s;
    d.nacionalidade = 1;
    d.estadoCivil = 2;
    d.profissao = 8;
    d.filiacao = QStringList{u"MARIA D'ÁVILA"_s, u"JOÃO \"JJ\" D'ÁVILA"_s};
    d.endereco = TEndereco::New();
    d.endereco->cep = u"60115170"_s;
    d.endereco->logradouro = u"RUA SÃO JOSÉ"_s;
    d.endereco->numero = u"12"_s;
    d.endereco->bairro = u"CENTRO"_s;
    d.endereco->cidade = 2304400;
    d.telefone = TTelefone::New();
    d.telefone->area = u"85"_s;
    d.telefone->numero = u"988887777"_s;
    d.email = u"jose@exemplo.com.br"_s;
    d.observacao = u"cliente antigo"_s;
    return d;
}

// The connection to this executable's fresh schema, for a test class to hold.
struct Schema {
    DbConnection db_;

    int count(const QString& sql) { return db_.query(sql).text(0, 0).toInt(); }

    // Opened without strict mode, as the register's sessions run.
    void openSchema()
    {
        db_.setParams(TestDatabase::freshSchema());
        db_.open();
        db_.exec(QStringLiteral("set sql_mode=\"\""));
    }
    void closeSchema()
    {
        db_.close();
        TestDatabase::dropSchema();
    }
    // For the windows: the connection they use and the kernel's dialogs.
    void openForWindows()
    {
        openSchema();
        SetDefaultConnection(&db_);
        InstallDialogKit();
    }
    void closeForWindows()
    {
        SetDefaultConnection(nullptr);
        closeSchema();
    }
};

}  // namespace ClientsFixture
