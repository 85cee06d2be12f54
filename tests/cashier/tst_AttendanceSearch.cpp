// The attendance search against the real database: the five places within a
// period (whole last day, literal wildcards and quotes), each attendance's
// debit and valid payments, the window driven from the desk's F1 through its
// real modal loop (the observation mark, copying a cell, opening in the desk,
// the payment state, numbering a budget with or without moving its date), a
// numbering that fails in its last statement, two desks numbering at once,
// and the plans of the five searches on large tables.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include "CashierFixture.h"
#include "FocusKeys.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/search/AttendanceSearch.h"
#include "cashier/search/uAtd_Busca.h"
#include "core/LoginFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/DialogScript.h"

using namespace CashierFixture;
using namespace AttendanceSearch;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
// The fixed rows sit around the edges of this period: 101 and 102 on its last day, 103 inside, 104
// at the midnight that follows it and 105 one second before it starts.
const QDate kDe(2025, 3, 1), kAte(2025, 3, 10);

// The ids keep the order of the result, so a comparison with a list also checks the sorting.
QList<int> idsOf(const DbResult& r) {
  QList<int> ids;
  const int c = r.columnIndex(u"id");
  for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, c).toInt();
  return ids;
}

// Replaces the numbering with one that fails, as a server fault in the unit's
// last statement would; restores the real one afterwards.
struct FailingNumbering : FailingFunction {
  explicit FailingNumbering(DbConnection& c)
      : FailingFunction(c, QStringLiteral("caixa_mov_atendimento_gerar"), QStringLiteral("varchar(14)"), QStringLiteral("null")) {}
};
}  // namespace

// The tests share one database. Rows 101 to 105 are the fixed data; rows added later are dated
// around today or in 2019, so they stay out of the March 2025 period that the exact lists rely on.
// A new test should keep its rows out of it as well.
class TestAttendanceSearch : public QObject, Desk {
  Q_OBJECT

  // A budget of today's date moved by `days`, with one act line; its id.
  int budget(int days, const QString& cliente = QStringLiteral("ORÇAMENTO")) {
    // The number column is left out and so stays null, which makes the row a budget. A negative
    // days gives a past date: -1 is yesterday by the server's clock.
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (usuario_id, data, cliente, cliente_cpf_cnpj) "
                             "values (1, date(now()) + interval %1 day, %2, '529.982.247-25')")
                  .arg(days)
                  .arg(db().quote(cliente)));
    // The id must be read before the next insert, which would replace the last insert id with its
    // own.
    const int id = int(db().lastInsertId());
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) values (%1, '1001', 10)")
                  .arg(id));
    return id;
  }

  // Opens the search from the desk by F1 and runs `inside` in its modal loop;
  // Esc closes it afterwards unless `inside` closed it.
  void withSearch(TAtd_Principal& desk, const std::function<void(TAtd_Busca&)>& inside) {
    // A failed QVERIFY inside the callback leaves only the callback. ran then stays false and the
    // check at the end fails too, which also covers the case where F1 opened no window.
    bool ran = false;
    DialogScript::push([&](QDialog& d) {
      auto* busca = qobject_cast<TAtd_Busca*>(&d);
      QVERIFY(busca);
      ran = true;
      inside(*busca);
      // While the window is open its modal loop holds up the key click that opened it, so it has
      // to be closed here unless the body already did so, as Abrir does.
      if (busca->isVisible()) key(Qt::Key_Escape);
    });
    desk.show();
    desk.activateWindow();
    // Key events need an active window, so F1 is sent only once the desk has become active.
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    desk.setFocus();
    // This call returns only after the search window has closed; whatever inside does happens
    // during it.
    QTest::keyClick(&desk, Qt::Key_F1);
    QVERIFY(ran);
  }
  // Chooses the place and the period, types the value and presses Enter.
  static void search(TAtd_Busca& b, const QString& place, const QString& value, QDate de = kDe, QDate ate = kAte) {
    b.cbLocal->setCurrentText(place);
    b.edDataIni->setDate(de);
    b.edDataFim->setDate(ate);
    b.edValor->setFocus();
    // The old value is selected and deleted by key because an empty new value types nothing and
    // would otherwise leave the previous one in the box.
    b.edValor->selectAll();
    key(Qt::Key_Delete);
    typeText(value);
    key(Qt::Key_Return);
  }
  static QList<int> gridIds(TAtd_Busca& b) {
    QList<int> ids;
    // Records of the data set count from 1 and its columns from 0, with the id in column 0; the
    // grid rows used by clickCell count from 0.
    for (int i = 1; i <= b.dsBusca->recordCount(); ++i) ids << b.dsBusca->valueAt(i, 0).toInt();
    return ids;
  }
  // Clicks a cell of the grid as the clerk would (focus and current row).
  static void clickCell(TAtd_Busca& b, int row, int column) {
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the grid
    // itself.
    const QRect r = b.DBGrid1->visualRect(b.DBGrid1->model()->index(row, column));
    QTest::mouseClick(b.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    QVERIFY(db().isConnected());
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("x"));
    const int beto = LoginFixture::addUser(db(), QStringLiteral("BETO"), QStringLiteral("x"));
    dm_->UsuarioID = ana;
    dm_->UsuarioNick = QStringLiteral("ANA");
    // 101 is late on the last day, to catch a period that ends at its midnight. 103 has no number
    // and an invalid document. 101, 104 and 105 share one document, so only the period tells them
    // apart. The percent sign in 103's text is followed by a space, so arg() does not take it for
    // a place marker.
    db().exec(QStringLiteral(
        "insert into caixa_mov_atendimento (id, atendimento, usuario_id, data, cliente, cliente_cpf_cnpj, observacao) values "
        "(101, '202503100001', %1, '2025-03-10 15:30:00', 'JOANA PEREIRA', '529.982.247-25', "
        "  'Entregar a certidão na sexta; a certidão já foi paga'),"
        "(102, '202503100002', %2, '2025-03-10 09:00:00', 'MARIA JOSE', '11.222.333/0001-81', 'urgente'),"
        "(103, null, %1, '2025-03-05', 'JOÃO DA SILVA', '12345', 'orçamento com 50% de desconto'),"
        "(104, '202503110001', %1, '2025-03-11 00:00:00', 'JOANA PEREIRA', '529.982.247-25', 'certidão'),"
        "(105, '202502280001', %2, '2025-02-28 23:59:59', 'JOSE ALVES', '529.982.247-25', null)")
                  .arg(ana)
                  .arg(beto));
    // 101: 10 + 1 - 2 - 0,50 and 20 with its other amounts null: 28,50; paid
    // 20 + 8,50 validly, 5 reversed by register 8 and 3 reversed by date only.
    db().exec(QStringLiteral(
        "insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento, valor_fermoju, valor_ferc, valor_faadep, "
        "valor_frmmp, valor_iss, dlegal_emolumento, ato_valor_desc) values "
        "(101, '1001', 10, 1, 0, 0, 0, 0, 2, 0.5), (101, '2001', 20, null, null, null, null, null, null, null),"
        "(102, '1001', 12.5, 2.5, 0, 0, 0, 0, 0, 0)"));
    // Register 7 took four payments of 101 and register 8 reversed one of them, besides taking the
    // single payment of 102. That makes 8 match both attendances, one as the payer's register and
    // one as the reverser's.
    db().exec(QStringLiteral(
        "insert into caixa_mov_pgto (indice, caixa_id, pg_valor, extorno_caixa_id, extorno_data) values "
        "(101, 7, 20, null, null), (101, 7, 8.5, null, null), (101, 7, 5, 8, '2025-03-11'), (101, 7, 3, null, '2025-03-11'),"
        "(102, 8, 15, null, null)"));
    InstallAttendanceSearch();
  }
  void cleanupTestCase() { dropDesk(); }
  // init and cleanup run around each data row and not just around each test function, so every row
  // starts with fresh dialog answers.
  void init() { scriptDialogs(); }
  void cleanup() { DialogScript::setModalLoop(false); }

  void eachPlaceFindsItsAttendancesWithinThePeriod_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QList<int>>("ids");
    using L = QList<int>;
    // Newest means the highest id: 103 comes first although its date, 5 March, is earlier than
    // that of the other two.
    QTest::newRow("blank register: the whole period, newest first") << "CAIXA" << "" << kDe << kAte << L{103, 102, 101};
    // Four payments of 101 went through register 7, yet the attendance must be listed once.
    QTest::newRow("register that took the payments") << "CAIXA" << "7" << kDe << kAte << L{101};
    QTest::newRow("register that took one and reversed another") << "CAIXA" << "8" << kDe << kAte << L{102, 101};
    QTest::newRow("register typed with zeros") << "CAIXA" << "000008" << kDe << kAte << L{102, 101};
    // The period applies to the attendance's date: 101 has reversals dated 11 March, inside this
    // period, but is itself of 10 March and stays out.
    QTest::newRow("register outside the period") << "CAIXA" << "7" << QDate(2025, 3, 11) << QDate(2025, 3, 31) << L{};
    QTest::newRow("number") << "ATENDIMENTO" << "202503100002" << kDe << kAte << L{102};
    // The desk shows a dot between date and counter; it has to be dropped before comparing with
    // the stored 202503100002.
    QTest::newRow("number as the desk shows it") << "ATENDIMENTO" << "20250310.0002" << kDe << kAte << L{102};
    QTest::newRow("quotes do not change the statement") << "ATENDIMENTO" << "x' or '1'='1" << kDe << kAte << L{};
    // MARIA JOSE contains JO but does not begin with it; JOANA of 104 and JOSE ALVES of 105 begin
    // with it but lie outside the period.
    QTest::newRow("client names that begin with it") << "CLIENTE" << "JO" << kDe << kAte << L{103, 101};
    // Read as a wildcard, this would find MARIA JOSE.
    QTest::newRow("wildcards are literal in a name") << "CLIENTE" << "%JOSE" << kDe << kAte << L{};
    // Read as a wildcard, the underscore would stand for the O and find JOANA.
    QTest::newRow("one-letter wildcard is literal") << "CLIENTE" << "J_A" << kDe << kAte << L{};
    // The digits are matched against the stored 529.982.247-25, so the mask has to be put on
    // before the comparison.
    QTest::newRow("CPF typed as digits") << "CPF/CNPJ" << "52998224725" << kDe << kAte << L{101};
    QTest::newRow("CNPJ typed with its mask") << "CPF/CNPJ" << "11.222.333/0001-81" << kDe << kAte << L{102};
    QTest::newRow("invalid document as typed") << "CPF/CNPJ" << "12345" << kDe << kAte << L{103};
    QTest::newRow("observations that contain it") << "OBSERVAÇÃO" << "certidão" << kDe << kAte << L{101};
    // Only 103 has a percent sign in its text; as a wildcard it would bring 101 and 102 as well.
    QTest::newRow("percent sign is literal in an observation") << "OBSERVAÇÃO" << "%" << kDe << kAte << L{103};
    QTest::newRow("last day counts until its end") << "CAIXA" << "" << kAte << kAte << L{102, 101};
    // A period of one day finds 105, stored at 23:59:59, and leaves out 101 and 104, which have
    // the same document.
    QTest::newRow("first day counts from midnight") << "CPF/CNPJ" << "529.982.247-25" << QDate(2025, 2, 28)
                                                    << QDate(2025, 2, 28) << L{105};
    // 104 is also a JOANA, but at 00:00:00 of 11 March; a limit that included that instant would
    // list it.
    QTest::newRow("midnight of the day after is out") << "CLIENTE" << "JOANA" << kDe << kAte << L{101};
  }
  void eachPlaceFindsItsAttendancesWithinThePeriod() {
    QFETCH(QString, place);
    QFETCH(QString, value);
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QList<int>, ids);
    const std::optional<Place> p = placeOf(place);
    // An unknown place gives no value, so this check must come before *p is read.
    QVERIFY(p);
    // The namespace is spelled out because the class has its own search(), which drives the window
    // and hides this one.
    QCOMPARE(idsOf(AttendanceSearch::search(db(), Request{*p, value, de, ate})), ids);
  }

  void eachRowCarriesItsDebitAndOnlyValidPayments() {
    const DbResult r = AttendanceSearch::search(db(), Request{Place::Caixa, QString(), kDe, kAte});
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i) {
      QStringList cols;
      for (const char* c : {"id", "atendimento", "usuario", "cliente", "vr_debito", "vr_pago"})
        cols << r.text(i, r.columnIndex(QString::fromLatin1(c)));
      rows << cols.join(u'|');
    }
    // For 102 the debit is 12.5 + 2.5 = 15. For 103, which has no lines and no payments, both sums
    // must be 0.0000 and not null, and its missing number shows as an empty text.
    QCOMPARE(rows, (QStringList{"103||ANA|JOÃO DA SILVA|0.0000|0.0000",
                                "102|202503100002|BETO|MARIA JOSE|15.0000|15.0000",
                                "101|202503100001|ANA|JOANA PEREIRA|28.5000|28.5000"}));
  }

  void aRegisterThatIsNotANumberIsRefused() {
    try {
      // The value begins with a valid 7, so reading only the leading digits would search register
      // 7; the whole text has to be a number.
      AttendanceSearch::search(db(), Request{Place::Caixa, QStringLiteral("7 or 1=1"), kDe, kAte});
      QFAIL("searched");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("Número de caixa inválido."));
    }
  }

  void theWindowSearchesMarksTheObservationAndCopiesACell() {
    TAtd_Principal desk(&db());
    QString copied, shot = shotDir() + QStringLiteral("/atd_busca.png");
    withSearch(desk, [&](TAtd_Busca& b) {
      QCOMPARE(QApplication::focusWidget(), b.edValor);
      QCOMPARE(b.edDataIni->date(), QDate::currentDate());
      QCOMPARE(b.edDataFim->date(), QDate::currentDate());
      QVERIFY(!b.btAbrir->isEnabled());
      // The value is typed in capitals and the stored word is in small letters, so both the search
      // and the red mark must ignore case.
      search(b, QStringLiteral("OBSERVAÇÃO"), QStringLiteral("CERTIDÃO"));
      QCOMPARE(gridIds(b), (QList<int>{101}));
      QCOMPARE(b.FObs, QStringLiteral("CERTIDÃO"));
      QVERIFY(b.btAbrir->isEnabled());
      QVERIFY(b.btImprimir->isEnabled());
      // These three stay off even with a row found, and their tooltip must not be empty.
      for (QPushButton* off : {b.btRemanejar, b.btMesclar, b.btExtornar}) {
        QVERIFY(!off->isEnabled());
        QVERIFY(!off->toolTip().isEmpty());
      }
      // The first "certidão" red and bold, the rest of the text black and normal.
      QTextDocument* doc = b.DBRichEdit1->document();
      QCOMPARE(doc->toPlainText(), QStringLiteral("Entregar a certidão na sexta; a certidão já foi paga"));
      auto formatAt = [doc](int pos) {
        QTextCursor c(doc);
        // charFormat() gives the format of the character before the cursor, hence the position
        // plus one.
        c.setPosition(pos + 1);
        return c.charFormat();
      };
      // The text before the word is 11 characters long, so the mark covers positions 11 to 18.
      const int first = QStringLiteral("Entregar a ").size();
      const int second = doc->toPlainText().lastIndexOf(QStringLiteral("certidão"));
      for (int i = first; i < first + 8; ++i) {
        QCOMPARE(formatAt(i).foreground().color(), QColor(Qt::red));
        QCOMPARE(formatAt(i).fontWeight(), int(QFont::Bold));
      }
      // These are the edges of the mark: the start of the text, positions 10 and 19 on either side
      // of it, and the first and last letter of the second occurrence, which must stay plain.
      for (int pos : {0, first - 1, first + 8, second, second + 7}) {
        QCOMPARE(formatAt(pos).foreground().color(), QColor(Qt::black));
        QCOMPARE(formatAt(pos).fontWeight(), int(QFont::Normal));
      }
      // The period's list: the box follows the current row; Ctrl+C copies the cell shown.
      search(b, QStringLiteral("CAIXA"), QString());
      // The marked word must be dropped when another place is searched, or the next texts would be
      // marked with it.
      QVERIFY(b.FObs.isEmpty());
      QCOMPARE(gridIds(b), (QList<int>{103, 102, 101}));
      b.resize(1040, 640);
      // Pending layout events are handled first, so that the picture and the clicks that follow
      // see the grid at its new size.
      QApplication::processEvents();
      b.grab().save(shot);
      // Grid row 1 is the second of 103, 102, 101, so the box must now show the observation of
      // 102.
      clickCell(b, 1, 0);
      QCOMPARE(QApplication::focusWidget(), b.DBGrid1);
      QCOMPARE(b.DBRichEdit1->toPlainText(), QStringLiteral("urgente"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
      copied = QApplication::clipboard()->text();
      key(Qt::Key_Right);
      key(Qt::Key_Right);
      // Two steps right and one down lead to the date column of 101. The five steps right further
      // down reach column 7, which shows a money value.
      key(Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
      copied += u'|' + QApplication::clipboard()->text();
      for (int i = 0; i < 5; ++i) key(Qt::Key_Right);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
      copied += u'|' + QApplication::clipboard()->text();
      // Nothing found: the buttons that need a row are off; Ver. PGTO says so.
      search(b, QStringLiteral("CLIENTE"), QStringLiteral("NINGUÉM"));
      QCOMPARE(b.dsBusca->recordCount(), 0);
      QVERIFY(!b.btAbrir->isEnabled());
      QVERIFY(b.DBRichEdit1->toPlainText().isEmpty());
      // The answer is queued before the click because the click does not return until the message
      // is closed. The same holds for the answers below.
      answerOk();
      b.btVerPgto->click();
      answerOk();
      b.btGerar->click();
      // A register that is not a number.
      answerOk();
      search(b, QStringLiteral("CAIXA"), QStringLiteral("abc"));
    });
    // What is copied is the text as displayed: 000102 and not the id 102, the date in day-first
    // order and the amount with its currency. The check is made out here because a failure inside
    // the callback would end only the callback.
    QCOMPARE(copied, QStringLiteral("000102|10/03/2025|R$ 28,50"));
    // The first text belongs to the search window itself, the first dialog opened, so mid(1)
    // leaves the messages.
    QCOMPARE(DialogScript::texts().mid(1), (QStringList{"Nenhum atendimento selecionado", "Nenhum atendimento selecionado",
                                                        "Número de caixa inválido."}));
  }

  void abrirOpensTheChosenAttendanceInTheDesk() {
    TAtd_Principal desk(&db());
    withSearch(desk, [&](TAtd_Busca& b) {
      search(b, QStringLiteral("CLIENTE"), QStringLiteral("JO"));
      // JO lists 103 and 101, so row 1 is 101. The keys then go up to 103 and back down, which
      // checks that Abrir follows the current row after keyboard moves too.
      clickCell(b, 1, 4);
      key(Qt::Key_Up);
      key(Qt::Key_Down);
      b.btAbrir->click();
      QVERIFY(!b.isVisible());
    });
    QCOMPARE(desk.Id(), 101);
    QCOMPARE(desk.AtendEdNome->text(), QStringLiteral("JOANA PEREIRA"));
    QCOMPARE(desk.AtendEdNumero->text(), QStringLiteral("20250310.0001"));
    QCOMPARE(int(desk.tabDetalhe().size()), 2);
    // With one open, the desk refuses another and the search stays open.
    bool stayed = false;
    withSearch(desk, [&](TAtd_Busca& b) {
      search(b, QStringLiteral("ATENDIMENTO"), QStringLiteral("202503100002"));
      answerOk();
      b.btAbrir->click();
      // The state is noted here because withSearch closes the window with Esc right after this
      // body, so it cannot be asked later.
      stayed = b.isVisible();
    });
    QVERIFY(stayed);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Há um orçamento já aberto."));
    QCOMPARE(desk.Id(), 101);
    desk.Fechar();
  }

  void verPgtoShowsAndStoresThePaymentState_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    // 101 owes 28,50 and has 28,50 in valid payments, which gives state 3. Counting the reversed 5
    // and 3 would make it 36,50.
    QTest::newRow("paid") << "202503100001" << 101 << "Identificador n. 101\rAtendimento n. 202503100001\rStatus PGTO: PAGO" << 3;
    // 104 has neither lines nor payments. Its state has no name to show, so the message ends after
    // the colon, but 8 must still be stored.
    QTest::newRow("state 8 has no name") << "202503110001" << 104
                                         << "Identificador n. 104\rAtendimento n. 202503110001\rStatus PGTO: " << 8;
  }
  void verPgtoShowsAndStoresThePaymentState() {
    QFETCH(QString, numero);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(int, status);
    // The state is first set to 1, a value neither data row expects, so a pass shows that the
    // button stored the new one.
    db().exec(QStringLiteral("update caixa_mov_atendimento set status_pgto = 1 where id = %1").arg(id));
    TAtd_Principal desk(&db());
    withSearch(desk, [&](TAtd_Busca& b) {
      // The whole year is searched because 104 lies one day after the default period.
      search(b, QStringLiteral("ATENDIMENTO"), numero, QDate(2025, 1, 1), QDate(2025, 12, 31));
      QCOMPARE(gridIds(b), (QList<int>{id}));
      answerOk();
      b.btVerPgto->click();
    });
    QCOMPARE(DialogScript::texts().last(), text);
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(id)).toInt(), status);
  }

  void gerarAtendNumbersABudget_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("answer");  // to the question on the date; empty: no question
    QTest::addColumn<bool>("numbered");
    QTest::newRow("today's budget is numbered at once") << 0 << "" << true;
    QTest::newRow("yesterday's budget moved to today") << -1 << "S" << true;
    // A declined question must leave both the number and the date untouched, and no message with a
    // number may follow.
    QTest::newRow("declining leaves it a budget") << -1 << "N" << false;
  }
  void gerarAtendNumbersABudget() {
    QFETCH(int, days);
    QFETCH(QString, answer);
    QFETCH(bool, numbered);
    // The data tag makes the client name unique, so the search finds this row's budget alone. Two
    // of the tags contain an apostrophe, which also passes through the quoting in budget() and
    // through the search.
    const QString cliente = QStringLiteral("GERAR %1").arg(QTest::currentDataTag());
    const int id = budget(days, cliente);
    const QDate data = QDate::currentDate().addDays(days);
    TAtd_Principal desk(&db());
    QString rowNumber, rowDate;
    withSearch(desk, [&](TAtd_Busca& b) {
      search(b, QStringLiteral("CLIENTE"), cliente, data, QDate::currentDate());
      QCOMPARE(gridIds(b), (QList<int>{id}));
      if (answer == QLatin1String("S")) answerYes();
      if (answer == QLatin1String("N")) answerNo();
      // Answers are used in the order the dialogs appear: first the question on the date, if there
      // is one, then the message with the number. After a no there is no second dialog, so nothing
      // more is queued.
      if (numbered) answerOk();
      b.btGerar->click();
      // The row is read after the click without searching again, so the window itself must have
      // refreshed the number and the date. It is read here because the window closes once the body
      // ends.
      rowNumber = b.dsBusca->fieldByName(QStringLiteral("atendimento"))->asString();
      rowDate = b.dsBusca->fieldByName(QStringLiteral("data"))->displayText();
    });
    const QString stored = scalar(QStringLiteral("select ifnull(atendimento, '') from caixa_mov_atendimento where id = %1").arg(id));
    const QString storedDate = scalar(QStringLiteral("select date(data) from caixa_mov_atendimento where id = %1").arg(id));
    QStringList expected;
    if (!answer.isEmpty())
      expected << QStringLiteral("É nescessário alterar a data do orçamento para a data atual. Deseja continuar?");
    if (numbered) {
      QCOMPARE(stored.size(), 12);
      QVERIFY(stored.startsWith(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
      QCOMPARE(storedDate, QDate::currentDate().toString(Qt::ISODate));
      QCOMPARE(rowNumber, stored);
      QCOMPARE(rowDate, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
      expected << QStringLiteral("Atendimento n. ") + stored;
    } else {
      QVERIFY(stored.isEmpty());
      QVERIFY(rowNumber.isEmpty());
      QCOMPARE(storedDate, data.toString(Qt::ISODate));
    }
    // Comparing the whole list also fails on an extra message, such as a question on the date for
    // a budget that is already of today.
    QCOMPARE(DialogScript::texts().mid(1), expected);
  }

  void gerarAtendOnANumberedRowOnlyShowsIt() {
    // Number and date are captured as one text. 101 is of a past day, so this would reveal a date
    // moved to today by mistake.
    const QString before = scalar(QStringLiteral("select concat_ws('|', atendimento, data) from caixa_mov_atendimento where id = 101"));
    TAtd_Principal desk(&db());
    withSearch(desk, [&](TAtd_Busca& b) {
      search(b, QStringLiteral("ATENDIMENTO"), QStringLiteral("202503100001"));
      answerOk();
      b.btGerar->click();
    });
    // One message and no question: the date is not raised for a row that already has its number.
    QCOMPARE(DialogScript::texts().mid(1), (QStringList{"Atendimento n. 202503100001"}));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', atendimento, data) from caixa_mov_atendimento where id = 101")), before);
  }

  void aNumberingThatFailsMovesNoDate() {
    const int id = budget(-3);
    // concat_ws skips nulls, so ifnull puts a dash in place of the missing number to make it
    // visible in the comparison.
    const QString before = scalar(QStringLiteral("select concat_ws('|', ifnull(atendimento, '-'), data) from caixa_mov_atendimento where id = %1").arg(id));
    {
      FailingNumbering failing(db());
      // The last argument allows the date to move to today. Date and number are one unit, so when
      // the numbering fails the date must still be three days back.
      QVERIFY_THROWS_EXCEPTION(EDatabaseError, gerarAtendimento(db(), id, true));
    }
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', ifnull(atendimento, '-'), data) from caixa_mov_atendimento where id = %1").arg(id)),
             before);
    // The real numbering then moves it and numbers it.
    const QString numero = gerarAtendimento(db(), id, true);
    QCOMPARE(numero.size(), 12);
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', atendimento, date(data)) from caixa_mov_atendimento where id = %1").arg(id)),
             numero + u'|' + QDate::currentDate().toString(Qt::ISODate));
  }

  void twoDesksNumberingAtOnceGetDistinctNumbers() {
    constexpr int kDesks = 2, kOwn = 20, kShared = 10;
    QList<QList<int>> own(kDesks);
    for (int d = 0; d < kDesks; ++d)
      for (int i = 0; i < kOwn; ++i) own[d] << budget(-(i % 2), QStringLiteral("MESA %1").arg(d));
    QList<int> shared;
    for (int i = 0; i < kShared; ++i) shared << budget(-1, QStringLiteral("AS DUAS MESAS"));
    const DbParams p = db().params();
    // Each desk maps an attendance's id to the number it was given. As each thread writes only its
    // own element, no lock is needed.
    QList<QHash<int, QString>> got(kDesks);
    QList<QString> errors(kDesks);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < kDesks; ++d) {
      threads.emplace_back(QThread::create([&, d] {
        try {
          DbConnection c(QStringLiteral("mesa%1").arg(d));
          c.setParams(p);
          c.open();
          c.exec(QStringLiteral("set sql_mode = ''"));
          for (int i = 0; i < kOwn; ++i) {
            got[d][own[d][i]] = gerarAtendimento(c, own[d][i], i % 2 == 1);
            // Both desks number the same shared budgets in the same order, so they are likely to
            // meet on one. The desk that comes second must get the number already stored and not
            // draw another.
            if (i < kShared) got[d][shared[i]] = gerarAtendimento(c, shared[i], true);
          }
        } catch (const std::exception& e) {
          errors[d] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    for (auto& t : threads) QVERIFY(t->wait(60000));
    for (const QString& e : errors) QVERIFY2(e.isEmpty(), qPrintable(e));
    // A budget both desks numbered got one number, the one stored.
    for (int id : shared) {
      QCOMPARE(got[0][id], got[1][id]);
      // Comparing with the stored number shows that the answer both desks got is the one kept, and
      // not merely that they agree.
      QCOMPARE(scalar(QStringLiteral("select atendimento from caixa_mov_atendimento where id = %1").arg(id)), got[0][id]);
    }
    QSet<QString> numbers;
    for (int d = 0; d < kDesks; ++d)
      for (int id : own[d]) {
        QCOMPARE(got[d][id].size(), 12);
        numbers.insert(got[d][id]);
      }
    for (int id : shared) numbers.insert(got[0][id]);
    // Two desks with 20 budgets of their own and 10 shared ones give 50 numbers; each shared
    // budget counts once.
    QCOMPARE(numbers.size(), kDesks * kOwn + kShared);
    // Half of these budgets were of yesterday, so a date that was not moved along with its number
    // would be counted here.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_atendimento where cliente like 'MESA %' and "
                                   "date(data) <> date(now())")),
             QStringLiteral("0"));
  }

  // Last: adds many rows (of another year) to the tables.
  void everySearchIsServedByAnIndexOnLargeTables_data() {
    // QtTest calls this once, before the first data row. MariaDB's sequence tables generate the
    // rows: 1234 becomes number 201900001234 and document 00000001234, both searched below. Dates
    // spread over the 365 days of 2019 and first letters over A to Z, so that a month or a name
    // prefix picks out only a small part.
    db().exec(QStringLiteral(
        "insert into caixa_mov_atendimento (atendimento, usuario_id, data, cliente, cliente_cpf_cnpj, observacao) "
        "select concat('2019', lpad(seq, 8, '0')), 1 + seq % 2, '2019-01-01' + interval (seq % 365) day + interval (seq % 86400) second, "
        "concat(char(65 + seq % 26), ' CLIENTE ', seq), concat(lpad(seq % 99991, 11, '0')), concat('observação ', seq) "
        "from seq_1_to_30000"));
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) "
                             "select a.id, '1001', 10 from caixa_mov_atendimento a join seq_1_to_2 s where a.data < '2020-01-01'"));
    // Registers run from 1000 to 1299, so each took about 100 of the 30000 payments, and about one
    // payment in ten is reversed by one of the registers 1000 to 1006. None of them is 7 or 8,
    // which the fixed rows use.
    db().exec(QStringLiteral("insert into caixa_mov_pgto (indice, caixa_id, pg_valor, extorno_caixa_id) "
                             "select a.id, 1000 + a.id % 300, 10, if(a.id % 10 = 0, 1000 + a.id % 7, null) "
                             "from caixa_mov_atendimento a where a.data < '2020-01-01'"));
    // The optimizer chooses by index statistics; they are renewed here so that the plans reflect
    // the new table sizes.
    db().exec(QStringLiteral("analyze table caixa_mov_atendimento, caixa_mov_itens, caixa_mov_pgto"));

    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QString>("aKey");  // how the attendances are reached: type and index
    const QDate y0(2019, 1, 1), y1(2019, 12, 31), m1(2019, 3, 31);
    // The payments are to be read first and lead to each attendance by its id, so the year's
    // attendances are not gone through one by one.
    QTest::newRow("register, a whole year") << "CAIXA" << "1042" << y0 << y1 << "eq_ref:PRIMARY";
    QTest::newRow("blank register, a month") << "CAIXA" << "" << QDate(2019, 3, 1) << m1 << "range:ix_caixa_mov_atendimento_data";
    QTest::newRow("number") << "ATENDIMENTO" << "201900001234" << y0 << y1 << "const:ux_caixa_mov_atendimento_numero";
    // A name prefix is a range in the client index, so even a period that holds all the added rows
    // needs no scan.
    QTest::newRow("client, a whole year") << "CLIENTE" << "JO" << y0 << y1 << "range:ix_caixa_mov_atendimento_cliente";
    QTest::newRow("document, a whole year") << "CPF/CNPJ" << "00000001234" << y0 << y1 << "ref:ix_caixa_mov_atendimento_cpf";
    // Text looked for in the middle of an observation cannot use an index on it, so the date index
    // has to narrow the rows. That is why the period is a month and not the whole year.
    QTest::newRow("observation, a month") << "OBSERVAÇÃO" << "ção 12" << QDate(2019, 3, 1) << m1 << "range:ix_caixa_mov_atendimento_data";
  }
  void everySearchIsServedByAnIndexOnLargeTables() {
    QFETCH(QString, place);
    QFETCH(QString, value);
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QString, aKey);
    // This is the statement built for the same kind of request that the search takes, so the plan
    // checked is not that of a copy written in the test.
    const QString sql = statement(db(), Request{*placeOf(place), value, de, ate});
    const DbResult r = db().query(QStringLiteral("explain ") + sql);
    const int cTable = r.columnIndex(u"table"), cType = r.columnIndex(u"type"), cKey = r.columnIndex(u"key");
    QStringList plan;
    for (int i = 0; i < r.rowCount(); ++i) {
      // The plan is collected before the checks so that a failure message includes the row that
      // failed.
      plan << r.text(i, cTable) + u':' + r.text(i, cType) + u':' + r.text(i, cKey);
      // A materialised subquery is read whole by design; its own tables have rows of their own.
      if (r.text(i, cTable).startsWith(u'<')) continue;
      // ALL reads the whole table and index reads a whole index; both grow with the table, so an
      // index name in the key column alone would not be enough.
      for (const char* scan : {"ALL", "index"})
        QVERIFY2(r.text(i, cType).compare(QLatin1String(scan), Qt::CaseInsensitive) != 0, qPrintable(plan.join(u' ')));
      QVERIFY2(!r.isNull(i, cKey), qPrintable(plan.join(u' ')));
    }
    QVERIFY(!plan.isEmpty());
    // a is the alias of the attendance table in the statement, so renaming it there breaks this
    // check. For the register row the text sought is a:eq_ref:PRIMARY.
    QVERIFY2(plan.contains(QStringLiteral("a:") + aKey), qPrintable(plan.join(u' ')));
  }
};

// The windows need a QApplication, which QTEST_MAIN creates because this file uses widgets.
QTEST_MAIN(TestAttendanceSearch)
#include "tst_AttendanceSearch.moc"
