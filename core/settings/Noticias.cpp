#include "core/settings/Noticias.h"

#include "core/db/sist_KernelDB_Unit.h"

void SaveNewsPictures(const QList<QByteArray>& pictures, DbConnection* db) {
  DbConnection& c = db ? *db : DefaultConnection();
  QString script = QStringLiteral("delete from sistema_cadastro_itens where indice = 'ATENOTICS';\n");
  for (const QByteArray& p : pictures) {
    script += QStringLiteral("insert into sistema_cadastro_itens (indice, stream1) values ('ATENOTICS', %1);\n")
                  .arg(StreamToSQLBinary(p));
  }
  ExecInTransaction(script, &c);
}
