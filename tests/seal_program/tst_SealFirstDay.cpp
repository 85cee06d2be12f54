// A new office's seal program: ledrano_schema gives it its first user (the
// kernel's password form) and writes the database password protected, and
// the seal program reads that file, connects and lets the user in.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "SchemaTool.h"
#include "TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/OfficeKey.h"
#include "seal_program/data/DModule.h"
#include "seal_program/login/SealLogin.h"
#include "seal_program/model/ModelConfig.h"

using namespace SealProgram;

namespace {
const QString kFirst = QStringLiteral("primeiro-selo");
}

class tst_SealFirstDay : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  DbParams program_;
  QString ini_;

  QString runSchemaTool() { return SchemaTool::run(ini_, kFirst); }
  QByteArray iniBytes() {
    QFile f(ini_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The seal program as it starts on that file.
  std::unique_ptr<Tdb_sist_usuario> login(const QString& user, const QString& password) {
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(ini_);
    if (!TModelConfig::GetInstance().StartProblem().isEmpty()) qFatal("%s", qPrintable(TModelConfig::GetInstance().StartProblem()));
    return CheckLogin(user, password);
  }

 private slots:
  void initTestCase() {
    const DbParams admin = TestDatabase::freshSchema();
    ini_ = TestDatabase::writeConfigIni(dir_.path(), admin, true);
    program_ = Tsist_DModule::connectionParams(IniFile(ini_));
    QVERIFY(!program_.password.isEmpty());
    QVERIFY(iniBytes().contains(program_.password.toUtf8()));
  }
  void cleanupTestCase() {
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(QString());
    TestDatabase::dropSchema();
  }

  void theFirstUserLogsInAndThePasswordIsNotInClear() {
    const QString out = runSchemaTool();
    QVERIFY2(out.contains(QStringLiteral("Ledrano2019")), qPrintable(out));
    // The password stands protected, and both programs read it back.
    const QString stored = IniFile(ini_).readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PASS"), QString());
    QVERIFY2(OfficeKey::isProtected(stored), qPrintable(stored));
    QVERIFY(!iniBytes().contains(program_.password.toUtf8()));
    QCOMPARE(Tsist_DModule::connectionParams(IniFile(ini_)).password, program_.password);
    QCOMPARE(TModelConfig(ini_).Password(), program_.password);

    const auto user = login(QStringLiteral("admin"), kFirst);
    QVERIFY(user);
    QVERIFY(user->senha->startsWith(QStringLiteral("$argon2id$")));
    QCOMPARE(TDModule::GetInstance().FDConnection1().query(QStringLiteral("select current_user()")).text(0, 0).section(u'@', 0, 0),
             program_.userName);
    QVERIFY(!login(QStringLiteral("admin"), QStringLiteral("errada")));

    // A second run keeps the user and its password, and the protected file.
    const QString again = runSchemaTool();
    QVERIFY2(!again.contains(QStringLiteral("Primeiro usuário")), qPrintable(again));
    QVERIFY(login(QStringLiteral("admin"), kFirst));
    QCOMPARE(TDModule::GetInstance().FDConnection1().query(QStringLiteral("select count(*) from db_sist_usuario")).text(0, 0),
             QStringLiteral("1"));
    QVERIFY(OfficeKey::isProtected(IniFile(ini_).readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PASS"), QString())));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tst_SealFirstDay t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_SealFirstDay.moc"
