// A new receipt book from a paid attendance, against the real database: the
// attendances each search lists (codes compared as numbers), the grouped act
// lines, the contact taken from the client's name and from the last book, and
// "Salvar" through the dialog's real modal loop writing the book, its first
// occurrence and its protocol; the refusals of a second 7025, of an
// attendance no longer paid or already holding a book (two desks at once
// included), and a failure in the script's last statement writing nothing.
#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include "FailureOf.h"
#include "FocusKeys.h"
#include "RealEstateFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Novo_Unit.h"
#include "real_estate/talao/TalaoRelatorio.h"

namespace {
// Takes the first column of the result in row order and sorts nothing, so a comparison with a
// QStringList checks the order of the rows as well as which rows came back.
QStringList ids(const DbResult& r) {
  QStringList out;
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
  return out;
}
}  // namespace

// QtTest runs init() before every data row, so each row starts from a newly built fixture. What
// one test writes, deletes or renames is not seen by the next, and counts in the tests can be
// absolute numbers.
class tst_TalaoNovo : public QObject, RealEstateDesk {
  Q_OBJECT
  QMap<QString, int> a_;  // the fixture's attendances by name
  // One entry for each report the code asked for: its number, "exibir" or "direto", then its
  // arguments. The seam set in initTestCase() fills it and init() empties it.
  QList<QStringList> reports_;

  // Each attendance is there for one rule of the search or of the write. The third argument is the
  // payment state and the fourth the age in days. The keys of a_ are the names the data tables
  // use, because the ids are not known until the rows are inserted.
  void fixture() {
    clearAll();
    // 7025 is the code that brings a protocol. 7101 lies outside 7000-7099 but must still appear
    // among the dialog's act lines.
    a_[QStringLiteral("7025")] = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025"), QStringLiteral("7101")});
    a_[QStringLiteral("7099")] = attendance(QStringLiteral("BRUNO COSTA"), {QStringLiteral("7099")}, 3, 0,
                                            QStringLiteral("529.982.247-25"));
    // 7100 is the first code past the searched range and 7999 the last one LerAtos takes, so this
    // attendance must stay out of the list although it has act lines.
    a_[QStringLiteral("7100")] = attendance(QStringLiteral("CARLA"), {QStringLiteral("7100"), QStringLiteral("7999")});
    // As text, "709" sorts between "7000" and "7099"; as a number it is far below 7000. A search
    // that compared strings would list this attendance.
    a_[QStringLiteral("709")] = attendance(QStringLiteral("DAVI"), {QStringLiteral("709")});
    a_[QStringLiteral("unpaid")] = attendance(QStringLiteral("EVA"), {QStringLiteral("7025")}, 1);
    // Six and five days stand on the two sides of the age limit: without a search value the list
    // keeps the second and drops the first.
    a_[QStringLiteral("six days")] = attendance(QStringLiteral("FABIO"), {QStringLiteral("7019")}, 3, 6);
    a_[QStringLiteral("five days")] = attendance(QStringLiteral("GIL"), {QStringLiteral("7019")}, 3, 5);
    a_[QStringLiteral("booked")] = attendance(QStringLiteral("HELENA"), {QStringLiteral("7019")});
    // This book, for code 7019, is why the counts below start at one book and one occurrence. It
    // brings no protocol, so db_ri_01_protocolo starts empty.
    book(a_[QStringLiteral("booked")]);
  }
  QString id(const char* key) { return QString::number(a_.value(QString::fromLatin1(key))); }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    // With the seam in place a report is recorded rather than opened, so Salvar can run to its end
    // here and the test can check what was asked for.
    TalaoRelatorio::AbrirSeam = [this](int n, bool exibir, const QStringList& a) {
      reports_ << (QStringList{QString::number(n), exibir ? QStringLiteral("exibir") : QStringLiteral("direto")} + a);
    };
  }
  void cleanupTestCase() {
    // The lambda holds this object's address, so it is taken out before the object goes away.
    TalaoRelatorio::AbrirSeam = nullptr;
    dropDesk();
  }
  void init() {
    scriptDialogs();
    // A trigger lives in the database, not in the test. If the test that creates it stopped
    // halfway, protocol inserts in the tests after it would fail too.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    reports_.clear();
    fixture();
  }

  // A value beginning with @ names a fixture attendance. Its id cannot stand here, because QtTest
  // runs the _data function before init() has built the rows.
  void eachSearchListsExactlyItsAttendances_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("expected");
    // The value is two blanks, which must count as no value at all.
    QTest::newRow("no value: paid, five days, 7000-7099, no book")
        << "Atendimento" << "  " << QStringList{"7025", "7099", "five days"};
    // Asking for an attendance by its number lifts the age limit. The four rows below show that
    // the code range, the payment and the missing book are still required.
    QTest::newRow("six days old, by its number") << "Atendimento" << "@six days" << QStringList{"six days"};
    QTest::newRow("the text 709, by its number") << "Atendimento" << "@709" << QStringList{};
    QTest::newRow("7100 to 7999 only, by its number") << "Atendimento" << "@7100" << QStringList{};
    QTest::newRow("unpaid, by its number") << "Atendimento" << "@unpaid" << QStringList{};
    QTest::newRow("with a book, by its number") << "Atendimento" << "@booked" << QStringList{};
    QTest::newRow("CPF/CNPJ") << "CPF/CNPJ" << "529.982.247-25" << QStringList{"7099"};
    QTest::newRow("Nome begins with") << "Nome" << "BRU" << QStringList{"7099"};
    // The name is matched from its beginning, and a % typed by the user works as a wildcard:
    // "%SILVA" finds ANA SILVA, while plain "SILVA" in the next row finds nobody.
    QTest::newRow("Nome with a percent") << "Nome" << "%SILVA" << QStringList{"7025"};
    QTest::newRow("Nome in the middle") << "Nome" << "SILVA" << QStringList{};
  }
  void eachSearchListsExactlyItsAttendances() {
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QStringList, expected);
    if (valor.startsWith(QLatin1Char('@'))) valor = QString::number(a_.value(valor.mid(1)));
    QStringList want;
    // QMap::value() gives 0 for an unknown key, so a misspelt name in the table shows up as an
    // expected id of 0.
    for (const QString& k : expected) want << QString::number(a_.value(k));
    QCOMPARE(ids(TalaoNovo::Atendimentos(db(), campo, valor)), want);
  }

  // The list looks for codes 7000-7099, but once an attendance is chosen its lines up to 7999 come
  // along: here 7101 beside 7025.
  void theDialogBringsEveryActFrom7000To7999() {
    const QList<AtoLinha> atos = TalaoNovo::LerAtos(db(), a_.value(QStringLiteral("7025")));
    QCOMPARE(atos.size(), 2);
    QCOMPARE(atos[0].ato_codigo, QStringLiteral("7025"));
    QCOMPARE(atos[1].ato_codigo, QStringLiteral("7101"));
    QVERIFY(TalaoNovo::LerAtos(db(), a_.value(QStringLiteral("709"))).isEmpty());
  }

  // Lines merge when both code and value agree. The first two give one group with the quantity 2 +
  // 3 = 5; 250.00 keeps the third line apart, and another code keeps the fourth apart although its
  // value is 100.00 as well. The groups come out in the order their lines went in.
  void linesOfOneCodeAndValuesAreGrouped() {
    // No codes are passed, so the four lines below are the only ones LerAtos can return.
    const int a = attendance(QStringLiteral("IARA"), {});
    line(a, QStringLiteral("7019"), 2, QStringLiteral("100.00"));
    line(a, QStringLiteral("7019"), 3, QStringLiteral("100.00"));
    line(a, QStringLiteral("7019"), 1, QStringLiteral("250.00"));
    line(a, QStringLiteral("7021"), 0, QStringLiteral("100.00"));
    const QList<AtoLinha> g = TalaoNovo::Atd_AgruparItens(TalaoNovo::LerAtos(db(), a));
    QCOMPARE(g.size(), 3);
    QCOMPARE(g[0].qtde, 2);
    QCOMPARE(g[0].ato_qtde_auxiliar, 5);
    QCOMPARE(g[1].qtde, 1);
    QCOMPARE(g[1].ato_valor_doc, Money::fromInteger(250));
    QCOMPARE(g[2].ato_codigo, QStringLiteral("7021"));
  }

  void theContactIsTheFirstNameOfTheClient_data() {
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("contato");
    QTest::newRow("two words") << "ANA SILVA" << "ANA";
    // A name without a second word proposes no contact: the result is empty, not the word itself.
    QTest::newRow("one word") << "CARLA" << "";
    QTest::newRow("empty") << "" << "";
  }
  void theContactIsTheFirstNameOfTheClient() {
    QFETCH(QString, cliente);
    QFETCH(QString, contato);
    QCOMPARE(TalaoNovo::ContatoDoNome(cliente), contato);
  }

  void salvarWritesTheBookItsStateAndProtocol_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("protocols");
    // This attendance also holds 7101, so one line with 7025 among others is enough for state 1
    // and a protocol.
    QTest::newRow("7025: state 1 with protocol") << "7025" << "1" << 1;
    QTest::newRow("no 7025: state 12") << "7099" << "12" << 0;
  }
  void salvarWritesTheBookItsStateAndProtocol() {
    QFETCH(QString, key);
    QFETCH(QString, state);
    QFETCH(int, protocols);
    // An earlier book of the same contact gives its telephone and e-mail.
    db().exec(QStringLiteral("update db_ri_00_talao set portador_nome = 'MARIA', portador_telefone = '3333', "
                             "portador_email = 'maria@x.br'"));
    TRI_00_Talao_00_Novo list;
    list.edValor->setText(QString::number(a_.value(key)));
    list.Localizar();
    QCOMPARE(list.dsAtendimentos->recordCount(), 1);
    QVERIFY(list.btAbrir->isEnabled());
    // The script is queued before Abrir() because Abrir() does not return while the dialog is
    // open; the steps run inside its modal loop. The cast is unchecked, so the next dialog to open
    // must be the TRI_00_Talao_00_NovoCadastro one.
    DialogScript::push([](QDialog& d) {
      auto& f = static_cast<TRI_00_Talao_00_NovoCadastro&>(d);
      QCOMPARE(QApplication::focusWidget(), f.edApresentante);
      FocusKeys::key(Qt::Key_Return);  // Enter moves on like Tab
      QCOMPARE(QApplication::focusWidget(), f.edCpfCnpj);
      // Ctrl+A selects what the field already holds, so the typed digits replace it rather than
      // join it.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      FocusKeys::typeText(QStringLiteral("52998224725"));
      FocusKeys::key(Qt::Key_Return);
      // Eleven bare digits were typed; the punctuation is there once Enter has left the field.
      QCOMPARE(f.edCpfCnpj->text(), QStringLiteral("529.982.247-25"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      // Leaving the contact field looks the name up in earlier books, which is where the telephone
      // and e-mail checked below come from. The script types neither.
      FocusKeys::typeText(QStringLiteral("MARIA"));
      FocusKeys::key(Qt::Key_Return);
      QCOMPARE(f.edTelefone->text(), QStringLiteral("3333"));
      QCOMPARE(f.edEmail->text(), QStringLiteral("maria@x.br"));
      DialogScript::click(f.btSalvar);
    });
    list.Abrir();
    // The list has been read again after the save: the attendance now holds a book, so the search
    // that found it a moment ago finds nothing.
    QCOMPARE(list.dsAtendimentos->recordCount(), 0);
    const QString talao = scalar(QStringLiteral("select id from db_ri_00_talao where db_atendimento_id = %1").arg(a_.value(key)));
    QVERIFY(!talao.isEmpty());
    // concat_ws leaves out null columns, so a field that was not written shortens the string and
    // the comparison fails. The script never types "obs"; it has to reach the book without the
    // user's help.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', portador_nome, portador_telefone, portador_email, "
                                   "apresentante_cpf_cnpj, informacoes) from db_ri_00_talao where id = ") + talao),
             QStringLiteral("MARIA|3333|maria@x.br|529.982.247-25|obs"));
    // group_concat joins the states of every occurrence of the book, so the single value also
    // proves there is just one; a second would read "1,1".
    QCOMPARE(scalar(QStringLiteral("select group_concat(tipo) from db_ri_00_talao_ocorrencias where db_ri_00_talao_id = ") +
                    talao),
             state);
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo where db_ri_00_talao_id = ") + talao), protocols);
    if (protocols)
      QCOMPARE(scalar(QStringLiteral("select concat(apres_cpf_cnpj, '|', apres_nome) from db_ri_01_protocolo")),
               QStringLiteral("529.982.247-25|ANA SILVA"));
    const QString numero = scalar(QStringLiteral("select numero from db_ri_00_talao where id = ") + talao);
    // Exactly one report, asked for without display, and its argument is the book's number rather
    // than its id.
    QCOMPARE(reports_, QList<QStringList>({{QStringLiteral("1813"), QStringLiteral("direto"), numero}}));
  }

  void cancelarWritesNothing() {
    DialogScript::push([](QDialog& d) {
      FocusKeys::key(Qt::Key_Escape);
      Q_UNUSED(d);
    });
    // Starting from -1 makes the 0 below meaningful: New() itself sets the output to 0 when no
    // book is written.
    int talao = -1;
    QVERIFY(!TRI_00_Talao_00_NovoCadastro::New(a_.value(QStringLiteral("7025")), talao));
    QCOMPARE(talao, 0);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), 1);
  }

  // No script is queued, since the refusal comes before any dialog to fill in. Comparing the whole
  // list of texts shows that this one message was all the user saw.
  void anAttendanceWithoutTabelaVIIIsRefused() {
    int talao = -1;
    QVERIFY(!TRI_00_Talao_00_NovoCadastro::New(a_.value(QStringLiteral("709")), talao));
    QCOMPARE(DialogScript::texts(), QStringList{TalaoNovo::MensagemSemAtos()});
  }

  // The %1 in each statement becomes the attendance's id. The statements go straight to the
  // tables, as another desk's work would.
  void theWriteRefusesWhatTheListNoLongerHolds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");  // what happens between the list and "Salvar"
    QTest::addColumn<QString>("message");
    QTest::newRow("a second 7025") << "7025" << QString("insert into caixa_mov_itens (indice, ato_codigo) values (%1, '7025')")
                                   << TalaoNovo::MensagemDoisProtocolos();
    QTest::newRow("no longer paid") << "7099" << "update caixa_mov_atendimento set status_pgto = 2 where id = %1"
                                    << TalaoNovo::MensagemNaoPago();
    QTest::newRow("a book meanwhile") << "7099"
                                      << "insert into db_ri_00_talao (db_atendimento_id, apresentante_nome) values (%1, 'X')"
                                      << TalaoNovo::MensagemJaTemTalao();
  }
  void theWriteRefusesWhatTheListNoLongerHolds() {
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, message);
    const int a = a_.value(key);
    const int books = count(QStringLiteral("db_ri_00_talao"));
    // The act lines are the dialog's, read when it opens; the rest may change while it is open.
    const bool lines = before.startsWith(QLatin1String("insert into caixa_mov_itens"));
    // An extra 7025 line must exist before New() reads the lines. The other two changes are made
    // from inside the open dialog, so that only the check at the write can notice them.
    if (lines) db().exec(before.arg(a));
    DialogScript::push([&](QDialog& d) {
      if (!lines) db().exec(before.arg(a));
      DialogScript::click(static_cast<TRI_00_Talao_00_NovoCadastro&>(d).btSalvar);
    });
    int talao = -1;
    QVERIFY(!TRI_00_Talao_00_NovoCadastro::New(a, talao));
    QCOMPARE(talao, 0);
    QCOMPARE(DialogScript::texts().last(), message);
    // The book put in by the "before" statement is expected to stay. In that case the count goes
    // from 1 to 2, and in the other two it remains 1.
    const int added = before.startsWith(QLatin1String("insert into db_ri_00_talao")) ? 1 : 0;
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), books + added);
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo")), 0);
  }

  void aFailureInTheLastStatementReachesTheErrorBoxAndWritesNothing() {
    // For an attendance with 7025 the protocol is inserted last, so the book and its occurrence
    // are already written when the trigger raises its error. The counts of 1 at the end are the
    // fixture's own rows: the new ones were rolled back.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_01_protocolo for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'"));
    DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<TRI_00_Talao_00_NovoCadastro&>(d).btSalvar); });
    int talao = -1;
    QVERIFY(!TRI_00_Talao_00_NovoCadastro::New(a_.value(QStringLiteral("7025")), talao));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("falha no fim")));
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), 1);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), 1);
  }

  // The holder locks the attendance's row so that both desks are certain to be waiting on it
  // together. Without that, one could finish before the other began and the race would not be
  // tested.
  void twoDesksOpeningOneAttendanceGetOneBook() {
    const int a = a_.value(QStringLiteral("7025"));
    auto holder = desk();
    holder->beginTransaction();
    holder->query(QStringLiteral("select id from caixa_mov_atendimento where id = %1 for update").arg(a));
    QString errors[2];
    int got[2] = {0, 0};
    QThread* threads[2];
    for (int k = 0; k < 2; ++k) {
      // k is captured by value because the loop goes on changing it; the rest is shared by
      // reference. Each thread opens its own connection and writes only its own slot of got and
      // errors, so no lock is needed.
      threads[k] = QThread::create([&, k] {
        try {
          auto c = desk();
          got[k] = book(*c, a);
        } catch (const std::exception& e) {
          // An exception leaving the thread's function would end the whole program, so its text is
          // kept for the main thread to compare.
          errors[k] = QString::fromUtf8(e.what());
        }
      });
      threads[k]->start();
    }
    // Both wait on the attendance before the holder lets go.
    QTRY_COMPARE_WITH_TIMEOUT(
        scalar(QStringLiteral("select count(*) from information_schema.processlist where info like "
                              "'select status_pgto from caixa_mov_atendimento%for update'")),
        QStringLiteral("2"), 10000);
    // Letting go of the row allows one desk through; the other gets the lock afterwards and finds
    // the book already there.
    holder->rollbackTransaction();
    for (QThread* t : threads) {
      // The slots may be read only after both threads have ended.
      t->wait();
      delete t;
    }
    QCOMPARE(count(QStringLiteral("db_ri_00_talao where db_atendimento_id = ") + QString::number(a)), 1);
    QCOMPARE(int(got[0] > 0) + int(got[1] > 0), 1);
    // Which desk loses is not fixed. The winner's text is empty, so joining the two gives the one
    // refusal in either case.
    QCOMPARE(errors[0] + errors[1], TalaoNovo::MensagemJaTemTalao());
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo")), 1);
  }
};

QTEST_MAIN(tst_TalaoNovo)
#include "tst_TalaoNovo.moc"
