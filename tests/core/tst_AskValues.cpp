// The ask-values dialog: mask engine, money typed from the right, dates,
// CPF/CNPJ check, the kinds of question and the dialog's answers.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/AskValuesLogic.h"
#include "core/ui/DialogScript.h"
#include "core/ui/EditMask.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

using namespace AskValues;

namespace {
// Recomputed at each call in the dialog's dd/MM/yyyy form, so expected values follow the clock
// instead of a fixed day.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// Plays keys against a mask without any widget: it starts from the mask's blank text and feeds the
// text and cursor of each edit into the next. A refused key changes neither, so the following key
// is tried at the same position.
QString typeInto(const EditMask& m, const QString& keys) {
  QString t = m.emptyText();
  int cur = 0;
  for (QChar c : keys) {
    if (c == QLatin1Char('\b')) {
      const EditMask::Edit e = m.backspace(t, cur);
      t = e.text;
      cur = e.cursor;
      continue;
    }
    const EditMask::Edit e = m.type(t, cur, c);
    if (e.accepted) {
      t = e.text;
      cur = e.cursor;
    }
  }
  return t;
}

// Typed characters as key presses (also letters outside ASCII).
void typeText(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Qt's key codes for ASCII letters are those of the capitals, hence toUpper. Other characters
    // go out with key 0, and the widget has only the event's text to read them from.
    const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    // sendEvent delivers before it returns, so the event may live on the stack.
    QApplication::sendEvent(w, &press);
  }
}

// A widget has keyboard focus only while its window is the active one, so the window is activated
// first; without that the hasFocus checks could fail.
void focusOn(QWidget* w) {
  QApplication::setActiveWindow(w->window());
  w->setFocus(Qt::TabFocusReason);
}

// Finds a descendant by object name and by type together; the result is null when either does not
// match, and the callers use it unchecked.
template <class T>
T* control(QDialog& d, const char* name) {
  return d.findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

// The first group of slots calls the mask, option, money and date functions directly, with no
// window. The second goes through the question functions or the form itself. Where a dialog opens,
// its handler is pushed beforehand, because the call returns only once the dialog has closed; the
// handler finds the controls by their names, PRM001 onwards.
class tst_AskValues : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls init before every test function and again before every data row, so no row
  // starts with script entries pushed by another.
  void init() { DialogScript::reset(); }

  void maskTyping_data();
  void maskTyping();
  void maskFormatsAssignedValues_data();
  void maskFormatsAssignedValues();
  void maskWithoutKeptLiteralsStoresInputOnly();
  void maskRequiredPositions();
  void kindWordsNameTheirKinds();
  void listOptions_data();
  void listOptions();
  void moneyTypedFromTheRight();
  void dateNormalisation_data();
  void dateNormalisation();

  void headlessAnswersAreInitialValues();
  void layoutFollowsQuestions();
  void typedAnswersOfEachKind();
  void enterMovesOnAndConfirmsOnLast();
  void cancelEscapeAndCloseGiveNoAnswers_data();
  void cancelEscapeAndCloseGiveNoAnswers();
  void invalidCpfAsksAndHoldsConfirm();
  void invalidCpfKeptWhenUserDeclines();
  void signersListFromUsers();

 private:
  // Kept out of the slots so that Qt Test does not run it by itself; signersListFromUsers calls it
  // and turns its exceptions into failures.
  void signersList();
};

void tst_AskValues::maskTyping_data() {
  QTest::addColumn<QString>("mask");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::newRow("date digits") << "99/99/9999" << "01022024" << "01/02/2024";
  // The mask leaves a short year as typed, with two blanks; completing it is the work of
  // NormalizeDate when the control is left.
  QTest::newRow("date typed with separators") << "99/99/9999" << "01/02/24" << "01/02/24__";
  // A separator typed early moves the cursor past the next literal: after "1" the slash goes from
  // position 1 to 3, and after "2" from 4 to 6, leaving a blank in day and month.
  QTest::newRow("early separator jumps") << "99/99/9999" << "1/2/2024" << "1_/2_/2024";
  QTest::newRow("letters refused in digits") << "999" << "1a2" << "12_";
  QTest::newRow("too many digits") << "999" << "12345" << "123";
  QTest::newRow("seal") << "AA999999999AA" << "AB123456789CD" << "AB123456789CD";
  QTest::newRow("seal refuses digit for letter? no: A is letter or digit") << "AA999999999AA" << "1B" << "1B___________";
  // The leading 1 is refused at a letter position without moving the cursor, so A and B still fill
  // the first two places and 2 the third.
  QTest::newRow("letter position refuses digits") << "LL99" << "1AB2" << "AB2_";
  // After "012" the text is "01/2_/____". The first backspace clears the 2; the second steps over
  // the slash and clears the 1.
  QTest::newRow("backspace over literal") << "99/99/9999" << "012\b\b" << "0_/__/____";
  // The > takes up no position: the mask holds two characters, not three.
  QTest::newRow("upper case from >") << ">LL" << "ab" << "AB";
  // The mask reads \999 once C++ has unescaped it: the first 9 is a literal and two positions
  // remain, so "12" gives "912".
  QTest::newRow("escaped literal") << "\\999" << "12" << "912";
}

void tst_AskValues::maskTyping() {
  QFETCH(QString, mask);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  QCOMPARE(typeInto(EditMask(mask), keys), text);
}

void tst_AskValues::maskFormatsAssignedValues_data() {
  QTest::addColumn<QString>("mask");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("date with literals") << "99/99/9999" << "01/02/2024" << "01/02/2024";
  // A value given without separators ends up the same as one that carries them, as the previous
  // row shows.
  QTest::newRow("date digits only") << "99/99/9999" << "01022024" << "01/02/2024";
  QTest::newRow("short value") << "999999" << "12" << "12____";
  QTest::newRow("empty") << "99/99/9999" << "" << "__/__/____";
  QTest::newRow("cpf") << "000.000.000-00" << "52998224725" << "529.982.247-25";
}

void tst_AskValues::maskFormatsAssignedValues() {
  QFETCH(QString, mask);
  QFETCH(QString, value);
  QFETCH(QString, text);
  QCOMPARE(EditMask(mask).format(value), text);
}

void tst_AskValues::maskWithoutKeptLiteralsStoresInputOnly() {
  // The second field, 0, keeps literals out of the stored value; the third is the blank character.
  // So 1234 is shown with its slash but stored as 1234 again.
  const EditMask m(QStringLiteral("99/99;0;*"));
  QCOMPARE(m.blank(), QLatin1Char('*'));
  QCOMPARE(m.emptyText(), QStringLiteral("**/**"));
  QCOMPARE(m.stored(m.format(QStringLiteral("1234"))), QStringLiteral("1234"));
  QVERIFY(EditMask(QStringLiteral("99/99;1;_")).keepsLiterals());
}

void tst_AskValues::maskRequiredPositions() {
  // "0" is required and "9" optional (Qt's masks read them the other way round).
  const EditMask req(QStringLiteral("000"));
  const EditMask opt(QStringLiteral("999"));
  QVERIFY(req.isRequired(0));
  QVERIFY(!opt.isRequired(0));
  QVERIFY(!req.isComplete(QStringLiteral("12_")));
  QVERIFY(opt.isComplete(QStringLiteral("12_")));
  // A wholly blank text counts as complete even when every position is required: a question may go
  // unanswered, but not half answered.
  QVERIFY(req.isComplete(QStringLiteral("___")));
}

void tst_AskValues::kindWordsNameTheirKinds() {
  // Goes from kind to word and back for every number from 0 to tpSenha. A kind added after tpSenha
  // is not reached until this bound moves.
  for (int k = 0; k <= int(TTipos::tpSenha); ++k) QCOMPARE(int(TTiposUtils::GetAs(KindWord(TTipos(k)))), k);
  QCOMPARE(KindWord(TTipos::tpOpcoes), QStringLiteral("Opcoes"));
}

void tst_AskValues::listOptions_data() {
  QTest::addColumn<QString>("opcoes");
  QTest::addColumn<QStringList>("options");
  QTest::newRow("blanks kept") << "PORTADOR DO TABELIONATO,AR" << QStringList{"PORTADOR DO TABELIONATO", "AR"};
  QTest::newRow("two") << "SIM,NÃO" << QStringList{"SIM", "NÃO"};
  QTest::newRow("quoted comma") << "\"A,B\",C" << QStringList{"A,B", "C"};
  // Underscores become blanks inside an option, while the blanks around it are trimmed.
  QTest::newRow("underscore is a blank") << "X_Y, Z " << QStringList{"X Y", "Z"};
  QTest::newRow("empty") << "" << QStringList{};
}

void tst_AskValues::listOptions() {
  QFETCH(QString, opcoes);
  QFETCH(QStringList, options);
  QCOMPARE(ParseOptions(opcoes), options);
}

// Each digit enters as the last cent and pushes the others left; a backspace drops the last digit
// and pushes them right.
void tst_AskValues::moneyTypedFromTheRight() {
  QString t;
  QStringList seen;
  for (QChar c : QStringLiteral("123")) {
    t = *MoneyAfterKey(t, c);
    seen << t;
  }
  QCOMPARE(seen, (QStringList{"R$ 0,01", "R$ 0,12", "R$ 1,23"}));
  QCOMPARE(*MoneyAfterKey(t, QLatin1Char('\b')), QStringLiteral("R$ 0,12"));
  // The backspace result above was not assigned, so t is still "R$ 1,23" here and three more
  // digits give "R$ 1.234,56".
  for (QChar c : QStringLiteral("456")) t = *MoneyAfterKey(t, c);
  QCOMPARE(t, QStringLiteral("R$ 1.234,56"));
  QCOMPARE(*MoneyAfterKey(QStringLiteral("R$ 1.234.567,89"), QLatin1Char('0')), QStringLiteral("R$ 12.345.678,90"));
  // No value comes back when the key is not one for money, nor when the present text is not an
  // amount.
  QVERIFY(!MoneyAfterKey(t, QLatin1Char('x')));
  QVERIFY(!MoneyAfterKey(QStringLiteral("abc"), QLatin1Char('1')));
  QCOMPARE(*MoneyAfterKey(QString(), QLatin1Char('5')), QStringLiteral("R$ 0,05"));
}

void tst_AskValues::dateNormalisation_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("date");
  QTest::newRow("full") << "15/03/2024" << "15/03/2024";
  QTest::newRow("two-digit year") << "01/02/24" << "01/02/2024";
  // The century depends on the two digits: 24 becomes 2024 but 80 becomes 1980.
  QTest::newRow("two-digit year of the past century") << "01/02/80" << "01/02/1980";
  QTest::newRow("blanks of the mask") << "01/02/24__" << "01/02/2024";
  // A date that does not exist is replaced by today, not moved to the nearest valid day.
  QTest::newRow("impossible day") << "31/02/2024" << today();
  QTest::newRow("untouched mask") << "__/__/____" << today();
  QTest::newRow("empty") << "" << today();
  QTest::newRow("day and month") << "05/06" << QStringLiteral("05/06/%1").arg(QDate::currentDate().year());
}

void tst_AskValues::dateNormalisation() {
  QFETCH(QString, typed);
  QFETCH(QString, date);
  QCOMPARE(NormalizeDate(typed), date);
}

void tst_AskValues::headlessAnswersAreInitialValues() {
  TPerguntas q;
  auto add = [&](int id, const char* descr, const char* tipo, const char* mascara, const char* def, const char* opcoes) {
    TPergunta p;
    p.id = id;
    p.descricao = QString::fromUtf8(descr);
    p.tipo = QString::fromUtf8(tipo);
    p.mascara = QString::fromUtf8(mascara);
    p.default_ = QString::fromUtf8(def);
    p.opcoes = QString::fromUtf8(opcoes);
    q << p;
  };
  // Given out of order: the rows are ordered by id.
  add(2, "Data", "Data", "99/99/9999", "", "");
  // The underscore in a default is dropped, so the answer is "AB"; in an option list it would
  // become a blank.
  add(1, "Texto", "Texto", "", "A_B", "");
  add(3, "Sim ou não", "Opcoes", "", "", "SIM,NÃO");
  add(4, "Forma", "Opcoes", "", "NÃO", "SIM,NÃO");
  // A default that is not among the options is kept as the answer, not replaced by one of them.
  add(5, "Talvez", "Opcoes", "", "TALVEZ", "SIM,NÃO");
  add(6, "Valor", "Moeda", "", "", "");
  add(7, "Valor2", "Moeda", "", "R$ 10,00", "");
  add(8, "Lista livre", "Lista", "", "", "A,B");
  add(9, "Senha", "Senha", "", "", "");
  add(10, "Livro", "Inteiro", "999", "12", "");
  add(11, "Emissão", "Data", "99/99/9999", "01/02/24", "");
  // An unknown kind word is no error: the question is answered with its default as it stands.
  add(12, "Desconhecido", "qualquer", "", "x", "");
  QVERIFY(PerguntarValoresDataSet(QStringLiteral("Teste"), q, false));
  QCOMPARE(DialogScript::shown().size(), 0);
  QStringList answers;
  // Reads the answers from q itself, which the call has put in id order, so the question added
  // second comes first.
  for (const TPergunta& p : q) answers << p.valor;
  QCOMPARE(answers, (QStringList{"AB", today(), "SIM", "NÃO", "TALVEZ", "R$ 0,00", "R$ 10,00", "", "", "12",
                                 "01/02/2024", "x"}));
}

void tst_AskValues::layoutFollowsQuestions() {
  TPerguntas q;
  for (int i = 1; i <= 5; ++i) {
    TPergunta p;
    p.id = i;
    p.descricao = QStringLiteral("Descrição bem comprida número %1").arg(i);
    q << p;
  }
  Tsist_RelatorioFiltro f;
  f.build(QStringLiteral("Relatório"), q);
  // Each question adds a row of 38 pixels to a fixed 148, so five questions give 338.
  QCOMPARE(f.height(), 38 * 5 + 148);
  QCOMPARE(f.width(), 497);
  // Captions are cut to 18 characters; this one becomes "Descrição bem comp".
  QCOMPARE(f.captions.first()->text(), q.first().descricao.left(18));
  QCOMPARE(f.controls.first()->objectName(), QStringLiteral("PRM001"));
  QCOMPARE(f.controls.last()->objectName(), QStringLiteral("PRM005"));
  // The third row starts at 2 * 38 = 76. The control begins at 99, one pixel over its 100-pixel
  // caption, so that the borders meet.
  QCOMPARE(f.controls[2]->geometry(), QRect(99, 76, 457 - 100, 26));
  QCOMPARE(f.captions[2]->geometry(), QRect(0, 76, 100, 26));
  QVERIFY(f.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  QVERIFY(f.findChild<QWidget*>(QStringLiteral("btCancelar")));
}

void tst_AskValues::typedAnswersOfEachKind() {
  DialogScript::push([](QDialog& d) {
    focusOn(control<QWidget>(d, "PRM001"));
    // The blanks on both sides are trimmed from the answer, which is expected as "livre".
    typeText(control<QWidget>(d, "PRM001"), QStringLiteral("  livre  "));
    QTest::keyClick(control<QWidget>(d, "PRM001"), Qt::Key_Return);
    auto* date = control<TMaskEdit>(d, "PRM002");
    QVERIFY(date->hasFocus());
    typeText(date, QStringLiteral("01/02/24"));
    QTest::keyClick(date, Qt::Key_Return);
    // Leaving the date completed its year.
    QCOMPARE(date->text(), QStringLiteral("01/02/2024"));
    auto* money = control<QLineEdit>(d, "PRM003");
    // The x is ignored, so the digits 1, 2 and 3 give "R$ 1,23". The backspace below leaves "R$
    // 0,12", and 4 and 5 then make "R$ 12,45".
    typeText(money, QStringLiteral("12x3"));
    QCOMPARE(money->text(), QStringLiteral("R$ 1,23"));
    QTest::keyClick(money, Qt::Key_Backspace);
    typeText(money, QStringLiteral("45"));
    QTest::keyClick(money, Qt::Key_Return);
    auto* upper = control<TMaskEdit>(d, "PRM004");
    typeText(upper, QStringLiteral("joão"));
    QTest::keyClick(upper, Qt::Key_Return);
    auto* list = control<QComboBox>(d, "PRM005");
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Return);
    auto* pass = control<QLineEdit>(d, "PRM006");
    typeText(pass, QStringLiteral("segredo"));
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QTest::keyClick(pass, Qt::Key_Return);
    auto* seal = control<TMaskEdit>(d, "PRM007");
    // Only 7 of the seal's 13 positions are filled; the answer is accepted and comes back without
    // the mask's blanks.
    typeText(seal, QStringLiteral("AB12345"));
    QTest::keyClick(seal, Qt::Key_Return);
  });
  TArrayString v;
  using L = QList<TTipos>;
  using enum TTipos;
  // The lists are parallel and matched by index: captions, masks, kinds and, last, options. A list
  // may be shorter than the captions, as the options are here, ending at the fifth question.
  PerguntarValores(QStringLiteral("Valores"),
                   {"Texto", "Data", "Valor", "Nome", "Forma", "Senha", "Selo"},
                   {"", "99/99/9999", "", "MAIUSCULO", "", "", "AA999999999AA"}, {},
                   L{tpTexto, tpData, tpMoeda, tpTexto, tpOpcoes, tpSenha, tpSelo}, {}, {"", "", "", "", "EDITAL,AR"},
                   v);
  QCOMPARE(v, (QStringList{"livre", "01/02/2024", "R$ 12,45", "JOÃO", "AR", "segredo", "AB12345"}));
}

void tst_AskValues::enterMovesOnAndConfirmsOnLast() {
  bool openAfterFirstEnter = false;
  DialogScript::push([&](QDialog& d) {
    focusOn(control<QWidget>(d, "PRM001"));
    QTest::keyClick(control<QWidget>(d, "PRM001"), Qt::Key_Return);
    // Noted while the handler runs and checked after the call, since the second Enter closes the
    // dialog.
    openAfterFirstEnter = d.isVisible();
    QVERIFY(control<QWidget>(d, "PRM002")->hasFocus());
    QTest::keyClick(control<QWidget>(d, "PRM002"), Qt::Key_Return);
  });
  TArrayString v;
  PerguntarValores(QStringLiteral("T"), {"A", "B"}, {}, {}, {}, {"a", "b"}, {}, v);
  QVERIFY(openAfterFirstEnter);
  QCOMPARE(v, (QStringList{"a", "b"}));
}

void tst_AskValues::cancelEscapeAndCloseGiveNoAnswers_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancelar") << "btCancelar";
  QTest::newRow("close image") << "form_ImgClose";
  QTest::newRow("Escape") << "";
}

void tst_AskValues::cancelEscapeAndCloseGiveNoAnswers() {
  QFETCH(QString, how);
  auto answer = [how](QDialog& d) {
    // An empty name stands for the Escape key, which has no control to click.
    if (how.isEmpty()) {
      focusOn(control<QWidget>(d, "PRM001"));
      QTest::keyClick(control<QWidget>(d, "PRM001"), Qt::Key_Escape);
    } else {
      DialogScript::click(d.findChild<QWidget*>(how));
    }
  };
  DialogScript::push(answer);
  // Starts with an old entry, to prove that cancelling empties the list and does not merely leave
  // it untouched.
  TArrayString v{"old"};
  PerguntarValores(QStringLiteral("T"), {"A"}, {}, {}, {}, {"x"}, {}, v);
  QVERIFY(v.isEmpty());
  DialogScript::push(answer);
  TPerguntas q;
  TPergunta p;
  p.id = 1;
  p.descricao = QStringLiteral("Data");
  p.mascara = QStringLiteral("99/99/9999");
  q << p;
  QVERIFY(!PerguntarValoresDataSet(QStringLiteral("T"), q, true));
  // Unlike the list form, a cancelled data set keeps its initial values: the call returns false,
  // yet the date question holds today.
  QCOMPARE(q.first().valor, today());
  QCOMPARE(DimmedModal::overlay(), nullptr);
}

void tst_AskValues::invalidCpfAsksAndHoldsConfirm() {
  bool heldOpen = false;
  DialogScript::push([&](QDialog& d) {
    auto* cpf = control<TMaskEdit>(d, "PRM001");
    focusOn(cpf);
    typeText(cpf, QStringLiteral("52998224700"));
    // Leaving asks; the question is answered "Sim".
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    // Moving the focus validates the CPF and opens the question inside this very call, so the
    // answering key has to be queued before it.
    control<QWidget>(d, "PRM002")->setFocus(Qt::TabFocusReason);
    auto& f = static_cast<Tsist_RelatorioFiltro&>(d);
    QVERIFY(f.NoClose);
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    heldOpen = d.isVisible();
    // Entering a question control again lets Confirm close.
    control<QWidget>(d, "PRM002")->setFocus(Qt::TabFocusReason);
    QVERIFY(!f.NoClose);
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  });
  TArrayString v;
  // No kind or mask is given: the caption alone makes the first question a CPF/CNPJ one. The next
  // test shows that lower case and a trailing number are recognised too.
  PerguntarValores(QStringLiteral("Cliente"), {"CPF/CNPJ do cliente", "Nome"}, {}, {}, {}, {}, {}, v);
  QVERIFY(heldOpen);
  // A number that fails the check is returned as typed, without the dots and dash a valid one
  // receives.
  QCOMPARE(v, (QStringList{"52998224700", ""}));
  QCOMPARE(DialogScript::texts().at(1), QStringLiteral("CPF/CNPJ inválido, deseja corrigir?"));
}

void tst_AskValues::invalidCpfKeptWhenUserDeclines() {
  DialogScript::push([&](QDialog& d) {
    auto* cpf = control<TMaskEdit>(d, "PRM001");
    focusOn(cpf);
    // Fourteen digits with valid check digits: leaving the control formats them as a CNPJ without
    // asking anything.
    typeText(cpf, QStringLiteral("11222333000181"));
    QTest::keyClick(cpf, Qt::Key_Return);
    QCOMPARE(cpf->text(), QStringLiteral("11.222.333/0001-81"));
    auto* second = control<TMaskEdit>(d, "PRM002");
    typeText(second, QStringLiteral("123"));
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    cpf->setFocus(Qt::TabFocusReason);
    // Answering "Não" accepts the invalid number, so Confirm is not held back and "123" is
    // returned.
    QVERIFY(!static_cast<Tsist_RelatorioFiltro&>(d).NoClose);
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  });
  TArrayString v;
  PerguntarValores(QStringLiteral("Partes"), {"CPF/CNPJ", "cpf/cnpj 2"}, {}, {}, {}, {}, {}, v);
  QCOMPARE(v, (QStringList{"11.222.333/0001-81", "123"}));
}

void tst_AskValues::signersListFromUsers() {
  try {
    signersList();
  } catch (const Exception& e) {
    QFAIL(qPrintable(e.message()));
  }
}

void tst_AskValues::signersList() {
  DbConnection db(QStringLiteral("DATABASE"));
  // If LEDRANO_TEST_DB_PORT is not set, this ends the whole process with code 2 and not just this
  // test.
  db.setParams(TestDatabase::freshSchema());
  db.open();
  db.exec(QStringLiteral("set sql_mode=\"\""));
  db.exec(QStringLiteral("SET CHARACTER_SET_CLIENT=latin1;\rSET COLLATION_CONNECTION=latin1_swedish_ci;"));
  // Bruno's function must keep him off the list, and the blanks around Ana's name must be trimmed
  // from it.
  db.exec(QStringLiteral("INSERT INTO sistema_usuarios (nome, nick, funcao) VALUES "
                         "(' Ana Tabeliã ', 'ana', 'TABELIÃ'), ('Bruno', 'bruno', 'DIGITADOR'), "
                         "('Carla', 'carla', 'ESCREVENTE')"));
  // The question functions take no connection as argument, so the signers are read through the
  // default one.
  SetDefaultConnection(&db);
  TPerguntas q;
  TPergunta p;
  p.id = 1;
  p.descricao = QStringLiteral("Assinante");
  p.tipo = QStringLiteral("Assinatura");
  q << p;
  QVERIFY(PerguntarValoresDataSet(QStringLiteral("Selo"), q, false));
  // The form is built but never shown; it only serves to look at the list's entries.
  Tsist_RelatorioFiltro f;
  f.build(QStringLiteral("Selo"), q);
  auto* cb = qobject_cast<QComboBox*>(f.controls.first());
  QStringList names;
  for (int i = 0; i < cb->count(); ++i) names << cb->itemText(i);
  // Sorted so that the comparison does not depend on the order in which the list offers the names.
  names.sort();
  QCOMPARE(names, (QStringList{"Ana Tabeliã", "Carla"}));
  QVERIFY(!cb->isEditable());
  QCOMPARE(q.first().valor, cb->itemText(0));
  // The default connection points to a local object, so it has to be cleared before db is
  // destroyed.
  SetDefaultConnection(nullptr);
  TestDatabase::dropSchema();
}

// Qt Test runs the slots in the order they are declared. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_AskValues)
#include "tst_AskValues.moc"
