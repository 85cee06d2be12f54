// The boleto remittance window on the real database: a new remittance
// written through the window (marks, folder, file and stamps), numbered 1
// and 2 on one day; an earlier remittance written again as a correction and
// undone; a failure in the last statement or an unwritable folder leaving no
// file, no stamp and no number used; two desks at once never sharing a
// remittance number, a file number or a title.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "FocusKeys.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/boleto/BoletoRemessaConsulta.h"
#include "protest/boleto/BoletoRemessaGravacao.h"
#include "protest/notify/Protesto_Notificar_Remessa_Unit.h"
#include "protest/worklist/MarkedList.h"

namespace {
// Types the folder into the folder dialog and presses Enter.
DialogScript::Answer pasta(const QString& path) {
  // The answer runs later, while the folder dialog is open, so it holds its own copy of the path.
  // The keys go where the focus is: the check also proves that the dialog opens with a line edit
  // ready for typing, and clear() keeps text already there from being joined to the path.
  return [path](QDialog& d) {
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Diretório de Arquivos"));
    auto* edit = qobject_cast<QLineEdit*>(FocusKeys::focused());
    QVERIFY(edit);
    edit->clear();
    FocusKeys::typeText(path);
    FocusKeys::key(Qt::Key_Return);
  };
}
QList<QByteArray> linhas(const QString& path) {
  // A file ending in CR LF leaves an empty piece after the last split, which is dropped so that
  // the size of the list is the number of lines. A file that cannot be opened gives an empty list,
  // which the size checks of the callers catch.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> l = f.readAll().split('\n');
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  for (QByteArray& x : l) x.chop(1);  // the CR
  return l;
}
// Columns count from 1 and both ends belong to the field: 109 to 110 becomes mid(108, 2).
QString col(const QByteArray& linha, int de, int ate) { return QString::fromLatin1(linha.mid(de - 1, ate - de + 1)); }
}  // namespace

// Drives the real window by its buttons and signals, with the answers to its dialogs queued
// beforehand, and then reads the files and the tables to see what was written. Some tests call
// BoletoRemessaGravacao directly. One database serves them all, so each test that uses it starts
// with titulos(), which throws away what the one before left.
class TestBoletoRemessaJanela : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  QDate hoje_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }

  // Titles 1..n notified today (deadline in three working days), not yet in a remittance.
  void titulos(int n) {
    // Putting the counter back to 0 matters as much as emptying the titles: the tests expect the
    // first file to take the day's own number, which a higher counter would prevent. Title i is
    // worth i times 100, so title 3 has 300, and the boleto amounts expected below are these
    // values without fees.
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("update tb_protesto_boleto_sequencial set ultimo = 0"));
    for (int i = 1; i <= n; ++i)
      db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data, ap_notforma, ap_notdata, "
                               "tit_valorprotestado, tit_dataemissao, dev_nome, dev_cpf_cnpj, dev_endereco, dev_cidade, "
                               "dev_uf, dev_cep) values ('K%1', %1, 'APONTADO', curdate() - interval 2 day, 'AR', "
                               "curdate(), %1 * 100, '2026-11-02', 'DEVEDOR %1', '123.456.789-09', 'RUA A, %1', "
                               "'FORTALEZA', 'CE', '60.000-000')")
                    .arg(i));
  }
  QString nome(int remessa) const { return BoletoRemessa::NomeArquivo(hoje_, remessa); }
  // Hidden files count too, so a temporary file left behind would be noticed; folders do not
  // count. The names come back sorted, which the comparison with two files relies on.
  QStringList arquivos(const QString& pasta) { return QDir(pasta).entryList(QDir::Files | QDir::Hidden); }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    hoje_ = QDate::fromString(scalar(QStringLiteral("select curdate()")), Qt::ISODate);
    for (const auto& [c, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CADGRLRZO", "Cartório de Teste"}, {"PRTBLTCBC", "237"}, {"PRTBLTAGN", "1234"}, {"PRTBLTCCN", "56789"},
             {"PRTBLTCCD", "0"}, {"PRTBLTCDC", "4567"}, {"PRTBLTCRT", "9"}, {"PRTBLTPFX", "0"}})
      db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', '%2')").arg(c, v));
    InstallDialogKit();
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // Qt Test calls init() before each test function and each data row, so the counts of shown
    // dialogs start from zero every time.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void twoRemittancesOfADayThroughTheWindow() {
    titulos(3);
    QTemporaryDir saida;
    TProtesto_Notificar_Remessa w(&db());
    w.show();
    QVERIFY(w.btRemessa->isChecked() && w.PanelRemessa->isVisibleTo(&w) && !w.PanelConsulta->isVisibleTo(&w));
    QVERIFY(!w.btGerarArquivo->isEnabled());
    w.btListar->click();
    QCOMPARE(w.Lista->rowCount(), 3);
    QCOMPARE(w.lbTotal->text(), QString::fromUtf8("Total de títulos listados: 03"));
    QVERIFY(w.Lista->isMarked(0) && w.Lista->isMarked(1) && w.Lista->isMarked(2));
    // The number column's title: first click unmarks all, the second marks all.
    w.DBGrid->horizontalHeader()->sectionClicked(0);
    QVERIFY(!w.Lista->isMarked(0) && !w.Lista->isMarked(2));
    w.DBGrid->horizontalHeader()->sectionClicked(0);
    QVERIFY(w.Lista->isMarked(0) && w.Lista->isMarked(2));
    // A click in the number cell of title 2 leaves it out.
    w.DBGrid->clicked(w.Lista->index(1, 0));
    QVERIFY(!w.Lista->isMarked(1));
    // Only the number column toggles the mark: a click in column 2 must leave title 2 unmarked.
    w.DBGrid->clicked(w.Lista->index(1, 2));
    QVERIFY(!w.Lista->isMarked(1));

    // The answer has to be queued before the click, because click() comes back only after the
    // modal dialog is closed.
    DialogScript::push(pasta(saida.path()));
    w.btGerarArquivo->click();
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(arquivos(saida.path()), QStringList{nome(1)});
    QCOMPARE(w.UltimoArquivo, QDir(saida.path()).filePath(nome(1)));
    const QList<QByteArray> l = linhas(w.UltimoArquivo);
    // A header, one detail each for titles 1 and 3, and a trailer.
    QCOMPARE(l.size(), 4);
    QCOMPARE(col(l[1], 72, 81), QStringLiteral("0000000001"));
    QCOMPARE(col(l[2], 72, 81), QStringLiteral("0000000003"));
    // The counter was at 0, so the file takes the day's own number unchanged.
    QCOMPARE(col(l[0], 111, 117), BoletoRemessa::SequencialDoDia(hoje_, 1));
    // The list is emptied and Remessa is back at its start.
    QCOMPARE(w.Lista->rowCountAll(), 0);
    QVERIFY(w.btListar->isEnabled() && !w.btGerarArquivo->isEnabled());
    const QString limite = scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil(curdate(), 3)"));
    // Each title gives its number, the remittance, 1 for issued today, the due date and the
    // amount. Title 2 is missing because it was unmarked. concat_ws skips a NULL, so a field left
    // unwritten would shorten the text and fail the comparison.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws('|', numero, ap_boleto_remessa, ap_boleto_emissao = "
                                   "curdate(), ap_boleto_vencimento, ap_boleto_valor) order by numero separator ';') "
                                   "from tb_protesto where ap_boleto_remessa is not null")),
             QStringLiteral("1|1|1|%1|100.0000;3|1|1|%1|300.0000").arg(limite));
    // The counter is a number, so toInt() drops the leading zeros that the seven-digit text may
    // have.
    QCOMPARE(scalar(QStringLiteral("select ultimo from tb_protesto_boleto_sequencial")),
             QString::number(BoletoRemessa::SequencialDoDia(hoje_, 1).toInt()));

    // The title left out comes in the second remittance of the day.
    w.btListar->click();
    QCOMPARE(w.Lista->rowCount(), 1);
    DialogScript::push(pasta(saida.path()));
    w.btGerarArquivo->click();
    QCOMPARE(arquivos(saida.path()), (QStringList{nome(1), nome(2)}));
    QVERIFY(nome(2).endsWith(QStringLiteral("0002.REM")));
    QCOMPARE(scalar(QStringLiteral("select ap_boleto_remessa from tb_protesto where numero = 2")), QStringLiteral("2"));
    QCOMPARE(col(linhas(QDir(saida.path()).filePath(nome(2)))[0], 111, 117), BoletoRemessa::SequencialDoDia(hoje_, 2));
  }

  void anEarlierRemittanceWrittenAgainAndUndone() {
    titulos(2);
    QTemporaryDir saida;
    {
      BoletoRemessaPedido p;
      p.titulos = BoletoRemessaConsulta::titulos(db().query(BoletoRemessaConsulta::sqlTitulosSemBoleto()));
      p.cedente = BoletoRemessaConsulta::cedente([this](const QString& c) {
        return scalar(QStringLiteral("select valor from sistema_cadastro where codigo = ") + db().quote(c));
      });
      p.pasta = saida.path();
      QCOMPARE(BoletoRemessaGravacao::gravar(db(), p).remessa, 1);
    }
    // With the first file gone, one of the same name found later can only come from the rewriting.
    QFile::remove(QDir(saida.path()).filePath(nome(1)));
    const QString primeiro = scalar(QStringLiteral("select ultimo from tb_protesto_boleto_sequencial"));

    TProtesto_Notificar_Remessa w(&db());
    w.show();
    w.btConsulta->click();
    QVERIFY(w.PanelConsulta->isVisibleTo(&w) && !w.PanelRemessa->isVisibleTo(&w));
    QVERIFY(!w.cbRemessa->isEnabled() && !w.btRefazer->isEnabled());
    w.dtData->setDate(hoje_);
    w.btBuscarRemessas->click();
    QCOMPARE(w.cbRemessa->count(), 1);
    QCOMPARE(w.cbRemessa->itemText(0), QStringLiteral("000001"));
    QCOMPARE(w.cbRemessa->currentIndex(), -1);
    w.cbRemessa->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    w.cbRemessa->activated(0);
    QCOMPARE(w.Lista->rowCount(), 2);
    QVERIFY(w.btRefazer->isEnabled() && w.btDesfazer->isEnabled());

    // "Sim": a correction file; the stamps stay as they were, the file takes a new number.
    const QString antes = scalar(QStringLiteral("select group_concat(concat_ws('|', ap_boleto_remessa, "
                                                "ap_boleto_emissao, ap_boleto_valor)) from tb_protesto"));
    // Two answers in the order the dialogs appear: S for "Sim" to the question, then the folder.
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    DialogScript::push(pasta(saida.path()));
    w.btRefazer->click();
    QCOMPARE(DialogScript::shown().first().text, QString::fromUtf8("O arquivo é retificador?"));
    const QList<QByteArray> l = linhas(QDir(saida.path()).filePath(nome(1)));
    QCOMPARE(l.size(), 4);
    QCOMPARE(col(l[1], 109, 110), QStringLiteral("31"));
    QCOMPARE(col(l[2], 109, 110), QStringLiteral("31"));
    // The counter already stands at the number of the first file, so the rewritten one gets the
    // next, padded to seven digits: after 10201 comes 0010202.
    QCOMPARE(col(l[0], 111, 117), QStringLiteral("%1").arg(primeiro.toInt() + 1, 7, 10, QChar(u'0')));
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws('|', ap_boleto_remessa, ap_boleto_emissao, "
                                   "ap_boleto_valor)) from tb_protesto")),
             antes);
    QCOMPARE(w.Lista->rowCountAll(), 0);

    // Desfazer gives the titles back to the next remittance.
    w.btBuscarRemessas->click();
    // The rewriting emptied the list, so the remittance has to be searched for and chosen again
    // before it can be undone.
    w.cbRemessa->setCurrentIndex(0);
    w.cbRemessa->activated(0);
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    w.btDesfazer->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_boleto_remessa is not null "
                                   "or ap_boleto_emissao is not null")),
             QStringLiteral("0"));
    QCOMPARE(BoletoRemessaConsulta::titulos(db().query(BoletoRemessaConsulta::sqlTitulosSemBoleto())).size(), 2);
  }

  void noMarkedTitleWritesNothing() {
    titulos(2);
    TProtesto_Notificar_Remessa w(&db());
    w.show();
    w.btListar->click();
    w.DBGrid->horizontalHeader()->sectionClicked(0);
    w.btGerarArquivo->click();
    // One text in all: the folder dialog does not come up when nothing is marked.
    QCOMPARE(DialogScript::texts(),
             QStringList{QString::fromUtf8("Nenhum título selecionado, a solicitação será cancelada!")});
    QVERIFY(w.btListar->isEnabled() && !w.btGerarArquivo->isEnabled());
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_boleto_remessa is not null")),
             QStringLiteral("0"));
  }

  // A title without an issue date cannot make its detail: it is left out
  // with its message and stays without boleto.
  void titlesLeftOut_data() {
    // carimbados gives the stamped titles as number and remittance, so 2:1 is title 2 in
    // remittance 1; the empty text means that none is stamped.
    QTest::addColumn<int>("titulos");
    QTest::addColumn<QString>("carimbados");
    QTest::newRow("one of two") << 2 << "2:1";
    QTest::newRow("every title") << 1 << "";
  }
  void titlesLeftOut() {
    QFETCH(int, titulos);
    QFETCH(QString, carimbados);
    this->titulos(titulos);
    db().exec(QStringLiteral("update tb_protesto set tit_dataemissao = null where numero = 1"));
    QTemporaryDir saida;
    TProtesto_Notificar_Remessa w(&db());
    w.show();
    w.btListar->click();
    DialogScript::push(pasta(saida.path()));
    w.btGerarArquivo->click();
    QVERIFY2(DialogScript::texts().at(1).startsWith(QString::fromUtf8("O título nº. 000001 será excluido da remessa")),
             qPrintable(DialogScript::texts().join(u'|')));
    // group_concat over no rows gives NULL, which ifnull turns into the empty text of the second
    // data row.
    QCOMPARE(scalar(QStringLiteral("select ifnull(group_concat(concat(numero, ':', ap_boleto_remessa)), '') from "
                                   "tb_protesto where ap_boleto_remessa is not null")),
             carimbados);
    if (carimbados.isEmpty()) {
      // With no title left a third dialog follows, and neither a file nor a file number is used.
      QCOMPARE(DialogScript::texts().size(), 3);
      QCOMPARE(arquivos(saida.path()), QStringList());
      QCOMPARE(scalar(QStringLiteral("select ultimo from tb_protesto_boleto_sequencial")), QStringLiteral("0"));
    } else {
      QCOMPARE(DialogScript::texts().size(), 2);
      const QList<QByteArray> l = linhas(QDir(saida.path()).filePath(nome(1)));
      QCOMPARE(l.size(), 3);
      QCOMPARE(col(l[1], 72, 81), QStringLiteral("0000000002"));
      // The trailer carries its own line number: header 1, detail 2, trailer 3.
      QCOMPARE(col(l[2], 395, 400), QStringLiteral("000003"));
    }
  }

  void aFailureLeavesNoFileNoStampNoNumber_data() {
    QTest::addColumn<bool>("ultimaInstrucao");
    QTest::newRow("the file number refused") << true;
    QTest::newRow("a folder in the file's place") << false;
  }
  void aFailureLeavesNoFileNoStampNoNumber() {
    QFETCH(bool, ultimaInstrucao);
    titulos(2);
    QTemporaryDir saida;
    // The trigger must come after titulos(), which updates the same counter table itself. It
    // refuses the new file number, while the other data row blocks the file's name with a folder.
    if (ultimaInstrucao)
      db().exec(QStringLiteral("create trigger tg_falha before update on tb_protesto_boleto_sequencial for each row "
                               "signal sqlstate '45000' set message_text = 'falha de teste'"));
    else
      QDir(saida.path()).mkdir(nome(1));
    TProtesto_Notificar_Remessa w(&db());
    w.show();
    w.btListar->click();
    DialogScript::push(pasta(saida.path()));
    w.btGerarArquivo->click();
    // Dropped before the first check, because a failed check leaves the function at once and the
    // trigger would then break titulos() in the tests that follow.
    if (ultimaInstrucao) db().exec(QStringLiteral("drop trigger tg_falha"));
    QCOMPARE(DialogScript::shown().size(), 2);
    const QString msg = DialogScript::shown().at(1).text;
    QVERIFY2(msg.startsWith(QString::fromUtf8("    ATENÇÃO\r\r    A remessa não foi gerada")), qPrintable(msg));
    if (ultimaInstrucao) QVERIFY2(msg.contains(QStringLiteral("falha de teste")), qPrintable(msg));
    QCOMPARE(arquivos(saida.path()), QStringList());
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_boleto_remessa is not null or "
                                   "ap_boleto_emissao is not null")),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select ultimo from tb_protesto_boleto_sequencial")), QStringLiteral("0"));
    // The titles stay listed for another try.
    QCOMPARE(w.Lista->rowCount(), 2);
  }

  // The unit fails at its very end: the file must not have its name yet.
  void aFailureAtTheCommitLeavesNoFile() {
    titulos(1);
    QTemporaryDir saida;
    BoletoRemessaPedido p;
    p.titulos = BoletoRemessaConsulta::titulos(db().query(BoletoRemessaConsulta::sqlTitulosSemBoleto()));
    p.cedente = BoletoRemessaConsulta::cedente([this](const QString& c) {
      return scalar(QStringLiteral("select valor from sistema_cadastro where codigo = ") + db().quote(c));
    });
    p.pasta = saida.path();
    // The hook puts the failure after the work of the unit and before its commit, the point at
    // which a file already under its final name would outlive the rollback.
    p.antesDoCommit = [] { throw Exception(QStringLiteral("falha no commit")); };
    QVERIFY_THROWS_EXCEPTION(Exception, BoletoRemessaGravacao::gravar(db(), p));
    QCOMPARE(arquivos(saida.path()), QStringList());
    // Read on the same connection, which would still see its own uncommitted stamps, so 0 means
    // that they were rolled back.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where ap_boleto_remessa is not null")),
             QStringLiteral("0"));
    QVERIFY(!db().inTransaction());
  }

  // Desk A holds the remittance lock while desk B starts: B waits, then
  // reads A's stamps (number 2, a higher file number) and leaves out the
  // title A took.
  void twoDesksAtOnce() {
    titulos(3);
    QTemporaryDir saida;
    // Read once, before either desk writes, so both start from a list in which title 2 is still
    // free.
    const QList<BoletoRemessaTitulo> todos =
        BoletoRemessaConsulta::titulos(db().query(BoletoRemessaConsulta::sqlTitulosSemBoleto()));
    QCOMPARE(todos.size(), 3);
    const BoletoRemessaCedente c = BoletoRemessaConsulta::cedente([this](const QString& k) {
      return scalar(QStringLiteral("select valor from sistema_cadastro where codigo = ") + db().quote(k));
    });
    QSemaphore aTrancou;
    BoletoRemessaGravada ga, gb;
    QString erroA, erroB;
    // The work of one desk, run in its own thread on its own connection, so that the two meet only
    // in the database. An exception must not leave the thread, so its text goes into erro and is
    // checked after both have ended.
    auto mesa = [&](const QList<BoletoRemessaTitulo>& t, BoletoRemessaGravada& g, QString& erro, bool primeira) {
      DbConnection conn;
      conn.setParams(db().params());
      try {
        conn.open();
        conn.exec(QStringLiteral("set sql_mode=''"));
        BoletoRemessaPedido p;
        p.titulos = t;
        p.cedente = c;
        p.pasta = saida.path() + (primeira ? QStringLiteral("/a") : QStringLiteral("/b"));
        // Only the first desk gets the hook: it wakes desk B while A has not yet committed, then
        // holds on for 600 ms to give B time to reach the lock.
        if (primeira)
          p.antesDoCommit = [&] {
            aTrancou.release();
            QThread::msleep(600);
          };
        g = BoletoRemessaGravacao::gravar(conn, p);
      } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
      }
    };
    QDir(saida.path()).mkdir(QStringLiteral("a"));
    QDir(saida.path()).mkdir(QStringLiteral("b"));
    // The two selections overlap in title 2, which just one desk may get.
    QThread* a = QThread::create([&] { mesa({todos[0], todos[1]}, ga, erroA, true); });
    QThread* b = QThread::create([&] {
      aTrancou.acquire();
      mesa({todos[1], todos[2]}, gb, erroB, false);
    });
    a->start();
    b->start();
    // The results are written by the threads, so they are read only after both have ended. A
    // deadlock shows up as a failed wait after 30 seconds.
    QVERIFY(a->wait(30000) && b->wait(30000));
    delete a;
    delete b;
    QVERIFY2(erroA.isEmpty() && erroB.isEmpty(), qPrintable(erroA + u'|' + erroB));
    QCOMPARE(ga.remessa, 1);
    QCOMPARE(gb.remessa, 2);
    QVERIFY(gb.sequencial.toInt() > ga.sequencial.toInt());
    QCOMPARE(gb.incluidos, QList<int>{todos[2].id});
    QCOMPARE(gb.mensagens.size(), 1);
    QVERIFY2(gb.mensagens[0].startsWith(QString::fromUtf8("O título nº. 000002 já consta de outra remessa")),
             qPrintable(gb.mensagens[0]));
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(numero, ':', ap_boleto_remessa) order by numero) from "
                                   "tb_protesto")),
             QStringLiteral("1:1,2:1,3:2"));
  }

  void fileNumberNeverRepeats_data() {
    QTest::addColumn<qint64>("ultimo");
    QTest::addColumn<QString>("doDia");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("first file: the day's form") << qint64(0) << "6121601" << "6121601";
    QTest::newRow("a later remittance of the day") << qint64(6121601) << "6121602" << "6121602";
    QTest::newRow("the same remittance again") << qint64(6121602) << "6121602" << "6121603";
    QTest::newRow("a new decade") << qint64(9123105) << "0010201" << "9123106";
  }
  void fileNumberNeverRepeats() {
    QFETCH(qint64, ultimo);
    QFETCH(QString, doDia);
    QFETCH(QString, esperado);
    // The day's form is taken when it is higher than the last number used, otherwise the last
    // number plus one. After 6121601, the form 6121602 is used as it is; the same form again gives
    // 6121603; and after 9123105 the lower 0010201 of a new decade is passed over for 9123106.
    QCOMPARE(BoletoRemessaGravacao::proximoSequencial(ultimo, doDia), esperado);
  }
};

QTEST_MAIN(TestBoletoRemessaJanela)
#include "tst_BoletoRemessaJanela.moc"
