#include "core/db/SchemaLoader.h"

#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace SchemaLoader {

namespace {
// The row that marks a creation in progress: an interrupted one is started over.
const QString kCreating = QStringLiteral("(criação)");

QString readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler ") + path);
  return QString::fromUtf8(f.readAll());
}

QString checksum(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
// On a cluster each node applies a schema change at its own pace: a desk that
// began on a node still creating a table's trigger would find the trigger
// half made. The tool returns once every node that answers has applied all
// it did (a node out of reach catches up when it rejoins, before it serves).
void awaitEveryNode(DbConnection& db) {
  if (!db.isCluster()) return;
  const DbResult r = db.query(QStringLiteral("show global status like 'wsrep_incoming_addresses'"));
  if (r.rowCount() == 0) return;
  for (const QString& address : r.text(0, 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    DbParams p = db.params();
    p.server = address.trimmed();
    p.database.clear();
    try {
      DbConnection node(QStringLiteral("esquema em ") + p.server);
      node.setParams(p);
      node.exec(QStringLiteral("set statement wsrep_sync_wait = 1 for select 1"));
    } catch (const EDatabaseError&) {
    }
  }
}

// A session killed while the server read a table's triggers (a cluster's
// conflict abort, a KILL) leaves that table in the server's cache with its
// triggers marked unreadable until it is reopened (see
// UnreadTriggers.h). The program's account may not flush
// tables: this routine, run with the rights of the account that made the
// schema, reopens the schema's tables with triggers on the server it runs on
// only (a flush would otherwise go to every node of a cluster and abort their
// sessions), waiting a few seconds at most for each.
// The triggers are found by their table's schema, which the server reads
// alone; by the trigger's own schema it would open every database's tables.
const QString kReopenTriggerTables = QStringLiteral(
    "CREATE OR REPLACE PROCEDURE ledrano_reabre_gatilhos()\n"
    "SQL SECURITY DEFINER\n"
    "BEGIN\n"
    "  DECLARE v_tabela VARCHAR(64);\n"
    "  DECLARE v_fim INT DEFAULT 0;\n"
    "  DECLARE v_wsrep INT DEFAULT @@session.wsrep_on;\n"
    "  DECLARE v_espera BIGINT DEFAULT @@session.lock_wait_timeout;\n"
    "  DECLARE c CURSOR FOR SELECT DISTINCT event_object_table FROM information_schema.triggers\n"
    "    WHERE event_object_schema = DATABASE();\n"
    "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_fim = 1;\n"
    "  DECLARE EXIT HANDLER FOR SQLEXCEPTION\n"
    "  BEGIN\n"
    "    SET SESSION wsrep_on = v_wsrep, SESSION lock_wait_timeout = v_espera;\n"
    "    RESIGNAL;\n"
    "  END;\n"
    "  SET SESSION wsrep_on = 0, SESSION lock_wait_timeout = 5;\n"
    "  OPEN c;\n"
    "  l: LOOP\n"
    "    FETCH c INTO v_tabela;\n"
    "    IF v_fim THEN LEAVE l; END IF;\n"
    "    EXECUTE IMMEDIATE CONCAT('FLUSH LOCAL TABLES `', REPLACE(v_tabela, '`', '``'), '`');\n"
    "  END LOOP;\n"
    "  CLOSE c;\n"
    "  SET SESSION wsrep_on = v_wsrep, SESSION lock_wait_timeout = v_espera;\n"
    "END");

// Made again only when its text changed: a routine's creation waits for the
// sessions using it and, on a cluster, goes through every node.
void ensureLayerRoutines(DbConnection& db, const QString& schema) {
  const QString body = kReopenTriggerTables.mid(kReopenTriggerTables.indexOf(QStringLiteral("BEGIN")));
  const DbResult r = db.query(QStringLiteral("select routine_definition from information_schema.routines where "
                                             "routine_schema = %1 and routine_name = 'ledrano_reabre_gatilhos'")
                                  .arg(db.quote(schema)));
  if (r.rowCount() == 1 && r.text(0, 0) == body) return;
  db.exec(kReopenTriggerTables);
}
}  // namespace

const QStringList& subsystemOrder() {
  static const QStringList order = {
      QStringLiteral("core"),    QStringLiteral("reports"),          QStringLiteral("clients"),
      QStringLiteral("cashier"), QStringLiteral("protest"),          QStringLiteral("protest_exchange"),
      QStringLiteral("imaging"), QStringLiteral("real_estate"),      QStringLiteral("notes"),
      QStringLiteral("registries"), QStringLiteral("seal_program")};
  return order;
}

QStringList schemaFiles(const QString& sourceRoot) {
  QStringList out;
  for (const QString& sub : subsystemOrder()) {
    QDir dir(sourceRoot + QLatin1Char('/') + sub + QStringLiteral("/schema"));
    if (!dir.exists()) continue;
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& n : names) out << dir.filePath(n);
  }
  return out;
}

bool isValidSchemaName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return re.match(name).hasMatch();
}

QStringList updateSchema(DbConnection& db, const QString& schema, const QString& sourceRoot) {
  if (!isValidSchemaName(schema)) throw Exception(QStringLiteral("Nome de banco inválido: ") + schema);
  const QString exists =
      QStringLiteral("select count(*) from information_schema.tables where table_schema = %1 and table_name = %2");
  const bool hadSchema = db.query(QStringLiteral("select count(*) from information_schema.schemata where schema_name = %1")
                                      .arg(db.quote(schema)))
                             .text(0, 0)
                             .toInt() > 0;
  bool fresh = !hadSchema;
  if (hadSchema) {
    const bool hasLedger =
        db.query(exists.arg(db.quote(schema), db.quote(QStringLiteral("sistema_schema_aplicados")))).text(0, 0).toInt() > 0;
    if (hasLedger) {
      db.exec(QStringLiteral("USE `%1`").arg(schema));
      if (db.query(QStringLiteral("select count(*) from sistema_schema_aplicados where arquivo = %1")
                       .arg(db.quote(kCreating)))
              .text(0, 0)
              .toInt() > 0) {
        // The first creation was cut short: nothing in it is the office's yet.
        db.exec(QStringLiteral("DROP DATABASE `%1`").arg(schema));
        fresh = true;
      }
    } else {
      const int tables =
          db.query(QStringLiteral("select count(*) from information_schema.tables where table_schema = %1")
                       .arg(db.quote(schema)))
              .text(0, 0)
              .toInt();
      if (tables == 0) {
        db.exec(QStringLiteral("DROP DATABASE `%1`").arg(schema));
        fresh = true;
      }
    }
  }
  if (fresh)
    db.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1 COLLATE latin1_swedish_ci").arg(schema));
  db.exec(QStringLiteral("USE `%1`").arg(schema));
  const bool ledgerExisted = !fresh && db.query(exists.arg(db.quote(schema), db.quote(QStringLiteral("sistema_schema_aplicados"))))
                                              .text(0, 0)
                                              .toInt() > 0;
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sistema_schema_aplicados (arquivo VARCHAR(200) NOT NULL,"
                         " soma CHAR(64) NOT NULL, aplicado DATETIME NOT NULL, PRIMARY KEY (arquivo)) ENGINE=InnoDB"));
  if (fresh) {
    db.exec(QStringLiteral("insert into sistema_schema_aplicados values (%1, '', now())").arg(db.quote(kCreating)));
  }

  const QStringList files = schemaFiles(sourceRoot);
  QHash<QString, QString> applied;
  {
    const DbResult r = db.query(QStringLiteral("select arquivo, soma from sistema_schema_aplicados"));
    for (int i = 0; i < r.rowCount(); ++i) applied.insert(r.text(i, 0), r.text(i, 1));
  }
  QStringList done;
  for (const QString& path : files) {
    const QString name = QDir(sourceRoot).relativeFilePath(path);
    const QString text = readFile(path);
    const QString sum = checksum(text);
    auto it = applied.constFind(name);
    if (it != applied.constEnd()) {
      if (*it != sum)
        throw Exception(QStringLiteral("O arquivo de esquema %1 foi alterado depois de aplicado a este banco. "
                                       "Restaure-o e ponha a mudança num arquivo novo.")
                            .arg(name));
      continue;
    }
    if (!fresh && !ledgerExisted) {
      // A database made before files were recorded ran every file it knew.
      db.exec(QStringLiteral("insert into sistema_schema_aplicados values (%1, %2, now())")
                  .arg(db.quote(name), db.quote(sum)));
      continue;
    }
    if (!text.trimmed().isEmpty()) {
      try {
        db.exec(text);
      } catch (const EDatabaseError& e) {
        throw EDatabaseError(name + QStringLiteral(": ") + e.message(), e.code(), e.sqlState());
      }
    }
    db.exec(QStringLiteral("insert into sistema_schema_aplicados values (%1, %2, now())")
                .arg(db.quote(name), db.quote(sum)));
    done << name;
  }
  ensureRecordKeyIndexes(db, schema);
  ensureLayerRoutines(db, schema);
  if (fresh)
    db.exec(QStringLiteral("delete from sistema_schema_aplicados where arquivo = %1").arg(db.quote(kCreating)));
  awaitEveryNode(db);
  return done;
}

void createSchema(DbConnection& db, const QString& schema, const QString& sourceRoot, bool dropFirst) {
  if (!isValidSchemaName(schema)) throw Exception(QStringLiteral("Nome de banco inválido: ") + schema);
  if (dropFirst) db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema));
  updateSchema(db, schema, sourceRoot);
}

QStringList ensureRecordKeyIndexes(DbConnection& db, const QString& schema) {
  // Each information_schema table names the schema as a constant: a schema
  // matched only through a join makes the server open every table of every
  // database on it, and on a cluster a schema change elsewhere aborts that read.
  const DbResult r = db.query(
      QStringLiteral("select c.table_name from information_schema.columns c"
                     " join information_schema.tables t on t.table_schema = %1"
                     "  and t.table_name = c.table_name and t.table_type = 'BASE TABLE'"
                     " where c.table_schema = %1 and c.column_name = 'chave'"
                     " and not exists (select 1 from information_schema.statistics s"
                     "  where s.table_schema = %1 and s.table_name = c.table_name"
                     "  and s.non_unique = 0 and s.column_name = 'chave' and s.seq_in_index = 1"
                     "  and not exists (select 1 from information_schema.statistics s2"
                     "   where s2.table_schema = %1 and s2.table_name = s.table_name"
                     "   and s2.index_name = s.index_name and s2.seq_in_index = 2))")
          .arg(db.quote(schema)));
  QStringList warnings;
  for (int i = 0; i < r.rowCount(); ++i) {
    const QString table = r.text(i, 0);
    try {
      db.exec(QStringLiteral("ALTER TABLE `%1` ADD UNIQUE KEY `ux_%2_chave` (chave)").arg(table, table.left(50)));
    } catch (const EDatabaseError& e) {
      warnings << table + QStringLiteral(": ") + e.message();
    }
  }
  return warnings;
}

const QStringList& guardedTables() {
  static const QStringList tables = {QStringLiteral("sistema_usuarios"), QStringLiteral("sistema_usuarios_permissoes"),
                                     QStringLiteral("sistema_usuarios_prova")};
  return tables;
}

QStringList applicationHosts(const DbParams& params) {
  bool local = true;
  for (const DbServer& server : serverList(params)) local = local && isLoopbackHost(server.host);
  if (local) return {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
  return {QStringLiteral("%")};
}

QString ensureApplicationAccount(DbConnection& admin, const QString& schema, const QString& user,
                                 const QString& host, const QString& password) {
  if (!isValidSchemaName(schema)) throw Exception(QStringLiteral("Nome de banco inválido: ") + schema);
  QString pw = password;
  const bool exists = admin.query(QStringLiteral("select count(*) from mysql.user where user = %1 and host = %2")
                                      .arg(admin.quote(user), admin.quote(host)))
                          .text(0, 0)
                          .toInt() > 0;
  if (!exists || !pw.isEmpty()) {
    if (pw.isEmpty()) {
      unsigned char raw[18];
      RAND_bytes(raw, sizeof raw);
      pw = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    const QString account = admin.quote(user) + QLatin1Char('@') + admin.quote(host);
    admin.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2; ALTER USER %1 IDENTIFIED BY %2")
                   .arg(account, admin.quote(pw)));
  }
  const QString account = admin.quote(user) + QLatin1Char('@') + admin.quote(host);
  // Daily work only: no CREATE, DROP, ALTER, INDEX, GRANT nor any server right.
  // Writes are granted table by table, so that levels and rights stay the
  // guard routines' to write (an account of an older release wrote the whole
  // schema: that goes).
  admin.exec(QStringLiteral("GRANT SELECT, EXECUTE, CREATE TEMPORARY TABLES, LOCK TABLES ON `%1`.* TO %2;"
                            " REVOKE INSERT, UPDATE, DELETE ON `%1`.* FROM %2")
                 .arg(schema, account));
  auto name = [](QString n) { return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`'); };
  const QString on = QStringLiteral(" ON `%1`.").arg(schema);
  QStringList grants;
  const DbResult tables =
      admin.query(QStringLiteral("select table_name from information_schema.tables where table_schema = %1")
                      .arg(admin.quote(schema)));
  for (int i = 0; i < tables.rowCount(); ++i) {
    const QString table = tables.text(i, 0);
    if (guardedTables().contains(table, Qt::CaseInsensitive)) continue;
    grants << QStringLiteral("GRANT INSERT, UPDATE, DELETE") + on + name(table) + QStringLiteral(" TO ") + account;
  }
  // The users' own columns, but not their level, nor their id.
  const DbResult columns = admin.query(
      QStringLiteral("select column_name from information_schema.columns where table_schema = %1"
                     " and table_name = 'sistema_usuarios' and column_name not in ('nivel', 'id')")
          .arg(admin.quote(schema)));
  QStringList userColumns;
  for (int i = 0; i < columns.rowCount(); ++i) userColumns << name(columns.text(i, 0));
  if (!userColumns.isEmpty()) {
    const QString list = userColumns.join(QStringLiteral(", "));
    grants << QStringLiteral("GRANT INSERT (%1), UPDATE (%1)").arg(list) + on + QStringLiteral("`sistema_usuarios` TO ") +
                  account;
  }
  if (!grants.isEmpty()) admin.exec(grants.join(QStringLiteral(";\n")));
  return pw;
}

}  // namespace SchemaLoader
