// The act dialog through its real modal loop, key by key: the guided entry
// that enables one field at a time, money typed from the right, the
// percentage discount, the catalogue list from the find button; and the
// catalogue list's editor.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "CashierFixture.h"
#include "FocusKeys.h"
#include "cashier/acts/AtoCatalog.h"
#include "cashier/acts/View_Caixa_Ato_Busca.h"
#include "cashier/acts/View_Caixa_Ato_Form.h"
#include "cashier/fees/Model_Caixa_Ato.h"
#include "core/LoginFixture.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/login/UserAuth.h"
#include "core/kernel/NumberText.h"
#include "core/ui/DialogScript.h"

using namespace CashierFixture;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
// The cast is unchecked, so it may only be given the dialog a script received for SelecionarAto().
// A script pushed from inside another one receives the nested dialog, such as the list or the
// discount, and must not use it.
TAtd_AtoForm& form(QDialog& d) { return static_cast<TAtd_AtoForm&>(d); }

// The names of the enabled controls among those the guided entry switches.
QStringList enabled(QDialog& d) {
  QStringList out;
  TAtd_AtoForm& f = form(d);
  // The order of this list is the order of the names in the result, and the tests compare whole
  // lists. At the total, for example, the result is mmTOTAL, btPercentual, btConfirmar in just
  // that order.
  for (QWidget* w : std::initializer_list<QWidget*>{f.edCodigo, f.edDescricao, f.edVrsValor, f.edQtde, f.edAux,
                                                    f.mmEMOLUMENTOS, f.mmTOTAL, f.btfind, f.btPercentual, f.btConfirmar})
    if (w->isEnabled()) out << w->objectName();
  return out;
}
QString focusName() {
  // Focus can sit on an inner widget without a name, so the search climbs to the nearest named
  // parent. The result is empty when nothing has the focus or no ancestor has a name.
  QWidget* w = FocusKeys::focused();
  while (w && w->objectName().isEmpty()) w = w->parentWidget();
  return w ? w->objectName() : QString();
}
}  // namespace

// Each dialog test pushes its script before it calls SelecionarAto(), because that call blocks in
// the modal loop until the script closes the dialog. Most values are copied into locals inside the
// script and compared afterwards: a failing QCOMPARE returns only from the function it stands in,
// which inside a script is the lambda. The acts inserted by initTestCase() are shared by all
// tests, so a test that adds one has to remove it again.
class TestActDialog : public QObject, Desk {
  Q_OBJECT
  void act(int codigo, const QString& ref, const QString& emol, const QString& ferm, const QString& ini,
           const QString& fin, const QString& intervalo, const QString& valor, const QString& maximo,
           const QString& de = QStringLiteral("2000-01-01")) {
    // The order of the arg() calls matters. The first fills every %1, the eight-argument call
    // fills %2 to %9, and the last fills %10, which Qt reads as marker ten and not as %1 followed
    // by a zero. The C++ escapes put a real line break into descricao_notas, which the editor test
    // later expects to survive a copy.
    db().exec(QStringLiteral("insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, descricao, "
                             "descricao_abreviada, descricao_notas, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, "
                             "aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, "
                             "acrescimo_valor, acrescimo_maximo, selo) values (%1, '%2', 'CE', '%10', '2099-12-31', "
                             "'ATO DE TESTE %1', 'ATO %1', 'linha 1\r\nlinha 2', %3, %4, 2.5, 0.05, 0.05, 0.03, %5, %6, %7, %8, %9, 5)")
                  .arg(codigo)
                  .arg(ref, emol, ferm, ini, fin, intervalo, valor, maximo)
                  .arg(de));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    dm_->UsuarioNick = QStringLiteral("CHEFE");
    TDBContainerFactory::SetConnection(&db());
    // One act for each path through the guided entry: 1001 has a fixed fee, 2001 adds 10 for each
    // 1000 of the value, 4001 adds 3 per auxiliary unit, 3001 and 3002 are two bands of one
    // reference, 1101 starts only in 2090, and 5001 has no emolument. The find test lists those
    // valid today by code, so a new act here changes its expected list.
    act(1001, "R1", "10", "1", "0", "9999999999.99", "0", "0", "0");
    act(2001, "R2", "20", "2", "0", "9999999999.99", "1000", "10", "50");
    act(4001, "R4", "7", "0", "0", "9999999999.99", "0", "3", "0");
    act(3001, "R3", "5", "0.5", "0", "100", "0", "0", "0");
    act(3002, "R3", "8", "0.8", "100", "200", "0", "0", "0");
    act(1101, "R11", "3", "0", "0", "9999999999.99", "0", "0", "0", "2090-01-01");
    act(5001, "R5", "0", "0", "0", "9999999999.99", "0", "0", "0");
  }
  void cleanupTestCase() {
    // The factory was given the address of this desk's connection, so it is taken back before
    // dropDesk() ends the desk.
    TDBContainerFactory::SetConnection(nullptr);
    dropDesk();
  }
  void init() { scriptDialogs(); }
  void cleanup() { DialogScript::setModalLoop(false); }

  // The boxes lie on one grid of three columns: a box starts and ends where
  // the boxes above and below it do, and none leaves the dialog.
  void theBoxesLieOnOneGrid_data() {
    // Each row names boxes that must share their edges. The first name is the reference the others
    // are measured against, so the order matters only for that one.
    QTest::addColumn<QStringList>("column");
    QTest::newRow("first") << QStringList{"edVrsValor", "mmEMOLUMENTOS", "mmFAADEP", "mmTOTAL"};
    QTest::newRow("second") << QStringList{"edQtde", "mmFermoju", "mmFRMMP"};
    QTest::newRow("third") << QStringList{"edAux", "mmSelo", "mmISS"};
    QTest::newRow("description to the right edge") << QStringList{"edDescricao", "edAux"};
  }
  void theBoxesLieOnOneGrid() {
    QFETCH(QStringList, column);
    TAtd_AtoForm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QWidget* first = f.findChild<QWidget*>(column.first());
    QVERIFY(first);
    // Positions are mapped to the dialog because size and position within a parent say nothing
    // about boxes that have different parents. The dialog must be exposed first, since its layout
    // is settled only when it is shown.
    const QRect a(first->mapTo(&f, QPoint(0, 0)), first->size());
    for (const QString& name : column) {
      QWidget* w = f.findChild<QWidget*>(name);
      QVERIFY2(w, qPrintable(name));
      const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
      QVERIFY2(f.rect().contains(r), qPrintable(name));
      QCOMPARE(r.right(), a.right());
      // The description spans two columns: only its right edge is shared.
      if (column.first() != QLatin1String("edDescricao")) QCOMPARE(r.left(), a.left());
    }
  }

  void aNewRecordStopsAtTheCode() {
    QStringList on;
    QString focus;
    DialogScript::push([&](QDialog& d) {
      on = enabled(d);
      focus = focusName();
      key(Qt::Key_Escape);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    // SelecionarAto() returns 0 when the dialog is left with Escape and the quantity when it is
    // confirmed, as the result of 2 for two stepped acts shows.
    QCOMPARE(SelecionarAto(ato), 0);
    QCOMPARE(on, (QStringList{"edCodigo", "btfind"}));
    QCOMPARE(focus, QStringLiteral("edCodigo"));
    QCOMPARE(DialogScript::shown().first().title, QStringLiteral("    Calcular Ato"));
  }

  void aFixedActGoesCodeDescriptionQuantityTotal() {
    QList<QStringList> steps;
    QStringList focus;
    QString total, quantidade;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("1001"));
      key(Qt::Key_Return);
      steps << enabled(d);
      focus << focusName();
      // The code box pads to six digits, so 1001 reads back as 001001. A code that finds no act
      // reads 000000.
      QCOMPARE(form(d).edCodigo->text(), QStringLiteral("001001"));
      QCOMPARE(form(d).edDescricao->text(), QStringLiteral("ATO 1001"));
      key(Qt::Key_Return);
      steps << enabled(d);
      focus << focusName();
      quantidade = QString::number(form(d).edQtde->value());
      key(Qt::Key_Return);
      steps << enabled(d);
      focus << focusName();
      total = form(d).mmTOTAL->text();
      d.grab().save(shotDir() + QStringLiteral("/atd_atoform.png"));
      key(Qt::Key_Return);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 1);
    // Exactly one field is open at each stop, and Enter closes it and opens the next. The discount
    // and the confirm button open only at the total, when there are amounts to work on.
    QCOMPARE(steps, (QList<QStringList>{{"edDescricao"}, {"edQtde"}, {"mmTOTAL", "btPercentual", "btConfirmar"}}));
    QCOMPARE(focus, (QStringList{"edDescricao", "edQtde", "mmTOTAL"}));
    // Entering the quantity makes 0 a 1.
    QCOMPARE(quantidade, QStringLiteral("1"));
    // 10 + 1 + 2,50 + 5 % + 3 % + 5 % of 10
    QCOMPARE(total, QStringLiteral("R$ 14,80"));
    QCOMPARE(ato->GetCodigo(), 1001);
  }

  void aSteppedActAsksForTheValueTypedFromTheRight() {
    QStringList values;
    QString emol, fermoju;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("2001"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      values << focusName();
      // Only the digits count: 1, 5, 0, 0, 0, 0 make 150000 cents, or 1.500,00. Backspace drops
      // the last digit and leaves 15000 cents, or 150,00, and typing another 0 brings the 1.500,00
      // back.
      typeText(QStringLiteral("1x5,0-0a00"));
      values << form(d).edVrsValor->text();
      key(Qt::Key_Backspace);
      values << form(d).edVrsValor->text();
      typeText(QStringLiteral("0"));
      key(Qt::Key_Return);
      values << focusName();
      typeText(QStringLiteral("2"));
      key(Qt::Key_Return);
      values << focusName();
      emol = form(d).mmEMOLUMENTOS->text();
      fermoju = form(d).mmFermoju->text();
      form(d).btConfirmar->click();
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 2);
    QCOMPARE(values, (QStringList{"edVrsValor", "R$ 1.500,00", "R$ 150,00", "edQtde", "mmTOTAL"}));
    // 1,5 steps of 10,00, twice.
    QCOMPARE(emol, QStringLiteral("R$ 70,00"));
    // Two acts with a fermoju of 2,00 would give 4,00. The figure of 5,50 shows that the steps
    // raise the fermoju too, and not only the emolument.
    QCOMPARE(fermoju, QStringLiteral("R$ 5,50"));
    QCOMPARE(ato->GetDOCUMENTO(), *Money::parseDecimal(u"1500"));
  }

  // An act without an emolument of its own charges the value typed: the
  // entry stops at the value once, and a 0 typed there is not asked again.
  void aTypedValueActAsksForItsValueOnce_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("focus");
    QTest::addColumn<QString>("emolumento");
    // Both rows expect the same path. Typing nothing leaves 0,00, and the entry still moves on to
    // the quantity instead of coming back to the value.
    QTest::newRow("50,00") << QStringLiteral("5000") << QStringList{"edVrsValor", "edQtde", "mmTOTAL"}
                           << QStringLiteral("R$ 50,00");
    QTest::newRow("nothing") << QString() << QStringList{"edVrsValor", "edQtde", "mmTOTAL"} << QStringLiteral("R$ 0,00");
  }
  void aTypedValueActAsksForItsValueOnce() {
    QFETCH(QString, typed);
    QFETCH(QStringList, focus);
    QFETCH(QString, emolumento);
    QStringList seen;
    QString emol;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("5001"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);  // the description as the catalogue has it
      seen << focusName();
      typeText(typed);
      key(Qt::Key_Return);
      seen << focusName();
      key(Qt::Key_Return);
      seen << focusName();
      emol = form(d).mmEMOLUMENTOS->text();
      key(Qt::Key_Return);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 1);
    QCOMPARE(seen, focus);
    QCOMPARE(emol, emolumento);
    QCOMPARE(FormatMoney(ato->GetEMOLUMENTO()), emolumento);
    QCOMPARE(ato->GetCodigo(), 5001);
  }

  void anUnknownCodeShowsZerosAndGoesToTheDescription() {
    QString code, focus;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("1101"));  // valid only from 2090 on
      key(Qt::Key_Return);
      code = form(d).edCodigo->text();
      focus = focusName();
      key(Qt::Key_Return);  // back to the code
      // With no act found there is nothing to carry on to, so Enter in the description leads back
      // to the code and not to the quantity. A single Escape then closes the dialog.
      QCOMPARE(focusName(), QStringLiteral("edCodigo"));
      key(Qt::Key_Escape);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 0);
    QCOMPARE(code, QStringLiteral("000000"));
    QCOMPARE(focus, QStringLiteral("edDescricao"));
  }

  void aPerUnitActAsksForTheAuxiliaryQuantity() {
    QStringList focus;
    QString emol;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("4001"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      focus << focusName();
      key(Qt::Key_Return);
      focus << focusName();
      typeText(QStringLiteral("4"));
      key(Qt::Key_Return);
      focus << focusName();
      emol = form(d).mmEMOLUMENTOS->text();
      key(Qt::Key_Return);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 1);
    QCOMPARE(focus, (QStringList{"edQtde", "edAux", "mmTOTAL"}));
    // The emolument is 7 + 4 × 3 = 19. The auxiliary quantity multiplies only the added value, and
    // the act itself still counts once, so SelecionarAto() returns 1.
    QCOMPARE(emol, QStringLiteral("R$ 19,00"));
    QCOMPARE(ato->GetAux(), 4);
  }

  void theDiscountOfAPercentage() {
    QStringList shown;
    // The answer has to be queued before btPercentual is clicked, because the click returns only
    // after the discount dialog has closed. The values are captured by copy since the script runs
    // after this helper has returned.
    auto discount = [](int tipo, const QString& pct) {
      DialogScript::push([tipo, pct](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("PRM001"))->setCurrentIndex(tipo);
        d.findChild<QWidget*>(QStringLiteral("PRM002"))->setFocus();
        typeText(pct);
        key(Qt::Key_Return);
      });
    };
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("1001"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      discount(0, QStringLiteral("10"));
      form(d).btPercentual->click();
      shown << form(d).mmEMOLUMENTOS->text() << form(d).mmFermoju->text() << form(d).mmTOTAL->text();
      discount(1, QStringLiteral("101"));
      // A percentage of 101 needs two answers in this order: the discount dialog, then the message
      // that refuses it. The total read afterwards is still the 13,80 left by the first discount.
      DialogScript::push([](QDialog& m) { key(Qt::Key_Return); });
      form(d).btPercentual->click();
      shown << form(d).mmTOTAL->text();
      discount(1, QStringLiteral("100"));
      form(d).btPercentual->click();
      for (QLineEdit* e : {form(d).mmEMOLUMENTOS, form(d).mmFermoju, form(d).mmSelo, form(d).mmFAADEP, form(d).mmFRMMP,
                           form(d).mmISS, form(d).mmTOTAL})
        shown << e->text();
      key(Qt::Key_Return);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 1);
    // The first choice takes 10 % off the emolument alone: 10,00 becomes 9,00, the fermoju keeps
    // its 1,00, and the total falls from 14,80 to 13,80. The second choice, at 100 %, brings every
    // part to zero.
    QCOMPARE(shown.mid(0, 4), (QStringList{"R$ 9,00", "R$ 1,00", "R$ 13,80", "R$ 13,80"}));
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Percentual inválido.")));
    for (const QString& s : shown.mid(4)) QCOMPARE(s, QStringLiteral("R$ 0,00"));
    // The amounts stay; the whole of each became its deduction.
    QCOMPARE(ato->GetEMOLUMENTO(), Money::fromInteger(10));
    QCOMPARE(ato->GetDLegalEMOLUMENTOS(), Money::fromInteger(10));
  }

  void aRecordWithItsActGoesStraightToTheTotal() {
    QString focus;
    DialogScript::push([&](QDialog& d) {
      focus = focusName();
      key(Qt::Key_Return);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    ato->SetCodigo(2001);
    ato->SetDOCUMENTO(Money::fromInteger(1500));
    QCOMPARE(SelecionarAto(ato), 1);
    QCOMPARE(focus, QStringLiteral("mmTOTAL"));
    // The fee is worked out from the stored code and value without any typing: 20 + 1,5 × 10 = 35.
    // One Enter at the total is then enough to confirm.
    QCOMPARE(ato->GetEMOLUMENTO(), Money::fromInteger(35));
  }

  void escapeInTheDescriptionRestoresThenClears() {
    QStringList seen;
    DialogScript::push([&](QDialog& d) {
      typeText(QStringLiteral("1001"));
      key(Qt::Key_Return);
      typeText(QStringLiteral("OUTRO"));
      key(Qt::Key_Escape);
      seen << form(d).edDescricao->text();
      key(Qt::Key_Escape);
      seen << form(d).edCodigo->text() << focusName();
      key(Qt::Key_Escape);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    QCOMPARE(SelecionarAto(ato), 0);
    // Escape undoes one thing at a time. The first brings back the catalogue's description, the
    // second drops the act and returns to the code, and the third closes the dialog with the
    // record untouched.
    QCOMPARE(seen, (QStringList{"ATO 1001", "000000", "edCodigo"}));
    QCOMPARE(ato->GetCodigo(), 0);
  }

  void theFindButtonPicksOnlyWithEnter() {
    QStringList seen;
    DialogScript::push([&](QDialog& d) {
      // The script for the list is queued from inside the form's script, just before btfind opens
      // the list on top of the form.
      DialogScript::push([&](QDialog& b) {
        auto& busca = static_cast<TAtd_AtoBusca&>(b);
        // Valid today, by code; the act of 2090 is not listed.
        for (const QStringList& r : busca.Linhas()) seen << r.value(4);
        b.grab().save(shotDir() + QStringLiteral("/atd_atobusca.png"));
        typeText(QStringLiteral("300"));
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        // Typing a search and moving with the arrows must leave the list open, so the visibility
        // is recorded before Enter takes the act.
        seen << QString::number(b.isVisible());
        key(Qt::Key_Return);
      });
      form(d).btfind->click();
      seen << form(d).edCodigo->text() << focusName();
      // The description has not been edited here, so the first Escape already clears the act and
      // the second closes the form.
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ICaixaAtoPtr ato = TCaixaAto::New();
    SelecionarAto(ato);
    QCOMPARE(seen, (QStringList{"1001", "2001", "3001", "3002", "4001", "5001", "1", "003001", "edDescricao"}));
  }

  void theCatalogueEditorSavesExactDecimals() {
    const QString before = LoginFixture::scalar(db(), "select count(*) from caixa_atos");
    TAtd_AtoBusca busca(nullptr, &db());
    busca.show();
    busca.atos->setCurrentCell(0, 4);
    // Duplicate the first row with a new band end; the identifier is left to the database.
    busca.btDuplicarClick();
    QVERIFY(busca.PnCadastro->isVisible() || !busca.PnGrid->isVisibleTo(&busca));
    // In the editor column 0 holds the label and column 1 the value, and rows are addressed by
    // number: 0 is the identifier, 1 the start date, 4 the code, 15 the emolument, 20 and 21 the
    // start and end of the band. A field added in between shifts every number used below.
    QCOMPARE(busca.vlCadastro->item(0, 1)->text(), QString());
    QVERIFY(!(busca.vlCadastro->item(0, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(busca.vlCadastro->item(21, 0)->text(), QStringLiteral("Acréscimo Final"));
    QCOMPARE(busca.vlCadastro->item(21, 1)->text(), QStringLiteral("9999999999,9900"));
    busca.vlCadastro->item(4, 1)->setText(QStringLiteral("1009"));
    busca.vlCadastro->item(20, 1)->setText(QStringLiteral("9.999.999.999,99"));
    busca.btSalvarClick();
    QVERIFY(!busca.PnCadastro->isVisibleTo(&busca));
    QCOMPARE(LoginFixture::scalar(db(), "select count(*) from caixa_atos").toInt(), before.toInt() + 1);
    // The band limit comes back with all its digits, and so do the line breaks of the notes. The
    // doubled backslashes reach the server as the SQL escapes for a line break.
    QCOMPARE(LoginFixture::scalar(db(), "select concat(acrescimo_inicial, '|', acrescimo_final, '|', valor_emolumento, '|', "
                                        "replace(descricao_notas, '\\r\\n', '/'), '|', id > 6) from caixa_atos where codigo = 1009"),
             QStringLiteral("9999999999.9900|9999999999.9900|10.0000|linha 1/linha 2|1"));
    // Edit in place: a bad date saves nothing.
    busca.edBusca->setText(QStringLiteral("1009"));
    busca.btEditarClick();
    busca.vlCadastro->item(1, 1)->setText(QStringLiteral("31/02/2020"));
    // The message about the date must have its answer queued before the save. The editor stays
    // open afterwards, which is why the next lines can correct the same cells and save again.
    DialogScript::push([](QDialog&) { key(Qt::Key_Return); });
    busca.btSalvarClick();
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("31/02/2020")));
    busca.vlCadastro->item(1, 1)->setText(QStringLiteral("01/02/2020"));
    busca.vlCadastro->item(15, 1)->setText(QStringLiteral("12,3456"));
    busca.btSalvarClick();
    QCOMPARE(LoginFixture::scalar(db(), "select concat(data_inicial, '|', valor_emolumento) from caixa_atos where codigo = 1009"),
             QStringLiteral("2020-02-01|12.3456"));
    // The copy is removed so that the catalogue again holds only the acts of initTestCase().
    db().exec(QStringLiteral("delete from caixa_atos where codigo = 1009"));
  }

  void editingNeedsTheRight() {
    const int id = LoginFixture::addUser(db(), QStringLiteral("CAIXA"), QStringLiteral("caixa"));
    const int saved = dm_->UsuarioID;
    dm_->UsuarioID = id;
    dm_->UsuarioNick = QStringLiteral("CAIXA");
    TAtd_AtoBusca busca(nullptr, &db());
    busca.show();
    busca.atos->setCurrentCell(0, 4);
    // A user without the right is asked for someone else's permission. Cancelling that dialog must
    // leave the grid in view and the editor closed.
    DialogScript::push([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btCancelar"))->click(); });
    busca.btEditarClick();
    QVERIFY(busca.PnGrid->isVisibleTo(&busca));
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("sist_LoginPermissao"));
    UserAuth::Rights r;
    // The consult flag alone on this right opens the editor, with no permission dialog in between.
    r.consultar = true;
    UserAuth::GrantRights(db(), id, QString::fromLatin1(AtoCatalog::kEditRight), r);
    busca.btEditarClick();
    QVERIFY(busca.PnCadastro->isVisibleTo(&busca));
    busca.btCancelarClick();
    QVERIFY(busca.PnGrid->isVisibleTo(&busca));
    // The module's user is shared by the whole class, so the one with full rights is put back for
    // the tests that follow.
    dm_->UsuarioID = saved;
    dm_->UsuarioNick = QStringLiteral("CHEFE");
  }
};

// Supplies main() with an application object, which the widgets need. The .moc file is included
// below because a class with Q_OBJECT defined in a .cpp has no header for moc to process.
QTEST_MAIN(TestActDialog)
#include "tst_ActDialog.moc"
