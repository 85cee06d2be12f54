/*
 * Writes and reads client versions through DbConnection. Save makes a key, has SaveSql build one
 * batch around it, and runs that batch in a transaction or savepoint, repeating it on conflicts.
 * The key ties the steps together: it finds the client row inside the batch, and after a lost
 * connection it shows whether the earlier attempt was committed. Load turns the rows of LoadSql
 * back into the same data structure, and DuplicateMessage explains a save refused because of the
 * document.
 */
#include "clients/record/uSistClienteVersao.h"

#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"
#include "core/db/WriteRetry.h"

#include <QUuid>

namespace {
// The flag decides, not the text: an absent value is stored as SQL null, while an empty list of
// names is present and is stored as the quoted text "[]".
QString jsonOrNull(const QString& json, bool present,
                   const std::function<QString(const QString&)>& quote)
{
    return present ? quote(json) : QStringLiteral("null");
}

// A column missing from the result and a null value both give empty text, so the numeric fields
// read through it become 0.
QString text(const DbResult& r, int row, const char* col)
{
    const int c = r.columnIndex(QString::fromLatin1(col));
    return c >= 0 && !r.isNull(row, c) ? r.text(row, c) : QString();
}
}  // namespace

QString SistClienteVersao::NovaChave()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Only builds the text and runs nothing. The statements depend on each other and must run in this
// order on one connection, because @Id and last_insert_id() belong to the session.
QString SistClienteVersao::SaveSql(qint32 V, const TSistClienteDados& d, const QString& chave,
                                   const std::function<QString(const QString&)>& quote)
{
    const QString G = quote(chave);
    const QString doc = quote(d.cpfCnpj);
    const auto code = [&](qint32 n) { return quote(QString::number(n)); };
    QStringList sql;
    // For a new client the row is inserted. Otherwise V is a version id, not a client id, so the
    // subquery first finds the client that owns it; with V = 15 belonging to client 7, row 7 gets
    // the new key and document.
    if (V <= 0)
        sql << QStringLiteral("insert into db_sist_cliente set chave = ") + G +
                   QStringLiteral(",cpfCnpj = ") + doc + QLatin1Char(';');
    else
        sql << QStringLiteral("update db_sist_cliente set chave = ") + G +
                   QStringLiteral(", cpfCnpj = ") + doc +
                   QStringLiteral(" where id = (select db_sist_cliente_id from "
                                  "db_sist_cliente_historico where id = ") +
                   QString::number(V) + QStringLiteral(");");
    // Both branches above have just written the key, so this finds the client's id whether the row
    // was inserted or updated. MySQL ignores case in variable names: @Id here and @id below are
    // the same variable.
    sql << QStringLiteral("set @Id = (select id from db_sist_cliente where chave = ") + G +
               QStringLiteral(");");
    // A version row is added even when an existing client is edited; earlier versions are left as
    // they were.
    sql << QStringLiteral("insert into db_sist_cliente_historico set") +
               QStringLiteral("  db_sist_cliente_id = @id") + QStringLiteral(", data = now()") +
               QStringLiteral(", nomeCompleto = ") + quote(d.nomeCompleto) +
               QStringLiteral(", genero = ") + quote(d.genero) +
               QStringLiteral(", nacionalidade = ") + code(d.nacionalidade) +
               QStringLiteral(", estadoCivil = ") + code(d.estadoCivil) +
               QStringLiteral(", profissao = ") + code(d.profissao) +
               QStringLiteral(", filiacao = ") +
               jsonOrNull(d.filiacao ? SistClienteJson::FiliacaoToString(*d.filiacao) : QString(),
                          d.filiacao.has_value(), quote) +
               QStringLiteral(", endereco = ") +
               jsonOrNull(d.endereco ? d.endereco->ToString() : QString(), bool(d.endereco), quote) +
               QStringLiteral(", telefone = ") +
               jsonOrNull(d.telefone ? d.telefone->ToString() : QString(), bool(d.telefone), quote) +
               QStringLiteral(", email = ") + quote(d.email) + QStringLiteral(", observacao = ") +
               quote(d.observacao) + QLatin1Char(';');
    // Must follow the version insert directly, as it returns the id generated last; for a new
    // client an earlier position would return the client's id instead.
    sql << QStringLiteral("select last_insert_id();");
    return sql.join(QLatin1Char('\r'));
}

qint32 SistClienteVersao::Save(DbConnection& db, qint32 V, const TSistClienteDados& dados)
{
    // Made once, outside the repeated function, so that a rerun looks for the same key the first
    // attempt wrote.
    const QString chave = NovaChave();
    const QString sql = SaveSql(V, dados, chave, [&db](const QString& t) { return db.quote(t); });
    bool sent = false;
    return db.withRecovery([&]() -> qint32 {
        // Repeated after a lost connection: the key is in the client row
        // exactly when the earlier attempt committed.
        if (sent) {
            const DbResult done = db.query(
                QStringLiteral("select max(b.id) from db_sist_cliente a join db_sist_cliente_historico b"
                               " on b.db_sist_cliente_id = a.id where a.chave = ") +
                db.quote(chave));
            // max() without matches still returns one row, holding null, so the row count alone
            // would not show that nothing was committed.
            if (done.rowCount() > 0 && !done.isNull(0, 0))
                return done.text(0, 0).toInt();
        }
        // Inside a caller's transaction a savepoint limits the undo to this save and leaves the
        // commit to the caller. Such a save is not repeated on a conflict: a MySQL deadlock rolls
        // back the whole transaction, and a repeat here would bring back only this part of it.
        const bool nested = db.inTransaction();
        const QString savepoint = QStringLiteral("ledrano_sist_cliente");
        for (int attempt = 1;; ++attempt) {
            db.exec(nested ? QStringLiteral("SAVEPOINT ") + savepoint
                           : QStringLiteral("start transaction"));
            try {
                // Set before the batch goes out, because the connection can be lost after the
                // server has committed but before the answer arrives.
                sent = true;
                const DbResult r = db.query(sql);
                // Thrown inside the try block, so a missing id is rolled back like any other
                // database error.
                if (r.rowCount() < 1 || r.isNull(0, 0))
                    throw EDatabaseError(QStringLiteral("The new client version has no id."), 0,
                                         QString());
                const qint32 id = r.text(0, 0).toInt();
                db.exec(nested ? QStringLiteral("RELEASE SAVEPOINT ") + savepoint
                               : QStringLiteral("commit"));
                return id;
            } catch (const EDatabaseError& e) {
                // There is no session left to roll back on; the error goes up to withRecovery,
                // whose next run starts with the check of the key.
                if (e.isConnectionLoss())
                    throw;
                // A failing rollback is swallowed so that the caller sees the error that caused
                // it, which the bare throw below passes on.
                try {
                    db.exec(nested ? QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint
                                   : QStringLiteral("rollback"));
                } catch (const EDatabaseError&) {
                }
                // A deadlock, a lock wait or a cluster's conflict at commit:
                // the whole unit is repeated.
                if (nested || !WriteRetry::isConflict(e) || attempt >= WriteRetry::Options().attempts)
                    throw;
                // Reached only outside a caller's transaction, for a conflict with attempts left;
                // the loop then starts a new transaction with the same batch and key.
                WriteRetry::pause(attempt);
            }
        }
    });
}

QString SistClienteVersao::DuplicateMessage(DbConnection& db, const std::exception& e, const QString& cpfCnpj)
{
    // The error code alone (1062, MySQL's duplicate entry) is not enough, since another unique
    // index could raise it too; the index name in the message ties it to the document.
    const auto* dbError = dynamic_cast<const EDatabaseError*>(&e);
    if (!dbError || dbError->code() != 1062 ||
        !dbError->message().contains(QLatin1String("ux_db_sist_cliente_cpfcnpj")))
        return QString();
    // A client has several versions, so the newest one supplies the name shown. If no row is
    // found, the general wording "outro cliente" stays.
    const DbResult r = db.query(
        QStringLiteral("select a.id, b.nomeCompleto from db_sist_cliente a join db_sist_cliente_historico b"
                       " on b.db_sist_cliente_id = a.id where a.cpfCnpjUnico = ") +
        db.quote(cpfCnpj) + QStringLiteral(" order by b.id desc limit 1"));
    QString who = QStringLiteral("outro cliente");
    if (r.rowCount() > 0)
        who = QStringLiteral("o cliente ") + r.text(0, 1).trimmed() + QStringLiteral(" (código ") +
              r.text(0, 0) + QLatin1Char(')');
    return QStringLiteral("O CPF/CNPJ ") + cpfCnpj + QStringLiteral(" já está cadastrado para ") + who +
           QStringLiteral(".\r\rPesquise esse cliente para ver ou alterar o cadastro dele.");
}

// The aliases are the reverse of those in the other statements here: a is the version and b the
// client. The id returned is therefore the version's, the value Save expects as V.
QString SistClienteVersao::LoadSql(qint32 Id)
{
    return QStringLiteral(
               "SELECT a.id, b.cpfcnpj, a.nomeCompleto, a.data, a.genero, a.nacionalidade, "
               "a.estadoCivil, a.profissao, a.endereco, a.filiacao, a.telefone, a.email, "
               "a.observacao FROM db_sist_cliente_historico a JOIN db_sist_cliente b on b.id = "
               "a.db_sist_cliente_id WHERE a.id = ") +
           QString::number(Id) + QStringLiteral(" ORDER BY b.id desc;");
}

QList<TSistClienteVersaoLinha> SistClienteVersao::Load(DbConnection& db, qint32 Id)
{
    const DbResult r = db.query(LoadSql(Id));
    QList<TSistClienteVersaoLinha> rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        TSistClienteVersaoLinha l;
        l.id = text(r, i, "id").toInt();
        l.data = DbText::toDateTime(text(r, i, "data"));
        TSistClienteDados& d = l.dados;
        d.cpfCnpj = text(r, i, "cpfcnpj");
        d.nomeCompleto = text(r, i, "nomeCompleto");
        d.genero = text(r, i, "genero");
        d.nacionalidade = text(r, i, "nacionalidade").toInt();
        d.estadoCivil = text(r, i, "estadoCivil").toInt();
        d.profissao = text(r, i, "profissao").toInt();
        // An unreadable address shows the loading error and leaves this field null, but the row is
        // still loaded with its other fields.
        d.endereco = TEndereco::ToObject(text(r, i, "endereco"));
        d.filiacao = SistClienteJson::FiliacaoToObject(text(r, i, "filiacao"));
        d.telefone = TTelefone::ToObject(text(r, i, "telefone"));
        d.email = text(r, i, "email");
        d.observacao = text(r, i, "observacao");
        rows << l;
    }
    return rows;
}
