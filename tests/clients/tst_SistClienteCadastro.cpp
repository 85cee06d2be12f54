// The client register form: loading a version, view and edit modes, typing,
// the pickers, the filiation menu and saving a new version, driven through
// the real modal loop against the real database.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

#include "common/FocusKeys.h"

#include "ClientsFixture.h"
#include "TestDatabase.h"
#include "clients/ClientsModule.h"
#include "clients/pickers/uSistClienteTabelas.h"
#include "core/login/sist_LoginUsuarios_Unit.h"
#include "clients/register/uSistClienteCadastro.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

using namespace Qt::StringLiterals;
using namespace ClientsFixture;

namespace {
using FocusKeys::focused;
using FocusKeys::key;
using FocusKeys::typeText;
// Casts the scripted dialog to the register form, and stops the run with the dialog's object name
// if another window turns up.
TSistClienteCadastro& form(QDialog& d)
{
    auto* f = qobject_cast<TSistClienteCadastro*>(&d);
    if (!f)
        qFatal("unexpected dialog %s", qPrintable(d.objectName()));
    return *f;
}
// The form's pickers open from labels, not buttons, so a plain left click in the middle stands for
// the user's.
void clickLabel(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}
}  // namespace

// Drives the register form in two ways. Tests that go through CRUD push their scripts first and
// then check the returned flag, the id passed by reference and the stored rows. Others build the
// form themselves, load a version, switch on edit mode and show it without a modal loop, so they
// can look at Dados between steps. The schema is shared by the whole class and rows pile up from
// test to test, so counts are taken before and after, and a document stored by one test cannot be
// stored as new by another, apart from ISENTO, which several use.
class TestSistClienteCadastro : public QObject, Schema {
    Q_OBJECT

    qint32 seed(const QString& doc, const QString& nome, const QString& genero = u"MASCULINO"_s)
    {
        // Stores a first version with two parents but no address or phone, which the picker and
        // filiation tests rely on. Version 0 means a new client, and the id of the stored version
        // is returned.
        TSistClienteDados d;
        d.cpfCnpj = doc;
        d.nomeCompleto = nome;
        d.genero = genero;
        d.nacionalidade = 1;
        d.estadoCivil = 2;
        d.profissao = 8;
        d.filiacao = QStringList{u"ANA"_s, u"PEDRO"_s};
        return SistClienteVersao::Save(db_, 0, d);
    }

private slots:
    void initTestCase() { openForWindows(); }
    void cleanupTestCase() { closeForWindows(); }
    void init() { scriptDialogs(); }

    // The gender decides the wording: anything but MASCULINO, even an empty text, gives the
    // feminine forms. The other columns cover an address without a number, where the comma goes
    // too, and a profession code without a name, where the code and dash remain.
    void whatTheFormShows_data()
    {
        QTest::addColumn<QString>("genero");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("profissao");
        QTest::addColumn<QString>("nacionalidade");
        QTest::addColumn<QString>("estadoCivil");
        QTest::addColumn<QString>("profissaoTexto");
        QTest::addColumn<QString>("endereco");
        QTest::newRow("masculine") << "MASCULINO" << "12" << 8 << "0001 - BRASILEIRO" << "5 - Viúvo"
                                   << "8 - Advogado" << "RUA A, 12\rCENTRO\rFortaleza - CE";
        // 999 has no name in the table, so the text ends after the dash. Code 0, in the next row,
        // does have one.
        QTest::newRow("feminine") << "FEMENINO" << "" << 999 << "0001 - BRASILEIRA" << "5 - Viúva"
                                  << "999 - " << "RUA A\rCENTRO\rFortaleza - CE";
        QTest::newRow("no gender is feminine") << "" << "" << 0 << "0001 - BRASILEIRA" << "5 - Viúva"
                                               << "0 - Doméstica" << "RUA A\rCENTRO\rFortaleza - CE";
    }
    // Calls the text function directly, without a window. The second argument says whether the
    // masculine forms are wanted, and is worked out here from the gender column.
    void whatTheFormShows()
    {
        QFETCH(QString, genero);
        QFETCH(QString, numero);
        QFETCH(int, profissao);
        TSistClienteDados d;
        d.genero = genero;
        d.nacionalidade = 1;
        d.estadoCivil = 5;
        d.profissao = profissao;
        d.endereco = TEndereco::New();
        d.endereco->logradouro = u"RUA A"_s;
        d.endereco->numero = numero;
        d.endereco->bairro = u"CENTRO"_s;
        d.endereco->cidade = 2304400;
        d.telefone = TTelefone::New();
        d.telefone->area = u"85"_s;
        // The spaces around the number must be gone in the shown text, 85 - 32221111.
        d.telefone->numero = u" 32221111 "_s;
        const auto t = SistClienteCadastroTextos(d, genero == u"MASCULINO"_s);
        QTEST(t.nacionalidade, "nacionalidade");
        QTEST(t.estadoCivil, "estadoCivil");
        QTEST(t.profissao, "profissaoTexto");
        QTEST(t.endereco, "endereco");
        QCOMPARE(t.telefone, u"85 - 32221111"_s);
        // The same record without address and phone gives empty texts, not lone separators.
        // Nationality 0 is still a valid code, padded to four digits like the others.
        d.endereco.reset();
        d.telefone.reset();
        d.nacionalidade = 0;
        const auto none = SistClienteCadastroTextos(d, true);
        QCOMPARE(none.endereco, QString());
        QCOMPARE(none.telefone, QString());
        QCOMPARE(none.nacionalidade, u"0000 - NÃO ESPECIFICADO"_s);
    }

    // Something is typed before Escape, so the form has unsaved input to throw away. CRUD must
    // then return false, leave the id at 0 and add no client.
    void aNewClientClosedWritesNothing()
    {
        const int before = count(u"select count(*) from db_sist_cliente"_s);
        DialogScript::push([](QDialog& d) {
            auto& f = form(d);
            // An id of 0 opens the form ready for input, with Save and Cancel in place of Edit and
            // Close.
            QVERIFY(f.EditMode());
            QVERIFY(f.btSalvar->isVisible() && f.btCancelar->isVisible());
            QVERIFY(!f.btEditar->isVisible() && !f.btFechar->isVisible());
            typeText(u"52998224725"_s);
            key(Qt::Key_Escape);
        });
        qint32 id = 0;
        QVERIFY(!TSistClienteCadastro::CRUD(id));
        QCOMPARE(id, 0);
        QCOMPARE(count(u"select count(*) from db_sist_cliente"_s), before);
    }

    // Types a client as a clerk would and reads it back from the database, so what the fields do
    // to the text is checked both on screen and as stored.
    void aNewClientTypedAndSaved()
    {
        DialogScript::push([](QDialog& d) {
            auto& f = form(d);
            QCOMPARE(QApplication::focusWidget(), f.edCpfCnpj);
            // Turns white while it has the focus.
            QCOMPARE(f.edCpfCnpj->palette().color(QPalette::Base), QColor(Qt::white));
            // The field adds the punctuation while the digits are typed, and the punctuated text
            // is what gets stored.
            typeText(u"11144477735"_s);
            QCOMPARE(f.edCpfCnpj->text(), u"111.444.777-35"_s);
            // Moving the focus sends the next keys to the name and also takes the white background
            // off the document field, which the next check needs.
            f.edNomeCompleto->setFocus();
            QVERIFY(f.edCpfCnpj->palette().color(QPalette::Base) != QColor(Qt::white));
            typeText(u"josé d'ávila"_s);
            QCOMPARE(f.edNomeCompleto->text(), u"JOSÉ D'ÁVILA"_s);
            f.edGenero->setFocus();
            // One Down in the gender list lands on MASCULINO.
            key(Qt::Key_Down);
            QCOMPARE(f.edGenero->currentText(), u"MASCULINO"_s);
            f.edEmail->setFocus();
            // The e-mail goes to lower case, while the name above went to upper case.
            typeText(u"Jose@Exemplo.COM"_s);
            QCOMPARE(f.edEmail->text(), u"jose@exemplo.com"_s);
            DialogScript::click(f.btSalvar);
        });
        qint32 id = 0;
        QVERIFY(TSistClienteCadastro::CRUD(id));
        QVERIFY(id > 0);
        const auto rows = SistClienteVersao::Load(db_, id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].dados.cpfCnpj, u"111.444.777-35"_s);
        QCOMPARE(rows[0].dados.nomeCompleto, u"JOSÉ D'ÁVILA"_s);
        QCOMPARE(rows[0].dados.genero, u"MASCULINO"_s);
        QCOMPARE(rows[0].dados.email, u"jose@exemplo.com"_s);
        // Parts never filled in come back as absent, not as empty records.
        QVERIFY(!rows[0].dados.endereco && !rows[0].dados.telefone && !rows[0].dados.filiacao);
    }

    // Follows one version from viewing to a changed copy. Saving does not overwrite: it adds a
    // version with a higher id to the same client, and the earlier one must still load with its
    // old name.
    void aVersionIsViewedThenEditedIntoANewVersion()
    {
        const qint32 v = seed(u"390.533.447-05"_s, u"MARIA DAS DORES"_s, u"FEMENINO"_s);
        // The client behind the version, kept to show later that the edit did not create a second
        // client.
        const int client = count(u"select db_sist_cliente_id from db_sist_cliente_historico where id = %1"_s.arg(v));
        DialogScript::push([&](QDialog& d) {
            auto& f = form(d);
            QVERIFY(!f.EditMode());
            // Outside edit mode the whole data panel is disabled; the Edit button unlocks it.
            QVERIFY(!f.PnDados->isEnabled());
            QVERIFY(f.btEditar->isVisible() && f.btFechar->isVisible() && !f.btSalvar->isVisible());
            QCOMPARE(f.edNomeCompleto->text(), u"MARIA DAS DORES"_s);
            QCOMPARE(f.lbNacionalidade->text(), u"0001 - BRASILEIRA"_s);
            // The seeded code 2 reads Casada here and not Casado, because the gender is FEMENINO.
            QCOMPARE(f.lbEstadoCivil->text(), u"2 - Casada"_s);
            QCOMPARE(f.lbFiliacao->count(), 2);
            QCOMPARE(f.gridHistorico->rowCount(), 1);
            QCOMPARE(f.gridHistorico->horizontalHeaderItem(0)->text(), u"Alterações"_s);
            DialogScript::click(f.btEditar);
            QVERIFY(f.EditMode() && f.btSalvar->isVisible());
            f.edNomeCompleto->setFocus();
            // Puts the cursor behind the present name, so the typed text is added and does not
            // replace it.
            key(Qt::Key_End);
            typeText(u" silva"_s);
            DialogScript::click(f.btSalvar);
        });
        qint32 id = v;
        QVERIFY(TSistClienteCadastro::CRUD(id));
        // CRUD hands back the id of the new version through the same variable that named the
        // version to open.
        QVERIFY(id > v);
        const auto rows = SistClienteVersao::Load(db_, id);
        QCOMPARE(rows[0].dados.nomeCompleto, u"MARIA DAS DORES SILVA"_s);
        QCOMPARE(rows[0].dados.filiacao, (QStringList{u"ANA"_s, u"PEDRO"_s}));
        QCOMPARE(count(u"select db_sist_cliente_id from db_sist_cliente_historico where id = %1"_s.arg(id)), client);
        // The old version is kept as it was.
        QCOMPARE(SistClienteVersao::Load(db_, v)[0].dados.nomeCompleto, u"MARIA DAS DORES"_s);
    }

    // Closing after a mere look counts as no change: CRUD returns false and the caller's id still
    // names the version it opened.
    void viewingAndClosingKeepsTheId()
    {
        const qint32 v = seed(u"ISENTO"_s, u"SÓ VER"_s);
        DialogScript::push([](QDialog& d) { DialogScript::click(form(d).btFechar); });
        qint32 id = v;
        QVERIFY(!TSistClienteCadastro::CRUD(id));
        QCOMPARE(id, v);
    }

    // Triggers the menu's actions directly and compares the whole list after each change, so both
    // content and order are checked. It starts from the seeded ANA and PEDRO.
    void theFiliationMenu()
    {
        TSistClienteCadastro f;
        // Loading comes before edit mode, and the form is shown without exec(), so the test keeps
        // control between the actions.
        f.Carregar(seed(u"ISENTO"_s, u"COM PAIS"_s));
        f.SetEditMode(true);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Nothing selected: changing does nothing, deleting says so.
        f.lbFiliacao->setCurrentRow(-1);
        f.miAlterar->trigger();
        QCOMPARE(DialogScript::shown().size(), 0);
        f.miApagar->trigger();
        QCOMPARE(DialogScript::texts(), QStringList{u"Nenhum nome selecionado."_s});
        QCOMPARE(f.Dados().filiacao->size(), 2);

        // The script must be waiting before the action is triggered, as the name dialog keeps
        // trigger() from returning until it closes.
        DialogScript::push([](QDialog&) {
            typeText(u"joana"_s);
            key(Qt::Key_Return);
        });
        f.miAdicionar->trigger();
        QCOMPARE(*f.Dados().filiacao, (QStringList{u"ANA"_s, u"PEDRO"_s, u"JOANA"_s}));
        QCOMPARE(f.lbFiliacao->count(), 3);

        // Row 1 is PEDRO. End moves behind the name, so typing paulo gives PEDRO PAULO in the same
        // place.
        f.lbFiliacao->setCurrentRow(1);
        DialogScript::push([](QDialog&) {
            key(Qt::Key_End);
            typeText(u" paulo"_s);
            key(Qt::Key_Return);
        });
        f.miAlterar->trigger();
        QCOMPARE(*f.Dados().filiacao, (QStringList{u"ANA"_s, u"PEDRO PAULO"_s, u"JOANA"_s}));

        // Removing row 0 takes out ANA and moves the others up without changing their order.
        f.lbFiliacao->setCurrentRow(0);
        f.miApagar->trigger();
        QCOMPARE(*f.Dados().filiacao, (QStringList{u"PEDRO PAULO"_s, u"JOANA"_s}));
    }

    // Clicks through four labels on a client seeded with nationality 1, marital status 2 and
    // neither address nor phone, checking after each dialog what the label shows or Dados holds.
    void pickersChangeTheShownValues()
    {
        TSistClienteCadastro f;
        f.Carregar(seed(u"ISENTO"_s, u"PICKERS"_s));
        f.SetEditMode(true);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The nationality already set: nothing changes.
        DialogScript::push([](QDialog&) { key(Qt::Key_Return); });
        clickLabel(f.lbNacionalidade);
        QCOMPARE(f.lbNacionalidade->text(), u"0001 - BRASILEIRO"_s);
        // Two steps down and Return change the seeded 2 to 3. The label is rewritten at once, in
        // the masculine form that suits the seeded gender.
        DialogScript::push([](QDialog&) {
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            key(Qt::Key_Return);
        });
        clickLabel(f.lbEstadoCivil);
        QCOMPARE(f.Dados().estadoCivil, 3);
        QCOMPARE(f.lbEstadoCivil->text(), u"3 - Separado Judicialmente"_s);

        // No address yet, dialog cancelled: still none.
        DialogScript::push([](QDialog&) { key(Qt::Key_Escape); });
        clickLabel(f.lbEndereco);
        QVERIFY(!f.Dados().endereco);
        QCOMPARE(f.lbEndereco->text(), QString());

        // The first Return moves from the area code to the number, the second accepts the dialog.
        // The client had no phone before, so accepting has to create the record.
        DialogScript::push([](QDialog&) {
            typeText(u"85"_s);
            key(Qt::Key_Return);
            typeText(u"32221111"_s);
            key(Qt::Key_Return);
        });
        clickLabel(f.lbTelefone);
        QVERIFY(f.Dados().telefone);
        QCOMPARE(f.lbTelefone->text(), u"85 - 32221111"_s);
    }

    // Stores a document, then tries to register a new client with the same one. The save must fail
    // with a message in the clerk's terms, keep the form open for correction and leave no version
    // behind.
    void aFailedSaveKeepsTheFormOpenInEditMode()
    {
        seed(u"529.982.247-25"_s, u"PRIMEIRO"_s);
        const int versions = count(u"select count(*) from db_sist_cliente_historico"_s);
        // Filled inside the script, while the dialog still exists, and checked after CRUD has
        // returned.
        bool stillOpen = false;
        DialogScript::push([&](QDialog& d) {
            auto& f = form(d);
            typeText(u"52998224725"_s);
            DialogScript::click(f.btSalvar);
            // Has to be read between the failed save and Escape, which closes the form in either
            // case.
            stillOpen = f.isVisible() && f.EditMode();
            key(Qt::Key_Escape);
        });
        qint32 id = 0;
        QVERIFY(!TSistClienteCadastro::CRUD(id));
        QVERIFY(stillOpen);
        // The clerk is told who holds the document, not the database's words.
        const DialogScript::Shown said = DialogScript::shown().value(1);
        QCOMPARE(said.kind, u"message"_s);
        QVERIFY2(said.text.startsWith(u"O CPF/CNPJ 529.982.247-25 já está cadastrado para o cliente PRIMEIRO (código "_s),
                 qPrintable(said.text));
        // Duplicate is the word the database's own error would bring along.
        QVERIFY(!said.text.contains(u"Duplicate"_s));
        // The count was taken after the first client was stored, so the failed save must add
        // nothing to it.
        QCOMPARE(count(u"select count(*) from db_sist_cliente_historico"_s), versions);
    }

    // The users' form takes its professions from a hook that InstallClientLookups sets, so the
    // hook has to be in place before the form is built.
    void theUsersRegisterOffersTheSameProfessions()
    {
        InstallClientLookups();
        Tsist_LoginUsuarios f;
        QStringList offered;
        for (int i = 0; i < f.dbtprofissao->count(); ++i)
            offered << f.dbtprofissao->itemText(i);
        QCOMPARE(offered, SistClienteTabelas::ProfissoesMaiusculas());
        // Doméstica and Garçom/Garçon are each offered once, in accent-blind order.
        QCOMPARE(offered.count(u"DOMÉSTICA"_s), 1);
        QCOMPARE(offered.size(), 347);
        // Compared by character code, Ç would come after D and put AÇOUGUEIRO last; without
        // accents C comes before D.
        QVERIFY(offered.indexOf(u"AÇOUGUEIRO"_s) < offered.indexOf(u"ADESTRADOR"_s));
        // The hook is global, so it is cleared again for whatever runs afterwards in this program.
        UsersRegisterSeams::ProfessionNames = nullptr;
    }

    // Photographs the form with a full record, including address, phone, parents and names with
    // quotes, and is skipped unless the variable names a folder.
    void screenshot()
    {
        const QByteArray dir = qgetenv("LEDRANO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LEDRANO_SCREENSHOT_DIR not set");
        // A document no other case stores: saving one already stored as a new client fails.
        TSistClienteDados d = dAvila();
        d.cpfCnpj = u"123.456.789-09"_s;
        TSistClienteCadastro f;
        // Save returns the id of the new version, which is what Carregar expects.
        f.Carregar(SistClienteVersao::Save(db_, 0, d));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.grab().save(QString::fromLocal8Bit(dir) + u"/cadastro_cliente.png"_s));
    }
};

// Runs under a full QApplication, as the tests need widgets, focus and modal dialogs.
QTEST_MAIN(TestSistClienteCadastro)
#include "tst_SistClienteCadastro.moc"
