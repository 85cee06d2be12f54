// A new office's first day: ledrano_schema gives it every setting the
// program reads, a second run keeps the office's own values, and the windows
// of the frame, the desk and the protest and distribution modules open
// without a missing-setting box.
#include <QDialog>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "SchemaTool.h"
#include "SourceTree.h"
#include "TestDatabase.h"
#include "core/app/Modules.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/SchemaLoader.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"
#include "core/data/ProtectedSettings.h"
#include "core/settings/SettingsCatalog.h"
#include "core/ui/DialogScript.h"

namespace {
// Every code the sources of the program read by name through the settings cache.
QStringList codesReadBySources() {
  static const QRegularExpression read(QStringLiteral(R"re(GetCadastro(?:Value|Secret)\(QStringLiteral\("([A-Z0-9]{9})"\))re"));
  QStringList codes;
  for (const QString& folder : SchemaLoader::subsystemOrder()) {
    QDirIterator it(SourceTree::root() + QLatin1Char('/') + folder, {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = read.globalMatch(text); m.hasNext();) codes << m.next().captured(1);
    }
  }
  codes.removeDuplicates();
  codes.sort();
  return codes;
}
}  // namespace

class TestFirstDay : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  DbParams params_;
  QString ini_;
  std::unique_ptr<DbConnection> db_;

  QString value(const QString& code) {
    const DbResult r = db_->query(QStringLiteral("select VALOR from sistema_cadastro where CODIGO = ") + db_->quote(code));
    return r.rowCount() ? r.text(0, 0) : QStringLiteral("<sem linha>");
  }
  // ledrano_schema on this test's config.ini; returns its output.
  QString runSchemaTool() { return SchemaTool::run(ini_, QStringLiteral("primeiro-dia")); }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    ini_ = TestDatabase::writeConfigIni(dir_.path(), params_, true);
    db_ = std::make_unique<DbConnection>(QStringLiteral("first-day"));
    db_->setParams(params_);
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }

  void theSchemaToolSeedsEverySettingAndKeepsTheOfficesOwn() {
    QStringList before;
    const DbResult had = db_->query(QStringLiteral("select CODIGO from sistema_cadastro"));
    for (int i = 0; i < had.rowCount(); ++i) before << had.text(i, 0);
    QVERIFY(!before.contains(QStringLiteral("PRTAPTSEL")));
    const QString first = runSchemaTool();
    QVERIFY2(first.contains(QStringLiteral("Configurações: ")), qPrintable(first));
    for (const SettingsCatalog::Seed& s : SettingsCatalog::Seeds()) {
      if (before.contains(s.code)) continue;
      // The credentials are kept apart, out of the report account's reach.
      QCOMPARE(value(s.code), ProtectedSettings::isProtectedCode(s.code) ? QStringLiteral("<sem linha>") : s.value);
    }
    QCOMPARE(value(QStringLiteral("PRTAPTSEL")), QStringLiteral("NÃO"));
    QCOMPARE(value(QStringLiteral("CADGRLUFE")), QStringLiteral("CE"));
    QCOMPARE(value(QStringLiteral("PRTSRAVR1")), QStringLiteral("0.00"));

    // The office's own values, and a code lost since, on a second run.
    db_->exec(QStringLiteral("update sistema_cadastro set VALOR = 'CARTÓRIO DO PRIMEIRO DIA' where CODIGO = 'CADGRLRZO';"
                             "update sistema_cadastro set VALOR = 'SIM' where CODIGO = 'PRTAPTSEL';"
                             "update sistema_cadastro set VALOR = '1,2' where CODIGO = 'DSPCRTNUM';"
                             "delete from sistema_cadastro where CODIGO = 'CADGRLCID'"));
    const QString second = runSchemaTool();
    QVERIFY2(second.contains(QStringLiteral("Configurações: 1 ")), qPrintable(second));
    QCOMPARE(value(QStringLiteral("CADGRLRZO")), QStringLiteral("CARTÓRIO DO PRIMEIRO DIA"));
    QCOMPARE(value(QStringLiteral("PRTAPTSEL")), QStringLiteral("SIM"));
    QCOMPARE(value(QStringLiteral("DSPCRTNUM")), QStringLiteral("1,2"));
    QCOMPARE(value(QStringLiteral("CADGRLCID")), QString());
    // Nothing left to add: the third run says nothing of settings.
    QVERIFY(!runSchemaTool().contains(QStringLiteral("Configurações: ")));
  }

  // The first user the tool makes gives levels from a desk, through the
  // program's own account of config.ini: the tool gave it its proof.
  void theFirstUserGivesLevelsFromADesk() {
    QCOMPARE(db_->query(QStringLiteral("select count(*) from sistema_usuarios_prova p"
                                       " join sistema_usuarios u on u.id = p.usuario_id where u.nick = 'admin'"))
                 .text(0, 0),
             QStringLiteral("1"));
    IniFile ini(ini_);
    DbConnection desk(QStringLiteral("first-day-desk"));
    desk.setParams(Tsist_DModule::connectionParams(ini));
    desk.open();
    const auto admin = UserAuth::Login(desk, QStringLiteral("admin"), QStringLiteral("primeiro-dia"));
    QVERIFY(admin);
    UserRecord u;
    u.nome = QStringLiteral("Ana");
    u.nick = QStringLiteral("ana");
    u.nivel = QStringLiteral("NIVEL1");
    const int ana = UsersRegister::SaveUser(desk, u, QStringLiteral("3847"), admin->id);
    QCOMPARE(db_->query(QStringLiteral("select nivel from sistema_usuarios where id = %1").arg(ana)).text(0, 0),
             QStringLiteral("NIVEL1"));
  }

  // A code some module reads that neither the catalogue nor a schema file
  // gives a new office would greet the clerk with a box.
  void everyCodeTheProgramReadsHasARow() {
    const QStringList codes = codesReadBySources();
    QVERIFY(codes.contains(QStringLiteral("PRTAPTSEL")));
    QVERIFY(codes.contains(QStringLiteral("DSPCRTNUM")));
    QStringList missing;
    for (const QString& c : codes)
      // A credential has no row until it is saved, and no box: it is read apart.
      if (!ProtectedSettings::isProtectedCode(c) && value(c) == QLatin1String("<sem linha>")) missing << c;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
  }

  void theWindowsOpenWithoutAMessageBox() {
    Tsist_DModule dm(ini_);
    // The first user, as the login leaves it: ledrano_schema made it MASTER.
    dm.UsuarioNick = QStringLiteral("admin");
    dm.UsuarioID = db_->query(QStringLiteral("select id from sistema_usuarios where nick = 'admin'")).text(0, 0).toInt();
    QVERIFY(dm.UsuarioID > 0);
    InstallModules();
    // No update check against the maker's site from a test (as tst_MainWindow).
    UpdateSeam() = UpdateSeams{};
    // As start-up registers it.
    ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });
    DialogScript::reset();
    QStringList boxes;
    DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown& s) {
      if (s.kind == QLatin1String("message") || s.kind == QLatin1String("question") ||
          s.kind == QLatin1String("exception"))
        boxes << s.text;
      // A permission asked for would come back after a plain close.
      if (d.objectName() == QLatin1String("sist_LoginPermissao")) {
        boxes << QStringLiteral("permissão pedida");
        DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar")));
        return;
      }
      d.reject();
    });
    {
      Tsist_Principal frame;
      frame.resize(1366, 768);
      for (const char* cls : {"TAtd_Principal", "Tsist_Principal_Chield", "TProtesto", "TDistribuicao"})
        if (!frame.ShowFormChild(QString::fromLatin1(cls))) boxes << QStringLiteral("não abriu: ") + QLatin1String(cls);
      // The top menu's windows, "Dados do Cartório" among them.
      for (int tag : {1, 2, 4, 5, 13, 14, 15, 16, 17}) frame.menuItemClick(frame.menuEntry(tag));
      QVERIFY(DialogScript::shown().size() >= 9);
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QStringLiteral("\n---\n"))));
  }
};

QTEST_MAIN(TestFirstDay)
#include "tst_FirstDay.moc"
