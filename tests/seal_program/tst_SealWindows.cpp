// The seal program's windows driven as a clerk would: the attendance list
// and its acts dialog and seal picker through their real modal loops with
// keys sent to the focused control, the main window's login (right and
// wrong, the password in no log) and menus, and the received-seal tiles.
// With LEDRANO_SEAL_SHOTS set, pictures of each window go to that folder.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeView>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "TestDatabase.h"
#include "support/SealProgramDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "core/kernel/PasswordHash.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "seal_program/data/DModule.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/model/Selos.h"
#include "seal_program/requests/SealBinding.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealStart.h"
#include "seal_program/ui/frmFinanceiroCrudSelos.h"
#include "seal_program/ui/frmPrincipal.h"
#include "seal_program/ui/frmSelosControle.h"
#include "seal_program/ui/frmSolicitacao.h"
#include "seal_program/ui/frmSolicitacaoAtos.h"

using namespace SealProgram;

namespace {
// A Qt message handler is a plain function pointer and cannot capture, so the collected lines have
// to live outside the test class.
QStringList g_log;
// While installed it only collects: nothing is passed on to the handler it replaced.
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

// First column of the first row. No row gives an empty string, so the queries that look for NULL
// turn it into '-' with ifnull to keep the two cases apart.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
void shot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("LEDRANO_SEAL_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
// One constant serves for the stored hash, the typed login and the search through the logs, so the
// three cannot drift apart.
const QString kSenha = QStringLiteral("Sel0-Secreto!");
}  // namespace

class tst_SealWindows : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Has no usable parameters until initTestCase has started the test database.
  DbConnection db_{QStringLiteral("admin")};
  void exec(const QString& sql) { db_.exec(sql); }

  // An attendance of today as the desk saves it, with acts of act 1001 (seal type 5).
  struct Saved {
    int id = 0;
    QString numero;
    std::vector<Attendance::Line> lines;
  };
  // Saves through the same Attendance::save and hands back its lines as they stand after the call,
  // because a later test needs their row ids to bind a seal to an act.
  Saved attendance(int acts) {
    std::vector<Attendance::Line> lines;
    for (int i = 1; i <= acts; ++i) {
      Attendance::Line l;
      l.codigo = QStringLiteral("1001");
      // Money units are ten-thousandths: 255000 is 25.50 and 12500 is 1.25, so an act costs 26.75
      // and two acts show as "R$ 53,50" in the list. The doc value takes no part in that total.
      l.valor[Attendance::Emolumento] = Money::fromUnits(255000);
      l.valor[Attendance::Iss] = Money::fromUnits(12500);
      l.doc = Money::fromInteger(1000 * i);
      lines.push_back(l);
    }
    Attendance::SaveRequest r;
    r.usuarioId = 7;
    r.hoje = QDate::currentDate();
    r.header = Attendance::Header{QDate::currentDate(), QStringLiteral("MARIA SILVA"), QString(), QString()};
    r.numerar = true;
    const Attendance::SaveResult res = Attendance::save(db_, r, lines);
    return {res.id, res.atendimento, lines};
  }

 private slots:
  void initTestCase() {
    // The order matters: the database and its settings first, then the folder for monitor.txt,
    // then the program's own start. The tests read the log back from this same folder.
    db_.setParams(SealProgramDatabase::start(dir_.path(), "MONITOR=SIM\r\n"));
    TDModule::SetMonitorFolder(dir_.path());
    // As the program starts: its styles, Qt's dialogs in Portuguese, the kernel's boxes.
    QVERIFY(StartSealProgram(*qApp));
    // The update clause makes the statement work whether or not the schema already brings this
    // setting.
    exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLEST', 'CEARÁ')"
                        " on duplicate key update VALOR = 'CEARÁ'"));
    // Ties act 1001 to seal type 5, with a validity that reaches a year to each side of today so
    // that attendances saved today fall inside it.
    exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, codigo, selo) values (curdate() - interval 1 year,"
                        " curdate() + interval 1 year, 1001, 5)"));
    // The user row points to the history row and that one to the client. The name and CPF shown
    // after login are the ones seeded here.
    exec(QStringLiteral("insert into db_sist_cliente (id, cpfCnpj, nomeCompleto) values (1, '123.456.789-09', 'ANA LIMA')"));
    exec(QStringLiteral("insert into db_sist_cliente_historico (id, db_sist_cliente_id, nomeCompleto, cpfCnpj) values"
                        " (1, 1, 'ANA LIMA', '123.456.789-09')"));
    // Only a hash goes into the table; it is quoted because it is spliced into the statement as
    // text.
    exec(QStringLiteral("insert into db_sist_usuario (login, senha, db_sist_cliente_historico_id) values ('ana', %1, 1)")
             .arg(db_.quote(PasswordHash::make(kSenha))));
  }
  void cleanupTestCase() {
    // The data module hands out a database connection, so it is released before the schema is
    // dropped.
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(QString());
    TestDatabase::dropSchema();
  }
  void init() {
    // Scripted dialogs and recorded texts are static, so without a reset one test's leftovers
    // would count in the next.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    // Every test starts with no attendances and no printed seals, and with the same three free
    // seals.
    exec(QStringLiteral("delete from caixa_selos_estoque; delete from caixa_selos_utilizados; delete from caixa_mov_itens;"
                        " delete from caixa_mov_atendimento; delete from db_selos_impressos"));
    // Two seals of type 5 and one of type 6: the odd one is there so that a picker that ignores
    // the type is caught.
    exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (5, 'AAA000001-A1A1'), (5, 'AAA000002-B2B2'),"
                        " (6, 'AAA000003-C3C3')"));
  }
  // Qt Test calls this after a failed test as well, so the real modal loop does not stay switched
  // on.
  void cleanup() { DialogScript::setModalLoop(false); }

  // "Finalizar": a seal picked in the picker by keys, the acts dialog
  // confirmed by Enter, and the attendance finished and listed alone.
  void finishingAnAttendanceBindsItsSealAndMarksItFinished() {
    // Two acts here and a second attendance with one: the list must show both before finishing and
    // only this one after.
    const Saved first = attendance(2);
    const int id = first.id;
    attendance(1);
    TfrmSolicitacao frame;
    frame.resize(1100, 600);
    frame.show();
    // Keys go to the focused control, and a window has to be active before a control in it can
    // hold the focus.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.btListar->click();
    QCOMPARE(frame.tb_db_atendimento->rowCount(), 2);
    QCOMPARE(frame.tb_db_atendimento->item(0, 2)->text(), QStringLiteral("PENDENTE"));
    QCOMPARE(frame.tb_db_atendimento->item(0, 3)->text(), QStringLiteral("R$ 53,50"));
    QCOMPARE(frame.tb_db_atendimento->item(0, 4)->text(), QStringLiteral("MARIA SILVA"));
    QVERIFY(frame.btFinalizar->isVisible());
    QVERIFY(!frame.btSalvarSelos->isVisible());
    QCOMPARE(frame.lbContagem->text(), QStringLiteral("Atendimentos 1 a 2 de 2"));
    shot(&frame, QStringLiteral("02_atendimentos"));

    // Values seen inside the dialogs are carried out and compared at the end, since a failing
    // QCOMPARE in a lambda returns only from the lambda.
    QStringList offered;
    QString pickerTitle, shownSeal;
    // The steps are queued before the click because the click does not return until the dialogs
    // have closed. They are used up in order: acts dialog, picker, acts dialog again.
    DialogScript::push([&](QDialog& d) {
      auto& atos = static_cast<TfrmSolicitacaoAtos&>(d);
      QCOMPARE(atos.db_atendimento_atos->rowCount(), 2);
      QCOMPARE(QApplication::focusWidget(), atos.grdAtos);
      shot(&d, QStringLiteral("03_atos"));
      atos.acPraticarAto->trigger();
    });
    DialogScript::push([&](QDialog& d) {
      auto& picker = static_cast<TfrmFinanceiroCrudSelos&>(d);
      pickerTitle = picker.windowTitle();
      for (int i = 0; i < picker.cbSelo->count(); ++i) offered << picker.cbSelo->itemText(i);
      shot(&d, QStringLiteral("04_finalizar_ato"));
      // The list starts on its blank entry, so two presses of Down reach index 2, AAA000002-B2B2,
      // and Return accepts it.
      FocusKeys::key(Qt::Key_Down);
      FocusKeys::key(Qt::Key_Down);
      FocusKeys::key(Qt::Key_Return);
    });
    DialogScript::push([&](QDialog& d) {
      auto& atos = static_cast<TfrmSolicitacaoAtos&>(d);
      shownSeal = atos.db_atendimento_atos->item(0, 5)->text();
      FocusKeys::key(Qt::Key_Return);
    });
    QTest::mouseClick(frame.btFinalizar, Qt::LeftButton);
    // Shows that each queued step met its dialog; a dialog that never opened would otherwise leave
    // its step unused and unnoticed.
    QCOMPARE(DialogScript::pending(), 0);
    QCOMPARE(pickerTitle, QStringLiteral("Finalizar ato"));
    QCOMPARE(offered, (QStringList{QString(), "AAA000001-A1A1", "AAA000002-B2B2"}));
    QCOMPARE(shownSeal, QStringLiteral("AAA000002-B2B2"));
    // The lowest id is the first act, the only one given a seal. The second has none, and the
    // attendance is finished all the same.
    QCOMPARE(scalar(db_, QStringLiteral("select sd_selo_serie from caixa_mov_itens where indice = %1 order by id limit 1").arg(id)),
             QStringLiteral("AAA000002-B2B2"));
    // 1 stands for finished; a pending attendance has NULL here, as the next test checks.
    QCOMPARE(scalar(db_, QStringLiteral("select situacao from caixa_mov_atendimento where id = %1").arg(id)), QStringLiteral("1"));
    // The list holds the finished attendance alone, with "Salvar Selos" in place of "Finalizar".
    QCOMPARE(frame.tb_db_atendimento->rowCount(), 1);
    QCOMPARE(frame.tb_db_atendimento->item(0, 0)->text(), first.numero);
    QCOMPARE(frame.tb_db_atendimento->item(0, 2)->text(), QStringLiteral("FINALIZADO"));
    QVERIFY(!frame.btFinalizar->isVisible());
    QVERIFY(frame.btSalvarSelos->isVisible());
    // The picker's free seals came through the mapping layer, into its log.
    QFile monitor(QDir(dir_.path()).filePath(QStringLiteral("monitor.txt")));
    QVERIFY(monitor.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(monitor.readAll());
    // The log grows through the whole run, so a failure prints only its last 2000 characters.
    QVERIFY2(logged.contains(QStringLiteral("select selo from caixa_selos_estoque where tipo = :tipo")), qPrintable(logged.right(2000)));
    QVERIFY(logged.contains(QStringLiteral("tipo = \"5\" (Integer)")));
  }

  // Closed without "Confirmar" the attendance stays pending; a picker
  // cancelled by Escape writes nothing.
  void anActsDialogClosedUnconfirmedFinishesNothing() {
    const Saved a = attendance(1);
    const int id = a.id;
    TfrmSolicitacao frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // Searching by number narrows the list to this attendance.
    frame.edtAtendimento->setText(a.numero);
    frame.btListar->click();
    QCOMPARE(frame.tb_db_atendimento->rowCount(), 1);
    // Three steps: open the picker, leave it with Escape, then leave the acts dialog with Escape.
    DialogScript::push([](QDialog& d) { static_cast<TfrmSolicitacaoAtos&>(d).acPraticarAto->trigger(); });
    DialogScript::push([](QDialog&) { FocusKeys::key(Qt::Key_Escape); });
    DialogScript::push([](QDialog&) { FocusKeys::key(Qt::Key_Escape); });
    QTest::mouseClick(frame.btFinalizar, Qt::LeftButton);
    QCOMPARE(DialogScript::pending(), 0);
    // '-' proves that the row exists and its column is NULL; a missing row would give an empty
    // string and fail.
    QCOMPARE(scalar(db_, QStringLiteral("select ifnull(situacao, '-') from caixa_mov_atendimento where id = %1").arg(id)), QStringLiteral("-"));
    QCOMPARE(scalar(db_, QStringLiteral("select ifnull(sd_selo_serie, '-') from caixa_mov_itens where indice = %1").arg(id)),
             QStringLiteral("-"));
    QVERIFY(frame.btFinalizar->isVisible());
  }

  // "Gerar Imagens": the folder typed into the system's folder picker, the
  // images of the ticked acts written into the attendance's folder there;
  // the dialog stays open.
  void theImagesGoIntoTheAttendancesFolderPickedByTheClerk() {
    const Saved a = attendance(2);
    const int id = a.id;
    TDModule::GetInstance().OnLineDB();
    // The seal is bound directly, without the picker, and only to the first act, so the second has
    // none to print.
    BindSeal(TDModule::GetInstance().FDConnection1(), {a.lines[0].id, 5, QStringLiteral("AAA000001-A1A1"), QDate::currentDate()},
             SealProgramHolder(QStringLiteral("ana")));
    QTemporaryDir out;
    QString title, lookIn;
    // Both start at the value that fails the test, so a step that never runs cannot pass for a
    // success.
    bool stillOpen = false, secondTicked = true;
    DialogScript::push([&](QDialog& d) {
      auto& atos = static_cast<TfrmSolicitacaoAtos&>(d);
      // The second act is unticked by a double click on its row.
      const QRect r = atos.grdAtos->visualRect(atos.db_atendimento_atos->index(1, 1));
      // A double click as the clerk's: a click, then the second press.
      QTest::mouseClick(atos.grdAtos->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(atos.grdAtos->viewport(), Qt::LeftButton, {}, r.center());
      secondTicked = atos.Rows()[1].checked;
      // Opens the folder picker, which the next queued step answers. The click returns once that
      // picker has closed, and only then is it known whether the acts dialog stayed open.
      QTest::mouseClick(atos.btGerarImagens, Qt::LeftButton);
      stillOpen = d.isVisible();
      FocusKeys::key(Qt::Key_Escape);
    });
    // The picker needs one entry whose type and date can be read, so the subfolder is made before
    // the dialog opens.
    QVERIFY(QDir(out.path()).mkpath(QStringLiteral("antiga")));
    QString kind, modified;
    DialogScript::push([&](QDialog& d) {
      title = d.windowTitle();
      // lookInLabel and treeView are object names inside Qt's own widget-based file dialog; a
      // native system dialog would have neither.
      if (auto* l = d.findChild<QLabel*>(QStringLiteral("lookInLabel"))) lookIn = l->text();
      // The folder list as the clerk reads it.
      auto& picker = static_cast<QFileDialog&>(d);
      picker.setDirectory(out.path());
      QAbstractItemModel* list = picker.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
      const QModelIndex root = picker.findChild<QTreeView*>(QStringLiteral("treeView"))->rootIndex();
      // The file system model reads folders in the background, so the rows may arrive only after
      // the directory is set.
      QTRY_VERIFY(list->rowCount(root) > 0);
      // Column 2 of the model is the type of the entry and column 3 the date it was modified.
      kind = list->index(0, 2, root).data().toString();
      modified = list->index(0, 3, root).data().toString();
      FocusKeys::typeText(out.path());
      FocusKeys::key(Qt::Key_Return);
    });
    // Leaving by Escape gives false, even though the images have already been written.
    QVERIFY(!TfrmSolicitacaoAtos::SalvarSelos(id));
    QCOMPARE(DialogScript::pending(), 0);
    QCOMPARE(title, QStringLiteral("Selo Digital"));
    QVERIFY(stillOpen);
    QVERIFY(!secondTicked);
    // The system's picker speaks Portuguese.
    QVERIFY2(!lookIn.isEmpty() && lookIn != QLatin1String("Look in:"), qPrintable(lookIn));
    QCOMPARE(kind, QStringLiteral("Pasta"));
    // The expected text is worked out from the folder's real time, in Brazilian format, so the
    // test does not hang on the machine's clock or locale.
    QCOMPARE(modified, QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .toString(QFileInfo(QDir(out.path()).filePath(QStringLiteral("antiga"))).lastModified(),
                                     QLocale::ShortFormat));
    // The folder bears the attendance's number. The unticked act leaves no image, so there is one
    // seal picture besides Custas.BMP.
    QCOMPARE(QDir(QDir(out.path()).filePath(a.numero)).entryList(QDir::Files, QDir::Name),
             (QStringList{"05-AAA000001-A1A1.BMP", "Custas.BMP"}));
    // Printed, the seal stays with its act.
    QCOMPARE(scalar(db_, QStringLiteral("select selo from db_selos_impressos where caixa_mov_itens_id = %1").arg(a.lines[0].id)),
             QStringLiteral("AAA000001-A1A1"));
  }

  void loginRightAndWrongWithThePasswordInNoLog() {
    g_log.clear();
    // Installed before the window is built, so that messages from its construction are collected
    // too.
    const QtMessageHandler old = qInstallMessageHandler(keepLog);
    TfrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The login box drops to the middle as the fields fade in, in order.
    QVERIFY(w.boxLogin->y() < 0);
    // A control carries a graphics effect while it is still fading; losing it marks the end of its
    // fade.
    QVERIFY(w.edtUsuario->graphicsEffect() && w.edtSenha->graphicsEffect() && w.btLogin->graphicsEffect());
    QTRY_VERIFY_WITH_TIMEOUT(!w.edtUsuario->graphicsEffect(), 3000);
    // Checked the moment the user field is done: the button must still be fading, which shows that
    // the fades follow one another.
    QVERIFY(w.btLogin->graphicsEffect());
    QTRY_VERIFY_WITH_TIMEOUT(!w.btLogin->graphicsEffect() && !w.edtSenha->graphicsEffect(), 3000);
    QCOMPARE(w.boxLogin->y(), (w.height() - w.boxLogin->height()) / 2);
    QCOMPARE(w.boxLogin->x(), (w.width() - w.boxLogin->width()) / 2);
    if (!qEnvironmentVariableIsEmpty("LEDRANO_SEAL_SHOTS")) {
      w.setGeometry(0, 0, 1366, 768);
      shot(&w, QStringLiteral("01_login"));
    }
    QCOMPARE(QApplication::focusWidget(), w.edtUsuario);
    FocusKeys::typeText(QStringLiteral("ana"));
    // Return in the user field moves on to the password and must not try to log in, hence the
    // check for no dialog below.
    FocusKeys::key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.edtSenha);
    QVERIFY(DialogScript::shown().isEmpty());
    FocusKeys::typeText(QStringLiteral("errada"));
    // Queued before the Return that fails the login, because the message box holds that key press
    // until it is answered.
    DialogScript::push([](QDialog&) { FocusKeys::key(Qt::Key_Return); });
    FocusKeys::key(Qt::Key_Return);
    QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Usuário ou senha inválidos.")});
    QVERIFY(w.pnLogin->isVisible());
    QVERIFY(!w.pnConteudo->isVisible());
    QVERIFY(w.lbUsuarioNome->text().isEmpty());
    QVERIFY(!w.UsuarioLogado());
    // An unknown user is told the same.
    w.edtUsuario->setText(QStringLiteral("ninguem"));
    // The right password with an unknown name, so the refusal can come only from the user.
    w.edtSenha->setText(kSenha);
    DialogScript::push([](QDialog&) { FocusKeys::key(Qt::Key_Return); });
    QTest::mouseClick(w.btLogin, Qt::LeftButton);
    // The recorded texts add up over the test: one for the wrong password, two now.
    QCOMPARE(DialogScript::texts().size(), 2);
    QVERIFY(w.pnLogin->isVisible());

    w.edtUsuario->setText(QStringLiteral("ana"));
    w.edtSenha->clear();
    // After a message box the desktop gives the window back its activation.
    QApplication::setActiveWindow(&w);
    // The focus can only settle once the window is active again, so the wait below comes before
    // any typing.
    w.edtSenha->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.edtSenha);
    FocusKeys::typeText(kSenha);
    FocusKeys::key(Qt::Key_Return);
    // Still two: the successful login showed no message.
    QCOMPARE(DialogScript::texts().size(), 2);
    QVERIFY(w.UsuarioLogado());
    QVERIFY(!w.pnLogin->isVisible());
    QVERIFY(w.pnConteudo->isVisible());
    QCOMPARE(w.lbUsuarioNome->text(), QStringLiteral("ANA LIMA"));
    QCOMPARE(w.lbUsuarioCpf->text(), QStringLiteral("123.456.789-09"));
    QVERIFY(qobject_cast<TfrmSolicitacao*>(w.ContentFrame()));
    if (!qEnvironmentVariableIsEmpty("LEDRANO_SEAL_SHOTS")) {
      w.setGeometry(0, 0, 1366, 768);
      auto* list = static_cast<TfrmSolicitacao*>(w.ContentFrame());
      list->btListar->click();
      QTest::qWait(50);
      shot(&w, QStringLiteral("06_principal"));
    }
    // The old handler comes back before the logs are examined; by now g_log holds what was written
    // during the login attempts.
    qInstallMessageHandler(old);
    QFile monitor(QDir(dir_.path()).filePath(QStringLiteral("monitor.txt")));
    QVERIFY(monitor.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(monitor.readAll());
    // Proves that the login query did reach the log. Without this, an empty log would pass the
    // search for passwords.
    QVERIFY(logged.contains(QStringLiteral("db_sist_usuario.login = :login")));
    // The wrong password is looked for as well, since a mistyped one is often close to the real
    // one.
    for (const QString& secret : {kSenha, QStringLiteral("errada")}) {
      QVERIFY2(!logged.contains(secret), "the password is in monitor.txt");
      QVERIFY2(!g_log.join('\n').contains(secret), "the password is in the program's log");
    }
  }

  void theMenusOpenOneSubmenuAndSwapTheFrame() {
    TfrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Swaps the panels by hand in place of a login, which this test has no need of.
    w.pnLogin->hide();
    w.pnConteudo->show();
    QWidget* first = w.ContentFrame();
    // This entry only moves the indicator: no submenu opens and the content frame stays the same
    // object. The indicator may take a moment to arrive, hence the waiting compare.
    QTest::mouseClick(w.menuEntries[1], Qt::LeftButton);
    QVERIFY(!TPrincipalMenuBackground::Current());
    QCOMPARE(w.ContentFrame(), first);
    QTRY_COMPARE(w.pnIndicador->y(), w.menuEntries[1]->y());
    QTest::mouseClick(w.btAdministracao, Qt::LeftButton);
    // A second click while the submenu is open must not stack another: one background and one menu
    // are counted.
    QTest::mouseClick(w.btAdministracao, Qt::LeftButton);
    QCOMPARE(w.pnArea->findChildren<TPrincipalMenuBackground*>().size(), 1);
    QCOMPARE(w.pnArea->findChildren<TPrincipalMenuAdministrativo*>().size(), 1);
    // "Pedido de Selos" only closes the submenu.
    auto* menu = w.pnArea->findChild<TPrincipalMenuAdministrativo*>();
    QTest::mouseClick(menu->btPedidoSelos, Qt::LeftButton);
    // Closing may take a moment, so the test waits for it instead of checking at once.
    QTRY_VERIFY(!TPrincipalMenuBackground::Current());
    QCOMPARE(w.ContentFrame(), first);
    // The dim area beside the submenu closes it.
    QTest::mouseClick(w.btAdministracao, Qt::LeftButton);
    TPrincipalMenuBackground* overlay = TPrincipalMenuBackground::Current();
    QVERIFY(overlay);
    // Twenty pixels in from the right edge lies beside the submenu, so the click lands on the dim
    // area itself.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() - 20, 40));
    QTRY_VERIFY(!TPrincipalMenuBackground::Current());
    // "Controle de Selos" shows the tiles.
    QTest::mouseClick(w.btAdministracao, Qt::LeftButton);
    QTest::mouseClick(w.pnArea->findChild<TPrincipalMenuAdministrativo*>()->btControleSelos, Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<TfrmSelosControle*>(w.ContentFrame()));
    QVERIFY(!TPrincipalMenuBackground::Current());
    // "Atendimento" with the submenu open: the submenu closes and a fresh list shows.
    QTest::mouseClick(w.btAdministracao, Qt::LeftButton);
    QVERIFY(TPrincipalMenuBackground::Current());
    QTest::mouseClick(w.btAtendimento, Qt::LeftButton);
    // No waiting here: the submenu must be gone as soon as the click returns.
    QVERIFY(!TPrincipalMenuBackground::Current());
    QVERIFY(qobject_cast<TfrmSolicitacao*>(w.ContentFrame()));
    // findChildren also finds hidden widgets, so these counts show that the earlier list and the
    // tiles were destroyed and not merely hidden.
    QCOMPARE(w.pnArea->findChildren<TfrmSolicitacao*>().size(), 1);
    QCOMPARE(w.pnArea->findChildren<TfrmSelosControle*>().size(), 0);
  }

  void receivedSealsAreListedByTypeRequestAndRange_data() {
    QTest::addColumn<QString>("solicitacao");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QStringList>("tiles");
    // The rows are inserted as 10, 2, 1, 3, so this order has to come from the listing.
    QTest::newRow("type 5, in number order")
        << "" << 5 << "" << "" << QStringList{"AAB000001-Q1Q1", "AAB000002-Q2Q2", "AAB000003-Q3Q3", "AAB000010-QAQA"};
    QTest::newRow("one request") << "REQ-2" << 5 << "" << "" << QStringList{"AAB000003-Q3Q3", "AAB000010-QAQA"};
    QTest::newRow("a request that exists not") << "REQ-9" << 5 << "" << "" << QStringList{};
    QTest::newRow("a range, both ends included")
        << "" << 5 << "AAB000002" << "AAB000003" << QStringList{"AAB000002-Q2Q2", "AAB000003-Q3Q3"};
    // The range applies only when both ends are given; with one of them empty all four seals of
    // the type are listed.
    QTest::newRow("only the first end: no range")
        << "" << 5 << "AAB000002" << "" << QStringList{"AAB000001-Q1Q1", "AAB000002-Q2Q2", "AAB000003-Q3Q3", "AAB000010-QAQA"};
    // Type 12 has a seal numbered AAB000001 just as type 5 does; the code Z1Z1 tells which one was
    // listed.
    QTest::newRow("another type") << "" << 12 << "" << "" << QStringList{"AAB000001-Z1Z1"};
    QTest::newRow("a type without seals") << "" << 1 << "" << "" << QStringList{};
  }
  void receivedSealsAreListedByTypeRequestAndRange() {
    QFETCH(QString, solicitacao);
    QFETCH(int, tipo);
    QFETCH(QString, inicial);
    // final is only a contextual keyword in C++ and may name a variable; QFETCH needs the variable
    // to be called the same as the column.
    QFETCH(QString, final);
    QFETCH(QStringList, tiles);
    // Runs afresh for each data row. The seals are deleted ahead of the requests they refer to.
    exec(QStringLiteral("delete from db_selos; delete from db_selos_solicitacao;"
                        "insert into db_selos_solicitacao (id, serial) values (1, 'REQ-1'), (2, 'REQ-2');"
                        "insert into db_selos (codigo, serie, validador, db_selos_solicitacao_id) values"
                        " (5, 'AAB000010', 'QAQA', 2), (5, 'AAB000002', 'Q2Q2', 1), (5, 'AAB000001', 'Q1Q1', 1),"
                        " (5, 'AAB000003', 'Q3Q3', 2), (12, 'AAB000001', 'Z1Z1', 1)"));
    TfrmSelosControle frame;
    frame.resize(1000, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.edtSolicitacao->setText(solicitacao);
    frame.edtTipo->setValue(tipo);
    frame.edtSerieInicial->setText(inicial);
    frame.edtSerieFinal->setText(final);
    for (int run = 0; run < 2; ++run) {
      // A second "Listar" replaces the tiles.
      QTest::mouseClick(frame.btListar, Qt::LeftButton);
      QStringList got;
      for (TfrmSelosControleGrid* t : frame.Tiles()) got << t->FSeloSerie;
      QCOMPARE(got, tiles);
    }
    // An empty result is simply an empty frame, with no message.
    QVERIFY(DialogScript::shown().isEmpty());
    if (!tiles.isEmpty()) {
      TfrmSelosControleGrid* t = frame.Tiles().first();
      QCOMPARE(t->FSeloTipo, tipo);
      QCOMPARE(t->TipoLine(), QStringLiteral("Selo Tipo %1").arg(tipo));
    }
    if (QTest::currentDataTag() == QLatin1String("type 5, in number order")) {
      QTest::qWait(50);
      shot(&frame, QStringLiteral("05_selos"));
    }
  }

  // The double click's glow turns blue for 200 ms; a tile freed before its
  // reset (a new "Listar") is never touched by it.
  void aDoubleClickGlowsBlueAndItsResetOutlivesNoTile() {
    // The type field is left at its starting value in this test, so the seals are of type 1. They
    // have no request and are still listed.
    exec(QStringLiteral("delete from db_selos; insert into db_selos (codigo, serie, validador) values (1, 'AAC000001', 'W1W1'),"
                        " (1, 'AAC000002', 'W2W2')"));
    TfrmSelosControle frame;
    frame.resize(800, 500);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.btListar->click();
    QCOMPARE(frame.Tiles().size(), 2);
    TfrmSelosControleGrid* tile = frame.Tiles().first();
    // The double click also takes the seal ("Pegar selo"), as the menu does.
    QSignalSpy taken(tile, &TfrmSelosControleGrid::SeloPego);
    QVERIFY(tile->acPegarSelo->isEnabled());
    QTest::mouseDClick(tile, Qt::LeftButton);
    // One double click must give the signal once, although it is made up of several mouse events.
    // Its argument is the tile's id.
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.front().front().toInt(), tile->FId);
    tile->acPegarSelo->trigger();
    QCOMPARE(taken.size(), 2);
    // Has to be read before the 200 ms are over, so nothing that waits may come between the double
    // click and this line.
    QCOMPARE(tile->glow->color().rgb(), QColor(0x00, 0x2E, 0x95).rgb());
    QTRY_COMPARE_WITH_TIMEOUT(tile->glow->color().rgb(), QColor(Qt::black).rgb(), 1000);
    // A QPointer turns null when its object is destroyed, which lets the test ask about the tile
    // afterwards.
    QPointer<TfrmSelosControleGrid> gone = frame.Tiles().first();
    QTest::mouseDClick(gone, Qt::LeftButton);
    frame.btListar->click();
    // No event loop runs in between, so "Listar" has to destroy the old tiles at once, while the
    // reset is still due.
    QVERIFY(!gone);
    // Twice the 200 ms, so the reset's moment passes with its tile already gone; touching it would
    // show here.
    QTest::qWait(400);
    QCOMPARE(frame.Tiles().size(), 2);
    for (TfrmSelosControleGrid* t : frame.Tiles()) QCOMPARE(t->glow->color().rgb(), QColor(Qt::black).rgb());
  }

  // Every type's caption fits the tile's box, the three-line ones (9, 11,
  // 15) in a smaller size, without reaching the seal's frame.
  void everyCaptionFitsItsTile() {
    const QRect box = TfrmSelosControleGrid::CaptionBox();
    // Keeps the box between y 58 (47 + 11) and y 92 (below 47 + 62 - 16 = 93). QRect's bottom is
    // the last row inside, so that is at most 35 pixels of height.
    QVERIFY(box.top() >= 47 + 11 && box.bottom() < 47 + 62 - 16);
    for (int tipo = 1; tipo <= 15; ++tipo) {
      const QString caption = SeloTipoCaption(tipo);
      const QFont f = TfrmSelosControleGrid::CaptionFont(caption);
      // The height of 1000 lets the wrapped text grow as far as it needs, which is then held
      // against the real box. The width is checked too, because a single long word cannot wrap.
      const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 1000), Qt::TextWordWrap | Qt::AlignLeft, caption);
      QVERIFY2(needed.height() <= box.height() && needed.width() <= box.width(),
               qPrintable(QStringLiteral("type %1 needs %2x%3").arg(tipo).arg(needed.width()).arg(needed.height())));
      QVERIFY(f.pixelSize() >= 6);
      // Pins the size for a shorter caption, so shrinking them all to 6 would not pass.
      if (tipo == 5) QCOMPARE(f.pixelSize(), 8);
    }
  }
};

QTEST_MAIN(tst_SealWindows)
#include "tst_SealWindows.moc"
