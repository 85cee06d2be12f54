// Client versions: the saving batch, its one transaction, the loading
// statement and the JSON records kept in the version row.
#include <QtTest>
#include <atomic>
#include <thread>

#include "ClientsFixture.h"
#include "TestDatabase.h"
#include "clients/record/uSistClienteEntidades.h"
#include "clients/record/uSistClienteVersao.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"

using namespace Qt::StringLiterals;
using namespace ClientsFixture;

// Drives SistClienteVersao and the JSON records against a real database schema that is opened once
// for the class and dropped into by one test after another. Some tests compare the generated SQL
// or JSON text alone; the others save through db_, then check the result with Load or with plain
// queries. Saved rows stay for the tests that follow, so counts are narrowed to one document
// number or to known version ids, or compared with a count taken earlier in the same test. Message
// boxes are redirected into messages_, where a test can read what the user would have been told.
class TestSistClienteVersao : public QObject, Schema {
    Q_OBJECT
    QStringList messages_;

private slots:
    void initTestCase()
    {
        // The schema has to be open first, because the trigger below is created on one of its
        // tables.
        openSchema();
        UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
        // A version named FALHA fails in the last write of the batch.
        db_.exec(uR"(create trigger tst_falha before insert on db_sist_cliente_historico for each row
                     begin if new.nomeCompleto = 'FALHA' then
                     signal sqlstate '45000' set message_text = 'falha de teste'; end if; end)"_s);
    }
    void cleanupTestCase() { closeSchema(); }
    // Qt Test calls this before each test function and each data row, so a row sees only its own
    // messages.
    void init() { messages_.clear(); }

    void theSavingBatchesOfANewAndAChangedClient()
    {
        // SaveSql takes the escaping as a callback, so the batch can be built and compared as text
        // without being run.
        const auto quote = [this](const QString& t) { return db_.quote(t); };
        const QString g = u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_s;
        TSistClienteDados d = dAvila();
        // Id 0 means a new client. The batch inserts the client, finds its id again through the
        // key just written, appends the version, and selects the version's id last. Escaping
        // happens twice: a quote inside a parent's name is \" in the JSON, and the SQL literal
        // turns that into \\\". MySQL ignores case in user variable names, so @Id and @id are the
        // same variable.
        QCOMPARE(SistClienteVersao::SaveSql(0, d, g, quote),
                 u"insert into db_sist_cliente set chave = '{0F8FAD5B-D9CB-469F-A165-70867728950E}',cpfCnpj = '529.982.247-25';\r"
                 "set @Id = (select id from db_sist_cliente where chave = '{0F8FAD5B-D9CB-469F-A165-70867728950E}');\r"
                 "insert into db_sist_cliente_historico set  db_sist_cliente_id = @id, data = now(), nomeCompleto = 'JOSÉ D\\'ÁVILA'"
                 ", genero = 'MASCULINO', nacionalidade = '1', estadoCivil = '2', profissao = '8'"
                 ", filiacao = '[\\\"MARIA D\\'ÁVILA\\\",\\\"JOÃO \\\\\\\"JJ\\\\\\\" D\\'ÁVILA\\\"]'"
                 ", endereco = '{\\\"cep\\\":\\\"60115170\\\",\\\"logradouro\\\":\\\"RUA SÃO JOSÉ\\\",\\\"numero\\\":\\\"12\\\",\\\"complemento\\\":\\\"\\\",\\\"bairro\\\":\\\"CENTRO\\\",\\\"cidade\\\":2304400}'"
                 ", telefone = '{\\\"pais\\\":\\\"\\\",\\\"area\\\":\\\"85\\\",\\\"numero\\\":\\\"988887777\\\"}'"
                 ", email = 'jose@exemplo.com.br', observacao = 'cliente antigo';\r"
                 "select last_insert_id();"_s);
        TSistClienteDados bare;
        bare.cpfCnpj = u"ISENTO"_s;
        // A nonzero id is a version's id, not a client's: 17 is looked up in the history table to
        // reach the client row. The update also replaces the key, which the next statement uses to
        // find the client. Absent records become an unquoted null, while empty text stays '' and
        // an unset code is written as '0'.
        QCOMPARE(SistClienteVersao::SaveSql(17, bare, g, quote),
                 u"update db_sist_cliente set chave = '{0F8FAD5B-D9CB-469F-A165-70867728950E}', cpfCnpj = 'ISENTO'"
                 " where id = (select db_sist_cliente_id from db_sist_cliente_historico where id = 17);\r"
                 "set @Id = (select id from db_sist_cliente where chave = '{0F8FAD5B-D9CB-469F-A165-70867728950E}');\r"
                 "insert into db_sist_cliente_historico set  db_sist_cliente_id = @id, data = now(), nomeCompleto = ''"
                 ", genero = '', nacionalidade = '0', estadoCivil = '0', profissao = '0'"
                 ", filiacao = null, endereco = null, telefone = null, email = '', observacao = '';\r"
                 "select last_insert_id();"_s);
    }

    void eachSaveIsANewKeyInBracedUpperCase()
    {
        const QString a = SistClienteVersao::NovaChave();
        QVERIFY(QRegularExpression(u"^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"_s)
                    .match(a)
                    .hasMatch());
        // Two calls must differ, since the batch finds the client row by this key alone.
        QVERIFY(a != SistClienteVersao::NovaChave());
    }

    void recordsAreWrittenInTheirKeyOrder()
    {
        TEndereco e;
        e.cep = u"60115170"_s;
        e.logradouro = u"RUA D'ÁVILA \"VELHA\" \\ 1"_s;
        e.cidade = 2304400;
        // Empty fields are written too, and the city code is a bare number. The apostrophe stays
        // as it is, because escaping it is the SQL quoting's job; only the double quote and the
        // backslash are escaped here.
        QCOMPARE(e.ToString(),
                 u"{\"cep\":\"60115170\",\"logradouro\":\"RUA D'ÁVILA \\\"VELHA\\\" \\\\ 1\",\"numero\":\"\","
                 "\"complemento\":\"\",\"bairro\":\"\",\"cidade\":2304400}"_s);
        TTelefone t;
        t.area = u"85"_s;
        t.numero = u"32221111"_s;
        QCOMPARE(t.ToString(), u"{\"pais\":\"\",\"area\":\"85\",\"numero\":\"32221111\"}"_s);
        // What the latin1 connection cannot carry is escaped, so it survives.
        e.logradouro = u"RUA \u0141\u00D3DZ\ttab"_s;
        // U+0141 lies above the Latin-1 range and becomes an escape, while U+00D3 lies within it
        // and is kept as a character.
        QVERIFY(e.ToString().contains(u"\"RUA \\u0141ÓDZ\\ttab\""_s));
        QCOMPARE(TEndereco::ToObject(e.ToString())->logradouro, e.logradouro);
        // An empty list is still a list and gives [], which is different from the null stored when
        // there is no list.
        QCOMPARE(SistClienteJson::FiliacaoToString({}), u"[]"_s);
    }

    void storedRecordsAreReadLeniently_data()
    {
        QTest::addColumn<QString>("json");
        // True when a record must come back at all; the two columns after it are compared only
        // then.
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("logradouro");
        QTest::addColumn<int>("cidade");
        // Whether the address reader must report an error. Blank text and null mean no record and
        // stay silent; text that is not JSON, or JSON of another shape, gives no record and a
        // message.
        QTest::addColumn<bool>("error");
        QTest::newRow("own form") << R"({"cep":"1","logradouro":"RUA A","numero":"","complemento":"","bairro":"","cidade":2304400})"
                                  << true << "RUA A" << 2304400 << false;
        QTest::newRow("other key order") << R"({"cidade":2304400,"logradouro":"RUA A"})" << true << "RUA A"
                                         << 2304400 << false;
        // The code is accepted as text, leading space included, and still reads as 2304400.
        QTest::newRow("code as text") << R"({"cidade":" 2304400"})" << true << "" << 2304400 << false;
        QTest::newRow("number as text") << R"({"logradouro":12})" << true << "12" << 0 << false;
        QTest::newRow("empty object") << "{}" << true << "" << 0 << false;
        QTest::newRow("blank") << "  " << false << "" << 0 << false;
        QTest::newRow("null") << "null" << false << "" << 0 << false;
        QTest::newRow("not JSON") << "RUA A, 12" << false << "" << 0 << true;
        QTest::newRow("array") << "[1]" << false << "" << 0 << true;
    }
    void storedRecordsAreReadLeniently()
    {
        QFETCH(QString, json);
        QFETCH(bool, record);
        QFETCH(QString, logradouro);
        QFETCH(int, cidade);
        QFETCH(bool, error);
        const TEnderecoRef e = TEndereco::ToObject(json);
        QCOMPARE(bool(e), record);
        if (e) {
            QCOMPARE(e->logradouro, logradouro);
            QCOMPARE(e->cidade, cidade);
        }
        // The whole list is compared, so a second message would fail as well as a missing one.
        QCOMPARE(messages_, error ? QStringList{u"Erro ao carregar entidade \"endereço\"."_s} : QStringList{});
        // The phone never complains.
        messages_.clear();
        QCOMPARE(bool(TTelefone::ToObject(json)), record);
        QVERIFY(messages_.isEmpty());
    }

    void parentsAreReadInOrder_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("list");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("array") << R"(["MÃE","PAI"])" << true << QStringList{u"MÃE"_s, u"PAI"_s};
        QTest::newRow("empty array") << "[]" << true << QStringList{};
        // The names may also sit in an object under listHelper; their order is kept.
        QTest::newRow("older object form") << R"({"listHelper":["A","B"]})" << true << QStringList{"A", "B"};
        QTest::newRow("null") << "null" << false << QStringList{};
        QTest::newRow("blank") << "" << false << QStringList{};
        QTest::newRow("garbage") << "MÃE" << false << QStringList{};
    }
    void parentsAreReadInOrder()
    {
        QFETCH(QString, json);
        QFETCH(bool, list);
        QFETCH(QStringList, names);
        const auto r = SistClienteJson::FiliacaoToObject(json);
        // An empty array must give a list with no names, whereas null, blank and garbage give no
        // list.
        QCOMPARE(r.has_value(), list);
        if (r)
            QCOMPARE(*r, names);
    }

    void aSavedVersionLoadsBackAsItWasSaved()
    {
        const TSistClienteDados d = dAvila();
        // Save returns the id of the new version row, which is the id that Load expects.
        const qint32 v = SistClienteVersao::Save(db_, 0, d);
        QVERIFY(v > 0);
        const auto rows = SistClienteVersao::Load(db_, v);
        QCOMPARE(rows.size(), 1);
        const TSistClienteDados& l = rows[0].dados;
        QCOMPARE(rows[0].id, v);
        QVERIFY(rows[0].data.isValid());
        QCOMPARE(l.cpfCnpj, d.cpfCnpj);
        QCOMPARE(l.nomeCompleto, u"JOSÉ D'ÁVILA"_s);
        QCOMPARE(l.genero, d.genero);
        QCOMPARE(l.nacionalidade, 1);
        QCOMPARE(l.estadoCivil, 2);
        QCOMPARE(l.profissao, 8);
        QCOMPARE(l.filiacao, d.filiacao);
        // The pointer is tested before it is followed, so a missing record fails the check instead
        // of crashing the test.
        QVERIFY(l.endereco && *l.endereco == *d.endereco);
        QVERIFY(l.telefone && *l.telefone == *d.telefone);
        QCOMPARE(l.email, d.email);
        QCOMPARE(l.observacao, d.observacao);
        // Byte for byte what the writer made, apostrophes and accents included.
        const DbResult raw = db_.query(
            u"select nomeCompleto, endereco, filiacao from db_sist_cliente_historico where id = %1"_s.arg(v));
        QCOMPARE(raw.text(0, 0), u"JOSÉ D'ÁVILA"_s);
        QCOMPARE(raw.text(0, 1), d.endereco->ToString());
        QCOMPARE(raw.text(0, 2), SistClienteJson::FiliacaoToString(*d.filiacao));
        // An unknown version gives an empty result, not an exception.
        QCOMPARE(SistClienteVersao::Load(db_, 999999).size(), 0);
    }

    void aClientWithoutRecordsHasNulls()
    {
        TSistClienteDados d;
        d.cpfCnpj = u"ISENTO"_s;
        d.nomeCompleto = u"SEM NADA"_s;
        const qint32 v = SistClienteVersao::Save(db_, 0, d);
        const DbResult r = db_.query(
            u"select filiacao is null, endereco is null, telefone is null from db_sist_cliente_historico where id = %1"_s.arg(v));
        // The server answers 1 for each column that is null, so 111 means all three; a stored
        // address alone would give 101.
        QCOMPARE(r.text(0, 0) + r.text(0, 1) + r.text(0, 2), u"111"_s);
        const auto l = SistClienteVersao::Load(db_, v).value(0).dados;
        QVERIFY(!l.filiacao && !l.endereco && !l.telefone);
    }

    void everySaveAppendsAVersionOfTheSameClient()
    {
        TSistClienteDados d = dAvila();
        d.cpfCnpj = u"11.222.333/0001-81"_s;
        const qint32 v1 = SistClienteVersao::Save(db_, 0, d);
        // Each save passes the id of the version before it, and the batch goes from that version
        // to its client.
        const qint32 v2 = SistClienteVersao::Save(db_, v1, d);
        const qint32 v3 = SistClienteVersao::Save(db_, v2, d);
        QVERIFY(v1 < v2 && v2 < v3);
        QCOMPARE(count(u"select count(*) from db_sist_cliente where cpfCnpj = '11.222.333/0001-81'"_s), 1);
        QCOMPARE(count(u"select count(distinct db_sist_cliente_id) from db_sist_cliente_historico where id in (%1,%2,%3)"_s
                           .arg(v1).arg(v2).arg(v3)),
                 1);
        // Counts distinct combinations of the four columns, so 1 means the three versions hold the
        // same content.
        QCOMPARE(count(u"select count(distinct nomeCompleto, endereco, telefone, filiacao) from "
                       "db_sist_cliente_historico where id in (%1,%2,%3)"_s.arg(v1).arg(v2).arg(v3)),
                 1);
        // The document lives in the client row: changing it changes every version.
        d.cpfCnpj = u"ISENTO"_s;
        SistClienteVersao::Save(db_, v2, d);
        QCOMPARE(SistClienteVersao::Load(db_, v1).value(0).dados.cpfCnpj, u"ISENTO"_s);
    }

    void aFailedVersionLeavesTheClientAsItWas()
    {
        TSistClienteDados d = dAvila();
        d.cpfCnpj = u"111.444.777-35"_s;
        const qint32 v = SistClienteVersao::Save(db_, 0, d);
        // The row is remembered with its id, because the document number is one of the values a
        // partial save would change.
        const DbResult before = db_.query(u"select id, chave, cpfCnpj from db_sist_cliente where cpfCnpj = '111.444.777-35'"_s);
        const int versions = count(u"select count(*) from db_sist_cliente_historico"_s);
        const int clients = count(u"select count(*) from db_sist_cliente"_s);

        TSistClienteDados bad = d;
        bad.nomeCompleto = u"FALHA"_s;
        bad.cpfCnpj = u"ISENTO"_s;
        // First a change to an existing client, then a new one: the update and the insert of the
        // client row both have to be undone.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SistClienteVersao::Save(db_, v, bad));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SistClienteVersao::Save(db_, 0, bad));
        QVERIFY(!db_.inTransaction());
        const DbResult after = db_.query(u"select id, chave, cpfCnpj from db_sist_cliente where id = %1"_s.arg(before.text(0, 0)));
        // A save that goes through writes a new key, so an unchanged key shows that the update was
        // rolled back.
        QCOMPARE(after.text(0, 1), before.text(0, 1));
        QCOMPARE(after.text(0, 2), u"111.444.777-35"_s);
        QCOMPARE(count(u"select count(*) from db_sist_cliente_historico"_s), versions);
        QCOMPARE(count(u"select count(*) from db_sist_cliente"_s), clients);
        // Saving a version that does not exist writes nothing either.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SistClienteVersao::Save(db_, 999999, d));
        QCOMPARE(count(u"select count(*) from db_sist_cliente"_s), clients);
    }

    void insideAnOpenTransactionTheSaveIsPartOfIt()
    {
        TSistClienteDados d = dAvila();
        d.cpfCnpj = u"ISENTO"_s;
        const int versions = count(u"select count(*) from db_sist_cliente_historico"_s);
        db_.exec(u"start transaction"_s);
        SistClienteVersao::Save(db_, 0, d);
        // Save must not commit a transaction it did not start; the rollback below then removes its
        // version too.
        QVERIFY(db_.inTransaction());
        db_.exec(u"rollback"_s);
        QCOMPARE(count(u"select count(*) from db_sist_cliente_historico"_s), versions);
    }

    void twoDesksNeverStoreOneDocumentTwice()
    {
        TSistClienteDados d = dAvila();
        d.cpfCnpj = u"390.533.447-05"_s;
        DbConnection other;
        other.setParams(db_.params());
        other.open();
        other.exec(u"set sql_mode=\"\""_s);
        // The first desk has saved and not committed yet; the second waits on it.
        db_.exec(u"start transaction"_s);
        const qint32 first = SistClienteVersao::Save(db_, 0, d);
        QVERIFY(first > 0);
        // 0 while the second desk is still saving, 1 when it saved, 2 when the server refused a
        // duplicate key (MySQL error 1062), 3 for another database error.
        std::atomic<int> outcome{0};
        // Read before the thread starts, so this thread does not touch the other connection while
        // the desk is using it.
        const unsigned long otherId = other.threadId();
        std::thread desk([&] {
            try {
                SistClienteVersao::Save(other, 0, d);
                outcome = 1;
            } catch (const EDatabaseError& e) {
                outcome = e.code() == 1062 ? 2 : 3;
            }
        });
        // Whatever the checks below say, the first desk ends and the second is waited for.
        struct Finish {
            // A failing check returns from the test at once, and destroying a std::thread that is
            // still joinable ends the program. This guard is declared after desk and so runs
            // before desk is destroyed. It commits first, because the desk may be waiting on that
            // transaction and a join would then block. On the normal path both conditions are
            // already false.
            std::function<void()> f;
            ~Finish() { f(); }
        } finish{[&] {
            if (db_.inTransaction())
                db_.exec(u"commit"_s);
            if (desk.joinable())
                desk.join();
        }};
        // Waits until the server lists the second desk's insert as running, or until that desk has
        // ended. The space after the table name in the pattern keeps an insert into the history
        // table from matching.
        QTRY_VERIFY_WITH_TIMEOUT(
            outcome != 0 || count(u"select count(*) from information_schema.processlist where id = %1 and info like 'insert into db_sist_cliente %%'"_s.arg(otherId)) > 0,
            20000);
        // Still 0 means the second desk is held up by the uncommitted insert and has neither saved
        // nor failed.
        QCOMPARE(outcome.load(), 0);
        db_.exec(u"commit"_s);
        desk.join();
        // Once the first desk commits, the waiting insert meets a stored document number and must
        // fail as a duplicate.
        QCOMPARE(outcome.load(), 2);
        QCOMPARE(count(u"select count(*) from db_sist_cliente where cpfCnpj = '390.533.447-05'"_s), 1);
        QVERIFY(!other.inTransaction());
        other.close();
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestSistClienteVersao)
#include "tst_SistClienteVersao.moc"
