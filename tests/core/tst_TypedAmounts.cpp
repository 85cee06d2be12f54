// Amounts typed from the right: the key handler of entry forms, the register
// memos, the currency frame, and the responsive grid's widths.
#include <QtTest>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/controls/CadastroKeyHandler.h"
#include "core/controls/GridSystemVCL.h"
#include "core/controls/usComboBox.h"
#include "core/controls/usEdit.h"
#include "core/controls/usEditCurrency.h"
#include "core/controls/usEditInteger.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/TypedAmount.h"

using namespace TypedAmount;

namespace {
// A module window that looks at the keys of its fields first.
class KeyModule : public TModuleForm, public KeyPressHost {
 public:
  explicit KeyModule(QWidget* parent)
      : TModuleForm(QStringLiteral("Tmodulo_a"), QStringLiteral("modulo_a"), QStringLiteral("A"), Qt::white, parent) {}
  void OnKeyPress(QObject*, QChar& key) override {
    ++calls;
    // The key comes by reference, so this change reaches the field: a typed a must show up there
    // as b.
    if (key == u'a') key = u'b';
  }
  int calls = 0;
};

// Types the keys into the edit through the handler and returns each text.
QStringList typeInto(QLineEdit& e, const QString& keys) {
  // Does the edit's part of the work: the handler nulls a key it has dealt with, and a key still
  // set afterwards is inserted as plain typing would be. In the key text, < means Backspace.
  QStringList shown;
  for (QChar k : keys) {
    QChar key = k == u'<' ? QChar(u'\b') : k;
    CadastroOnKeyPress(&e, key);
    if (!key.isNull()) e.insert(QString(key));
    shown << e.text();
  }
  return shown;
}
}  // namespace

class TestTypedAmounts : public QObject {
  Q_OBJECT
 private slots:
  void namesGiveTheKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");  // -1 none, else Kind
    QTest::newRow("edVrsValor") << "edVrsValor" << int(Kind::Money);
    QTest::newRow("vrsInicial") << "vrsInicial" << int(Kind::Money);
    // Upper-case VR_ means money while the lower-case form in the next row means nothing, so the
    // match depends on case.
    QTest::newRow("VR_ upper") << "edVR_TOTAL" << int(Kind::Money);
    QTest::newRow("vr_ lower") << "ed_vr_total" << -1;
    QTest::newRow("area") << "edAREA_M2" << int(Kind::Area);
    QTest::newRow("length") << "edFRENTE_M_" << int(Kind::Length);
    // The name shares its _M2 ending with the area row; money has to take precedence.
    QTest::newRow("money wins") << "VALOR_M2" << int(Kind::Money);
    QTest::newRow("plain") << "edNome" << -1;
  }
  void namesGiveTheKind() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    const auto k = kindFromName(name);
    QCOMPARE(k ? int(*k) : -1, kind);
  }

  void keyHandlerTypesMoneyFromTheRight() {
    QLineEdit e;
    e.setObjectName(QStringLiteral("edVrsValor"));
    e.setAlignment(Qt::AlignRight);
    // Each new digit pushes the earlier ones a place to the left, and the last two are the cents:
    // 1 gives 0,01, 12 gives 0,12 and 12345 gives 123,45.
    QCOMPARE(typeInto(e, QStringLiteral("12345")),
             QStringList({"R$ 0,01", "R$ 0,12", "R$ 1,23", "R$ 12,34", "R$ 123,45"}));
    // The minus is a toggle: the second one takes the first back.
    QCOMPARE(typeInto(e, QStringLiteral("--")), QStringList({"R$ -123,45", "R$ 123,45"}));
    QCOMPARE(typeInto(e, QStringLiteral("<<<")), QStringList({"R$ 12,34", "R$ 1,23", "R$ 0,12"}));
    QCOMPARE(e.cursorPosition(), int(e.text().size()));
    // These keys must come back nulled; otherwise typeInto would insert them and the text would
    // change.
    QCOMPARE(typeInto(e, QStringLiteral("a,.")), QStringList({"R$ 0,12", "R$ 0,12", "R$ 0,12"}));
    e.clear();
    QCOMPARE(typeInto(e, QStringLiteral("123456")).last(), QStringLiteral("R$ 1.234,56"));
  }

  void keyHandlerTypesAreasAndLengths() {
    QLineEdit a;
    a.setObjectName(QStringLiteral("edAREA_M2"));
    a.setAlignment(Qt::AlignRight);
    // Areas have four decimals, so the digits 150 read 0,0150.
    QCOMPARE(typeInto(a, QStringLiteral("150")), QStringList({"0,0001 m²", "0,0015 m²", "0,0150 m²"}));
    // The cursor stands before the three characters of the unit: the space, m and ².
    QCOMPARE(a.cursorPosition(), int(a.text().size()) - 3);
    QCOMPARE(typeInto(a, QStringLiteral("-x")), QStringList({"0,0150 m²", "0,0150 m²"}));
    QLineEdit l;
    l.setObjectName(QStringLiteral("edFRENTE_M_"));
    l.setAlignment(Qt::AlignRight);
    // Lengths have four decimals too: 12345 reads 1,2345, and Backspace leaves 1234, shown as
    // 0,1234.
    QCOMPARE(typeInto(l, QStringLiteral("12345<")).last(), QStringLiteral("0,1234 m"));
    QCOMPARE(l.cursorPosition(), int(l.text().size()) - 2);
  }

  void leftAlignedEditsAndPlainNamesPassKeysThrough() {
    QLineEdit e;
    e.setObjectName(QStringLiteral("edVrsValor"));
    e.setAlignment(Qt::AlignLeft);
    // A money name is not enough without right alignment, and the second edit shows that right
    // alignment is not enough without such a name.
    QCOMPARE(typeInto(e, QStringLiteral("12")).last(), QStringLiteral("12"));
    QLineEdit n;
    n.setObjectName(QStringLiteral("edNome"));
    n.setAlignment(Qt::AlignRight);
    QCOMPARE(typeInto(n, QStringLiteral("ab")).last(), QStringLiteral("ab"));
  }

  void enterMovesToTheNextFieldAndNeverReachesTheEdit() {
    QWidget form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    form.show();
    // hasFocus is true only inside the active window, so the form has to be on screen before focus
    // is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    a->setFocus();
    QChar key(u'\r');
    CadastroOnKeyPress(a, key);
    QVERIFY(key.isNull());
    QVERIFY(b->hasFocus());
  }

  void fieldsOfAModuleTabBelongToTheModuleWindow() {
    // The main window holds two module windows side by side, as its tabs do.
    QWidget main;
    auto* layout = new QHBoxLayout(&main);
    auto* a = new KeyModule(&main);
    auto* b = new TModuleForm(QStringLiteral("Tmodulo_b"), QStringLiteral("modulo_b"), QStringLiteral("B"), Qt::white, &main);
    // Indexes 0 and 1 are the fields of a, 2 and 3 those of b; the checks below rely on this
    // order.
    QList<QLineEdit*> edits;
    // A braced list in a range-for needs one type for its elements, hence the casts.
    for (QWidget* m : {static_cast<QWidget*>(a), static_cast<QWidget*>(b)}) {
      auto* l = new QVBoxLayout(m);
      for (int i = 0; i < 2; ++i) {
        auto* e = new QLineEdit(m);
        InstallCadastroKeyHandler(e);
        l->addWidget(e);
        edits << e;
      }
      layout->addWidget(m);
    }
    main.show();
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    edits[0]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edits[1]);
    // Enter in the last field goes round inside the module window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edits[0]);
    // The module window saw the keys first and changed the typed one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
    QCOMPARE(edits[0]->text(), QStringLiteral("b"));
    QCOMPARE(a->calls, 3);
    // From the form itself, Enter goes on from its field that has the focus.
    QChar enter(u'\r');
    CadastroOnKeyPress(a, enter);
    QCOMPARE(QApplication::focusWidget(), edits[1]);
    // From the last field of b, Enter wraps to edits[2], not to edits[0] in the neighbouring
    // module.
    edits[3]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edits[2]);
    // The fourth call is the Enter handed to the form itself; the one typed in b did not reach a.
    QCOMPARE(a->calls, 4);
  }

  void registerMemosTypeMoneyWithoutSign() {
    QString t;
    QStringList shown;
    for (QChar k : QStringLiteral("250075")) {
      // moneyKey works out the next text from the text it is given, so the result has to be fed
      // back in for the next digit.
      t = moneyKey(t, k).text;
      shown << t;
    }
    QCOMPARE(shown.first(), QStringLiteral("R$ 0,02"));
    QCOMPARE(shown.last(), QStringLiteral("R$ 2.500,75"));
    // The digits 250075 lose their last 5 and become 25007. t itself stays as it was.
    QCOMPARE(moneyKey(t, u'\b').text, QStringLiteral("R$ 250,07"));
    QCOMPARE(moneyKey(QStringLiteral("R$ 0,00"), u'\b').text, QStringLiteral("R$ 0,00"));
    QVERIFY(!moneyKey(QStringLiteral("R$ 1,00"), u'-').changed);
    // Too many digits to be a number: the text stays.
    QVERIFY(!moneyKey(QStringLiteral("R$ 99.999.999.999.999.999,99"), u'9').changed);
  }

  void currencyFrameFillsFromTheRight() {
    TsEditCurrency f;
    f.Reload();
    QCOMPARE(f.Value(), QStringLiteral("R$ 0,00"));
    f.show();
    f.edValue->setFocus();
    QTest::keyClicks(f.edValue, QStringLiteral("123"));
    QCOMPARE(f.Value(), QStringLiteral("R$ 1,23"));
    QTest::keyClick(f.edValue, Qt::Key_Backspace);
    QCOMPARE(f.Value(), QStringLiteral("R$ 0,12"));
    QTest::keyClicks(f.edValue, QStringLiteral("x"));
    QCOMPARE(f.Value(), QStringLiteral("R$ 0,12"));
    // An empty value is shown as zero, the same state that Reload gives.
    f.SetValue(QString());
    QCOMPARE(f.Value(), QStringLiteral("R$ 0,00"));
  }

  void integerFrameStaysAWholeNonNegativeNumber() {
    TsEditInteger f;
    f.Reload();
    QCOMPARE(f.Value(), QStringLiteral("0"));
    f.show();
    f.edValue->setFocus();
    QTest::keyClick(f.edValue, Qt::Key_Down);
    QCOMPARE(f.Value(), QStringLiteral("0"));
    f.StepDown();
    QCOMPARE(f.Value(), QStringLiteral("0"));
    QTest::keyClick(f.edValue, Qt::Key_Up);
    QCOMPARE(f.Value(), QStringLiteral("1"));
    QTest::keyClicks(f.edValue, QStringLiteral("a"));
    QCOMPARE(f.Value(), QStringLiteral("1"));
    // The letter is dropped and so are the leading zeros: 0012a3 becomes 00123, then 123.
    f.SetValue(QStringLiteral("0012a3"));
    QCOMPARE(f.Value(), QStringLiteral("123"));
  }

  void frameFeedbackFollowsValidity() {
    TsEdit f;
    f.Reload();
    // isHidden is the right question here: the frame is not shown in this test, so isVisible would
    // be false for its labels whatever their state.
    QVERIFY(f.lbFeedbackValid->isHidden() && f.lbFeedbackInvalid->isHidden());
    QCOMPARE(f.lineColor(), TsLabelledFrame::colorIdle());
    f.SetValid(false);
    QVERIFY(!f.lbFeedbackInvalid->isHidden());
    QCOMPARE(f.lineColor(), TsLabelledFrame::colorInvalid());
    f.SetValid(true);
    QCOMPARE(f.lineColor(), TsLabelledFrame::colorValid());
    f.Reload();
    QVERIFY(f.lbFeedbackInvalid->isHidden());
  }

  void untouchedMaskedEditReadsEmpty() {
    QWidget w;
    auto* f = new TsEdit(&w);
    auto* other = new QLineEdit(&w);
    f->setEditMask(QStringLiteral("000.000.000-00;0;_"));
    f->Reload();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    f->edValue->setFocus();
    QCOMPARE(f->Value(), QStringLiteral("___.___.___-__"));
    other->setFocus();
    // Leaving the field with nothing typed has to empty it, or the blanks of the mask would pass
    // for a value.
    QCOMPARE(f->Value(), QString());
    // A typed number stays when the field is left.
    f->edValue->setFocus();
    QTest::keyClicks(f->edValue, QStringLiteral("52998224725"));
    other->setFocus();
    QCOMPARE(f->Value(), QStringLiteral("529.982.247-25"));
  }

  void comboFrameValues() {
    TsComboBox c;
    c.edValue->addItems({QStringLiteral("A"), QStringLiteral("B")});
    c.SetValue(QStringLiteral("B"));
    QCOMPARE(c.edValue->currentIndex(), 1);
    // Z is not in the list: the frame returns it all the same but adds no item, so the count stays
    // 2.
    c.SetValue(QStringLiteral("Z"));
    QCOMPARE(c.Value(), QStringLiteral("Z"));
    QCOMPARE(c.edValue->count(), 2);
    // In this style an unknown value is added as an item, which takes the count to 3.
    c.setStyle(TsComboBox::csOwnerDrawFixed);
    c.SetValue(QStringLiteral("Y"));
    QCOMPARE(c.edValue->count(), 3);
    QCOMPARE(c.Value(), QStringLiteral("Y"));
  }

  void screenTypesAndColumnWidths_data() {
    QTest::addColumn<int>("rowWidth");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("width");
    // The row sets 12 pixels aside before it shares out twelfths: (1000 - 12) * 4 / 12 = 329,
    // rounded down.
    QTest::newRow("large 4") << 1000 << "ScreenLarge=4" << 329;
    // At 800 the screen is below large, and an entry for a larger type does not apply downwards,
    // so the column takes the full 800 - 12 = 788.
    QTest::newRow("medium, only large") << 800 << "ScreenLarge=4" << 788;
    // Extra large has no entry of its own and takes the nearest smaller one, medium: (1300 - 12) *
    // 6 / 12 = 644.
    QTest::newRow("xl from xs and md") << 1300 << "ScreenExtraSmall=12\nScreenMedium=6" << 644;
    QTest::newRow("no entries") << 500 << "" << 488;
  }
  void screenTypesAndColumnWidths() {
    QFETCH(int, rowWidth);
    QFETCH(QString, columns);
    QFETCH(int, width);
    QCOMPARE(GSVCLColumnWidthFor(rowWidth, ReadDataColumns(columns)), width);
    QCOMPARE(ReadDataColumns(WriteDataColumns(ReadDataColumns(columns))), ReadDataColumns(columns));
  }

  void screenTypeLimits() {
    // The limit belongs to the wider type: 575 is still extra small, 576 is already small.
    QCOMPARE(ScreenTypeOf(575), TScreenType::ScreenExtraSmall);
    QCOMPARE(ScreenTypeOf(576), TScreenType::ScreenSmall);
    QCOMPARE(ScreenTypeOf(1000), TScreenType::ScreenLarge);
    QCOMPARE(ScreenTypeOf(1199), TScreenType::ScreenLarge);
    QCOMPARE(ScreenTypeOf(1200), TScreenType::ScreenExtraLarge);
  }

  void columnsTakeTheirShareOnlyInsideARowOfAContainer() {
    TGSVCLContainer container;
    container.resize(1000, 400);
    auto* row = new TGSVCLRow(container.content());
    container.addRow(row);
    row->SetAutoHeight(true);
    auto* c1 = new TGSVCLCol(row);
    c1->resize(10, 40);
    c1->SetColumn(TScreenType::ScreenLarge, 4);
    auto* c2 = new TGSVCLCol(row);
    c2->resize(10, 40);
    c2->SetColumn(TScreenType::ScreenLarge, 12);
    c2->setSideMargins(4, 4);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    row->resize(1000, 50);
    row->Relayout();
    QCOMPARE(c1->width(), 329);
    // Twelve parts take the full 988, and the side margins of 4 and 4 come off that.
    QCOMPARE(c2->width(), 988 - 8);
    // The second column wraps below the first; the row grows to hold it.
    QCOMPARE(c2->y(), 40);
    QCOMPARE(row->minimumHeight(), 80);

    // This row has no container around it, so the column keeps its own 77 instead of the 329 that
    // the same entry gives above.
    TGSVCLRow loose;
    auto* c3 = new TGSVCLCol(&loose);
    c3->resize(77, 10);
    c3->SetColumn(TScreenType::ScreenLarge, 4);
    loose.resize(1000, 50);
    QCOMPARE(c3->width(), 77);
  }
};

QTEST_MAIN(TestTypedAmounts)
#include "tst_TypedAmounts.moc"
