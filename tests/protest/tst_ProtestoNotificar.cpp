// The notification window on the real database: the queue it lists, the
// search modes and marks, the notification of the marked titles with their
// audit rows (a title protocolled after the date stays), a failing unit that
// leaves titles and list as they were, the return scheduling, the registered
// letter recorded and undone, the tracking numbers to the clipboard, and
// the four notification reports seeded and run on the marked titles.
#include "SourceTree.h"
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "ReportDatabase.h"
#include "core/LoginFixture.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/frame/ModuleForms.h"
#include "protest/notify/Protesto_Notificar_Unit.h"
#include "protest/register/Protesto_Unit.h"
#include "protest/worklist/MarkedList.h"
#include "reports/runner/sist_Relatorio_Unit.h"

#include "common/AskValuesAnswer.h"
#include "common/PdfBytes.h"

namespace {
// The application's messages and audit texts show dates as day/month/year, so expected strings are
// built with this, while values read back from the database are compared in ISO form.
QString br(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Builds a scripted answer for the permission dialog: it types the password and presses OK. The
// text is captured by value because the answer runs later, when the dialog opens. The cast to the
// dialog's class is unchecked, so the answer must be pushed at exactly the place in the queue
// where that dialog appears. Focus is set first because the typed keys go to the focused field.
DialogScript::Answer senha(const QString& s) {
  return [s](QDialog& d) {
    auto& f = static_cast<Tsist_LoginPermissao&>(d);
    f.EdSenha->setFocus();
    FocusKeys::typeText(s);
    f.btOk->click();
  };
}
}  // namespace

// All tests share one database, opened once in initTestCase. init rebuilds the eight titles and
// empties the audit table before each test, so a test may change any title but must remove other
// objects it creates, such as a trigger. Row positions used in the tests refer to the queue order
// 8, 1, 3, 2.
class TestProtestoNotificar : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Declared after dir_, so that it is destroyed before the directory the database was opened in.
  std::unique_ptr<Tsist_DModule> dm_;
  // The database's own date, not the process's, because the window's data and the inserted rows
  // are judged against curdate().
  QDate hoje_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }

  // 1 and 3 of MARIA (3 electronic), 2 of JOÃO protocolled today, 8 with a
  // letter sent; 4 to 7 are not waiting for notification.
  void fila() {
    // The audit table is emptied together with the titles because several tests compare its whole
    // content, or read a single row from it without a filter.
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    const QString antes = hoje_.addDays(-5).toString(Qt::ISODate);
    // extra and valores are parallel lists of further columns and their values. Each must start
    // with a comma, since it is appended directly to the fixed list; both empty gives a plain
    // waiting title. For example, ", proc_eletronico" with ", 'SIM'" adds one column. The number
    // fills three places: the key 'N3', the number 3 and the street "RUA A, 3".
    auto titulo = [&](int n, const QString& data, const QString& nome, const QString& extra, const QString& valores) {
      db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data, dev_nome, dev_endereco, "
                               "dev_bairro, dev_cidade, dev_uf%1) values ('N%2', %2, 'APONTADO', '%3', %4, 'RUA A, %2', "
                               "'', 'FORTALEZA', 'CE'%5)")
                    .arg(extra)
                    .arg(n)
                    .arg(data, db().quote(nome), valores));
    };
    titulo(1, antes, QStringLiteral("MARIA"), {}, {});
    titulo(2, hoje_.toString(Qt::ISODate), QString::fromUtf8("JOÃO"), {}, {});
    titulo(3, antes, QStringLiteral("MARIA"), QStringLiteral(", proc_eletronico"), QStringLiteral(", 'SIM'"));
    // Titles 4 to 7 each miss the queue for a different reason: already notified, return date set,
    // fees awaited, and a state other than APONTADO. The first two also explain the count of 1
    // that later tests expect for ap_notdata and dv_data when nothing new was stored.
    titulo(4, antes, QStringLiteral("X"), QStringLiteral(", ap_notdata"), QStringLiteral(", curdate()"));
    titulo(5, antes, QStringLiteral("X"), QStringLiteral(", dv_data"), QStringLiteral(", curdate()"));
    titulo(6, antes, QStringLiteral("X"), QStringLiteral(", custas_aguardar"), QStringLiteral(", 'SIM'"));
    titulo(7, antes, QStringLiteral("X"), {}, {});
    // The helper writes every title as APONTADO, so the paid one is changed afterwards.
    db().exec(QStringLiteral("update tb_protesto set situacao = 'PAGO' where numero = 7"));
    // A letter was sent but no notification date is stored, so this title still waits. Its date,
    // six days back, is the oldest and puts it at the head of the list.
    titulo(8, hoje_.addDays(-6).toString(Qt::ISODate), QStringLiteral("PEDRO"),
           QStringLiteral(", ap_notar, ap_notar_envio"), QStringLiteral(", 'JT000000001BR', curdate()"));
  }
  // Lists the numbers of the whole queue, whatever the window is showing. The row count follows
  // the mark filter, so the filter is lifted while reading and then put back as it was. In
  // "Protocolo" mode with no marks the visible count is 0, yet this returns all four numbers.
  QList<int> numeros(const TProtesto_Notificar& w) {
    QList<int> l;
    const bool f = w.Lista->filterMarked();
    w.Lista->setFilterMarked(false);
    for (int i = 0; i < w.Lista->rowCount(); ++i) l << w.Lista->value(i, QStringLiteral("numero")).toInt();
    w.Lista->setFilterMarked(f);
    return l;
  }
  // Marks every row by emitting the header's click signal for the first column. The mode changes
  // first, because "Protocolo" shows marked rows only and an unmarked list would have no rows on
  // screen.
  void marcarTodos(TProtesto_Notificar& w) {
    w.cbFiltro->setCurrentText(QStringLiteral("Todos"));
    w.DBGrid->horizontalHeader()->sectionClicked(0);
  }

 private slots:
  // Runs once for the class. The user ANA, her password "ana" and her right on PRTCT10020 are what
  // the scripted password answers rely on, and UsuarioNick is the name the audit rows are expected
  // to carry.
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
    QVERIFY(db().isConnected());
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    UserAuth::Rights r;
    r.consultar = true;
    UserAuth::GrantRights(db(), ana, QStringLiteral("PRTCT10020"), r);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // Needs the open connection, and must be set before init calls fila(), which computes each
    // protocol date from it.
    hoje_ = QDate::fromString(scalar(QStringLiteral("select curdate()")), Qt::ISODate);
    InstallDialogKit();
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  // The reset drops answers and recorded texts of the previous test, so counts such as
  // shown().size() start from zero. The modal loop is switched on after the reset, as everywhere
  // in this class.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    fila();
  }

  void theQueueOfTitlesToNotify() {
    TProtesto_Notificar w(&db());
    w.show();
    // The dates are 6, 5, 5 and 0 days back; titles 1 and 3 share a date and stand in number
    // order.
    QCOMPARE(numeros(w), (QList<int>{8, 1, 3, 2}));
    // Mode "Protocolo": only marked rows show, and none is marked yet.
    QCOMPARE(w.cbFiltro->currentText(), QStringLiteral("Protocolo"));
    // rowCount() reports visible rows, so 0 here does not mean an empty queue; the line above has
    // just read four titles from the same list.
    QCOMPARE(w.Lista->rowCount(), 0);
    QCOMPARE(w.lbTotal->text(), QString::fromUtf8("Total de títulos listados: 00"));
    QStringList itens;
    for (int i = 0; i < w.edBusca->count(); ++i) itens << w.edBusca->itemText(i);
    // The search box offers the numbers padded to six digits and in ascending order, unlike the
    // grid, where title 8 comes first.
    QCOMPARE(itens, (QStringList{"000001", "000002", "000003", "000008"}));
    w.cbFiltro->setCurrentText(QStringLiteral("Todos"));
    QCOMPARE(w.Lista->rowCount(), 4);
    QVERIFY(!w.edBusca->isEnabled());
    QCOMPARE(w.edBusca->currentText(), QStringLiteral("Filtro desativado!"));
    // Address, district, city and state; the empty district leaves one blank.
    QCOMPARE(w.Lista->value(1, QStringLiteral("dev_endereco")).toString(), QStringLiteral("RUA A, 1 FORTALEZA CE"));
    QVERIFY(w.DBGrid->isColumnHidden(TProtesto_Notificar::colAC));
    // The return picture only for titles that are not electronic.
    QVERIFY(!w.Lista->data(w.Lista->index(1, TProtesto_Notificar::colDV), Qt::DecorationRole).isNull());
    // Row 1 is title 1 and row 2 is title 3, the electronic one, so the pair checks both sides of
    // the rule.
    QVERIFY(w.Lista->data(w.Lista->index(2, TProtesto_Notificar::colDV), Qt::DecorationRole).isNull());
  }

  void theQueueIsReadThroughAnIndex() {
    QString valores;
    // Numbers 1000 to 1299 and keys starting with Q cannot collide with the eight titles of the
    // queue. Only the first tuple goes without a leading comma, which makes the pieces one
    // multi-row insert.
    for (int i = 0; i < 300; ++i)
      valores += QStringLiteral("%1('Q%2', %2, 'PAGO', '2026-01-01')").arg(i ? QStringLiteral(",") : QString()).arg(1000 + i);
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data) values ") + valores);
    // The optimizer chooses a plan from table statistics. They are refreshed after the bulk insert
    // so that the plan reflects 300 paid titles beside the few waiting ones.
    db().exec(QStringLiteral("analyze table tb_protesto"));
    const DbResult plan = db().query(QStringLiteral("explain ") + TProtesto_Notificar::ListSQL());
    // ALL in the type column means a full table scan. Only the first row of the plan is examined;
    // on failure the message prints the key that was chosen, if any.
    QVERIFY2(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(plan.text(0, plan.columnIndex(u"key"))));
  }

  void searchModes_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QList<int>>("mostrados");
    QTest::addColumn<QStringList>("mensagens");
    const QString nada = QString::fromUtf8("Nenhum título encontrado!");
    QTest::newRow("protocol") << "Protocolo" << "2" << QList<int>{2} << QStringList();
    // Title 4 exists in the table but is already notified, so the search fails. It looks through
    // the queue and not the whole table.
    QTest::newRow("protocol not listed") << "Protocolo" << "4" << QList<int>{} << QStringList{nada};
    // Two messages are expected: the first rejects the text as a number, and the search then still
    // reports that nothing was found.
    QTest::newRow("protocol not a number")
        << "Protocolo" << "2x" << QList<int>{} << QStringList{QString::fromUtf8("Número informado não é válido!"), nada};
    QTest::newRow("debtor marks all of that debtor") << "Devedor" << "MARIA" << QList<int>{1, 3} << QStringList();
    // Nothing is found here either, but all four rows remain visible because this mode does not
    // hide unmarked ones.
    QTest::newRow("everything: never found") << "Todos" << "" << QList<int>{8, 1, 3, 2} << QStringList{nada};
    QTest::newRow("date: no search of its own") << "Data" << "000001" << QList<int>{} << QStringList{nada};
  }
  void searchModes() {
    QFETCH(QString, modo);
    QFETCH(QString, valor);
    QFETCH(QList<int>, mostrados);
    QFETCH(QStringList, mensagens);
    TProtesto_Notificar w(&db());
    w.show();
    // A mark from before: a debtor search unmarks it, a protocol search keeps it.
    w.cbFiltro->setCurrentText(QStringLiteral("Todos"));
    w.cbFiltro->setCurrentText(modo);
    if (modo == QLatin1String("Devedor")) {
      QStringList itens;
      for (int i = 0; i < w.edBusca->count(); ++i) itens << w.edBusca->itemText(i);
      // Debtors are offered once each and in alphabetical order, so MARIA appears a single time
      // although two titles are hers.
      QCOMPARE(itens, (QStringList{QString::fromUtf8("JOÃO"), "MARIA", "PEDRO"}));
    }
    if (!valor.isEmpty()) w.edBusca->setEditText(valor);
    w.btBuscar->click();
    QCOMPARE(DialogScript::texts(), mensagens);
    QList<int> l;
    for (int i = 0; i < w.Lista->rowCount(); ++i) l << w.Lista->value(i, QStringLiteral("numero")).toInt();
    QCOMPARE(l, mostrados);
    // The total is padded to two digits: 2 gives "02" and no match gives "00".
    QCOMPARE(w.lbTotal->text(), QString::fromUtf8("Total de títulos listados: %1").arg(mostrados.size(), 2, 10, QChar(u'0')));
  }

  // Marks 1, 3 and 2 and notifies them with yesterday's date. Titles 1 and 3, protocolled five
  // days ago, accept it; title 2, protocolled today, does not. The test thus shows that one
  // refused title does not hold back the others.
  void notifyTheMarkedTitles() {
    TProtesto_Notificar w(&db());
    w.show();
    marcarTodos(w);
    // Every row is marked at this point, so a click on the first column of row 0 takes the mark
    // off title 8.
    w.DBGrid->clicked(w.Lista->index(0, 0));  // 8 stays out
    const QDate ontem = hoje_.addDays(-1);
    // The dialogs open inside the button click, so all answers are queued beforehand and in the
    // order of the dialogs: the password, then the questions.
    DialogScript::push(senha(QStringLiteral("ana")));
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("EDITAL"), br(ontem)}));
    w.btNotificar->click();
    // The three are the permission dialog, the questions and the one refusal; the two stored
    // titles cause no message.
    QCOMPARE(DialogScript::shown().size(), 3);
    QCOMPARE(DialogScript::shown().at(0).name, QStringLiteral("sist_LoginPermissao"));
    QCOMPARE(DialogScript::shown().at(1).title.trimmed(), QString::fromUtf8("Registrar Notificação"));
    // 2 was protocolled today, after the date: it stays.
    QCOMPARE(DialogScript::shown().at(2).text,
             QString::fromUtf8("    ATENÇÃO\r\r    Não é possivel notificar o título nº000002, a data da notificação "
                               "não pode ser menor que a data do apontamento"));
    // Filtering on ap_notforma leaves out title 4, which has a notification date from the start
    // but no form.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws('|', numero, ap_notforma, ap_notdata) order by "
                                   "numero) from tb_protesto where ap_notforma is not null")),
             QStringLiteral("1|EDITAL|%1,3|EDITAL|%1").arg(ontem.toString(Qt::ISODate)));
    // The detail joins two changes with a carriage return, each written as old value > new value,
    // with the word NULL for a column that was empty before.
    const QString detalhe = QString::fromUtf8("Apontamento - Forma da Notificação: NULL > EDITAL\rApontamento - "
                                              "Notificado: NULL > ") + br(ontem);
    // One row for each stored title and none for the refused one. A single arg() call fills both
    // %1 places with the same detail.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws('|', usuario, modulo, descricao, referencia, "
                                   "descricao_detalhada) order by referencia) from sistema_usuarios_auditoria")),
             QString::fromUtf8("ANA|Protesto de Títulos|NOTIFICAÇÃO - Registrar|1|%1,"
                               "ANA|Protesto de Títulos|NOTIFICAÇÃO - Registrar|3|%1")
                 .arg(detalhe));
    // The stored titles leave the open window's list at once; the refused title 2 and the unmarked
    // title 8 remain.
    QCOMPARE(numeros(w), (QList<int>{8, 2}));
  }

  // caso is how far the step gets: 0 stops before any dialog, 1 at the password, 2 at the
  // questions after a correct password.
  void notifyStopsWithoutMarksPermissionOrAnswers_data() {
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("nothing marked") << 0
                                    << QString::fromUtf8("    ATENÇÃO\r\r    Nenhum título selecionado, é nescessário "
                                                         "marcar os títulos em que deseja confirmar a notificação!");
    QTest::newRow("permission refused")
        << 1 << QString::fromUtf8("    ATENÇÃO\r\r    O usuário logado não tem permissão para registrar notificações.");
    QTest::newRow("questions cancelled") << 2 << QString::fromUtf8("Operação cancelada!");
  }
  void notifyStopsWithoutMarksPermissionOrAnswers() {
    QFETCH(int, caso);
    QFETCH(QString, mensagem);
    TProtesto_Notificar w(&db());
    w.show();
    if (caso > 0) marcarTodos(w);
    // Cancelling the password dialog counts as refused permission, with its own message and not
    // the general "Operação cancelada!".
    if (caso == 1) DialogScript::push([](QDialog& d) { static_cast<Tsist_LoginPermissao&>(d).btCancelar->click(); });
    if (caso == 2) {
      DialogScript::push(senha(QStringLiteral("ana")));
      DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    }
    // For case 0 no answer is queued, because the warning must come before the password is asked.
    w.btNotificar->click();
    QCOMPARE(DialogScript::texts().last(), mensagem);
    // The one notified title is number 4, which fila() inserts with its date already set.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_notdata is not null")), QStringLiteral("1"));
    QCOMPARE(numeros(w).size(), 4);
  }

  // The audit insert of the last title fails: nothing is stored and every
  // title stays in the list for another try.
  void aFailingNotificationChangesNothing() {
    // The trigger rejects only the audit row of title 2, the last in the list order 8, 1, 3, 2.
    // The checks below then show whether the changes already made for the other titles are undone
    // with it.
    db().exec(QStringLiteral("create trigger tg_falha before insert on sistema_usuarios_auditoria for each row "
                             "begin if new.referencia = '2' then signal sqlstate '45000' set message_text = "
                             "'falha de teste'; end if; end"));
    TProtesto_Notificar w(&db());
    w.show();
    marcarTodos(w);
    DialogScript::push(senha(QStringLiteral("ana")));
    // Today's date matters: with an earlier one title 2 would be turned down by the date rule and
    // never reach the failing audit insert.
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("AR"), br(hoje_)}));
    w.btNotificar->click();
    // Dropped before the first check, because a failing check returns from the function at once
    // and would leave the trigger in place for the following tests.
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QVERIFY(DialogScript::shown().last().text.contains(QStringLiteral("falha de teste")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_notdata is not null")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
    QCOMPARE(numeros(w), (QList<int>{8, 1, 3, 2}));
  }

  // Row positions here are 0 for title 8, 1 for title 1, 2 for title 3 and 3 for title 2. Row 1 is
  // clicked twice, first answered with no and then with yes, which works because the refusal
  // leaves the list unchanged.
  void scheduleTheReturn() {
    TProtesto_Notificar w(&db());
    w.show();
    w.cbFiltro->setCurrentText(QStringLiteral("Todos"));
    // 3 is electronic.
    w.DBGrid->clicked(w.Lista->index(2, TProtesto_Notificar::colDV));
    QCOMPARE(DialogScript::texts(),
             QStringList{QString::fromUtf8("Não é possivel devolver título eletrônico sem a solicitação do apresentante "
                                           "por meio eletrônico!")});
    // "Não" leaves 1 as it is; "Sim" schedules it.
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    w.DBGrid->clicked(w.Lista->index(1, TProtesto_Notificar::colDV));
    // The single title with a return date is number 5 from fila(), so the answer "Não" has stored
    // nothing.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where dv_data is not null")), QStringLiteral("1"));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    w.DBGrid->clicked(w.Lista->index(1, TProtesto_Notificar::colDV));
    QCOMPARE(DialogScript::texts().last(), QString::fromUtf8("    ATENÇÃO\r\r    Devolver título nº. 000001?"));
    // The comparison is made inside the query, against the database's own date, and yields 1 when
    // they match.
    QCOMPARE(scalar(QStringLiteral("select dv_data = curdate() from tb_protesto where numero = 1")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', descricao, referencia, descricao_detalhada) from "
                                   "sistema_usuarios_auditoria")),
             QString::fromUtf8("PROCESSO - Agendar devolução de título|1|Devolução[Data]: NULL > ") + br(QDate::currentDate()));
    // With a return date title 1 no longer waits for notification, so its row goes and titles 3
    // and 2 move up.
    QCOMPARE(numeros(w), (QList<int>{8, 3, 2}));
  }

  // The same cell click does different things depending on the title. Without a letter it asks for
  // code and date and then for a confirmation; once a letter is stored it asks for an action, here
  // CONSULTAR and then DESFAZER.
  void registeredLetterRecordedConsultedAndUndone() {
    TProtesto_Notificar w(&db());
    w.show();
    w.cbFiltro->setCurrentText(QStringLiteral("Todos"));
    // Both answers are consumed by the one click below: the questions first, then the confirmation
    // by the S key.
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("AB123456789BR"), br(hoje_)}));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    w.DBGrid->clicked(w.Lista->index(1, TProtesto_Notificar::colAR));
    QCOMPARE(DialogScript::texts().last(),
             QString::fromUtf8("    ATENÇÃO\r\r    Criar registro do título nº. 000001, em \"CONTROLE DE AR's\"?"));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', ap_notar, ap_notar_envio) from tb_protesto where numero = 1")),
             QStringLiteral("AB123456789BR|") + hoje_.toString(Qt::ISODate));
    // The open list must show the new code without being reloaded, since the next clicks and the
    // clipboard copy work on its rows.
    QCOMPARE(w.Lista->value(1, QStringLiteral("ap_notar")).toString(), QStringLiteral("AB123456789BR"));
    // Two blanks stand before the > because the earlier date is written as an empty text here, not
    // as NULL.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', descricao, descricao_detalhada) from sistema_usuarios_auditoria")),
             QStringLiteral("AR - Cadastrar Registro|Apontamento - AR Data:  > ") + br(hoje_));

    // The tracking numbers of the rows shown, to the clipboard.
    QTest::mouseDClick(w.lbTotal, Qt::LeftButton);
    // The codes follow the row order and are joined with a semicolon. Title 8 brings its code from
    // fila(); titles 3 and 2 have none and leave no empty entry.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("JT000000001BR;AB123456789BR"));

    DialogScript::reset();
    DialogScript::setModalLoop(true);
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("CONSULTAR")}));
    w.DBGrid->clicked(w.Lista->index(1, TProtesto_Notificar::colAR));
    QCOMPARE(DialogScript::texts().last(), QString::fromUtf8("Serviço dos CORREIOS temporariamente indisponível."));
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("DESFAZER")}));
    w.DBGrid->clicked(w.Lista->index(1, TProtesto_Notificar::colAR));
    // ifnull makes the check strict: "nullnull" appears only if both columns are NULL, whereas an
    // empty text left in one of them would give another result.
    QCOMPARE(scalar(QStringLiteral("select concat(ifnull(ap_notar, 'null'), ifnull(ap_notar_envio, 'null')) from "
                                   "tb_protesto where numero = 1")),
             QStringLiteral("nullnull"));
    // Recording the letter already left an audit row, so the newest one is taken by id.
    QCOMPARE(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria order by id desc limit 1")),
             QStringLiteral("Apontamento - AR Data: > null"));
    QVERIFY(!w.Lista->value(1, QStringLiteral("ap_notar_envio")).toDate().isValid());
  }

  // texto is a piece of text the finished page must contain. For 1710 it is the state from the
  // titles' address, for the others a heading.
  void theFourReportsAreSeededAndRun_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("texto");
    QTest::newRow("1701") << 1701 << QString::fromUtf8("INTIMAÇÃO");
    QTest::newRow("1702") << 1702 << QString::fromUtf8("EDITAL DE INTIMAÇÃO");
    QTest::newRow("1706") << 1706 << QString::fromUtf8("RELAÇÃO DE TÍTULOS A NOTIFICAR");
    QTest::newRow("1710") << 1710 << QStringLiteral("CE");
  }
  void theFourReportsAreSeededAndRun() {
    QFETCH(int, id);
    QFETCH(QString, texto);
    // The row in sistema_relatorios must already exist when the database has been opened; the test
    // itself inserts no report.
    QCOMPARE(scalar(QStringLiteral("select local from sistema_relatorios where id = %1").arg(id)),
             QStringLiteral("Protesto"));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The report object lives in its own block, so it is gone before the buffer is read.
      TRelatorio r;
      QVERIFY2(r.AbrirPDF(id, {QStringLiteral("000001,000003")}, pdf), qPrintable(DialogScript::texts().join(u'|')));
    }
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(u'|')));
    const QString t = pdfText(pdf.data());
    QVERIFY2(t.contains(texto), qPrintable(t));
    // Titles 1 and 3 were asked for and both are MARIA's, so the name must appear once for each.
    // Together with the missing JOÃO this shows that the given numbers restrict the report.
    QCOMPARE(t.count(QStringLiteral("MARIA")), 2);
    QVERIFY(!t.contains(QString::fromUtf8("JOÃO")));
  }

  // The function panel opens the window; "Ferramentas" opens the remittance.
  void openedFromThePanelAndOpensTheRemittance() {
    // Called before createDialog, which is asked for the window by its class name only.
    InstallProtestWindows();
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TProtesto_Notificar")));
    QCOMPARE(d->objectName(), QStringLiteral("Protesto_Notificar"));
    QCOMPARE(d->windowTitle(), QString::fromUtf8("Notificação de devedores"));
    // The dialog arrives as a plain QDialog. The cast yields null if another class was created,
    // and the check below stops the test before the pointer is used.
    auto* w = qobject_cast<TProtesto_Notificar*>(d.get());
    QVERIFY(w);
    w->show();
    // The remittance dialog is modal, so without a queued answer the click would not return.
    // Rejecting it is enough, as only its opening is tested.
    DialogScript::push([](QDialog& r) { r.reject(); });
    w->btFerramentas->click();
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(DialogScript::shown().first().name, QStringLiteral("Protesto_Notificar_Remessa"));
  }

  // Marks MARIA's two titles, asks to print, picks the third report and looks at the question it
  // opens with. Cancelling there ends the test before a report is produced.
  void printOffersTheFourReports() {
    TProtesto_Notificar w(&db());
    w.show();
    w.cbFiltro->setCurrentText(QStringLiteral("Devedor"));
    w.edBusca->setEditText(QStringLiteral("MARIA"));
    w.btBuscar->click();
    QStringList itens;
    QString pergunta;
    // The scripted answers write to local variables by reference. That works because they run
    // inside the click on btImprimir below, while those variables still exist.
    DialogScript::push([&](QDialog& d) {
      const auto lista = d.findChildren<QListWidget*>();
      QVERIFY(!lista.isEmpty());
      for (int i = 0; i < lista.first()->count(); ++i) itens << lista.first()->item(i)->text();
      // Key 3 chooses the third entry, the same one that is checked below as itens.at(2).
      DialogScript::sendKey(&d, Qt::Key_3, QStringLiteral("3"));
    });
    DialogScript::push([&](QDialog& d) {
      auto* e = d.findChild<QWidget*>(QStringLiteral("PRM001"));
      QVERIFY(e);
      // The question must come already filled with the numbers of the marked titles, so the text
      // is read before anything is typed.
      if (auto* le = qobject_cast<QLineEdit*>(e)) pergunta = le->text();
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar")));
    });
    w.btImprimir->click();
    QCOMPARE(itens.size(), 4);
    QCOMPARE(itens.at(0), QString::fromUtf8("Relação de Títulos a Notificar"));
    QCOMPARE(itens.at(2), QString::fromUtf8("Intimação do Devedor"));
    QCOMPARE(pergunta, QStringLiteral("000001,000003"));

    // No choice: cancelled.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    DialogScript::push([](QDialog& d) { d.reject(); });
    w.btImprimir->click();
    QCOMPARE(DialogScript::texts().last(), QString::fromUtf8("Operação cancelada!"));
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProtestoNotificar)
#include "tst_ProtestoNotificar.moc"
