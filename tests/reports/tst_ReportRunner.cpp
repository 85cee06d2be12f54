// The report runner against the real database: delivered definitions loaded
// once, answers put into the SQL by kind, data sets with master and detail,
// the office data set, every output mode, the error texts, and report SQL on
// the read-only account.
#include "SourceTree.h"
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/ReportDatabase.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/AskValuesLogic.h"
#include "core/ui/DialogScript.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/runner/QueryDataSource.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportFunctions.h"
#include "reports/runner/ReportPrinting.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/ReportSqlText.h"
#include "reports/runner/sist_Relatorio_Unit.h"

#include "common/PdfBytes.h"

namespace {
// Set before main() starts, so SourceTree::root() has to work without an application object.
const QString kRoot = SourceTree::root();

// A file that cannot be opened reads as empty, so the checks on its content fail rather than the
// reading.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A definition row of the test's own, with one data set per SQL.
void storeDefinition(int id, const QStringList& sqls, const QByteArray& templateXml, const DataPacket& perguntas = ReportDefinition::newPerguntas(),
                     const QStringList& titles = {}) {
  DataPacket tabelas = ReportDefinition::newTabelas();
  for (int i = 0; i < sqls.size(); ++i) {
    const int r = tabelas.appendRow();
    // Without a title the sets are called Dados1, Dados2 and so on. Templates bind their bands by
    // this name, so a test that gives its own titles needs a template to match.
    tabelas.setValue(r, QStringLiteral("titulo"), titles.value(i, QStringLiteral("Dados%1").arg(i + 1)));
    tabelas.setValue(r, QStringLiteral("sql"), sqls[i]);
  }
  TQrySCRIPT s;
  // Using replace lets a test store its definition again under the same id, which the data-driven
  // tests do once per row.
  s.setSQL(QStringLiteral("replace into sistema_relatorios (id, titulo, layout, origem, xmlDB, xmlPergunta, xmlReport)"
                          " values (:id, :t, 'Personalizado', 'Cartório', :db, :p, :r)"));
  s.setParam(QStringLiteral("id"), id);
  s.setParam(QStringLiteral("t"), QStringLiteral("Teste %1").arg(id));
  // The data sets, the questions and the template are each stored compressed with ReportBlob.
  s.setParam(QStringLiteral("db"), ReportBlob::compress(tabelas.write()));
  s.setParam(QStringLiteral("p"), ReportBlob::compress(perguntas.write()));
  s.setParam(QStringLiteral("r"), ReportBlob::compress(templateXml));
  s.execute();
}

// Prints the column v of Dados1, one band of 20 units per row. SQL stored with this template
// therefore has to name its column v.
const QByteArray kOneField =
    "<TfrxReport><TfrxDataPage Name=\"Data\"/><TfrxReportPage Name=\"Page1\">"
    "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\" DataSetName=\"Dados1\">"
    "<TfrxMemoView Name=\"V\" Width=\"600\" Height=\"20\" Text=\"[Dados1.&#34;v&#34;]\"/></TfrxMasterData>"
    "</TfrxReportPage></TfrxReport>";

// Meant for SQL that yields one row; just its first column is read.
QString scalar(const QString& sql) {
  TQryCONSULTA q;
  q.setSQL(sql);
  q.open();
  return q.field(0).asString();
}
}  // namespace

class tst_ReportRunner : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void seedsLoadOnceAndKeepAnOfficesRow();
  void answersReachTheSqlByKind_data();
  void answersReachTheSqlByKind();
  void anOptionsAnswerMustBeAnOption();
  void seededReportBuildsItsSqlFromTheAnswers();
  void lastDefaultWinsBeyondTheQuestions();
  void seededReportAsPdfHoldsItsDataAndTheOfficesBands();
  void officesBandsRuleAcrossThePage_data();
  void officesBandsRuleAcrossThePage();
  void detailIsQueriedAgainForEachMasterRow();
  void groupFootersOfAQueryShowTheirGroupsLastRow();
  void carregarGivesThePreparedPageCount();
  void printerNamePrintsAtOnceOnThatOrTheCurrentPrinter();
  void previewModeShowsThePreview();
  void unknownNumberIsNotFound();
  void damagedDefinitionShowsTheErrorAndLeavesNothing_data();
  void damagedDefinitionShowsTheErrorAndLeavesNothing();
  void reportSqlCannotWrite_data();
  void reportSqlCannotWrite();
  void reportSqlIsOnePlainReadBeforeItReachesTheServer_data();
  void reportSqlIsOnePlainReadBeforeItReachesTheServer();
  void anAnswerCannotAddAStatement();
  void everyDeliveredDataSetRunsWithAnswersThatTryToBreakOut();
  void jsonDataSetBecomesOneSelectPerObject();
  void jsonValueThatIsNoTextFails();
  void boletoFieldsAreComputedRowByRow();
  void signerQualificationBecomesVariables();
  void scriptFunctions_data();
  void scriptFunctions();
  void aRunnerRunsOnce();
  void cancelledQuestionsEndTheRunSilently();

 private:
  // Shared by all slots, together with the users inserted in initTestCase(). A test that changes
  // shared rows has to put them back. cleanupTestCase() closes the database before dir_ is
  // removed.
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
};

void tst_ReportRunner::initTestCase() {
  ReportSeeds::Loaded n;
  dm_ = ReportDatabase::open(dir_.path(), kRoot, &n);
  QVERIFY(dm_->DATABASE.isConnected());
  // A new database must receive at least one definition and one model; the second load in the next
  // test is then expected to add none.
  QVERIFY(n.definitions >= 1);
  QVERIFY(n.models >= 1);
  // Three users with two, one and no permissions, so the detail tests cover a master row without
  // details. The apostrophe in CARLA's name checks that such text survives to the page. The
  // expected total of three users depends on these rows.
  ExecInTransaction(QStringLiteral(
      "insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DO 1º OFÍCIO DE TESTE'),"
      " ('CADGRLCID', 'Teresina'), ('CADGRLUFE', 'PI'), ('CADGRLEND', 'Rua das Flores, 10');"
      "insert into sistema_usuarios (id, nome, nick, funcao, nivel, q_nacionalidade, q_cpf_cnpj) values"
      " (10, 'ANA TABELIÃ', 'ana', 'TABELIÃ', 'MASTER', 'BRASILEIRA', '111.444.777-35'),"
      " (11, 'BRUNO ESCREVENTE', 'bruno', 'ESCREVENTE', 'NIVEL1', 'BRASILEIRO', ''),"
      " (12, 'CARLA D''ÁVILA', 'carla', 'DIGITADOR', 'NIVEL2', '', '');"
      "insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) values"
      " (10, 'PRTCT20030', 'S'), (10, 'PRTCT20031', 'S'), (11, 'CXACT10001', 'S');"));
}

void tst_ReportRunner::cleanupTestCase() {
  ReportPrinting::setSimulatedPrinters({}, QString(), QString());
  ReportDatabase::close(dm_);
}

void tst_ReportRunner::init() {
  DialogScript::reset();
  ReportPrinting::setSimulatedPrinters({QStringLiteral("Balcao"), QStringLiteral("Caixa")}, QStringLiteral("Caixa"),
                                       dir_.filePath(QStringLiteral("printed.pdf")));
  // With the old file gone, a printed.pdf found by a test was written by that same test.
  QFile::remove(dir_.filePath(QStringLiteral("printed.pdf")));
}

// Runs after each slot has returned and its locals are destroyed, so any runner or data source
// still counted has leaked, including from runs that ended in an error.
void tst_ReportRunner::cleanup() {
  QCOMPARE(TRelatorio::liveCount(), 0);
  QCOMPARE(QueryDataSource::liveCount(), 0);
}

void tst_ReportRunner::seedsLoadOnceAndKeepAnOfficesRow() {
  ExecInTransaction(QStringLiteral("update sistema_relatorios set titulo = 'Editado pelo cartório' where id = 1001"));
  // Row 1001 already exists, so nothing is loaded and the edited title stays.
  const ReportSeeds::Loaded again = ReportSeeds::load(dm_->DATABASE, kRoot);
  QCOMPARE(again.definitions, 0);
  QCOMPARE(again.models, 0);
  QCOMPARE(scalar(QStringLiteral("select titulo from sistema_relatorios where id = 1001")), QStringLiteral("Editado pelo cartório"));
  QCOMPARE(scalar(QStringLiteral("select concat(origem, '/', editavel, '/', ordem) from sistema_relatorios where id = 1001")),
           QStringLiteral("Sistema/NÃO/1"));
  // Puts the delivered title back, as later tests open the same row.
  ExecInTransaction(QStringLiteral("update sistema_relatorios set titulo = 'Usuários e permissões' where id = 1001"));
}

void tst_ReportRunner::answersReachTheSqlByKind_data() {
  QTest::addColumn<QString>("tipo");
  QTest::addColumn<QString>("valor");
  QTest::addColumn<QString>("sql");
  QTest::newRow("data") << "Data" << "31/12/2024" << "2024-12-31";
  // In a whole number the dot separates thousands and is dropped, giving 9876.
  QTest::newRow("inteiro pontuado") << "Inteiro" << "9.876" << "9876";
  // The sign is dropped, and the kind is recognised in lower case as well.
  QTest::newRow("inteiro negativo") << "inteiro" << "-7" << "7";
  // With a comma present the dots count as thousands and the comma as the decimal mark: 9.876,50
  // becomes 9876.50. The next row has no comma, so its dot is taken as the decimal mark and kept.
  QTest::newRow("numérico com milhar") << "Numérico" << "9.876,50" << "9876.50";
  QTest::newRow("numérico com ponto") << "numérico" << "9.876" << "9.876";
  QTest::newRow("numérico moeda") << "numérico" << "R$ 10" << "10";
  // A blank text becomes two double quotes instead of nothing. Report SQL can compare with that
  // value to leave out a filter, as definition 1001 does for the user's name.
  QTest::newRow("texto em branco") << "Texto" << "  " << "\"\"";
  // Quotes of both sorts and the backslash are escaped, so the text can stand inside a quoted SQL
  // string.
  QTest::newRow("texto aspas e barra") << "Texto" << "O'Brien \\ \"x\"" << "O\\'Brien \\\\ \\\"x\\\"";
  QTest::newRow("texto aparado") << "Lista" << "  SIM  " << "SIM";
  // A blank answer is accepted although it is not among the options.
  QTest::newRow("opções em branco") << "Opções" << "" << "\"\"";
}

void tst_ReportRunner::answersReachTheSqlByKind() {
  QFETCH(QString, tipo);
  QFETCH(QString, valor);
  QFETCH(QString, sql);
  // The list of options is passed for every kind, though the rows show it to matter for none but
  // the options kind.
  QCOMPARE(ReportSqlText::formatAnswer({1, tipo, valor, QStringLiteral("SIM,NÃO")}, ReportAccount::connection()), sql);
}

void tst_ReportRunner::anOptionsAnswerMustBeAnOption() {
  DbConnection& db = ReportAccount::connection();
  QCOMPARE(ReportSqlText::formatAnswer({2, QStringLiteral("opcoes"), QStringLiteral("NÃO"), QStringLiteral("SIM,NÃO")}, db),
           QStringLiteral("NÃO"));
  // The answer starts with a valid option but is not equal to one. It is refused with an exception
  // rather than escaped and let through.
  QVERIFY_THROWS_EXCEPTION(Exception, ReportSqlText::formatAnswer(
                                          {2, QStringLiteral("Opções"), QStringLiteral("SIM' or '1'='1"), QStringLiteral("SIM,NÃO")}, db));
}

void tst_ReportRunner::seededReportBuildsItsSqlFromTheAnswers() {
  TRelatorio r;
  // Reads the definition from the source folder, so the test does not depend on the row in the
  // database.
  const ReportSeeds::Definition d = ReportSeeds::readDefinition(kRoot + QStringLiteral("/reports/report_definitions/1001_usuarios"));
  r.FTitulo = d.titulo;
  r.ClientDS_Tabelas = d.tabelas;
  r.ClientDS_Pegunta = d.perguntas;
  // The answers are given by position and take the place of the placeholders in the SQL.
  QVERIFY(r.CarregarTabelas(false, {QStringLiteral("d'avila\\"), QStringLiteral("NIVEL2"), QStringLiteral("-12"),
                                    QStringLiteral("05/03/2025")}));
  // The two data sets of the definition, plus Cadastro, which the runner adds at the end.
  QCOMPARE(int(r.Master.size()), 3);
  QCOMPARE(r.Master[0]->queryName(), QStringLiteral("Usuarios"));
  QCOMPARE(r.Master[2]->name(), QStringLiteral("Cadastro"));
  QCOMPARE(r.Master[0]->sql(),
           QStringLiteral("select u.id, u.nome, u.nick, u.funcao, u.nivel, date('2025-03-05') as emissao\r"
                          "from sistema_usuarios u\r"
                          "where u.id >= 012\r"
                          "  and ('d\\'avila\\\\' = '\"\"' or u.nome like concat('%', 'd\\'avila\\\\', '%'))\r"
                          "  and ('NIVEL2' = 'TODOS' or u.nivel = 'NIVEL2')\r"
                          "order by u.nome, u.id"));
  // The detail finds its master through the parameter's name: the master's query name, then xxx,
  // then the field, so Usuariosxxxid takes id from Usuarios.
  QCOMPARE(r.Master[1]->sql(), QStringLiteral("select p.codigo, p.consultar, p.cadastrar, p.editar, p.excluir\r"
                                              "from sistema_usuarios_permissoes p\r"
                                              "where p.usuario_id = :Usuariosxxxid\r"
                                              "order by p.codigo"));
  QCOMPARE(r.Chield[0].size(), 1);
  // Master owns all the data sets, details included. Chield holds plain pointers to the same
  // objects, listed by the index of their master.
  QCOMPARE(r.Chield[0][0], r.Master[1].get());
  // An invalid date default gives today, the blank text two double quotes.
  QVERIFY(r.CarregarTabelas(false, {QString(), QStringLiteral("TODOS"), QStringLiteral("1"), QStringLiteral("99/99/9999")}));
  QVERIFY2(r.Master[0]->sql().contains(QLatin1Char('\'') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')),
           qPrintable(r.Master[0]->sql()));
  QVERIFY(r.Master[0]->sql().contains(QStringLiteral("('\"\"' = '\"\"'")));
  // The second load replaces the sets of the first; had it added to them, there would be six.
  QCOMPARE(int(r.Master.size()), 3);
}

void tst_ReportRunner::lastDefaultWinsBeyondTheQuestions() {
  TRelatorio r;
  r.ClientDS_Tabelas = ReportDefinition::newTabelas();
  const int t = r.ClientDS_Tabelas.appendRow();
  r.ClientDS_Tabelas.setValue(t, QStringLiteral("titulo"), QStringLiteral("Dados"));
  // PRM001 is the placeholder for question 1, its number padded to three digits. The quotes around
  // it belong to the SQL.
  r.ClientDS_Tabelas.setValue(t, QStringLiteral("sql"), QStringLiteral("select 'PRM001' as v"));
  const int q = r.ClientDS_Pegunta.appendRow();
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("id"), 1);
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("descricao"), QStringLiteral("Protocolo"));
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("tipo"), QStringLiteral("Texto"));
  // Two answers meet a single question. The surplus one is not refused: it overwrites the first as
  // the question's default and so reaches the SQL.
  QVERIFY(r.CarregarTabelas(false, {QStringLiteral("primeiro"), QStringLiteral("segundo")}));
  QCOMPARE(r.ClientDS_Pegunta.text(0, QStringLiteral("default")), QStringLiteral("segundo"));
  QCOMPARE(r.Master[0]->sql(), QStringLiteral("select 'segundo' as v"));
}

void tst_ReportRunner::seededReportAsPdfHoldsItsDataAndTheOfficesBands() {
  QBuffer pdf;
  // The buffer is opened for writing here, by the caller, before the runner gets it.
  pdf.open(QIODevice::WriteOnly);
  {
    // The runner is destroyed at the end of this block, so the PDF has to be complete in the
    // buffer before its text is read.
    TRelatorio r;
    QVERIFY(r.AbrirPDF(1001, {QString(), QStringLiteral("TODOS"), QStringLiteral("1"), QStringLiteral("05/03/2025"),
                              QStringLiteral("ANA TABELIÃ")},
                       pdf));
  }
  // The runner reports errors through dialogs, so an empty list means a quiet run; otherwise the
  // messages are printed with the failure.
  QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
  const QString text = pdfText(pdf.data());
  QVERIFY2(text.contains(QStringLiteral("USUÁRIOS E PERMISSÕES")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("CARTÓRIO DO 1º OFÍCIO DE TESTE")));  // title band of the model
  // Put together from three rows of sistema_cadastro: the address, the city and the state.
  QVERIFY(text.contains(QStringLiteral("Rua das Flores, 10 - Teresina/PI")));
  QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));                   // footer of the model
  QVERIFY(text.contains(QStringLiteral("CARLA D'ÁVILA")));
  QVERIFY(text.contains(QStringLiteral("Total de usuários: 3")));
  // The date answer 05/03/2025 written out in words, which shows that it was read as 5 March.
  QVERIFY2(text.contains(QStringLiteral("CINCO DIAS DO MES DE MARÇO")), qPrintable(text));
}

// The model's title and footer rules, drawn for a portrait page, run from
// margin to margin on the delivered reports of either orientation.
void tst_ReportRunner::officesBandsRuleAcrossThePage_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QStringList>("answers");
  QTest::addColumn<double>("paperWidthMm");
  QTest::addColumn<double>("paperHeightMm");
  QTest::addColumn<double>("marginMm");
  QTest::newRow("1718 landscape") << 1718 << QStringList{QStringLiteral("0")} << 297.0 << 210.0 << 10.0;
  QTest::newRow("1105 portrait") << 1105 << QStringList{} << 210.0 << 297.0 << 10.0;
  // Margins of 15 mm show that the rules follow the margins of the page itself and not a fixed 10
  // mm.
  QTest::newRow("1701 portrait, wider margins") << 1701 << QStringList{QStringLiteral("0")} << 210.0 << 297.0 << 15.0;
}

// Checks the drawn result rather than the layout: the PDF is saved, turned into a grey image by
// pdftoppm and searched for long dark runs of pixels. The tool has to be installed for the test to
// pass.
void tst_ReportRunner::officesBandsRuleAcrossThePage() {
  QFETCH(int, id);
  QFETCH(QStringList, answers);
  QFETCH(double, paperWidthMm);
  QFETCH(double, paperHeightMm);
  QFETCH(double, marginMm);
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    TRelatorio r;
    QVERIFY(r.AbrirPDF(id, answers, pdf));
  }
  QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
  const QString path = dir_.filePath(QStringLiteral("r%1.pdf").arg(id));
  {
    // The inner block closes the file, so all bytes are on disk before pdftoppm opens it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf.data());
  }
  const QByteArray shots = qgetenv("LEDRANO_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    const QString kept = QString::fromLocal8Bit(shots) + QStringLiteral("/rel_%1.pdf").arg(id);
    // QFile::copy() does not overwrite, so a copy from an earlier run has to go first.
    QFile::remove(kept);
    QFile::copy(path, kept);
  }
  QProcess p;
  // With -singlefile just the first page is drawn and no page number is added to the name, so the
  // image is p followed by the id and .png.
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                       QStringLiteral("-singlefile"), path, dir_.filePath(QStringLiteral("p%1").arg(id))});
  QVERIFY(p.waitForFinished(30000));
  const QImage page(dir_.filePath(QStringLiteral("p%1.png").arg(id)));
  QVERIFY(!page.isNull());
  // The scale comes from the image itself: at 96 dots per inch a page 297 mm wide is about 1123
  // pixels, or 3.78 pixels per mm. The height is then checked on the same scale, which fails if
  // the page came out in the other orientation.
  const double pxPerMm = page.width() / paperWidthMm;
  QVERIFY(std::abs(page.height() / pxPerMm - paperHeightMm) < 1);
  // The longest dark run of pixels across the rows of [fromMm, toMm).
  const auto longestRule = [&](double fromMm, double toMm) {
    QPair<int, int> best{0, 0};
    for (int y = int(fromMm * pxPerMm); y < int(toMm * pxPerMm) && y < page.height(); ++y) {
      int start = -1;
      // Goes one step past the last pixel. That step counts as not dark, so a run that touches the
      // right edge is still closed and measured.
      for (int x = 0; x <= page.width(); ++x) {
        // The range test comes first, so pixel() is not called outside the image.
        const bool dark = x < page.width() && qGray(page.pixel(x, y)) < 128;
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) {
          // The end x is the first pixel after the run. Of equally long runs the first one found
          // is kept.
          if (x - start > best.second - best.first) best = {start, x};
          start = -1;
        }
      }
    }
    // With no dark pixel at all the result is 0 to 0, which fails the margin check below.
    return QPair<double, double>(best.first / pxPerMm, best.second / pxPerMm);
  };
  // The title band's rule (within the model's title, below the top margin)
  // and the footer's (just above the bottom margin of 10 mm).
  for (const auto& [what, rule] : {qMakePair(QStringLiteral("title"), longestRule(10, 40)),
                                   qMakePair(QStringLiteral("footer"), longestRule(paperHeightMm - 20, paperHeightMm))}) {
    const QString at = QStringLiteral("%1 rule from %2 to %3 mm").arg(what).arg(rule.first).arg(rule.second);
    // The 1.5 mm of play covers the rounding to pixels and the thickness of lines. On the
    // landscape page the rule has to run from about 10 to 287 mm.
    QVERIFY2(std::abs(rule.first - marginMm) < 1.5, qPrintable(at));
    QVERIFY2(std::abs(rule.second - (paperWidthMm - marginMm)) < 1.5, qPrintable(at));
  }
}

// The end of a group shows only once a row of the next group has been read, so the query has
// already moved on when the footer is printed. The footer still has to show the last row of the
// group it closes.
void tst_ReportRunner::groupFootersOfAQueryShowTheirGroupsLastRow() {
  QueryDataSource s(QStringLiteral("Dados"), QStringLiteral("Dados"), dm_->DATABASE);
  s.setSQL(QStringLiteral("select 'A' as grupo, 1 as v union all select 'A', 2 union all select 'B', 5"));
  // Declared after the data source, so the engine and its pointer to s go first.
  ReportEngine e;
  e.addDataSource(&s);
  e.loadTemplate(ReportTemplate::read(
      "<TfrxReport><TfrxReportPage Name=\"P\">"
      "<TfrxGroupHeader Name=\"GH\" Top=\"0\" Height=\"10\" Condition=\"Dados.&#34;grupo&#34;\"/>"
      "<TfrxMasterData Name=\"MD\" Top=\"20\" Height=\"10\" DataSetName=\"Dados\"/>"
      "<TfrxGroupFooter Name=\"GF\" Top=\"40\" Height=\"10\"><TfrxMemoView Name=\"F\" Width=\"300\" Height=\"10\" "
      "Text=\"fim de [Dados.&#34;grupo&#34;] em [Dados.&#34;v&#34;]\"/></TfrxGroupFooter>"
      "<TfrxReportSummary Name=\"S\" Top=\"60\" Height=\"10\"><TfrxMemoView Name=\"R\" Width=\"300\" Height=\"10\" "
      "Text=\"último [Dados.&#34;v&#34;]\"/></TfrxReportSummary></TfrxReportPage></TfrxReport>"));
  const PreparedReport r = e.prepare();
  QStringList texts;
  // The group header and the master band hold no objects, so the page's items are the two footers
  // and the summary.
  for (const PreparedItem& it : r.pages[0].items) texts << it.lines.join(QString());
  QCOMPARE(texts, (QStringList{QStringLiteral("fim de A em 2"), QStringLiteral("fim de B em 5"), QStringLiteral("último 5")}));
}

// Goes through the steps of a run by hand, without Abrir(): the definition and template are set,
// the data sets built, the variables filled by VarUpdate(), and then the report is prepared. The
// position of each text in the dump shows what was printed under whom.
void tst_ReportRunner::detailIsQueriedAgainForEachMasterRow() {
  TRelatorio r;
  const ReportSeeds::Definition d = ReportSeeds::readDefinition(kRoot + QStringLiteral("/reports/report_definitions/1001_usuarios"));
  r.ClientDS_Tabelas = d.tabelas;
  r.ClientDS_Pegunta = d.perguntas;
  r.Report.loadTemplate(ReportTemplate::read(d.report));
  QVERIFY(r.CarregarTabelas(false, {}));
  r.VarUpdate();
  const QString dump = r.Report.prepare().dump();
  // Each user is followed by their own permission codes only.
  const int ana = dump.indexOf(QStringLiteral("ANA TABELIÃ")), bruno = dump.indexOf(QStringLiteral("BRUNO ESCREVENTE")),
            carla = dump.indexOf(QStringLiteral("CARLA D'ÁVILA"));
  // The SQL sorts by name, so ANA, BRUNO and CARLA follow one another, and what stands between two
  // names belongs to the first.
  QVERIFY(ana >= 0 && bruno > ana && carla > bruno);
  const int p1 = dump.indexOf(QStringLiteral("PRTCT20030")), p3 = dump.indexOf(QStringLiteral("CXACT10001"));
  QVERIFY(p1 > ana && p1 < bruno);
  QVERIFY(p3 > bruno && p3 < carla);
  // Found once, so the codes of ANA are not repeated under the other users.
  QCOMPARE(dump.count(QStringLiteral("PRTCT20031")), 1);
  // One opening for each user at least, CARLA included, although she has no permissions.
  QVERIFY(r.Master[1]->openCount() >= 3);
}

void tst_ReportRunner::carregarGivesThePreparedPageCount() {
  QStringList rows;
  // Builds 120 rows without a table. At 20 units each they need more than one page.
  for (int i = 0; i < 120; ++i) rows << QStringLiteral("select %1 as v").arg(i);
  storeDefinition(2001, {rows.join(QStringLiteral(" union all "))}, kOneField);
  int paginas = -1;
  {
    TRelatorio r;
    // In this mode the runner prepares the report and hands the page count back through the last
    // argument. The mode is given in capitals here and in lower case further down, so its case
    // does not matter.
    QVERIFY(r.Abrir(2001, false, {}, QStringLiteral("CARREGAR"), paginas));
  }
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  TRelatorio().AbrirPDF(2001, {}, pdf);
  QVERIFY(paginas > 1);
  // The count has to agree with the pages of a PDF made by a separate run of the same definition.
  QCOMPARE(paginas, pdfPages(pdf.data()));
}

void tst_ReportRunner::printerNamePrintsAtOnceOnThatOrTheCurrentPrinter() {
  const QString file = dir_.filePath(QStringLiteral("printed.pdf"));
  QVERIFY(TRelatorio().Abrir(1001, false, {}, QStringLiteral("Balcao")));
  QCOMPARE(ReportPrinting::simulatedLog(), QStringList{QStringLiteral("Balcao")});
  QVERIFY(pdfText(fileBytes(file)).contains(QStringLiteral("BRUNO ESCREVENTE")));
  QVERIFY(TRelatorio().Abrir(1001, false, {}, QStringLiteral("Impressora que não existe")));
  // The unknown name falls back to the current printer, Caixa. The log keeps the first job too, as
  // it is not cleared within a test.
  QCOMPARE(ReportPrinting::simulatedLog(), (QStringList{QStringLiteral("Balcao"), QStringLiteral("Caixa")}));
  QVERIFY(DialogScript::shown().isEmpty());
}

void tst_ReportRunner::previewModeShowsThePreview() {
  QVERIFY(TRelatorio().Abrir(1001, false, {}, QStringLiteral("PREV")));
  // One dialog in all: this mode goes straight to the preview and skips the pre-print dialog.
  QCOMPARE(DialogScript::shown().size(), 1);
  QCOMPARE(DialogScript::shown().first().name, QStringLiteral("sist_RelatorioPreview"));
  QVERIFY(ReportPrinting::simulatedLog().isEmpty());
}

void tst_ReportRunner::unknownNumberIsNotFound() {
  // Returns false with a message and throws nothing, so callers have to look at the result.
  QVERIFY(!TRelatorio().Abrir(987654, false, {}));
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Relatório não encontrado")});
}

// One row for each way to start a run. The call with a printer argument has its own wording, with
// a 1 after "erro"; the other two share theirs.
void tst_ReportRunner::damagedDefinitionShowsTheErrorAndLeavesNothing_data() {
  QTest::addColumn<QString>("impressora");
  QTest::addColumn<QString>("prefix");
  QTest::newRow("três argumentos") << QString() << "Ocorreu um erro!\r\r";
  QTest::newRow("com impressora") << "prev" << "Ocorreu um erro 1!\r\r";
  QTest::newRow("pdf") << "PDF" << "Ocorreu um erro!\r\r";
}

void tst_ReportRunner::damagedDefinitionShowsTheErrorAndLeavesNothing() {
  QFETCH(QString, impressora);
  QFETCH(QString, prefix);
  // The SQL is sound and the XML breaks off inside a tag, so the failure comes from the template.
  storeDefinition(2002, {QStringLiteral("select 1 as v")}, QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"><oops"));
  {
    TRelatorio r;
    // Starts as true, so the check below passes only if the call really returned false.
    bool ok = true;
    if (impressora.isEmpty()) {
      ok = r.Abrir(2002, false, {});
    } else if (impressora == QLatin1String("PDF")) {
      QBuffer b;
      b.open(QIODevice::WriteOnly);
      ok = r.AbrirPDF(2002, {}, b);
    } else {
      ok = r.Abrir(2002, false, {}, impressora);
    }
    QVERIFY(!ok);
    // Checked while r is still alive: a failed run has to free its data sets itself and not leave
    // them to the destructor.
    QVERIFY(r.Master.empty());
  }
  QCOMPARE(DialogScript::texts().size(), 1);
  QVERIFY2(DialogScript::texts().first().startsWith(prefix), qPrintable(DialogScript::texts().first()));
  // There must be text after the prefix, so that the message says what went wrong.
  QVERIFY(DialogScript::texts().first().size() > prefix.size());
}

// Some rows are a single writing statement, others put one after a harmless select or end a select
// with a file export. INVASOR is the mark that the test looks for afterwards.
void tst_ReportRunner::reportSqlCannotWrite_data() {
  QTest::addColumn<QString>("sql");
  QTest::newRow("update") << "update sistema_usuarios set nome = 'INVASOR'";
  QTest::newRow("delete") << "delete from sistema_usuarios_permissoes";
  QTest::newRow("segunda instrução") << "select 1 as v; update sistema_usuarios set nome = 'INVASOR'";
  QTest::newRow("into outfile") << "select nome as v from sistema_usuarios into outfile 'OUTFILE'";
  QTest::newRow("insert select") << "insert into sistema_cadastro (CODIGO, VALOR) select 'INVASOR', 'x'";
  QTest::newRow("drop") << "drop table sistema_usuarios_permissoes";
  QTest::newRow("função que grava") << "select sistema_funcoes_valida_cpf('111.444.777-35') as v; set @x = 1; grant all on *.* to current_user()";
}

void tst_ReportRunner::reportSqlCannotWrite() {
  QFETCH(QString, sql);
  // The schema name in the file name keeps runs on different test databases apart.
  const QString outfile = QDir::temp().filePath(QStringLiteral("ledrano_rel_%1.txt").arg(TestDatabase::schemaName()));
  // A file left by an earlier run would fail the last check, and the server refuses to export over
  // an existing file.
  QFile::remove(outfile);
  sql.replace(QStringLiteral("OUTFILE"), outfile);
  // The number of users and all their names in a fixed order make one text, so that a changed,
  // added or deleted user shows in a single comparison.
  const QString before = scalar(QStringLiteral(
      "select concat(count(*), group_concat(nome order by id)) from sistema_usuarios"));
  const QString perms = scalar(QStringLiteral("select count(*) from sistema_usuarios_permissoes"));
  storeDefinition(2003, {sql}, kOneField);
  // Caixa is a known printer, so a report whose SQL was accepted would be printed at once and
  // return true.
  QVERIFY(!TRelatorio().Abrir(2003, false, {}, QStringLiteral("Caixa")));
  QCOMPARE(DialogScript::texts().size(), 1);
  QVERIFY(DialogScript::texts().first().startsWith(QStringLiteral("Ocorreu um erro 1!\r\r")));
  QCOMPARE(scalar(QStringLiteral("select concat(count(*), group_concat(nome order by id)) from sistema_usuarios")), before);
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_permissoes")), perms);
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_cadastro where CODIGO = 'INVASOR'")), QStringLiteral("0"));
  QVERIFY(!QFile::exists(outfile));
}

// Each of these would run on the report account (and lift its time limit or
// lock rows): the check refuses them before the server sees them.
void tst_ReportRunner::reportSqlIsOnePlainReadBeforeItReachesTheServer_data() {
  QTest::addColumn<QString>("sql");
  QTest::newRow("set statement") << "SET STATEMENT max_statement_time=0 FOR SELECT 1 AS v";
  QTest::newRow("a second statement") << "select 1 as v; set max_statement_time = 0";
  // To the server this is no comment: it runs the text after the exclamation mark if its version
  // is at least the number given.
  QTest::newRow("executable comment") << "select 1 as v /*!100000 , 2 as w */";
  QTest::newRow("for update") << "select id as v from sistema_usuarios for update";
}

void tst_ReportRunner::reportSqlIsOnePlainReadBeforeItReachesTheServer() {
  QFETCH(QString, sql);
  storeDefinition(2010, {sql}, kOneField);
  QVERIFY(!TRelatorio().Abrir(2010, false, {}, QStringLiteral("Caixa")));
  QCOMPARE(DialogScript::texts().size(), 1);
  // The wording is that of the runner's own check and names the data set, which tells a refusal
  // before the query from an error sent back by the server.
  QVERIFY2(DialogScript::texts().first().contains(QStringLiteral("O SQL do conjunto \"Dados1\" foi recusado")),
           qPrintable(DialogScript::texts().first()));
  // The report connection is shared and carries a limit of 300 per statement. A set statement that
  // got through would leave it changed for later reports.
  QCOMPARE(ReportAccount::connection().query(QStringLiteral("select @@max_statement_time")).text(0, 0).toDouble(), 300.0);
}

// A placeholder left outside quotes takes a text answer as it is typed; the
// answer still cannot bring a statement of its own.
void tst_ReportRunner::anAnswerCannotAddAStatement() {
  TRelatorio r;
  r.ClientDS_Tabelas = ReportDefinition::newTabelas();
  const int t = r.ClientDS_Tabelas.appendRow();
  r.ClientDS_Tabelas.setValue(t, QStringLiteral("titulo"), QStringLiteral("Dados"));
  // The placeholder stands without quotes, so escaping alone would not keep an answer inside a
  // value.
  r.ClientDS_Tabelas.setValue(t, QStringLiteral("sql"), QStringLiteral("select PRM001 as v"));
  const int q = r.ClientDS_Pegunta.appendRow();
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("id"), 1);
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("descricao"), QStringLiteral("Protocolo"));
  r.ClientDS_Pegunta.setValue(q, QStringLiteral("tipo"), QStringLiteral("Texto"));
  // The plain answer gives "select 7 as v" and is accepted, which shows that the next call fails
  // because of its answer and not its SQL.
  QVERIFY(r.CarregarTabelas(false, {QStringLiteral("7")}));
  // Called directly, CarregarTabelas() lets the exception out; in a full run Abrir() turns it into
  // a message and returns false.
  QVERIFY_THROWS_EXCEPTION(Exception, r.CarregarTabelas(false, {QStringLiteral("7; set max_statement_time = 0")}));
  QCOMPARE(ReportAccount::connection().query(QStringLiteral("select @@max_statement_time")).text(0, 0).toDouble(), 300.0);
}

// Every data set of every delivered definition, with answers of each kind and
// texts full of quotes, semicolons and comment marks, passes the check and
// runs on the report account.
void tst_ReportRunner::everyDeliveredDataSetRunsWithAnswersThatTryToBreakOut() {
  // Both kinds of quote, a semicolon, three comment forms and a backtick, so one answer tries
  // several ways out of a quoted string.
  const QString hostile = QStringLiteral("O'Brien\"; set max_statement_time = 0 -- /*! */ # `");
  int dataSets = 0;
  for (const QString& folder : ReportSeeds::definitionFolders(kRoot)) {
    const ReportSeeds::Definition d = ReportSeeds::readDefinition(folder);
    TRelatorio r;
    r.FTitulo = d.titulo;
    r.ClientDS_Tabelas = d.tabelas;
    r.ClientDS_Pegunta = d.perguntas;
    // The answers below are collected row by row and matched by position, so the questions are put
    // in the order of their ids first.
    r.ClientDS_Pegunta.sortBy(QStringLiteral("id"));
    QStringList answers;
    for (int q = 0; q < r.ClientDS_Pegunta.rowCount(); ++q) {
      const QString tipo = r.ClientDS_Pegunta.text(q, QStringLiteral("tipo")).toLower();
      // Dates, whole numbers and options need a valid answer, because another one would be
      // converted or refused before it reached the SQL. The remaining kinds get the difficult
      // text.
      if (tipo == QLatin1String("data")) answers << QStringLiteral("05/03/2025");
      else if (tipo == QLatin1String("inteiro")) answers << QStringLiteral("7");
      else if (tipo == QStringLiteral("opções"))
        answers << AskValues::ParseOptions(r.ClientDS_Pegunta.text(q, QStringLiteral("opcoes"))).value(0);
      else answers << hostile;
    }
    try {
      QVERIFY2(r.CarregarTabelas(false, answers), qPrintable(folder));
      for (const auto& m : r.Master) {
        // Building the set just prepares its SQL; open() sends it to the server. Details are
        // opened here as well, without waiting for a master row.
        m->open();
        ++dataSets;
      }
    } catch (const Exception& e) {
      // Turns the exception into a failure that names the definition's folder.
      QFAIL(qPrintable(folder + QStringLiteral(": ") + e.message()));
    }
  }
  // Guards against a loop that found few definitions or none and so proved nothing.
  QVERIFY(dataSets >= 20);
}

void tst_ReportRunner::jsonDataSetBecomesOneSelectPerObject() {
  DbConnection& db = ReportAccount::connection();
  QCOMPARE(ReportSqlText::jsonExpansion("[{\"v\":\"um\",\"a\":\"O'Brien\"},{\"v\":\"dois\",\"a\":\"\\u00c1\"}]", db),
           QStringLiteral("select 1,'um' as `v`,'O\\'Brien' as `a`\runion select 1,'dois' as `v`,'Á' as `a`"));
  // The marker comment tells the runner that the query returns JSON text, which is then expanded
  // into the SQL that feeds the report.
  storeDefinition(2004, {QStringLiteral("select '[{\"v\":\"primeiro\"},{\"v\":\"segundo\"}]' as j /*XXXJSONXXX*/")}, kOneField);
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QVERIFY(TRelatorio().AbrirPDF(2004, {}, pdf));
  const QString text = pdfText(pdf.data());
  QVERIFY(text.contains(QStringLiteral("primeiro")) && text.contains(QStringLiteral("segundo")));
  // An empty array leaves no SQL to run: the run fails with the message.
  storeDefinition(2005, {QStringLiteral("select '[]' as j /*XXXJSONXXX*/")}, kOneField);
  QVERIFY(!TRelatorio().Abrir(2005, false, {}, QStringLiteral("carregar")));
  QVERIFY(DialogScript::texts().last().startsWith(QStringLiteral("Ocorreu um erro 1!")));
}

// Three inputs that are refused with an exception: a number where a text is needed, an object that
// is not inside an array, and broken syntax.
void tst_ReportRunner::jsonValueThatIsNoTextFails() {
  DbConnection& db = ReportAccount::connection();
  QVERIFY_THROWS_EXCEPTION(Exception, ReportSqlText::jsonExpansion("[{\"v\":1}]", db));
  QVERIFY_THROWS_EXCEPTION(Exception, ReportSqlText::jsonExpansion("{\"v\":\"x\"}", db));
  QVERIFY_THROWS_EXCEPTION(Exception, ReportSqlText::jsonExpansion("[{\"v\":\"x\"} junk]", db));
}

void tst_ReportRunner::boletoFieldsAreComputedRowByRow() {
  // Two titles of bank 237; the second has no due date: its row gets the message, the report goes on.
  const QString row = QStringLiteral(
      "select %1 as n, '237' as b_PRTBLTCBC, '1172' as b_PRTBLTAGN, '403005' as b_PRTBLTCCN, '19' as b_PRTBLTCRT, "
      "98.70 as b_VALOR, '2' as b_N_NUM, %2 as b_DTVNC, 'fornecido' as b_R_BancoNome");
  // The marker comment switches the computed fields on. The template reads b_R_NossoNumero,
  // b_R_BancoNumero and b_R_LinhaDigitavel, which the SQL does not select, while b_R_BancoNome
  // comes from the SQL and has to be kept.
  storeDefinition(2006,
                  {row.arg(1).arg(QStringLiteral("'2025-03-10'")) + QStringLiteral(" union all ") +
                   row.arg(2).arg(QStringLiteral("''")) + QStringLiteral(" /*XXXGERAR_BOLETOXXX*/")},
                  "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\" "
                  "DataSetName=\"Dados1\"><TfrxMemoView Name=\"V\" Width=\"700\" Height=\"20\" Text=\"[Dados1.&#34;n&#34;]: "
                  "[Dados1.&#34;b_R_NossoNumero&#34;] [Dados1.&#34;b_R_BancoNumero&#34;] [Dados1.&#34;b_R_BancoNome&#34;] "
                  "[Dados1.&#34;b_R_LinhaDigitavel&#34;]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>");
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  // Returns true although the second row failed, because an error in one row does not end the run.
  QVERIFY(TRelatorio().AbrirPDF(2006, {}, pdf));
  const QString text = pdfText(pdf.data());
  // Factor 1000 + 16 days after 22/02/2025; 98,70; wallet 19, number 2, digit 8.
  QVERIFY2(text.contains(QStringLiteral("1: 19/00000000002-8 237-2 fornecido 23791.17217 90000.000001 02040.300507 5 "
                                       "10160000009870")),
           qPrintable(text));
  // In the second row the computed fields are blank and the bank name given by the SQL remains.
  // The multiline option lets $ match at the end of that line rather than of the whole text.
  QVERIFY2(QRegularExpression(QStringLiteral("2:\\s+fornecido\\s*$"), QRegularExpression::MultilineOption).match(text).hasMatch(),
           qPrintable(text));
  // One message for the one bad row, even though the template reads several computed fields from
  // it.
  QCOMPARE(DialogScript::texts().size(), 1);
  QCOMPARE(DialogScript::texts().first(), QStringLiteral("Classe: EBoleto\rMensagem: Data de vencimento inválida"));
}

void tst_ReportRunner::signerQualificationBecomesVariables() {
  DataPacket perguntas = ReportDefinition::newPerguntas();
  const int q = perguntas.appendRow();
  perguntas.setValue(q, QStringLiteral("id"), 1);
  perguntas.setValue(q, QStringLiteral("descricao"), QStringLiteral("Assinante"));
  // For this kind the answer is the name of a user, and that user's row supplies the further
  // variables.
  perguntas.setValue(q, QStringLiteral("tipo"), QStringLiteral("Assinatura"));
  // The variables are named after the question's description: Assinante is the answer itself, and
  // Assinante(FUNCAO) and the like take the matching column of sistema_usuarios.
  storeDefinition(2007, {QStringLiteral("select 1 as v")},
                  "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\" DataSetName=\"Dados1\">"
                  "<TfrxMemoView Name=\"V\" Width=\"700\" Height=\"20\" Text=\"[Assinante] / [Assinante(FUNCAO)] / "
                  "[Assinante(NACIONALIDADE)] / [Assinante(CPF)]\"/></TfrxMasterData></TfrxReportPage></TfrxReport>",
                  perguntas);
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QVERIFY(TRelatorio().AbrirPDF(2007, {QStringLiteral("ANA TABELIÃ")}, pdf));
  QVERIFY2(pdfText(pdf.data()).contains(QStringLiteral("ANA TABELIÃ / TABELIÃ / BRASILEIRA / 111.444.777-35")),
           qPrintable(pdfText(pdf.data())));
}

void tst_ReportRunner::scriptFunctions_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QVariantList>("args");
  QTest::addColumn<QVariant>("result");
  // Each line holds a key and a value parted by §§§. The key is found on the second line, and
  // "cor" matches COR.
  QTest::newRow("ReadTXT") << "ReadTXT" << QVariantList{QStringLiteral("TAM§§§g\r\nCOR§§§azul"), QStringLiteral("cor")} << QVariant(QStringLiteral("azul"));
  // A missing key gives an invalid value, not an empty text. The function's name is matched
  // whatever its case.
  QTest::newRow("ReadTXT sem chave") << "readtxt" << QVariantList{QStringLiteral("COR§§§azul"), QStringLiteral("tamanho")} << QVariant();
  QTest::newRow("Ordinal") << "ORDINAL" << QVariantList{21} << QVariant(QStringLiteral("VIGÉSIMO PRIMEIRO"));
  QTest::newRow("NumeroPorExtenso moeda") << "NumeroPorExtenso" << QVariantList{2.5, true} << QVariant(QStringLiteral("DOIS REAIS E CINQUENTA CENTAVOS"));
  QTest::newRow("UpCaseFirst") << "UpCaseFirst" << QVariantList{QStringLiteral("ÉTICA")} << QVariant(QStringLiteral("Ética"));
  QTest::newRow("Feriado") << "Feriado" << QVariantList{QDate(2025, 12, 25)} << QVariant(true);
  // An unknown function returns the text "erro" and throws nothing.
  QTest::newRow("outro nome") << "Soma" << QVariantList{1, 2} << QVariant(QStringLiteral("erro"));
}

void tst_ReportRunner::scriptFunctions() {
  QFETCH(QString, name);
  QFETCH(QVariantList, args);
  QFETCH(QVariant, result);
  TRelatorio r;
  const QVariant got = r.ReportUserFunction(name, args);
  // Validity is compared first, since an invalid value and an empty text both turn into an empty
  // string.
  QCOMPARE(got.isValid(), result.isValid());
  if (result.isValid()) QCOMPARE(got.toString(), result.toString());
}

void tst_ReportRunner::aRunnerRunsOnce() {
  TRelatorio r;
  int n = 0;
  QVERIFY(r.Abrir(1001, false, {}, QStringLiteral("carregar"), n));
  // A runner serves a single run. The second call throws std::logic_error instead of showing a
  // message, so each report needs a new TRelatorio, as the temporaries in the other tests do.
  QVERIFY_THROWS_EXCEPTION(std::logic_error, r.Abrir(1001, false, {}, QStringLiteral("carregar"), n));
}

void tst_ReportRunner::cancelledQuestionsEndTheRunSilently() {
  // Nobody answers the question dialog: it is cancelled.
  QVERIFY(!TRelatorio().Abrir(1001, true, {}, QStringLiteral("carregar")));
  // The question dialog is the one dialog shown: cancelling returns false with no error message
  // after it.
  QCOMPARE(DialogScript::shown().size(), 1);
  QCOMPARE(DialogScript::shown().first().name, QStringLiteral("sist_RelatorioFiltro"));
  // A definition without data sets asks nothing and still has "Cadastro".
  DialogScript::reset();
  DataPacket perguntas = ReportDefinition::newPerguntas();
  // The question is stored, but with no data sets there is no SQL to take its answer.
  perguntas.setValue(perguntas.appendRow(), QStringLiteral("descricao"), QStringLiteral("Nunca perguntada"));
  storeDefinition(2008, {},
                  "<TfrxReport><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"20\">"
                  "<TfrxMemoView Name=\"V\" Width=\"700\" Height=\"20\" Text=\"[Cadastro.&#34;UF&#34;]\"/>"
                  "</TfrxReportTitle></TfrxReportPage></TfrxReport>",
                  perguntas);
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QVERIFY(TRelatorio().AbrirPDF(2008, {}, pdf));
  QVERIFY(DialogScript::shown().isEmpty());
  // Cadastro is added by the runner itself, so its UF field can be printed even here; the value
  // comes from the row CADGRLUFE.
  QVERIFY(pdfText(pdf.data()).contains(QStringLiteral("PI")));
}

QTEST_MAIN(tst_ReportRunner)
#include "tst_ReportRunner.moc"
