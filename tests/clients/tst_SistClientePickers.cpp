// The pickers of the client register: their built-in tables, their lists,
// and how each confirms, refuses and cancels, driven through the real modal
// loop with keys sent to the focused control.
#include "SourceTree.h"
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "common/FocusKeys.h"

#include "clients/address/CepEdit.h"
#include "clients/address/uSistClienteCadastroEndereco.h"
#include "clients/pickers/uSistClienteCadastroCodigo.h"
#include "clients/pickers/uSistClienteCadastroFiliacao.h"
#include "clients/pickers/uSistClienteCadastroTelefone.h"
#include "clients/pickers/uSistClienteTabelas.h"
#include "clients/record/uSistClienteEntidades.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

using namespace Qt::StringLiterals;
namespace T = SistClienteTabelas;

namespace {
// Checks the built-in tables against tab-separated files of codes and texts, then runs each picker
// through the call that the program would use. A test queues a script with DialogScript::push
// before making that call; the script acts on the open dialog, and the test then compares the
// returned flag and the value passed in. The flag tells whether something changed, not merely
// whether the user confirmed. Keys go to whichever control has the focus, so scripts depend on the
// order in which the dialogs move it. A missing table file stops the run, so it cannot pass for an
// empty table.
QList<QPair<int, QString>> readTable(const char* file)
{
    QFile f(SourceTree::testData("/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing %s", file);
    QList<QPair<int, QString>> out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        out.append({parts[0].toInt(), QString::fromUtf8(parts[1])});
    }
    return out;
}

using FocusKeys::focused;
using FocusKeys::key;
using FocusKeys::typeText;

// Gives a script typed access to the dialog it was handed. A different dialog stops the run, as a
// reference has no null value to return.
template <class D>
D& as(QDialog& d)
{
    auto* p = qobject_cast<D*>(&d);
    if (!p)
        qFatal("unexpected dialog %s", qPrintable(d.objectName()));
    return *p;
}
}  // namespace

class TestSistClientePickers : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so every script
    // starts from a reset state with the modal loop turned on.
    void init()
    {
        DialogScript::reset();
        DialogScript::setModalLoop(true);
    }

    // Codes and names are compared as ordered pairs, so moving a country fails just as a wrong
    // name does.
    void theCountriesAreTheTableInItsOrder()
    {
        const auto expected = readTable("paises.tsv");
        QCOMPARE(expected.size(), 102);
        QList<QPair<int, QString>> actual;
        for (const qint32 c : T::PaisCodigos())
            actual.append({c, T::Pais(c)});
        QCOMPARE(actual, expected);
        const auto items = TSistClienteCadastroNacionalidade::Itens();
        QCOMPARE(items.size(), 102);
        // The list text pads the code to three digits: 1 is shown as "001" and 0 as "000", while
        // the item's own code remains the plain number.
        QCOMPARE(items.first().first, u"001 - BRASIL"_s);
        QCOMPARE(items.last().first, u"000 - NÃO ESPECIFICADO"_s);
        QCOMPARE(items.last().second, 0);
        QCOMPARE(items[55].first, u"190 - HOLANDA"_s);
        QCOMPARE(TSistClienteCadastroNacionalidade::GetMasculino(1), u"BRASILEIRO"_s);
        QCOMPARE(TSistClienteCadastroNacionalidade::GetFeminino(1), u"BRASILEIRA"_s);
        // For 620 the expected word is the country's name, unlike code 1, which has separate
        // masculine and feminine words.
        QCOMPARE(TSistClienteCadastroNacionalidade::GetFeminino(620), u"PORTUGAL"_s);
        // Code 6 has no country, and asking for it gives an empty string rather than an error.
        QCOMPARE(TSistClienteCadastroNacionalidade::GetPais(6), QString());
    }

    // The list offers more codes than the table names: 547 items, of which 199 show only "/",
    // leaving the 348 that have a name.
    void theProfessionsAreTheTableAndTheListOffersEveryCode()
    {
        const auto expected = readTable("profissoes.tsv");
        QCOMPARE(expected.size(), 348);
        QList<QPair<int, QString>> actual;
        for (const qint32 c : T::ProfissaoCodigos())
            actual.append({c, T::Profissao(c)});
        QCOMPARE(actual, expected);

        const auto items = TSistClienteCadastroProfissao::Itens();
        QCOMPARE(items.size(), 547);
        // Each comparison adds 1 when the text is a bare slash, which is what the
        // masculine/feminine pair comes to when both words are empty.
        int nameless = 0;
        for (const auto& [text, code] : items)
            nameless += text == u"/"_s;
        QCOMPARE(nameless, 199);
        QCOMPARE(items.first(), (QPair<QString, qint32>{u"DOMÉSTICA/DOMÉSTICA"_s, 0}));
        QCOMPARE(items.last(), (QPair<QString, qint32>{u"/"_s, 999}));
        QCOMPARE(items[8].first, u"ADVOGADO/ADVOGADO"_s);
        // These codes are left out of the list altogether, unlike the unnamed ones, which are
        // offered as "/".
        for (const qint32 gone : {512, 515, 516, 517, 519, 521, 526, 528, 546, 551, 553, 558, 560, 562, 564, 566})
            QVERIFY2(!T::ProfissaoListaCodigos().contains(gone), qPrintable(QString::number(gone)));
        // These are mostly the neighbours of the gaps, such as 514 and 518 on either side of 515
        // to 517, so a gap that grows by one is noticed.
        for (const qint32 kept : {511, 513, 514, 518, 520, 527, 529, 545, 552, 559, 563, 567, 575})
            QVERIFY2(T::ProfissaoListaCodigos().contains(kept), qPrintable(QString::number(kept)));
        QCOMPARE(TSistClienteCadastroProfissao::GetFeminino(8), u"Advogado"_s);
        // Caption gives an empty string for 999, though the list shows "/" for the same code; the
        // two texts are not interchangeable.
        QCOMPARE(TSistClienteCadastroProfissao::Caption(999), QString());
    }

    // Codes run from 1 to 6. The values just outside, 0 and 7, give empty strings.
    void theMaritalStatesHaveTheirWords()
    {
        QCOMPARE(TSistClienteCadastroEstadoCivil::Itens().size(), 6);
        QCOMPARE(TSistClienteCadastroEstadoCivil::Caption(3), u"SEPARADO/SEPARADA JUDICIALMENTE"_s);
        QCOMPARE(TSistClienteCadastroEstadoCivil::GetMasculino(5), u"Viúvo"_s);
        QCOMPARE(TSistClienteCadastroEstadoCivil::GetFeminino(5), u"Viúva"_s);
        QCOMPARE(TSistClienteCadastroEstadoCivil::GetFeminino(6), u"União Estável"_s);
        QCOMPARE(TSistClienteCadastroEstadoCivil::Caption(0), QString());
        QCOMPARE(TSistClienteCadastroEstadoCivil::GetMasculino(7), QString());
    }

    // Confirming the code already held is no change: with 1 held, Return on the first item gives
    // false. With 0 held the list also opens on the first item, but taking 1 is then a change. Two
    // Downs from code 1 reach code 3.
    void aCodePickerConfirmsOnlyANewCode_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("downs");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("result");
        QTest::newRow("first item on state 1") << 1 << 0 << false << 1;
        QTest::newRow("first item on state 0") << 0 << 0 << true << 1;
        QTest::newRow("third item") << 1 << 2 << true << 3;
    }
    void aCodePickerConfirmsOnlyANewCode()
    {
        QFETCH(int, current);
        QFETCH(int, downs);
        QFETCH(bool, changed);
        QFETCH(int, result);
        // The script runs inside Change, while the row's local variables still exist, so capturing
        // them by reference is sound.
        DialogScript::push([&](QDialog& d) {
            QCOMPARE(QApplication::focusWidget()->objectName(), u"edCodigo"_s);
            for (int i = 0; i < downs; ++i)
                key(Qt::Key_Down);
            key(Qt::Key_Return);
        });
        qint32 codigo = current;
        // The argument goes in as the current code and comes back as the chosen one.
        QCOMPARE(TSistClienteCadastroEstadoCivil::Change(codigo), changed);
        QCOMPARE(codigo, result);
        QCOMPARE(DialogScript::shown().first().name, u"SistClienteCadastroEstadoCivil"_s);
    }

    void escapeLeavesTheCodeAsItWas()
    {
        // End first moves the selection to the last country, code 0, so a choice that leaked
        // through Escape would show as 0 instead of 1.
        DialogScript::push([](QDialog&) {
            key(Qt::Key_End);
            key(Qt::Key_Escape);
        });
        qint32 codigo = 1;
        QVERIFY(!TSistClienteCadastroNacionalidade::Change(codigo));
        QCOMPARE(codigo, 1);
    }

    void unnamedProfessionsCanBeChosen()
    {
        DialogScript::push([](QDialog& d) {
            auto& p = as<TSistClienteCadastroCodigo>(d);
            QCOMPARE(p.edCodigo->count(), 547);
            // The last item is code 999, shown only as "/". Confirming it must return that code
            // although it has no name.
            key(Qt::Key_End);
            DialogScript::click(p.btConfirmar);
        });
        qint32 codigo = 8;
        QVERIFY(TSistClienteCadastroProfissao::Change(codigo));
        QCOMPARE(codigo, 999);
    }

    // An empty message marks a row that must succeed. The number needs at least eight digits, with
    // nine also accepted, and the area needs two.
    void thePhoneNeedsAnAreaAndANumber_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("message");
        QTest::newRow("eight digits") << "85" << "32221111" << "";
        QTest::newRow("nine digits") << "85" << "988887777" << "";
        QTest::newRow("seven digits") << "85" << "3222111" << "Informe o número.";
        QTest::newRow("one-digit area") << "8" << "32221111" << "Informe a área.";
    }
    void thePhoneNeedsAnAreaAndANumber()
    {
        QFETCH(QString, area);
        QFETCH(QString, numero);
        QFETCH(QString, message);
        DialogScript::push([&](QDialog&) {
            QCOMPARE(QApplication::focusWidget()->objectName(), u"edArea"_s);
            typeText(area);
            // Return moves on to the number even when the area has one digit; the complaint comes
            // only with the second Return, which tries to confirm.
            key(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), u"edNumero"_s);
            typeText(numero);
            key(Qt::Key_Return);
        });
        TTelefone t;
        const bool ok = t.change();
        QCOMPARE(ok, message.isEmpty());
        // A refused phone must leave the record as it was, here with both fields empty.
        QCOMPARE(t.area, ok ? area : QString());
        QCOMPARE(t.numero, ok ? numero : QString());
        QStringList said;
        // Only texts starting with "Informe" are kept, so others on record do not disturb the
        // comparison. Inside this loop t is a text and hides the phone of the same name.
        for (const QString& t : DialogScript::texts())
            if (t.startsWith(u"Informe"_s))
                said << t;
        QCOMPARE(said, message.isEmpty() ? QStringList{} : QStringList{message});
    }

    void anUnchangedPhoneIsNoChange()
    {
        TTelefone t;
        t.area = u"85"_s;
        t.numero = u"32221111"_s;
        // The dialog must open with the stored values; confirming them untouched reports no
        // change.
        DialogScript::push([](QDialog& d) {
            auto& p = as<TSistClienteCadastroTelefone>(d);
            QCOMPARE(p.edArea->text(), u"85"_s);
            QCOMPARE(p.edNumero->text(), u"32221111"_s);
            DialogScript::click(p.btConfirmar);
        });
        QVERIFY(!t.change());
    }

    void reopeningAnAddressShowsItsStateAndMunicipality()
    {
        TEndereco e;
        e.cep = u"01001000"_s;
        e.logradouro = u"PRAÇA DA SÉ"_s;
        e.complemento = u"LADO ÍMPAR"_s;
        e.bairro = u"SÉ"_s;
        // Only the municipality is stored here, with no state. The dialog must find state 35 by
        // itself; 35 is also how the code 3550308 begins.
        e.cidade = 3550308;
        DialogScript::push([](QDialog& d) {
            auto& a = as<TSistClienteCadastroEndereco>(d);
            QCOMPARE(a.edEstado->currentData().toInt(), 35);
            QCOMPARE(a.edCidade->count(), 645);
            QCOMPARE(a.edCidade->currentData().toInt(), 3550308);
            QCOMPARE(a.edComplemento->text(), u"LADO ÍMPAR"_s);
            QCOMPARE(a.edCEP->Text(), u"01001000"_s);
            DialogScript::click(a.btConfirmar);
        });
        // The copy lets every field that takes part in the comparison be checked at once, so an
        // untouched confirmation must not alter the record in passing.
        const TEndereco before = e;
        QVERIFY(!e.change());
        QVERIFY(e == before);

        DialogScript::push([](QDialog& d) {
            auto& a = as<TSistClienteCadastroEndereco>(d);
            // typeText here writes to the focused control, so the focus is set first. The focus
            // then goes to edCidade because Return confirms there.
            a.edNumero->setFocus();
            typeText(u"100"_s);
            a.edCidade->setFocus();
            key(Qt::Key_Return);
        });
        QVERIFY(e.change());
        QCOMPARE(e.numero, u"100"_s);
        QCOMPARE(e.cidade, 3550308);
        QCOMPARE(e.complemento, u"LADO ÍMPAR"_s);
    }

    // An empty address opens on the first state and its first municipality, not on the CEARÁ of a
    // dialog built on its own. Confirming without typing still counts as a change, since it stores
    // 1200013.
    void aNewAddressStartsAtTheFirstState()
    {
        DialogScript::push([](QDialog& d) {
            auto& a = as<TSistClienteCadastroEndereco>(d);
            QCOMPARE(a.edEstado->currentIndex(), 0);
            QCOMPARE(a.edCidade->currentData().toInt(), 1200013);
            a.edCidade->setFocus();
            key(Qt::Key_Return);
        });
        TEndereco e;
        QVERIFY(e.change());
        QCOMPARE(e.cidade, 1200013);
        QVERIFY(e.complemento.isEmpty());
    }

    void aParentNeedsAName()
    {
        // The first Return meets an empty name, which must bring the message and keep the dialog
        // open for the typing that follows. The second one confirms, and the name comes back in
        // upper case.
        DialogScript::push([](QDialog&) {
            key(Qt::Key_Return);
            typeText(u"maria"_s);
            key(Qt::Key_Return);
        });
        QString nome;
        QVERIFY(TSistClienteCadastroFiliacao::Get(nome));
        QCOMPARE(nome, u"MARIA"_s);
        QCOMPARE(DialogScript::texts().count(u"Informe o nome."_s), 1);

        // A name passed in is shown for editing, and Escape must return false and leave it alone.
        DialogScript::push([](QDialog& d) {
            QCOMPARE(as<TSistClienteCadastroFiliacao>(d).edNome->text(), u"MARIA"_s);
            key(Qt::Key_Escape);
        });
        QVERIFY(!TSistClienteCadastroFiliacao::Get(nome));
        QCOMPARE(nome, u"MARIA"_s);
    }
};

QTEST_MAIN(TestSistClientePickers)
#include "tst_SistClientePickers.moc"
