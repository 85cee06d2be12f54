// The office settings form: every code round-trips in its text format, the
// money fields type from the right, the sectors, the advanced grid, the
// layout model, the protected credentials and the right to open the form.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/kernel/Compression.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/OfficeKey.h"
#include "core/settings/SettingsCatalog.h"
#include "core/settings/sist_Configuracoes_Unit.h"
#include "core/ui/DialogScript.h"

namespace {
// An omitted third value, written {}, makes a null QString, while "" makes an empty one that is
// not null. The two mean different things: {} expects the stored text back unchanged, "" expects
// the code to be saved as empty. PRTAPTUVR is the one row that uses "": it is seeded with "sim"
// and must come back empty.
struct Case {
  const char* code;
  QString stored;
  QString saved;  // null: same as stored
};

// The list serves three times: seedAll() writes the stored texts, roundTrip_data() makes one row
// of each, and roundTrip() reads each code back. Codes must be unique, since after_ is keyed by
// them. Four rows expect a changed text: CADGRLEST turns from PIAUÍ into CEARÁ, PRTSRAVR2 from
// 1234.5 into 1234.50, PRTEQFVR2 from "abc" into 0.00, and PRTAPTUVR becomes empty. A value such
// as TALVEZ in CXFERMRTD must survive although it is neither SIM nor NÃO.
QList<Case> cases() {
  // Holds a double quote, a backslash and an apostrophe, the characters that a mistake in quoting
  // or in the text format would damage first.
  const QString q = QStringLiteral("A \"B\" \\C 'D'");
  return {
      {"CADGRLSEV", "123456", {}},          {"CADGRLCNP", "12.345.678/0001-90", {}},
      {"CADGRLRZO", "CARTÓRIO \"ÚNICO\" \\ 1", {}}, {"CADGRLCEP", "60000-123", {}},
      {"CADGRLUFE", "CE", {}},              {"CADGRLEST", "PIAUÍ", "CEARÁ"},
      {"CADGRLCID", "FORTALEZA", {}},       {"CADGRLEND", "RUA A, 10", {}},
      {"DSPCRAIBG", "2304400", {}},         {"CADGRLEMA", "a@b.com", {}},
      {"CADGRLFON", "(85) 3333-4444", {}},  {"CADGRLFAX", "(85) 3333-5555", {}},
      {"CADGRLTNO", "FULANO", {}},          {"CADGRLTCP", "123.456.789-09", {}},
      {"CADGRLHRA", "08:00 às 17:00", {}},  {"CADNTANUM", "1", {}},
      {"CADRTDNUM", "2", {}},               {"CADIMVNUM", "3", {}},
      {"CADPRTNUM", "4", {}},               {"CADPDSNUM", "99", {}},
      {"NOTAUTMOD", "CARTÃO A6", {}},       {"NOTAUTVNC", "5", {}},
      {"CADFNTNOM", "Times New Roman", {}}, {"CADFNTSIZ", "12", {}},
      {"CADFNTSPC", "3", {}},               {"CADPNXACV", "LIVRO A\r\nLIVRO B", {}},
      {"DSPCRTNUM", "1,2,3", {}},           {"DSPCRAUSR", "dist", {}},
      {"PRTNOTINT", q + "\r\nlinha 2", {}}, {"PRTAPTUVR", "sim", ""},
      {"PRTCRAUSR", "prot", {}},            {"PRTSRAPCA", "FOR", {}},
      {"PRTSRAPER", "SEMANAL", {}},         {"PRTSRAVR1", "70.59", {}},
      {"PRTSRAVR2", "1234.5", "1234.50"},   {"PRTEQFVR1", "0.07", {}},
      {"PRTEQFVR2", "abc", "0.00"},         {"PRTAPTSEL", "sim", {}},
      {"PRTAPTNAC", "1.00", {}},            {"PRTAPTNAR", "12.30", {}},
      {"PRTBLTBLT", "NÃO", {}},             {"PRTBLTCBC", "237", {}},
      {"PRTBLTAGN", "1234", {}},            {"PRTBLTAGD", "X", {}},
      {"PRTBLTCCN", "55555", {}},           {"PRTBLTCCD", "0", {}},
      {"PRTBLTCDC", "987654", {}},          {"PRTBLTCRT", "09", {}},
      {"PRTBLTTRR", "2.50", {}},            {"PRTBLTTRP", "1000000.00", {}},
      {"PRTPGTTED", "8.90", {}},            {"RTDDUTUSE", "dut", {}},
      {"RTDRPJUNI", "SIM", {}},             {"RTDPRTUVR", "NÃO", {}},
      {"CXFERMPDV", "SIM", {}},             {"CXFERMPRT", "NÃO", {}},
      {"CXFERMRTD", "TALVEZ", {}},          {"CADGRLISS", "0.05", {}},
      {"CADGRLIDT", "2024-03-01", {}},
      // The advanced grid.
      {"PRTAPTMNL", "300", {}},             {"PRTAPTMNF", "20", {}},
      {"PRTAPTDIA", "3", {}},               {"PRTAPTSQL", "select 1", {}},
      {"PRTPRTMNL", "200", {}},             {"PRTPRTMNF", "2", {}},
      {"PRTPRTUVR", "SIM", {}},             {"PRTPRTSQL", q, {}},
      {"RTDLIVMFL", "300", {}},             {"RTDLIVUVR", "NÃO", {}},
      {"RTDPRTMNL", "150", {}},             {"RTDPRTMNF", "40", {}},
      {"RTDPRTDIA", "30", {}},              {"RTDDIGLFL", "SIM", {}},
      {"UPDCHECKE", "1", {}},               {"UPDVERSAO", "000123", {}},
  };
}
// These codes stay out of cases() because a saved credential is not stored as typed, so its raw
// text cannot be compared with the input. seedAll() blanks them instead.
const QStringList kSecrets = {QStringLiteral("DSPCRASNH"), QStringLiteral("PRTCRASNH"), QStringLiteral("RTDDUTPAS")};
}  // namespace

class TestConfiguracoes : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Kept so that the data module can be built a second time on the same configuration, as
  // credentialsAreStoredProtected() does.
  QString ini_;
  std::unique_ptr<Tsist_DModule> dm_;
  int logoffs_ = 0;
  bool roundTripDone_ = false;
  QHash<QString, QString> after_;

  DbConnection& db() { return dm_->DATABASE; }
  // The credentials have a table of their own.
  static QString tableOf(const QString& code) {
    return ProtectedSettings::isProtectedCode(code) ? ProtectedSettings::table() : QStringLiteral("sistema_cadastro");
  }
  // Reads the raw text straight from the table, past the cache and past decryption, so for a
  // credential this gives the protected form.
  QString stored(const QString& code) {
    return LoginFixture::scalar(db(), QStringLiteral("select valor from %1 where codigo = %2").arg(tableOf(code), db().quote(code)));
  }
  // Writes the value as given, without protecting it, even for a credential. A caller that wants a
  // protected value must pass it through ProtectedSettings::protect() first, as
  // missingKeyFileIsReportedAndNothingIsLost() does; credentialsAreStoredProtected() uses the raw
  // write on purpose.
  void store(const QString& code, const QString& value) {
    db().exec(QStringLiteral("replace into %1 (codigo, valor) values (%2, %3)").arg(tableOf(code), db().quote(code), db().quote(value)));
  }
  // The rows change behind the cache, so the cache is cleared last. Otherwise a form opened next
  // could still show the values of the test before.
  void seedAll() {
    for (const Case& c : cases()) store(QString::fromLatin1(c.code), c.stored);
    for (const QString& s : kSecrets) store(s, QString());
    ClearCadastroCache();
  }

 private slots:
  // The order matters: the schema and the configuration come first, then the key file that the
  // configuration names, and only then the data module that is built on them. The user is MASTER,
  // and the Logoff seam just counts, so a save can be checked without ending a session.
  void initTestCase() {
    DialogScript::reset();
    const DbParams p = TestDatabase::freshSchema();
    ini_ = LoginFixture::writeConfig(dir_, p, true);
    IniFile(ini_).writeString(QStringLiteral("SISTEMA"), QStringLiteral("CHAVE_ARQUIVO"), QStringLiteral("escritorio.key"));
    QVERIFY(OfficeKey::create(dir_.filePath(QStringLiteral("escritorio.key"))));
    dm_ = std::make_unique<Tsist_DModule>(ini_);
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("chefe"), QStringLiteral("x"), QStringLiteral("MASTER"));
    ConfiguracoesSeams::Logoff = [this] { ++logoffs_; };
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() { DialogScript::reset(); }

  void everyCodeHasItsNamedControl() {
    seedAll();
    Tsist_Configuracoes f;
    QCOMPARE(f.size(), QSize(902, 601));
    QCOMPARE(f.windowTitle(), QStringLiteral("Configurações"));
    QCOMPARE(f.PageControl1->count(), 10);
    for (const QString& code : SettingsCatalog::SaveOrder()) QVERIFY2(f.control(code), qPrintable(code));
    for (const QString& code : SettingsCatalog::LoadOrder()) QVERIFY2(f.control(code), qPrintable(code));
    for (const QString& s : kSecrets)
      QCOMPARE(static_cast<QLineEdit*>(f.control(s))->echoMode(), QLineEdit::Password);
    QCOMPARE(static_cast<QComboBox*>(f.control(QStringLiteral("CADGRLCID")))->itemText(0), QStringLiteral("ABAIARA"));
  }

  // Seeds every code, opens the form, confirms without changes, and checks
  // each code's stored text.
  void roundTrip_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // The test is isNull() and not isEmpty(): with isEmpty() the row PRTAPTUVR, whose expected
    // text is "", would wrongly expect "sim".
    for (const Case& c : cases())
      QTest::newRow(c.code) << QString::fromLatin1(c.code) << (c.saved.isNull() ? c.stored : c.saved);
  }
  // One save serves all data rows: the first row seeds, saves and reads the texts back into
  // after_, and the later rows only look up their own code. A code absent from after_ gives a null
  // string, which compares equal to an empty one.
  void roundTrip() {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    if (!roundTripDone_) {
      // Set before the work, so that a failed check in this block does not make each later row
      // repeat the whole save.
      roundTripDone_ = true;
      seedAll();
      logoffs_ = 0;
      Tsist_Configuracoes f;
      f.btConfirmarClick();
      QCOMPARE(f.result(), int(QDialog::Accepted));
      QCOMPARE(logoffs_, 1);
      QVERIFY(DialogScript::texts().contains(QStringLiteral("Alterações salvas com sucesso!")));
      for (const Case& c : cases()) after_.insert(QString::fromLatin1(c.code), stored(QString::fromLatin1(c.code)));
    }
    QCOMPARE(after_.value(code), expected);
  }

  // Each digit shifts the amount one place left and enters as the last cent: 7 gives 0,07, then 0
  // gives 0,70, 5 gives 7,05, 9 gives 70,59 and 1 gives 705,91. A letter changes nothing, and
  // Backspace drops the last digit, back to 70,59, which is saved with a point as 70.59.
  void moneyFieldTypesFromTheRight() {
    seedAll();
    // cases() seeds this code with 70.59, the very text expected at the end. Blanking it makes
    // typing start from zero and makes the last check prove that the save took place.
    store(QStringLiteral("PRTSRAVR1"), QString());
    Tsist_Configuracoes f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The field can take the focus only while its page is the current one.
    f.PageControl1->setCurrentIndex(5);
    auto* e = static_cast<QLineEdit*>(f.control(QStringLiteral("PRTSRAVR1")));
    e->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), e);
    const QStringList shown = {"R$ 0,07", "R$ 0,70", "R$ 7,05", "R$ 70,59", "R$ 705,91"};
    const char keys[] = "70591";
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), keys[i]);
      QCOMPARE(e->text(), shown.at(i));
    }
    QTest::keyClick(QApplication::focusWidget(), 'x');
    QCOMPARE(e->text(), QStringLiteral("R$ 705,91"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(e->text(), QStringLiteral("R$ 70,59"));
    f.btConfirmarClick();
    QCOMPARE(stored(QStringLiteral("PRTSRAVR1")), QStringLiteral("70.59"));
  }

  // The two rows carry what a rewrite could lose: binary data in stream1, a null stream1, quotes
  // and a backslash. The four backslashes in the C++ source reach the server as two and are stored
  // as one.
  void sectorsAreRewrittenInGridOrder() {
    seedAll();
    db().exec(QStringLiteral("delete from sistema_cadastro_itens where indice = 'ATESETORS'"));
    db().exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3, v4, v5, stream1) values "
                             "('ATESETORS', 'PROTESTO', 'Títulos', 'P', 'Q', '$000000FF#$00FF0000', 0x0102),"
                             "('ATESETORS', 'NOTAS', 'O \"x\" \\\\ y', 'N', 'M', '', null)"));
    {
      Tsist_Configuracoes f;
      QCOMPARE(f.DBGridSetores->rowCount(), 2);
      // The colour button: both colours confirmed.
      QList<unsigned> picks = {0x00FF00, 0x0000FF};
      QList<unsigned> presets;
      // The reference carries the colour both ways: on entry it holds the stored colour as preset,
      // on return the chosen one. Returning true confirms. One pick is taken for each call, so the
      // click must ask exactly twice.
      ConfiguracoesSeams::PickColor = [&](unsigned& rgb) {
        presets << rgb;
        rgb = picks.takeFirst();
        return true;
      };
      f.DBGridSetores->setCurrentCell(0, 0);
      f.btSetorCORClick();
      // The stored texts have red and blue in the opposite order to the picker: $000000FF arrives
      // as 0xFF0000 and $00FF0000 as 0x0000FF.
      QCOMPARE(presets, (QList<unsigned>{0xFF0000, 0x0000FF}));
      f.btConfirmarClick();
    }
    const DbResult r = db().query(QStringLiteral("select v1, v2, v5, hex(stream1) from sistema_cadastro_itens "
                                                 "where indice = 'ATESETORS' order by id"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.text(0, 0), QStringLiteral("PROTESTO"));
    QCOMPARE(r.text(0, 2), QStringLiteral("clLime#clBlue"));
    QCOMPARE(r.text(0, 3), QStringLiteral("0102"));
    QCOMPARE(r.text(1, 1), QStringLiteral("O \"x\" \\ y"));
    // hex() of a null is null, but hex() of an empty value is an empty text, so this tells a kept
    // null from one turned into an empty blob.
    QVERIFY(r.isNull(1, 3));
    // With no rows the list is deleted.
    {
      Tsist_Configuracoes f;
      while (f.DBGridSetores->rowCount()) f.DBGridSetores->removeRow(0);
      f.btConfirmarClick();
    }
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_cadastro_itens where indice = 'ATESETORS'")),
             QStringLiteral("0"));
  }

  // Grid rows follow AdvancedKeys(), counted from 0: UPDVERSAO is row 15 and RTDDIGLFL row 13,
  // where the search must land. The handler is installed before F2 because it has to answer the
  // dialog that the key opens.
  void advancedGridFindsAKeyWithF2() {
    seedAll();
    Tsist_Configuracoes f;
    QCOMPARE(f.ValueListEditor1->rowCount(), SettingsCatalog::AdvancedKeys().size());
    QCOMPARE(f.ValueListEditor1->item(15, 0)->text(), QStringLiteral("UPDVERSAO"));
    QVERIFY(!(f.ValueListEditor1->item(0, 0)->flags() & Qt::ItemIsEditable));
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) {
      if (auto* e = d.findChild<QLineEdit*>()) e->setText(QStringLiteral("RTDDIGLFL"));
      DialogScript::sendKey(&d, Qt::Key_Return);
    });
    QTest::keyClick(f.ValueListEditor1, Qt::Key_F2);
    QCOMPARE(f.ValueListEditor1->currentRow(), 13);
  }

  void layoutModelIsCreatedOnceConfirmed() {
    db().exec(QStringLiteral("delete from sistema_relatorios_modelo"));
    // The designer is replaced by a function that returns a fixed layout. The title it gives,
    // "Meu", is not the one stored: the new row is called "Modelo Padrão".
    ConfiguracoesSeams::DesignLayoutModel = [](QByteArray& xml, QString& titulo) {
      xml = "<report/>";
      titulo = QStringLiteral("Meu");
      return true;
    };
    Tsist_Configuracoes f;
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
    f.btRelatorioClick();
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Salvar alteração de modelo?")));
    const DbResult r = db().query(QStringLiteral("select titulo, xmlreport from sistema_relatorios_modelo"));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, 0), QStringLiteral("Modelo Padrão"));
    QCOMPARE(DecompressData(r.bytes(0, 1)), QByteArray("<report/>"));
    ConfiguracoesSeams::DesignLayoutModel = nullptr;
  }

  void credentialsAreStoredProtected() {
    seedAll();
    // An unprotected value that the user never touches in the form: it must be readable when the
    // form opens and be stored protected after the confirmation.
    store(QStringLiteral("PRTCRASNH"), QStringLiteral("velha-em-claro"));
    {
      Tsist_Configuracoes f;
      auto* e = static_cast<QLineEdit*>(f.control(QStringLiteral("PRTCRASNH")));
      QCOMPARE(e->text(), QStringLiteral("velha-em-claro"));
      static_cast<QLineEdit*>(f.control(QStringLiteral("DSPCRASNH")))->setText(QStringLiteral("s3nh@-dist"));
      f.btConfirmarClick();
    }
    for (const QString& code : {QStringLiteral("PRTCRASNH"), QStringLiteral("DSPCRASNH")}) {
      const QString raw = stored(code);
      QVERIFY2(OfficeKey::isProtected(raw), qPrintable(code));
      QVERIFY(!raw.contains(QStringLiteral("velha")) && !raw.contains(QStringLiteral("s3nh")));
      QCOMPARE(GetCadastroValue(code), QString());  // the cache hands out no ciphertext
    }
    // An empty credential stays an empty text and is not turned into a protected value.
    QCOMPARE(stored(QStringLiteral("RTDDUTPAS")), QString());
    // None of them among the settings, which the report account reads.
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_cadastro"
                                                       " where codigo in ('DSPCRASNH', 'PRTCRASNH', 'RTDDUTPAS')")),
             QStringLiteral("0"));
    QCOMPARE(GetCadastroSecret(QStringLiteral("PRTCRASNH")), QStringLiteral("velha-em-claro"));
    // A restart: a new data module on the same config.ini and key file.
    dm_.reset();
    dm_ = std::make_unique<Tsist_DModule>(ini_);
    QCOMPARE(GetCadastroSecret(QStringLiteral("DSPCRASNH")), QStringLiteral("s3nh@-dist"));
    {
      Tsist_Configuracoes f;
      QCOMPARE(static_cast<QLineEdit*>(f.control(QStringLiteral("DSPCRASNH")))->text(), QStringLiteral("s3nh@-dist"));
    }
  }

  // Hides the key file by renaming it and checks both sides: reading a credential raises an error
  // that does not reveal it, and saving leaves the stored value untouched. The file is renamed
  // back before the last check, which shows that the value can still be read.
  void missingKeyFileIsReportedAndNothingIsLost() {
    const QString key = dir_.filePath(QStringLiteral("escritorio.key"));
    store(QStringLiteral("PRTCRASNH"), ProtectedSettings::protect(QStringLiteral("PRTCRASNH"), QStringLiteral("guardada")));
    const QString before = stored(QStringLiteral("PRTCRASNH"));
    QVERIFY(QFile::rename(key, key + QStringLiteral(".fora")));
    try {
      GetCadastroSecret(QStringLiteral("PRTCRASNH"));
      QFAIL("no error without the key file");
    } catch (const EProtectedSetting& e) {
      QVERIFY(e.message().contains(QStringLiteral("Arquivo de chave do cartório não encontrado")));
      QVERIFY(!e.message().contains(QStringLiteral("guardada")));
    }
    {
      Tsist_Configuracoes f;
      QVERIFY(DialogScript::texts().join(QLatin1Char('\n')).contains(QStringLiteral("não encontrado")));
      QCOMPARE(static_cast<QLineEdit*>(f.control(QStringLiteral("PRTCRASNH")))->text(), QString());
      // Saving with a new password needs the key: nothing is written.
      static_cast<QLineEdit*>(f.control(QStringLiteral("DSPCRASNH")))->setText(QStringLiteral("nova"));
      // Changed behind the open form, which still holds the earlier text. If the refused save
      // wrote even this ordinary setting, ANTES would be overwritten.
      store(QStringLiteral("CADGRLRZO"), QStringLiteral("ANTES"));
      f.btConfirmarClick();
      QCOMPARE(f.result(), 0);
      QCOMPARE(stored(QStringLiteral("CADGRLRZO")), QStringLiteral("ANTES"));
      // Without a new password the stored one is kept as it was.
      static_cast<QLineEdit*>(f.control(QStringLiteral("DSPCRASNH")))->setText(QString());
      store(QStringLiteral("DSPCRASNH"), QString());
      // PRTCRASNH could not be read, so its field is empty. That emptiness must not be taken for a
      // new, blank password and written over the stored one.
      f.btConfirmarClick();
    }
    QCOMPARE(stored(QStringLiteral("PRTCRASNH")), before);
    QVERIFY(QFile::rename(key + QStringLiteral(".fora"), key));
    QCOMPARE(GetCadastroSecret(QStringLiteral("PRTCRASNH")), QStringLiteral("guardada"));
  }

  void openingNeedsMasterOrTheSettingsRight() {
    const int saved = dm_->UsuarioID;
    // A NIVEL2 user has neither the MASTER level nor, so far, a row in the permissions table. The
    // first attempt must throw; after the row with consultar = 'S' is inserted, the same call
    // returns a form. The delete is there only to dispose of a form if one came back.
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("caixa"), QStringLiteral("y"), QStringLiteral("NIVEL2"));
    // Nobody answers the authorisation dialog: no form.
    QVERIFY_THROWS_EXCEPTION(Exception, delete CreateConfiguracoes());
    LoginFixture::adminOn(db())->exec(QStringLiteral("insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) values (%1, '%2', 'S')")
                  .arg(dm_->UsuarioID)
                  .arg(kConfiguracoesPermission));
    std::unique_ptr<Tsist_Configuracoes> f(CreateConfiguracoes());
    QVERIFY(f);
    dm_->UsuarioID = saved;
  }
};

QTEST_MAIN(TestConfiguracoes)
#include "tst_Configuracoes.moc"
