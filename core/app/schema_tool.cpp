// Prepares an office database for a first run: creates the schema named in
// config.ini when it does not exist yet, its report account and delivered
// report definitions, and adds the first user.
//   ledrano_schema CONFIG_INI
// The first user's password comes from LEDRANO_ADMIN_PASSWORD or is generated
// and printed once.
#include <openssl/rand.h>

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/PasswordHash.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/ReportAccount.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: ledrano_schema CONFIG_INI\n");
    return 2;
  }
  try {
    IniFile ini(QString::fromLocal8Bit(argv[1]));
    // The key that protects the office's credentials lives beside config.ini,
    // never in the database; every desktop needs a copy of it.
    const QString keyFile = OfficeKey::pathFromIni(ini, ini.fileName());
    if (OfficeKey::create(keyFile)) std::printf("Chave do cartório criada: %s\n", keyFile.toLocal8Bit().constData());
    DbParams p = Tsist_DModule::connectionParams(ini);
    const QString schema = p.database;
    p.database.clear();
    DbConnection db(QStringLiteral("setup"));
    db.setParams(p);
    db.open();
    TQryCONSULTA q(&db);
    q.setSQL(QStringLiteral("select schema_name from information_schema.schemata where schema_name = :s"));
    q.setParam(QStringLiteral("s"), schema);
    q.open();
    if (q.isEmpty()) {
      SchemaLoader::createSchema(db, schema, QStringLiteral(LEDRANO_SOURCE_DIR));
      std::printf("Banco %s criado.\n", schema.toLocal8Bit().constData());
    }
    db.exec(QStringLiteral("USE `%1`").arg(schema));
    // Reports: the read-only account of report SQL and the delivered definitions.
    ReportAccount::ensure(db, schema, ini);
    const ReportSeeds::Loaded seeded = ReportSeeds::load(db, QStringLiteral(LEDRANO_SOURCE_DIR));
    if (seeded.definitions + seeded.models > 0)
      std::printf("Relatórios: %d definições e %d modelos carregados.\n", seeded.definitions, seeded.models);
    // A fresh office gets one attendance sector, so that the first user can log in.
    q.setSQL(QStringLiteral("select count(*) from sistema_cadastro_itens where indice = 'ATESETORS'"));
    q.clearParams();
    q.open();
    if (q.field(0).asInteger() == 0) {
      db.exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3)"
                             " values ('ATESETORS', 'ATENDIMENTO', 'Atendimento geral', 'A')"));
    }
    q.setSQL(QStringLiteral("select count(*) from sistema_usuarios"));
    q.clearParams();
    q.open();
    if (q.field(0).asInteger() == 0) {
      QString password = QString::fromLocal8Bit(qgetenv("LEDRANO_ADMIN_PASSWORD"));
      const bool generated = password.isEmpty();
      if (generated) {
        unsigned char raw[9];
        RAND_bytes(raw, sizeof raw);
        password = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw).toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
      }
      TQrySCRIPT s(&db);
      s.setSQL(QStringLiteral("insert into sistema_usuarios (mf, nome, nick, senha, funcao, nivel) "
                              "values ('SR', 'ADMINISTRADOR', 'admin', :senha, 'DIGITADOR', 'MASTER')"));
      s.setParam(QStringLiteral("senha"), PasswordHash::make(password));
      s.execute();
      if (generated) {
        std::printf("Primeiro usuário: admin, senha %s (anote-a: não será mostrada de novo)\n",
                    password.toLocal8Bit().constData());
      } else {
        std::printf("Primeiro usuário: admin, com a senha de LEDRANO_ADMIN_PASSWORD\n");
      }
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
