// Storing and loading report definitions in sistema_relatorios.
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"

namespace {

// Stands in for the report editor, so the tests drive Novo, Editar and Salvar without a dialog.
// The factories passed to Novo and Editar return one; execute() applies the scripted change to the
// definition it is given and then reports the outcome.
class ScriptedEditor : public ReportDefinitionEditor {
 public:
  // Returned only after edit has run, so false models a user who changed the definition and then
  // cancelled.
  bool ok = true;
  bool exibirBox = true;
  QByteArray icon;
  std::function<void(ReportDefinition&)> edit;
  bool execute(ReportDefinition& d) override {
    // Calling an empty std::function throws std::bad_function_call; the check lets an editor
    // without a script leave the definition untouched.
    if (edit) edit(d);
    return ok;
  }
  bool exibir() const override { return exibirBox; }
  QByteArray iconBitmap() const override { return icon; }
};

}  // namespace

// Exercises ReportDefinition against a real database. All tests share one connection and one
// table, and init() empties both the table and the recorded texts before each test, so exact row
// counts and whole-list comparisons of messages hold.
class tst_ReportDefinition : public QObject {
  Q_OBJECT
  DbConnection db_;
  QStringList messages_;
  QStringList questions_;
  // Reply given to every yes/no question; init() puts it back to true, so a test that wants a
  // refusal must set it itself.
  bool answer_ = true;

  // Stores a definition through Salvar, then sets origem, ordem, tipo and editavel directly in
  // SQL, so a test can start from values that the editor did not supply. Returns the row's id.
  // ordem goes into the statement unquoted and must therefore be the text of a number, such as 7.
  int insertRow(const QString& origem, const QString& ordem, const QString& tipo) {
    ReportDefinition d;
    d.FLocal = QStringLiteral("Caixa");
    d.FTitulo = QStringLiteral("Recibo");
    d.FGrupo = QStringLiteral("Recibos");
    d.FLayout = QStringLiteral("Personalizado");
    ScriptedEditor e;
    d.Salvar(e);
    // The highest id is the row just saved, because init() emptied the table and nothing else
    // writes to it in between.
    const int id = int(db_.query(QStringLiteral("select max(id) from sistema_relatorios")).text(0, 0).toInt());
    db_.exec(QStringLiteral("update sistema_relatorios set origem=%1, ordem=%2, tipo=%3, editavel='NÃO' where id=%4")
                 .arg(db_.quote(origem), ordem, db_.quote(tipo))
                 .arg(id));
    return id;
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    // The tests never hand a connection to ReportDefinition, so the default must point at db_
    // before the first test, or its rows would not be the ones queried here.
    SetDefaultConnection(&db_);
    UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
    UiHooks::setAskYesNo([this](const QString& t) {
      questions_ << t;
      return answer_;
    });
  }
  void init() {
    messages_.clear();
    questions_.clear();
    answer_ = true;
    db_.exec(QStringLiteral("delete from sistema_relatorios"));
  }

  void newDefinitionIsStoredWhole() {
    ReportDefinition d;
    ScriptedEditor e;
    // The length is explicit because the data holds zero bytes: 6 header bytes plus the 5 of
    // "icone" make 11. Without it QByteArray would stop at the first zero and keep only 3.
    e.icon = QByteArray("BM\x10\x00\x00\x00icone", 11);
    e.edit = [](ReportDefinition& def) {
      // The apostrophe here and the double quotes and CRLF in the description have to survive
      // being written into SQL; the comparisons below expect them back unchanged.
      def.FTitulo = QStringLiteral("Certidão d'Ouro");
      def.FGrupo = QStringLiteral("Certidões");
      def.FDescricao = QStringLiteral("Linha 1\r\nLinha \"2\"");
      def.FLayout = QStringLiteral("Modelo Padrão");
      const int r = def.ClientDS_Pegunta.appendRow();
      def.ClientDS_Pegunta.setValue(r, QStringLiteral("descricao"), QStringLiteral("Protocolo"));
      def.ClientDS_Pegunta.setValue(r, QStringLiteral("tipo"), QStringLiteral("inteiro"));
      const int t = def.ClientDS_Tabelas.appendRow();
      def.ClientDS_Tabelas.setValue(t, QStringLiteral("titulo"), QStringLiteral("Atos"));
      def.ClientDS_Tabelas.setValue(t, QStringLiteral("sql"), QStringLiteral("select * from x where id=PRM001"));
      def.Report.root.append(TemplateNode::element(QStringLiteral("TfrxReportPage"), {{"Name", "Page1"}}));
    };
    // The factory hands out a copy of e, so e.icon remains available for comparison with the
    // reloaded icon.
    QVERIFY(d.Novo(QStringLiteral("Notas_Autografo"), [&] { return std::make_unique<ScriptedEditor>(e); }));
    QCOMPARE(questions_, QStringList{QStringLiteral("Confirmar novo relatório?")});

    const DbResult row = db_.query(QStringLiteral(
        "select id, local, titulo, grupo, descricao, layout, exibir, origem, imagem, xmlDB from sistema_relatorios"));
    QCOMPARE(row.rowCount(), 1);
    QCOMPARE(row.text(0, 1), QStringLiteral("Notas_Autografo"));
    QCOMPARE(row.text(0, 2), QStringLiteral("Certidão d'Ouro"));
    QCOMPARE(row.text(0, 4), QStringLiteral("Linha 1\r\nLinha \"2\""));
    QCOMPARE(row.text(0, 6), QStringLiteral("SIM"));
    QCOMPARE(row.text(0, 7), QStringLiteral("Cartório"));
    // Columns 8 and 9 of the select are imagem and xmlDB; both must be stored in compressed form.
    QVERIFY(ReportBlob::looksCompressed(row.bytes(0, 8)));
    QVERIFY(ReportBlob::looksCompressed(row.bytes(0, 9)));

    // A second object is loaded from the row, so what is compared has been through the database
    // and is not just what d still holds in memory.
    ReportDefinition back;
    QVERIFY(back.load(row.text(0, 0).toInt()));
    QCOMPARE(back.FIcone, e.icon);
    QCOMPARE(back.FLayout, QStringLiteral("Modelo Padrão"));
    QVERIFY(back.ClientDS_Pegunta == d.ClientDS_Pegunta);
    QVERIFY(back.ClientDS_Tabelas == d.ClientDS_Tabelas);
    QVERIFY(back.Report.root == d.Report.root);
  }

  // Each row turns off just one of the two conditions, which shows that either alone is enough to
  // stop the insert.
  void cancelledOrUnconfirmedNewStoresNothing_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("answer");
    QTest::newRow("editor cancelled") << false << true;
    QTest::newRow("confirmation refused") << true << false;
  }
  void cancelledOrUnconfirmedNewStoresNothing() {
    QFETCH(bool, ok);
    QFETCH(bool, answer);
    answer_ = answer;
    ReportDefinition d;
    QVERIFY(!d.Novo(QStringLiteral("Caixa"), [&] {
      auto e = std::make_unique<ScriptedEditor>();
      e->ok = ok;
      return e;
    }));
    QCOMPARE(db_.query(QStringLiteral("select count(*) from sistema_relatorios")).text(0, 0), QStringLiteral("0"));
  }

  // A row whose origem is Cartório is updated in place: still one row with the same id. Order 7,
  // CERTIDÃO and the NÃO in editavel were set by SQL alone, so they survive only if Editar carries
  // them over.
  void editedOfficeDefinitionKeepsIdOrderKindAndEditable() {
    const int id = insertRow(QStringLiteral("Cartório"), QStringLiteral("7"), QStringLiteral("CERTIDÃO"));
    ReportDefinition d;
    auto factory = [] {
      auto e = std::make_unique<ScriptedEditor>();
      e->exibirBox = false;
      e->edit = [](ReportDefinition& def) { def.FTitulo = QStringLiteral("Recibo novo"); };
      return e;
    };
    // False comes back here even though the new title is stored, so the result does not tell
    // whether the edit was saved; the row does.
    QVERIFY(!d.Editar(id, factory));
    QCOMPARE(questions_, QStringList{QStringLiteral("Confirmar alterações?")});
    const DbResult r = db_.query(QStringLiteral("select id, titulo, ordem, tipo, editavel, exibir, imagem, origem "
                                                "from sistema_relatorios"));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, 0).toInt(), id);
    QCOMPARE(r.text(0, 1), QStringLiteral("Recibo novo"));
    QCOMPARE(r.text(0, 2), QStringLiteral("7"));
    QCOMPARE(r.text(0, 3), QStringLiteral("CERTIDÃO"));
    QCOMPARE(r.text(0, 4), QStringLiteral("NÃO"));
    QCOMPARE(r.text(0, 5), QStringLiteral("NÃO"));
    QVERIFY(r.isNull(0, 6));  // no icon: null
    QCOMPARE(r.text(0, 7), QStringLiteral("Cartório"));
  }

  // A row whose origem is Sistema is left as it was, and the edit becomes a new Cartório row.
  // Ordering by id puts the original first, since the copy must get a higher id.
  void editedSystemDefinitionIsStoredBesideIt() {
    const int id = insertRow(QStringLiteral("Sistema"), QStringLiteral("3"), QStringLiteral("LISTA"));
    ReportDefinition d;
    d.Editar(id, [] {
      auto e = std::make_unique<ScriptedEditor>();
      e->edit = [](ReportDefinition& def) { def.FTitulo = QStringLiteral("Minha cópia"); };
      return e;
    });
    const DbResult r = db_.query(QStringLiteral("select id, titulo, origem from sistema_relatorios order by id"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.text(0, 0).toInt(), id);
    QCOMPARE(r.text(0, 1), QStringLiteral("Recibo"));
    QCOMPARE(r.text(0, 2), QStringLiteral("Sistema"));
    QVERIFY(r.text(1, 0).toInt() > id);
    QCOMPARE(r.text(1, 1), QStringLiteral("Minha cópia"));
    QCOMPARE(r.text(1, 2), QStringLiteral("Cartório"));
  }

  void missingDefinitionIsReported() {
    ReportDefinition d;
    bool opened = false;
    // The table is empty at this point, so 4242 cannot exist. The opened flag proves that the
    // lookup fails before any editor is created.
    QVERIFY(!d.Editar(4242, [&] {
      opened = true;
      return std::make_unique<ScriptedEditor>();
    }));
    QVERIFY(!opened);
    QCOMPARE(messages_, QStringList{QStringLiteral("Relatório não encontrado")});
  }

  void uncompressedColumnsAreReadAndNullOnesFail() {
    const QByteArray perguntas = ReportDefinition::newPerguntas().write();
    const QByteArray templ = "<TfrxReport><TfrxReportPage Name=\"Page1\"/></TfrxReport>";
    // Writes the XML columns uncompressed, bypassing Salvar. Row 10 has all three; row 11 differs
    // in its null xmlReport, which load must answer with an exception. StreamToSQLBinary's result
    // is inserted without quotes, so it has to be a complete SQL literal.
    db_.exec(QStringLiteral("insert into sistema_relatorios (id, titulo, xmlDB, xmlPergunta, xmlReport) values "
                            "(10, 'Cru', %1, %2, %3), (11, 'Nulo', %1, %2, null)")
                 .arg(StreamToSQLBinary(ReportDefinition::newTabelas().write()), StreamToSQLBinary(perguntas),
                      StreamToSQLBinary(templ)));
    ReportDefinition d;
    QVERIFY(d.load(10));
    QCOMPARE(d.ClientDS_Pegunta.fieldCount(), 8);
    QCOMPARE(d.Report.pages().size(), 1);
    ReportDefinition n;
    QVERIFY_THROWS_EXCEPTION(Exception, n.load(11));
  }

  void databaseFailureOfSaveIsRaised() {
    ReportDefinition d;
    d.FTitulo = QString(300, QLatin1Char('x'));  // longer than the column
    // Strict mode makes the server reject the 300-character title; otherwise MySQL may cut it to
    // fit and only warn, and there would be no failure to raise.
    db_.exec(QStringLiteral("set session sql_mode='STRICT_ALL_TABLES'"));
    ScriptedEditor e;
    QVERIFY_THROWS_EXCEPTION(Exception, d.Salvar(e));
    // The mode belongs to the session, and db_ is shared by all tests, so it is cleared once the
    // check has passed.
    db_.exec(QStringLiteral("set session sql_mode=''"));
  }
};

QTEST_GUILESS_MAIN(tst_ReportDefinition)
#include "tst_ReportDefinition.moc"
