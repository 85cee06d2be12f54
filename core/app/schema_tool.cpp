// Prepares an office database: creates the schema named in config.ini or
// applies the schema files it has not run yet, keeps the program's own
// account (no DDL rights) and writes it to config.ini, the report account and
// delivered report definitions, and adds the first user.
//   ledrano_schema CONFIG_INI [--demo]
// --demo loads the demonstration act catalogue into an empty catalogue.
// Only this tool uses the database administrator: LEDRANO_DB_ADMIN_USER
// (default root) and LEDRANO_DB_ADMIN_PASSWORD, never config.ini.
// The first users (admin of Ledrano and of the seal program Ledrano2019) get
// their password from LEDRANO_ADMIN_PASSWORD, or one generated and printed
// once. The program's database password is written protected with the
// office key, as both programs read it.
#include <openssl/rand.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <cstring>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/PasswordHash.h"
#include "core/login/UserAuth.h"
#include "core/settings/SettingsSeed.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/ReportAccount.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool demo = false;
  const char* iniArg = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) demo = true;
    else if (!iniArg) iniArg = argv[i];
  }
  if (!iniArg) {
    std::fprintf(stderr, "usage: ledrano_schema CONFIG_INI [--demo]\n");
    return 2;
  }
  try {
    IniFile ini(QString::fromLocal8Bit(iniArg));
    ini.setPrivate(true);
    // The key that protects the office's credentials lives beside config.ini,
    // never in the database; every desktop needs a copy of it.
    const QString keyFile = OfficeKey::pathFromIni(ini, ini.fileName());
    if (OfficeKey::create(keyFile)) std::printf("Chave do cartório criada: %s\n", keyFile.toLocal8Bit().constData());
    const DbParams app = Tsist_DModule::connectionParams(ini);
    DbParams p = app;
    const QString schema = p.database;
    p.database.clear();
    p.userName = QString::fromLocal8Bit(qgetenv("LEDRANO_DB_ADMIN_USER"));
    if (p.userName.isEmpty()) p.userName = QStringLiteral("root");
    p.password = QString::fromLocal8Bit(qgetenv("LEDRANO_DB_ADMIN_PASSWORD"));
    // Schema files may be long; the connection waits for them.
    p.readTimeoutSeconds = 0;
    DbConnection db(QStringLiteral("setup"));
    db.setParams(p);
    db.open();
    const QStringList applied = SchemaLoader::updateSchema(db, schema, QStringLiteral(LEDRANO_SOURCE_DIR));
    for (const QString& f : applied) std::printf("Aplicado: %s\n", f.toLocal8Bit().constData());
    for (const QString& w : SchemaLoader::ensureRecordKeyIndexes(db, schema))
      std::fprintf(stderr, "Aviso: %s\n", w.toLocal8Bit().constData());

    // The program's account: never the administrator.
    const QString s = QStringLiteral("SISTEMA");
    QString user = app.userName;
    QString password = app.password;
    if (user.isEmpty() || user.compare(p.userName, Qt::CaseInsensitive) == 0 ||
        user.compare(QStringLiteral("root"), Qt::CaseInsensitive) == 0) {
      user = QStringLiteral("ledrano");
      password.clear();
    }
    // Every server (every node of a cluster) on this machine: the account
    // logs in from the loopback only.
    for (const QString& host : SchemaLoader::applicationHosts(app)) password = SchemaLoader::ensureApplicationAccount(db, schema, user, host, password);
    // A password an older release wrote in clear is written again, protected.
    const bool clear = !password.isEmpty() && !OfficeKey::isProtected(ini.readString(s, QStringLiteral("SRV_PASS"), QString()));
    if (user != app.userName || password != app.password || clear) {
      const QString stored = OfficeKey::protect(password, QStringLiteral("SRV_PASS"), OfficeKey::load(keyFile));
      if (!ini.writeString(s, QStringLiteral("SRV_USER"), user) || !ini.writeString(s, QStringLiteral("SRV_PASS"), stored))
        throw Exception(QStringLiteral("Não foi possível gravar a conta do programa em ") + ini.fileName());
      std::printf("Conta do programa %s gravada em config.ini.\n", user.toLocal8Bit().constData());
    }
    db.exec(QStringLiteral("USE `%1`").arg(schema));
    // Every setting the program reads, with its default; the office's own
    // values stay as they are.
    if (const int added = SettingsSeed::addMissing(db))
      std::printf("Configurações: %d códigos gravados com o valor padrão.\n", added);
    // Reports: the read-only account of report SQL and the delivered definitions.
    ReportAccount::ensure(db, schema, ini);
    const ReportSeeds::Loaded seeded = ReportSeeds::load(db, QStringLiteral(LEDRANO_SOURCE_DIR));
    if (seeded.definitions + seeded.models > 0)
      std::printf("Relatórios: %d definições e %d modelos carregados.\n", seeded.definitions, seeded.models);
    TQryCONSULTA q(&db);
    // A fresh office gets one attendance sector, so that the first user can log in.
    q.setSQL(QStringLiteral("select count(*) from sistema_cadastro_itens where indice = 'ATESETORS'"));
    q.clearParams();
    q.open();
    if (q.field(0).asInteger() == 0) {
      db.exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3)"
                             " values ('ATESETORS', 'ATENDIMENTO', 'Atendimento geral', 'A')"));
    }
    if (demo) {
      q.setSQL(QStringLiteral("select count(*) from caixa_atos"));
      q.clearParams();
      q.open();
      if (q.field(0).asInteger() > 0) {
        std::printf("Tabela de atos já preenchida: a demonstração não foi carregada.\n");
      } else {
        QFile f(QStringLiteral(LEDRANO_SOURCE_DIR "/cashier/demo/caixa_atos_demo.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler ") + f.fileName());
        db.exec(QStringLiteral("start transaction;\n") + QString::fromUtf8(f.readAll()) + QStringLiteral("\ncommit;"));
        std::printf("Tabela de atos de demonstração carregada.\n");
      }
    }
    // One password for the first users this run makes.
    QString firstPassword = QString::fromLocal8Bit(qgetenv("LEDRANO_ADMIN_PASSWORD"));
    const bool generated = firstPassword.isEmpty();
    if (generated) {
      unsigned char raw[9];
      RAND_bytes(raw, sizeof raw);
      firstPassword = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw).toBase64(
          QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    QStringList made;
    q.setSQL(QStringLiteral("select count(*) from sistema_usuarios"));
    q.clearParams();
    q.open();
    if (q.field(0).asInteger() == 0) {
      // The user with the proof the database's guard asks of a MASTER who
      // gives levels and rights, in one unit.
      const QString salt = UserAuth::NewProofSalt();
      TQrySCRIPT s(&db);
      s.setSQL(QStringLiteral("insert into sistema_usuarios (mf, nome, nick, senha, funcao, nivel) "
                              "values ('SR', 'ADMINISTRADOR', 'admin', :senha, 'DIGITADOR', 'MASTER');\n"
                              "insert into sistema_usuarios_prova (usuario_id, sal, verificador)"
                              " values (last_insert_id(), :sal, sha2(:prova, 256))"));
      s.setParam(QStringLiteral("senha"), PasswordHash::make(firstPassword));
      s.setParam(QStringLiteral("sal"), salt);
      s.setParam(QStringLiteral("prova"), UserAuth::Proof(firstPassword, salt));
      s.execute();
      made << QStringLiteral("Ledrano");
    }
    // The seal program's users are its own (db_sist_usuario), with the
    // kernel's password form.
    q.setSQL(QStringLiteral("select count(*) from db_sist_usuario"));
    q.clearParams();
    q.open();
    if (q.field(0).asInteger() == 0) {
      TQrySCRIPT s(&db);
      s.setSQL(QStringLiteral("insert into db_sist_usuario (login, senha) values ('admin', :senha)"));
      s.setParam(QStringLiteral("senha"), PasswordHash::make(firstPassword));
      s.execute();
      made << QStringLiteral("Ledrano2019");
    }
    if (!made.isEmpty()) {
      const QByteArray programs = made.join(QStringLiteral(" e ")).toLocal8Bit();
      if (generated) {
        // The last lines of the output, set apart: the one thing to write down.
        std::printf("\n==============================================================\n"
                    "  Primeiro usuário: admin, senha %s\n"
                    "  (%s; anote-a: não será mostrada de novo)\n"
                    "==============================================================\n",
                    firstPassword.toLocal8Bit().constData(), programs.constData());
      } else {
        std::printf("Primeiro usuário: admin (%s), com a senha de LEDRANO_ADMIN_PASSWORD\n", programs.constData());
      }
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
