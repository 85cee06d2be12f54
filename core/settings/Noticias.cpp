#include "core/settings/Noticias.h"

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"

void SaveNewsPictures(const QList<QByteArray>& pictures, DbConnection* db) {
  DbConnection& c = db ? *db : DefaultConnection();
  // One statement per picture, so that the server's limit on one statement
  // bounds one picture and not the whole set; one transaction for all.
  DbConnection::Hold hold(c);
  if (!StartTransaction(&c)) throw Exception(QStringLiteral("Não foi possível iniciar a gravação das notícias."));
  try {
    ExecInTransaction(QStringLiteral("delete from sistema_cadastro_itens where indice = 'ATENOTICS'"), &c);
    for (const QByteArray& p : pictures)
      ExecInTransaction(QStringLiteral("insert into sistema_cadastro_itens (indice, stream1) values ('ATENOTICS', %1)")
                            .arg(StreamToSQLBinary(p)),
                        &c);
    if (!CommitTransaction(&c)) throw Exception(QStringLiteral("Não foi possível concluir a gravação das notícias."));
  } catch (...) {
    RollbackTransaction(&c);
    throw;
  }
}
