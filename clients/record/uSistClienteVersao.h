#pragma once
// Saving and loading one version of a client. The client row holds the
// document; every save appends a version row with the rest, so that other
// modules keep pointing at the data as they were when they used them.
#include "clients/record/uSistClienteEntidades.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class DbConnection;

struct TSistClienteDados {
    QString cpfCnpj;
    QString nomeCompleto;
    QString genero;  // "MASCULINO" or "FEMENINO"
    qint32 nacionalidade = 0;
    qint32 estadoCivil = 0;
    qint32 profissao = 0;
    std::optional<QStringList> filiacao;
    TEnderecoRef endereco;
    TTelefoneRef telefone;
    QString email;
    QString observacao;
};

// One row of the loading statement.
struct TSistClienteVersaoLinha {
    qint32 id = 0;
    QDateTime data;
    TSistClienteDados dados;
};

namespace SistClienteVersao {
// The braced upper-case GUID that marks a save.
QString NovaChave();
// The saving batch, its statements separated by "\r", for the loaded version
// V (0 or less: a new client). quote turns a text into an SQL literal.
QString SaveSql(qint32 V, const TSistClienteDados& dados, const QString& chave,
                const std::function<QString(const QString&)>& quote);
// Runs the saving batch as one transaction (a savepoint inside one already
// open) and returns the new version id. A deadlock repeats it; after a lost
// connection the key tells whether it had committed. Database errors pass on
// with nothing written.
qint32 Save(DbConnection& db, qint32 V, const TSistClienteDados& dados);
// The clerk's message when a save failed because another client holds the
// same CPF/CNPJ: it names that client; empty for any other failure.
QString DuplicateMessage(DbConnection& db, const std::exception& e, const QString& cpfCnpj);
// The loading statement of version Id.
QString LoadSql(qint32 Id);
// The rows of the loading statement; address and phone read leniently.
QList<TSistClienteVersaoLinha> Load(DbConnection& db, qint32 Id);
}  // namespace SistClienteVersao
