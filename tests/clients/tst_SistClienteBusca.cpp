// The client search: the document or the start of a name, one row per
// client with its latest matching version, read through the indexes; and
// the search window driven through its real modal loop.
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "common/FocusKeys.h"

#include "ClientsFixture.h"
#include "TestDatabase.h"
#include "clients/register/uSistClienteBusca.h"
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
// Gives a script typed access to the dialog it was handed. A dialog of another class ends the run
// with its object name, rather than letting the script go on with a null pointer.
TSistClienteBusca& busca(QDialog& d)
{
    auto* f = qobject_cast<TSistClienteBusca*>(&d);
    if (!f)
        qFatal("unexpected dialog %s", qPrintable(d.objectName()));
    return *f;
}
}  // namespace

// Runs the search first as plain queries and then through its window, on one schema that lasts for
// the whole class. Schema is a private base, so db_ and the open and close helpers are at hand in
// each test. The fields keep the version ids saved in initTestCase, which later tests use as
// expected results. Scripts for modal dialogs are pushed before the call that opens them, because
// that call does not return until the dialog closes.
class TestSistClienteBusca : public QObject, Schema {
    Q_OBJECT
    qint32 mariaV1_ = 0, mariaV2_ = 0, mariaV3_ = 0, joseV_ = 0, marianaV_ = 0;

    // With v = 0 a new client is stored; with the id of a version, a further version of the same
    // client. The result is the id of the version just written.
    qint32 save(qint32 v, const QString& doc, const QString& nome)
    {
        TSistClienteDados d;
        d.cpfCnpj = doc;
        d.nomeCompleto = nome;
        return SistClienteVersao::Save(db_, v, d);
    }

    // Keeps the order of the search result, so comparing with a list also checks the sorting.
    QList<qint32> ids(const QString& T)
    {
        QList<qint32> out;
        for (const auto& l : SistClienteBusca::Buscar(db_, T))
            out << l.id;
        return out;
    }

private slots:
    // The bulk rows must go in before the named clients: the second insert gives a version to
    // every client then in the table, and would otherwise add a seeded name to Maria and the
    // others. The names cycle with the id: id 7 gives elt(1 + 2), so CARLOS 7.
    void initTestCase()
    {
        openForWindows();
        // A register large enough for the optimizer to prefer its indexes.
        db_.exec(uR"(insert into db_sist_cliente (chave, cpfCnpj)
            select concat('{SEED', seq, '}'), concat('DOC-', seq) from seq_1_to_3000;
            insert into db_sist_cliente_historico (db_sist_cliente_id, data, nomeCompleto)
            select id, now(), concat(elt(1 + id % 5, 'ANTONIO', 'BEATRIZ', 'CARLOS', 'DANIELA', 'EDSON'), ' ', id)
            from db_sist_cliente;
            analyze table db_sist_cliente, db_sist_cliente_historico;)"_s);
        // One client with three versions, each built on the one before. The last, SOUZA, MARIA, no
        // longer begins with MARIA, which is what tells the latest matching version from the
        // latest version.
        mariaV1_ = save(0, u"529.982.247-25"_s, u"MARIA SILVA"_s);
        mariaV2_ = save(mariaV1_, u"529.982.247-25"_s, u"MARIA SILVA SOUZA"_s);
        mariaV3_ = save(mariaV2_, u"529.982.247-25"_s, u"SOUZA, MARIA"_s);
        joseV_ = save(0, u"111.444.777-35"_s, u"JOSÉ D'ÁVILA"_s);
        marianaV_ = save(0, u"ISENTO"_s, u"MARIANA DE SOUZA"_s);
    }
    void cleanupTestCase() { closeForWindows(); }
    void init() { scriptDialogs(); }

    // A text with a percent sign is taken as a finished pattern: MA%SOUZA must end in SOUZA, since
    // nothing is appended. The empty text becomes a lone percent, which matches any name.
    void thePatternEndsInPercentUnlessItHasOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("prefix") << "MARIA" << "MARIA%";
        QTest::newRow("percent inside") << "MA%SOUZA" << "MA%SOUZA";
        QTest::newRow("percent first") << "%SOUZA" << "%SOUZA";
        QTest::newRow("empty") << "" << "%";
    }
    void thePatternEndsInPercentUnlessItHasOne()
    {
        QFETCH(QString, text);
        QTEST(SistClienteBusca::Padrao(text), "pattern");
    }

    // The document belongs to the client, not to a version, so the newest version is returned
    // whatever its name.
    void aDocumentFindsItsClientWithItsLatestVersion()
    {
        const auto r = SistClienteBusca::Buscar(db_, u"529.982.247-25"_s);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].id, mariaV3_);
        QCOMPARE(r[0].cpfCnpj, u"529.982.247-25"_s);
        QCOMPARE(r[0].nomeCompleto, u"SOUZA, MARIA"_s);
    }

    // MARIA% matches Maria's first two versions but not the third, so the second is the latest
    // match. MARIA SILVA SOUZA sorts before MARIANA DE SOUZA because a space comes before N.
    void aNamePrefixFindsTheLatestMatchingVersion()
    {
        const auto r = SistClienteBusca::Buscar(db_, u"MARIA"_s);
        QCOMPARE(r.size(), 2);
        // Ordered by name; the client renamed since is listed by its last name that matched.
        QCOMPARE(r[0].id, mariaV2_);
        QCOMPARE(r[0].nomeCompleto, u"MARIA SILVA SOUZA"_s);
        QCOMPARE(r[1].id, marianaV_);
        QCOMPARE(ids(u"JOSÉ D'ÁVILA"_s), QList<qint32>{joseV_});
        // Maria's first version fails this pattern at the end and her third at the start, which
        // leaves the second.
        QCOMPARE(ids(u"MA%SOUZA"_s), (QList<qint32>{mariaV2_, marianaV_}));
        QCOMPARE(ids(u"ZZZ"_s), QList<qint32>{});
        QCOMPARE(ids(u"'; drop table db_sist_cliente; --"_s), QList<qint32>{});
    }

    void theSearchGivesTheRowsOfTheOneConditionForm_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* t : {"MARIA", "MA%SOUZA", "529.982.247-25", "ANTONIO 1", "%SOUZA", "SOUZA", "DOC-17", "ISENTO"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    // Runs the search as one plain query with OR and expects the same pairs of version id and
    // document. Sets are compared because the plain query has no ORDER BY.
    void theSearchGivesTheRowsOfTheOneConditionForm()
    {
        QFETCH(QString, text);
        // The two-argument arg() fills both places in one pass, so a percent sign inside the first
        // text is not taken for a placeholder.
        const DbResult plain = db_.query(
            u"SELECT max(b.id) as id, a.cpfcnpj FROM db_sist_cliente a LEFT JOIN db_sist_cliente_historico b ON "
            "b.db_sist_cliente_id = a.id WHERE a.cpfcnpj = %1 OR b.nomeCompleto like %2 GROUP BY a.id"_s
                .arg(db_.quote(text), db_.quote(SistClienteBusca::Padrao(text))));
        QSet<QString> expected;
        for (int i = 0; i < plain.rowCount(); ++i)
            expected << plain.text(i, 0) + u'|' + plain.text(i, 1);
        QSet<QString> actual;
        for (const auto& l : SistClienteBusca::Buscar(db_, text))
            actual << QString::number(l.id) + u'|' + l.cpfCnpj;
        QCOMPARE(actual, expected);
    }

    // Asks the server for its plan and refuses a full scan of a real table. Names starting with <
    // stand for intermediate results such as derived tables, which have no index to read.
    void theSearchReadsTheIndexes()
    {
        const DbResult r = db_.query(u"EXPLAIN "_s +
                                     SistClienteBusca::Sql(u"MARIA"_s, [this](const QString& t) { return db_.quote(t); }));
        QStringList keys;
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString table = r.text(i, r.columnIndex(u"table"));
            keys << r.text(i, r.columnIndex(u"key"));
            QVERIFY2(r.text(i, r.columnIndex(u"type")) != u"ALL"_s || table.startsWith(u'<'),
                     qPrintable(u"full scan of "_s + table));
        }
        // Both indexes must appear in the plan: one for the name, one for the document.
        QVERIFY2(keys.contains(u"ix_db_sist_cliente_historico_nome"_s), qPrintable(keys.join(u',')));
        QVERIFY2(keys.contains(u"ix_db_sist_cliente_cpfcnpj"_s), qPrintable(keys.join(u',')));
    }

    void enterSearchesAndADoubleClickChooses()
    {
        DialogScript::push([&](QDialog& d) {
            auto& f = busca(d);
            QCOMPARE(TitleCaption(f.PnTitulo), u"    Cadastro de Clientes"_s);
            QVERIFY(!f.btVisualizar->isEnabled());
            QCOMPARE(PanelColor(f.btVisualizar), QColor(0xC0C0C0));
            QCOMPARE(QApplication::focusWidget(), f.edBusca);
            typeText(u"MARIA"_s);
            key(Qt::Key_Return);
            QCOMPARE(f.lista->count(), 2);
            QCOMPARE(f.lista->currentRow(), 0);
            QVERIFY(f.btVisualizar->isEnabled());
            QCOMPARE(PanelColor(f.btVisualizar), QColor(0x0080FF));
            // Picks the second row, as the search has already selected the first: the id returned
            // then proves the click counted.
            f.lista->setCurrentRow(1);
            const QRect r = f.lista->visualItemRect(f.lista->item(1));
            // A user's double click starts with a press of its own.
            QTest::mouseClick(f.lista->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            QTest::mouseDClick(f.lista->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        });
        // No version has the id -5, so a value written by Get would show.
        qint32 id = -5;
        QVERIFY(TSistClienteBusca::Get(id));
        QCOMPARE(id, marianaV_);
    }

    // The search has selected its first row by the time Escape is pressed, yet Get must return
    // false and leave the id as it was.
    void escapeChoosesNothing()
    {
        DialogScript::push([](QDialog&) {
            typeText(u"MARIA"_s);
            key(Qt::Key_Return);
            key(Qt::Key_Escape);
        });
        qint32 id = -5;
        QVERIFY(!TSistClienteBusca::Get(id));
        QCOMPARE(id, -5);
    }

    // The scripts run in the order of the dialogs: the search, the register form opened from it,
    // the success message, and the search again once both have closed.
    void registeringFromTheSearchSaysSo()
    {
        const int before = db_.query(u"select count(*) from db_sist_cliente"_s).text(0, 0).toInt();
        DialogScript::push([](QDialog& d) { DialogScript::click(busca(d).btCadastrar); });
        DialogScript::push([](QDialog& d) {
            auto& f = *qobject_cast<TSistClienteCadastro*>(&d);
            typeText(u"39053344705"_s);
            // Typing goes to the widget with the focus, which is the document field until this
            // line.
            f.edNomeCompleto->setFocus();
            typeText(u"NOVA PESSOA"_s);
            DialogScript::click(f.btSalvar);
        });
        DialogScript::push([](QDialog& d) { DialogScript::sendKey(&d, Qt::Key_Return); });
        DialogScript::push([](QDialog& d) {
            // The list is not refreshed by itself.
            QCOMPARE(busca(d).lista->count(), 0);
            key(Qt::Key_Escape);
        });
        qint32 id = 0;
        QVERIFY(!TSistClienteBusca::Get(id));
        QVERIFY(DialogScript::texts().contains(u"Cadastrado com sucesso."_s));
        QCOMPARE(db_.query(u"select count(*) from db_sist_cliente"_s).text(0, 0).toInt(), before + 1);
        // value(0) gives an empty entry if nothing is found, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(SistClienteBusca::Buscar(db_, u"390.533.447-05"_s).value(0).nomeCompleto, u"NOVA PESSOA"_s);
    }

    // Writes a picture only when the variable names a folder, and is reported as skipped
    // otherwise.
    void screenshot()
    {
        const QByteArray dir = qgetenv("LEDRANO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LEDRANO_SCREENSHOT_DIR not set");
        TSistClienteBusca f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edBusca->setText(u"MARIA"_s);
        f.btBuscarClick();
        QVERIFY(f.grab().save(QString::fromLocal8Bit(dir) + u"/busca_cliente.png"_s));
    }
};

QTEST_MAIN(TestSistClienteBusca)
#include "tst_SistClienteBusca.moc"
