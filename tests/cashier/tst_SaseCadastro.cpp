// The SASE act editor: the fields a class shows, saving through the real
// modal loop, validation keeping the form open, cancel, and the texts of
// enumerations and money.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "cashier/sase/View_Sase_Cadastro.h"
#include "core/controls/GridSystemVCL.h"
#include "core/controls/sLabelledFrame.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/DialogScript.h"

using A = TAtoField;

// Show runs a real modal loop and returns only once the dialog closes. The clicks and edits are
// therefore queued in DialogScript beforehand, and the checks made after Show look at the form,
// the record and the change flag it leaves behind.
class TestSaseCadastro : public QObject {
  Q_OBJECT
  QStringList messages_;

  // Columns and Fields are indexed by field number with the base fields first, so the loop covers
  // only the optional ones. isHidden is used because it reports a column hidden on its own
  // account, and still answers correctly after the dialog has closed.
  static QStringList shownOptional(TSaseCadastro& c) {
    QStringList out;
    for (int f = kAtoBaseFieldCount; f < kAtoFieldCount; ++f)
      if (!c.Form()->Columns[f]->isHidden()) out << c.Form()->Fields[f]->lbTitle->text();
    return out;
  }
  // The pointer is captured, not the text, so name must live until the dialog runs; the callers
  // pass literals.
  static void click(const char* name) {
    DialogScript::push([name](QDialog& d) { d.findChild<QPushButton*>(QString::fromLatin1(name))->click(); });
  }
  // Fills the base requirements and leaves out the prenotação number that 7019 also asks for.
  // Tests that need a record that can be saved set it themselves.
  static IModelSaseAtoPtr valid7019() {
    IModelSaseAtoPtr a = TModelFinanceiroSaseAtoFactory::New(7019);
    a->SetText(A::af_ato_codigo, QStringLiteral("7019"));
    a->SetText(A::af_talao, QStringLiteral("202407090001"));
    a->SetText(A::af_serieInicial, QStringLiteral("AB123456"));
    a->SetText(A::af_serieFinal, QStringLiteral("AB123457"));
    a->SetText(A::af_cpfCnpj, QStringLiteral("52998224725"));
    return a;
  }

 private slots:
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    messages_.clear();
    UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
  }
  void cleanup() { DialogScript::setModalLoop(false); }

  void fieldsOfEachClass() {
    TSaseCadastro c;
    IModelSaseAtoPtr a = TModelFinanceiroSaseAtoFactory::New(7019);
    // Button2 closes the form without saving, which is enough here as only the layout is checked.
    click("Button2");
    c.Show(a);
    QCOMPARE(shownOptional(c), QStringList{QStringLiteral("N. da Prenotação")});
    QCOMPARE(c.Form()->Fields[int(A::af_data)]->objectName(), QStringLiteral("Data"));
    QCOMPARE(c.Form()->Columns[int(A::af_data)]->objectName(), QStringLiteral("colData"));
    QCOMPARE(c.Form()->Columns[int(A::af_nrCartaoAutografo)]->objectName(), QStringLiteral("ColNrCartaoAutografo"));
    QCOMPARE(c.Form()->width(), 475);
    IModelSaseAtoPtr b = TModelFinanceiroSaseAtoFactory::New(7020);
    b->SetText(A::af_talao, QStringLiteral("202407090007"));
    DialogScript::push([](QDialog& d) {
      // The result of save is ignored, so a missing folder does not fail the test.
      d.grab().save(QDir::temp().filePath(QStringLiteral("ledrano-shots/sase_cadastro.png")));
      d.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    });
    // The same editor is shown again with another class, so columns hidden for 7019 must come back
    // for 7020.
    c.Show(b);
    QCOMPARE(shownOptional(c), (QStringList{"Livro", "Folha Inicial", "Folha Final", "N. da Prenotação",
                                            "N. da Mat./Insc.", "Certidão Negativa"}));
    QCOMPARE(c.Form()->lbAtendimento->text(), QStringLiteral("202407090007"));
  }

  void saveValidatesAndKeepsTheFormOpen() {
    ISaseCadastroPtr c = TSaseCadastro::GetInstance();
    IModelSaseAtoPtr a = valid7019();
    // Starts as true so that the cancelled form has to write false; a flag left untouched would
    // fail.
    bool change = true;
    // Each step is one action on the open form. The first save is refused, and the second step
    // finds a dialog to close only because the form stayed open.
    click("Button1");  // the prenotação is missing: the form stays
    click("Button2");
    c->Show(a, change);
    QVERIFY(!change);
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].contains(QStringLiteral("    Informe o número do protocolo\r\n")));
    // Typed in and saved: a valid record reports the change.
    DialogScript::push([](QDialog& d) {
      auto* f = d.findChild<TsLabelledFrame*>(QStringLiteral("NrOrdemRegistroPrenotacao"));
      f->SetValue(QStringLiteral("5150"));
      d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    c->Show(a, change);
    QVERIFY(change);
    QCOMPARE(a->GetText(A::af_nrOrdemRegistroPrenotacao), QStringLiteral("5150"));
  }

  void enumerationsAndMoneyTexts() {
    TSaseCadastro c;
    IModelSaseAtoPtr a = valid7019();
    a->SetText(A::af_nrOrdemRegistroPrenotacao, QStringLiteral("1"));
    a->SetEnum(A::af_tipoCobranca, tcDEDUCAO);
    a->SetMoney(A::af_valorDocumento, *Money::parseDecimal(u"8765.4"));
    a->SetDate(A::af_data, QDate(2024, 3, 1));
    // Filled from inside the modal loop through references, then compared after Show returns.
    QString cobranca, valor, data;
    DialogScript::push([&](QDialog& d) {
      cobranca = d.findChild<TsLabelledFrame*>(QStringLiteral("TipoCobranca"))->Value();
      valor = d.findChild<TsLabelledFrame*>(QStringLiteral("ValorDocumento"))->Value();
      data = d.findChild<TsLabelledFrame*>(QStringLiteral("Data"))->Value();
      d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    bool change = false;
    c.Show(a, change);
    QVERIFY(change);
    QCOMPARE(cobranca, QStringLiteral("DEDUÇÃO"));
    QCOMPARE(valor, QStringLiteral("R$ 8.765,40"));
    QCOMPARE(data, QStringLiteral("01/03/2024"));
    // Saving reads the displayed texts back into the record, so DEDUÇÃO must return to its
    // enumeration, R$ 8.765,40 to 8765.40, and 01/03/2024, day first, to 1 March.
    QCOMPARE(a->GetEnum(A::af_tipoCobranca), int(tcDEDUCAO));
    QCOMPARE(a->GetMoney(A::af_valorDocumento), *Money::parseDecimal(u"8765.40"));
    QCOMPARE(a->GetDate(A::af_data), QDate(2024, 3, 1));
  }
};

QTEST_MAIN(TestSaseCadastro)
#include "tst_SaseCadastro.moc"
