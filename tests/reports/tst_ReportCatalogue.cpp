// The report catalogue "Módulo de Impressão", the definition editor and the
// designer against the real database: groups of buttons, the configuration
// face behind its right, deleting only the office's definitions, the
// editor's copies, "Gerar consulta", and a report designed from nothing,
// stored, printed, and stored again unchanged.
#include "SourceTree.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "common/FocusKeys.h"
#include "common/PdfBytes.h"
#include "common/ReportDatabase.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/data/CadastroCache.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/definitions/ReportQueryBuilder.h"
#include "reports/designer/ExpressionEditor.h"
#include "reports/designer/ReportDesigner.h"
#include "core/settings/sist_Configuracoes_Unit.h"
#include "common/ReportPdf.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportSeeds.h"
#include "reports/runner/sist_Relatorio_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"
#include "reports/windows/sist_RelatorioDesign_Unit.h"

namespace {
// Drives the report windows as a user would, against a real database filled with test definitions.
// Helpers insert definitions, trigger actions, drag on the designer's sheet and read values back
// with plain SQL. Because the dialogs are modal, each test queues its answers in DialogScript
// before the click that opens them, and the callbacks run in that order as the windows appear. The
// database, the users and the inserted definitions are shared by all tests, which mostly keep
// apart through their own module texts and id ranges. Some later tests build on what earlier ones
// stored.
QString scalar(const QString& sql) {
  TQryCONSULTA q;
  q.setSQL(sql);
  q.open();
  return q.isEmpty() ? QString() : q.field(0).asString();
}

// Inserts straight into the table, without the editor. The id also serves as ordem, so definitions
// list in the order of their ids. Unless told otherwise they are visible and belong to the office,
// which makes them deletable.
void addDefinition(int id, const QString& local, const QString& grupo, const QString& titulo, const QString& exibir = QStringLiteral("SIM"),
                   const QString& origem = QStringLiteral("Cartório")) {
  TQrySCRIPT s;
  s.setSQL(QStringLiteral("insert into sistema_relatorios (id, local, grupo, titulo, exibir, origem, ordem, xmlDB, xmlPergunta, xmlReport)"
                          " values (:id, :l, :g, :t, :e, :o, :id, :db, :p, :r)"));
  s.setParam(QStringLiteral("id"), id);
  s.setParam(QStringLiteral("l"), local);
  s.setParam(QStringLiteral("g"), grupo);
  s.setParam(QStringLiteral("t"), titulo);
  s.setParam(QStringLiteral("e"), exibir);
  s.setParam(QStringLiteral("o"), origem);
  // The three definition columns hold compressed XML. New, empty tables and questions are enough
  // for the catalogue, which needs no printable report here.
  s.setParam(QStringLiteral("db"), ReportBlob::compress(ReportDefinition::newTabelas().write()));
  s.setParam(QStringLiteral("p"), ReportBlob::compress(ReportDefinition::newPerguntas().write()));
  s.setParam(QStringLiteral("r"), ReportBlob::compress("<TfrxReport><TfrxReportPage Name=\"Page1\"/></TfrxReport>"));
  s.execute();
}

template <class T>
T* child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(QLatin1String(name));
  if (!c) qWarning("no child %s", name);
  return c;
}

// Finds the action by object name anywhere below the widget. QVERIFY2 leaves just this helper when
// the name is wrong: the test is marked as failed, but its next lines still run.
void triggerAction(QWidget& w, const char* name) {
  QAction* a = w.findChild<QAction*>(QLatin1String(name));
  QVERIFY2(a, name);
  a->trigger();
}

// Drags with the left button on the designer's sheet between two points in units.
void dragOnSheet(TReportDesigner& d, QPointF fromUnits, QPointF toUnits) {
  DesignSheet* sheet = d.Folha;
  const QPoint a = sheet->toPixels(fromUnits).toPoint(), b = sheet->toPixels(toUnits).toPoint();
  QTest::mousePress(sheet, Qt::LeftButton, Qt::NoModifier, a);
  // A move event has no button of its own, but must report the left one as held for the sheet to
  // take it as a drag. sendEvent delivers it at once, before the release below.
  QMouseEvent move(QEvent::MouseMove, QPointF(b), sheet->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(sheet, &move);
  QTest::mouseRelease(sheet, Qt::LeftButton, Qt::NoModifier, b);
}

// Rows are found by the attribute name kept as user data in the first column, not by the caption
// shown. The value goes into the combo box if the row has one and otherwise into the cell.
void setPropertyRow(TReportDesigner& d, const QString& attribute, const QString& value) {
  for (int r = 0; r < d.Propriedades->rowCount(); ++r) {
    if (d.Propriedades->item(r, 0)->data(Qt::UserRole).toString() != attribute) continue;
    if (auto* combo = qobject_cast<QComboBox*>(d.Propriedades->cellWidget(r, 1))) combo->setCurrentText(value);
    else d.Propriedades->item(r, 1)->setText(value);
    // Lets queued updates run before the caller looks at the document. The function then returns,
    // without touching rows that those updates may have changed.
    QCoreApplication::processEvents();
    return;
  }
  QFAIL(qPrintable(QStringLiteral("no property row ") + attribute));
}

// Returns the column as stored, still compressed, so that callers can compare byte for byte.
QByteArray storedTemplate(int id) {
  TQryCONSULTA q;
  q.setSQL(QStringLiteral("select xmlReport from sistema_relatorios where id = %1").arg(id));
  q.open();
  return q.field(0).asBytes();
}
}  // namespace

// Qt runs the slots in the order declared here, and that order matters: the test of the
// configuration face lists the "Grupos" definitions added by the first test, and the pictures
// prefer the report designed before them.
class tst_ReportCatalogue : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void groupsShowFiveButtonsALine();
  void theModuleTextIsAPattern();
  void theConfigurationFaceNeedsTheRight();
  void onlyOfficeDefinitionsAreDeleted();
  void aNewDefinitionOpensEmptyAndCancelStoresNothing();
  void editingASystemDefinitionStoresAnOfficeCopy();
  void generatedQueryQuotesNamesAndEscapesValues_data();
  void generatedQueryQuotesNamesAndEscapesValues();
  void generatedQueryRunsAndKeepsInjectedTextAValue();
  void aReportDesignedFromNothingIsStoredPrintedAndKeptByteForByte();
  void theLayoutModelKeepsItsTitleThroughTheDesigner();
  void designerPictures();

 private:
  // One data module, with its connection, serves the whole run. initTestCase opens it and
  // cleanupTestCase closes it.
  std::unique_ptr<Tsist_DModule> dm_;
  QTemporaryDir dir_;
};

void tst_ReportCatalogue::initTestCase() {
  dm_ = ReportDatabase::open(dir_.path(), SourceTree::root());
  QVERIFY(dm_->DATABASE.isConnected());
  dm_->DATABASE.exec(QStringLiteral("create table pessoas (id int primary key, nome varchar(60), cidade varchar(60), valor decimal(12,2))"));
  // The report account reads the tables the schema tool saw; as that tool does, give it this one too.
  ReportAccount::ensure(dm_->DATABASE, TestDatabase::schemaName(), *dm_->ConfigIni);
  // The apostrophe in the second name is there for the query and printing tests. User 10 is a
  // MASTER and user 11 has the low level that the authorisation test needs.
  ExecInTransaction(QStringLiteral(
      "insert into pessoas values (1, 'ANA DE SOUSA', 'Teresina', 10.5), (2, 'BRUNO D''ÁVILA', 'Parnaíba', 20), (3, 'CARLA LIMA', 'Picos', 0);"
      "insert into sistema_usuarios (id, nome, nick, funcao, nivel) values (10, 'ANA TABELIÃ', 'ana', 'TABELIÃ', 'MASTER'),"
      " (11, 'BRUNO', 'bruno', 'ESCREVENTE', 'NIVEL1');"));
  InstallDialogKit();
  InstallReportWindows();
}

void tst_ReportCatalogue::cleanupTestCase() {
  ReportDatabase::close(dm_);
}

// Runs before each test. It drops answers and records left in the script and logs user 10 in
// again, so a test that switches to user 11 does not affect the next.
void tst_ReportCatalogue::init() {
  DialogScript::reset();
  DialogScript::setModalLoop(true);
  dm_->UsuarioID = 10;
  dm_->UsuarioNick = QStringLiteral("ana");
}

void tst_ReportCatalogue::groupsShowFiveButtonsALine() {
  for (int i = 1; i <= 7; ++i) addDefinition(5000 + i, QStringLiteral("Grupos"), QStringLiteral("A"), QStringLiteral("Relatório %1").arg(i));
  addDefinition(5010, QStringLiteral("Grupos"), QStringLiteral("B"), QStringLiteral("Outro"));
  // Stored with exibir "NÃO": the rows further down expect it in the grid but not among the
  // buttons.
  addDefinition(5011, QStringLiteral("Grupos"), QStringLiteral("B"), QStringLiteral("Escondido"), QStringLiteral("NÃO"));
  Tsist_Relatorio w;
  w.FLocal = QStringLiteral("Grupos");
  w.ListarRelatorios(w.FLocal);
  QCOMPARE(w.panels().size(), 2);
  QCOMPARE(w.panels()[0]->caption(), QStringLiteral("A"));
  const QList<QToolButton*> a = w.panels()[0]->body()->findChildren<QToolButton*>();
  QCOMPARE(a.size(), 7);
  // Buttons are 100 wide and 75 high. The fifth starts at 4 * 100 and the sixth begins a second
  // line at 90, which leaves a gap of 15.
  QCOMPARE(a[4]->geometry(), QRect(400, 0, 100, 75));
  QCOMPARE(a[5]->geometry(), QRect(0, 90, 100, 75));
  QCOMPARE(a[6]->geometry(), QRect(100, 90, 100, 75));
  // The second line starts at 90, its buttons take 75 and 25 remain below, giving a height of 190.
  QCOMPARE(w.panels()[0]->property("panelHeight").toInt(), 90 + 75 + 25);
  // The tag carries the definition's id, which ties a button to its report.
  QCOMPARE(a[0]->property("tag").toInt(), 5001);
  QVERIFY(!a[0]->icon().isNull());  // no stored icon: the default one
  // Only the first group is open; opening another closes it.
  QVERIFY(!w.panels()[0]->collapsed());
  QVERIFY(w.panels()[1]->collapsed());
  QTest::mouseClick(w.panels()[1]->header(), Qt::LeftButton);
  QVERIFY(w.panels()[0]->collapsed());
  QVERIFY(!w.panels()[1]->collapsed());
  // The hidden definition has no button but a grid row.
  QCOMPARE(w.panels()[1]->body()->findChildren<QToolButton*>().size(), 1);
  // Seven and one visible definitions plus the hidden one. The hidden one has the highest ordem
  // and so comes last, at index 8.
  QCOMPARE(w.DBGrid1->rowCount(), 9);
  QCOMPARE(w.DBGrid1->item(8, 2)->text(), QStringLiteral("Escondido"));
}

void tst_ReportCatalogue::theModuleTextIsAPattern() {
  // The real-estate module's own delivered reports match the pattern too.
  const int delivered = scalar(QStringLiteral("select count(*) from sistema_relatorios where local like 'RI%'")).toInt();
  // With the pattern "RI%" this one and RIX match, while XRI does not because the text must begin
  // with RI. That is the + 2 below.
  addDefinition(5101, QStringLiteral("RI_Talao"), QStringLiteral("G"), QStringLiteral("Talão"));
  addDefinition(5102, QStringLiteral("RIX"), QStringLiteral("G"), QStringLiteral("Outro RI"));
  addDefinition(5103, QStringLiteral("XRI"), QStringLiteral("G"), QStringLiteral("Não é RI"));
  Tsist_Relatorio w;
  // isVisible() is true only when the parents are shown too, so the label could not be checked in
  // a window that was not open.
  w.show();
  auto* none = w.findChild<QLabel*>(QStringLiteral("lbSemRelatorios"));
  QVERIFY(none);
  w.ListarRelatorios(QStringLiteral("RI%"));
  QCOMPARE(w.DBGrid1->rowCount(), delivered + 2);
  QVERIFY(!none->isVisible());
  // A module without reports says so instead of a blank box.
  w.ListarRelatorios(QStringLiteral("Nenhum"));
  QCOMPARE(w.DBGrid1->rowCount(), 0);
  QVERIFY(w.panels().isEmpty());
  QVERIFY(none->isVisible());
  QCOMPARE(none->text(), QStringLiteral("Não há relatórios para este módulo."));
  QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_relatorios_nenhum.png"))));
  // A quote in the module text is a value, not SQL.
  w.ListarRelatorios(QStringLiteral("x' or '1'='1"));
  QCOMPARE(w.DBGrid1->rowCount(), 0);
}

void tst_ReportCatalogue::theConfigurationFaceNeedsTheRight() {
  dm_->UsuarioID = 11;
  dm_->UsuarioNick = QStringLiteral("bruno");
  Tsist_Relatorio w;
  w.ListarRelatorios(QStringLiteral("Grupos"));
  w.show();
  // Without the right the authorisation dialog asks; giving up keeps the buttons.
  DialogScript::pushClick(QStringLiteral("btCancelar"));
  QTest::mouseClick(w.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(5, 5));
  QCOMPARE(DialogScript::shown().size(), 1);
  QCOMPARE(DialogScript::shown()[0].name, QStringLiteral("sist_LoginPermissao"));
  // isHidden() tells whether the panel itself was hidden, whatever the state of its parents.
  QVERIFY(w.PanelConfiguracoes->isHidden());
  // A plain click does nothing.
  QTest::mouseClick(w.Panel1, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
  QVERIFY(w.PanelConfiguracoes->isHidden());
  // The right is granted while the window is open. The next click must find it, so it is looked up
  // at the click and not remembered from the refusal.
  ExecInTransaction(QStringLiteral("insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) values (11, '%1', 'S')")
                        .arg(Tsist_Relatorio::kPermissao));
  QTest::mouseClick(w.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(5, 5));
  // Still one dialog in the record, the refused one: with the right nothing is asked.
  QCOMPARE(DialogScript::shown().size(), 1);
  QVERIFY(!w.PanelConfiguracoes->isHidden());
  QVERIFY(w.PanelRelatorios->isHidden());
  // Back to the buttons needs nothing.
  QTest::mouseClick(w.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(5, 5));
  QVERIFY(w.PanelConfiguracoes->isHidden());
  // Takes the right away again, so user 11 is left as initTestCase created it.
  ExecInTransaction(QStringLiteral("delete from sistema_usuarios_permissoes where usuario_id = 11"));
}

void tst_ReportCatalogue::onlyOfficeDefinitionsAreDeleted() {
  addDefinition(5201, QStringLiteral("Apagar"), QStringLiteral("G"), QStringLiteral("Do sistema"), QStringLiteral("SIM"), QStringLiteral("Sistema"));
  addDefinition(5202, QStringLiteral("Apagar"), QStringLiteral("G"), QStringLiteral("Do cartório"));
  Tsist_Relatorio w;
  w.FLocal = QStringLiteral("Apagar");
  w.ListarRelatorios(w.FLocal);
  // Rows follow ordem, so the first is 5201, the system's definition, and the second is 5202, the
  // office's.
  w.DBGrid1->setCurrentCell(0, 0);
  w.btapagarClick();
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Relatórios do sistema não podem ser apagados."));
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_relatorios where id = 5201")), QStringLiteral("1"));
  // "No" keeps it, "yes" deletes it.
  w.DBGrid1->setCurrentCell(1, 0);
  // The same row is tried twice, and the answer alone decides. After "No" the selection still
  // stands, so the second click needs no new one.
  DialogScript::pushClick(QStringLiteral("BtNAO"));
  w.btapagarClick();
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_relatorios where id = 5202")), QStringLiteral("1"));
  DialogScript::pushClick(QStringLiteral("BtSIM"));
  w.btapagarClick();
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Apagar o relatório \"Do cartório\"?"));
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_relatorios where id = 5202")), QStringLiteral("0"));
  // The list follows the deletion without being loaded again by the test: just the system's
  // definition is left.
  QCOMPARE(w.DBGrid1->rowCount(), 1);
}

void tst_ReportCatalogue::aNewDefinitionOpensEmptyAndCancelStoresNothing() {
  const QString before = scalar(QStringLiteral("select count(*) from sistema_relatorios"));
  // QVERIFY inside the callback leaves just the callback. This flag shows, once the editor has
  // closed, that it ran to its end.
  bool checked = false;
  DialogScript::push([&checked](QDialog& d) {
    auto& e = static_cast<Tsist_RelatorioDesign&>(d);
    QVERIFY(e.edTitulo->text().isEmpty());
    QCOMPARE(e.edLayout->currentItem()->text(), QStringLiteral("Personalizado"));
    QVERIFY(e.edLayout->count() >= 2);  // and the models
    QVERIFY(!e.CheckBoxExibir->isChecked());
    QVERIFY(e.edIcone->pixmap().isNull());
    QCOMPARE(e.DBGridTabelas->rowCount(), 0);
    QCOMPARE(e.DBGridPergunta->rowCount(), 0);
    // The title is typed through key events and not set directly, so the field goes through the
    // same path as with a user.
    e.edTitulo->setFocus();
    FocusKeys::typeText(QStringLiteral("Não fica"));
    QCOMPARE(e.edTitulo->text(), QStringLiteral("Não fica"));
    checked = true;
    DialogScript::click(e.btnFechar);
  });
  ReportDefinition def;
  // The definition is given a function that builds its editor, and asks for the window when it
  // needs one. It returns false when the editor is closed without saving.
  QVERIFY(!def.Novo(QStringLiteral("Novo"), [&def] { return std::make_unique<Tsist_RelatorioDesign>(def); }));
  QVERIFY(checked);
  // The typed title stayed in the window: closing must not carry it into the definition either.
  QVERIFY(def.FTitulo.isEmpty());
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_relatorios")), before);
  // The confirmation was never asked.
  for (const DialogScript::Shown& s : DialogScript::shown()) QVERIFY(s.kind != QLatin1String("question"));
}

void tst_ReportCatalogue::editingASystemDefinitionStoresAnOfficeCopy() {
  Tsist_Relatorio w;
  w.FLocal = QStringLiteral("sist_LoginUsuarios");
  w.ListarRelatorios(w.FLocal);
  QCOMPARE(w.DBGrid1->rowCount(), 1);
  // Read before the editor opens, to compare with the template of the copy later.
  const QByteArray original = storedTemplate(1001);
  // Runs inside the editor when bteditarClick opens it. The title is replaced by selecting all of
  // it and typing over.
  DialogScript::push([](QDialog& d) {
    auto& e = static_cast<Tsist_RelatorioDesign&>(d);
    QCOMPARE(e.edTitulo->text(), QStringLiteral("Usuários e permissões"));
    QCOMPARE(e.edLayout->currentItem()->text(), QStringLiteral("Modelo Padrão"));
    QVERIFY(e.DBGridTabelas->rowCount() >= 1);
    e.edTitulo->selectAll();
    e.edTitulo->setFocus();
    FocusKeys::typeText(QStringLiteral("Usuários (cópia)"));
    DialogScript::click(e.btnSalvar);
  });
  // Answers the confirmation that follows the save button. It stands second in the queue because
  // that question comes after the editor's callback.
  DialogScript::pushClick(QStringLiteral("BtSIM"));
  w.DBGrid1->setCurrentCell(0, 0);
  w.bteditarClick();
  QVERIFY(DialogScript::texts().contains(QStringLiteral("Confirmar alterações?")));
  // The list keeps one row, with the new title; the database has both.
  QCOMPARE(w.DBGrid1->rowCount(), 1);
  QCOMPARE(w.DBGrid1->item(0, 2)->text(), QStringLiteral("Usuários (cópia)"));
  QCOMPARE(scalar(QStringLiteral("select titulo from sistema_relatorios where id = 1001")), QStringLiteral("Usuários e permissões"));
  const QString copy = scalar(QStringLiteral("select id from sistema_relatorios where titulo = 'Usuários (cópia)' and origem = 'Cartório'"));
  QVERIFY(!copy.isEmpty());
  // Not designed: the template is stored as it was.
  QCOMPARE(ReportBlob::decompress(storedTemplate(copy.toInt())), ReportTemplate::read(ReportBlob::decompress(original)).write());
  // Loading from the database shows both rows. The single row before this was the window's own
  // list, where the copy had taken the place of the system's definition.
  w.ListarRelatorios(w.FLocal);
  QCOMPARE(w.DBGrid1->rowCount(), 2);
  // Removes the copy, so that this module again lists just the delivered report.
  ExecInTransaction(QStringLiteral("delete from sistema_relatorios where id = ") + copy);
}

// The last column is the text expected after "WHERE 1". An empty connective becomes "and".
void tst_ReportCatalogue::generatedQueryQuotesNamesAndEscapesValues_data() {
  QTest::addColumn<QString>("operador");
  QTest::addColumn<QString>("valor");
  QTest::addColumn<QString>("grupo");
  QTest::addColumn<QString>("condition");
  QTest::newRow("igual") << "Igual á" << "ANA" << "" << " and `nome` = 'ANA'";
  QTest::newRow("menor ou igual") << "Menor ou Igual á" << "5" << "or" << " or `nome` <= '5'";
  QTest::newRow("diferente") << "Diferente de" << "x" << "" << " and `nome` <> 'x'";
  QTest::newRow("começa") << "Começa Por" << "AN" << "" << " and `nome` Like 'AN%'";
  QTest::newRow("termina") << "Termina Por" << "NA" << "" << " and `nome` Like '%NA'";
  QTest::newRow("contém") << "Contém" << "N" << "" << " and `nome` Like '%N%'";
  // The list is split at the commas and each piece is trimmed and quoted by itself: "a, b" becomes
  // ('a', 'b').
  QTest::newRow("contido em") << "Contido Em" << "a, b" << "" << " and `nome` in ('a', 'b')";
  // The quotes in the value are escaped with a backslash, so the whole text remains one string
  // literal.
  QTest::newRow("quote escaped") << "Igual á" << "x' or '1'='1" << "" << " and `nome` = 'x\\' or \\'1\\'=\\'1'";
  // A placeholder is put in double quotes, unlike ordinary values, and the placeholder itself
  // stays in the text unchanged.
  QTest::newRow("placeholder") << "Igual á" << "PRM001" << "" << " and `nome` = \"PRM001\"";
  // A connective that opens a parenthesis gets its closing one after the condition. The percent
  // signs go inside the quotes, round the placeholder.
  QTest::newRow("placeholder like") << "Contém" << "PRM002" << "and (" << " and ( `nome` Like \"%PRM002%\")";
}

void tst_ReportCatalogue::generatedQueryQuotesNamesAndEscapesValues() {
  QFETCH(QString, operador);
  QFETCH(QString, valor);
  QFETCH(QString, grupo);
  QFETCH(QString, condition);
  DataPacket fields = ReportDefinition::newFields();
  int r = fields.appendRow();
  fields.setValue(r, QStringLiteral("nome"), QStringLiteral("nome"));
  // The title becomes the column's alias, so its apostrophe has to be escaped just like one in a
  // value.
  fields.setValue(r, QStringLiteral("titulo"), QStringLiteral("Nome d'ele"));
  DataPacket filtros = ReportDefinition::newFiltros();
  r = filtros.appendRow();
  filtros.setValue(r, QStringLiteral("grupo"), grupo);
  filtros.setValue(r, QStringLiteral("field"), QStringLiteral("nome"));
  filtros.setValue(r, QStringLiteral("operador"), operador);
  filtros.setValue(r, QStringLiteral("valor"), valor);
  const QString sql = ReportQueryBuilder::generate(QStringLiteral("pessoas"), fields, filtros, ReportAccount::connection());
  // Lines end in a carriage return alone. "WHERE 1" is true for every row and lets each condition
  // begin with its own connective, the first included.
  QCOMPARE(sql, QStringLiteral("SELECT \r`nome` as 'Nome d\\'ele'\rFROM `pessoas`\rWHERE 1") + condition);
}

void tst_ReportCatalogue::generatedQueryRunsAndKeepsInjectedTextAValue() {
  DbConnection& db = ReportAccount::connection();
  DataPacket fields = ReportQueryBuilder::fieldsOfTable(QStringLiteral("pessoas"), db);
  // The fields come in the table's order: id, nome, cidade, valor. Index 0 is therefore the
  // integer and index 3 the decimal.
  QCOMPARE(fields.rowCount(), 4);
  QCOMPARE(fields.text(1, QStringLiteral("nome")), QStringLiteral("nome"));
  QCOMPARE(fields.text(0, QStringLiteral("tipo")), QStringLiteral("Inteiro"));
  QCOMPARE(fields.text(3, QStringLiteral("tipo")), QStringLiteral("Númerico"));
  DataPacket filtros = ReportDefinition::newFiltros();
  const int r = filtros.appendRow();
  filtros.setValue(r, QStringLiteral("field"), QStringLiteral("nome"));
  filtros.setValue(r, QStringLiteral("operador"), QStringLiteral("Igual á"));
  filtros.setValue(r, QStringLiteral("valor"), QStringLiteral("x' or '1'='1"));
  // If the quotes broke out of the value, the condition would be true for all three people. As a
  // plain value it matches nobody.
  QCOMPARE(db.query(ReportQueryBuilder::generate(QStringLiteral("pessoas"), fields, filtros, db)).rowCount(), 0);
  // The counterpart: a real name with an apostrophe must still be found, so escaping has not
  // altered the value being compared.
  filtros.setValue(r, QStringLiteral("valor"), QStringLiteral("BRUNO D'ÁVILA"));
  QCOMPARE(db.query(ReportQueryBuilder::generate(QStringLiteral("pessoas"), fields, filtros, db)).rowCount(), 1);
  // A connective that is not one is refused, and a table name cannot break out.
  filtros.setValue(r, QStringLiteral("grupo"), QStringLiteral("; drop table pessoas; --"));
  QVERIFY_THROWS_EXCEPTION(Exception, ReportQueryBuilder::generate(QStringLiteral("pessoas"), fields, filtros, db));
  // A dot separates schema and table, each quoted by itself, and a backtick inside a name is
  // doubled.
  QCOMPARE(ReportQueryBuilder::quoteIdentifier(QStringLiteral("a`b.c")), QStringLiteral("`a``b`.`c`"));
}

void tst_ReportCatalogue::aReportDesignedFromNothingIsStoredPrintedAndKeptByteForByte() {
  QString memoName;
  // The editor: title, group, a data set over the seeded table, then "Desenhar".
  auto editor = [](QDialog& d) {
    auto* ep = qobject_cast<Tsist_RelatorioDesign*>(&d);
    QVERIFY(ep);
    auto& e = *ep;
    e.edTitulo->setFocus();
    FocusKeys::typeText(QStringLiteral("Lista de pessoas"));
    e.edGrupo->setEditText(QStringLiteral("Cadastros"));
    // The space key toggles the focused box, which starts unchecked in a new definition.
    e.CheckBoxExibir->setFocus();
    FocusKeys::key(Qt::Key_Space);
    QVERIFY(e.CheckBoxExibir->isChecked());
    e.PageControl->setCurrentIndex(1);
    triggerAction(e, "DBNavigatorTabelas_Inserir");
    QCOMPARE(e.DBGridTabelas->rowCount(), 1);
    // The name given here is the one the designer lists among its data sets and the one used in
    // [pessoas."nome"].
    e.DBGridTabelas->item(0, 0)->setText(QStringLiteral("pessoas"));
    e.PageControl->setCurrentIndex(0);
    e.SynMemoQuery->setFocus();
    FocusKeys::typeText(QStringLiteral("select nome, cidade from pessoas order by id"));
    // Opens the designer, whose callback is next in the queue.
    DialogScript::click(e.btnDesenhar);
  };
  // The designer: title and master data bands, a field text and a line.
  auto designer = [&memoName](QDialog& dlg) {
    auto* dp = qobject_cast<TReportDesigner*>(&dlg);
    QVERIFY(dp);
    auto& d = *dp;
    QCOMPARE(d.document().bandCount(), 0);
    QVERIFY(d.data().dataSets.contains(QStringLiteral("pessoas")));
    triggerAction(d, "acBanda_ReportTitle");
    triggerAction(d, "acBanda_MasterData");
    QCOMPARE(d.document().bandCount(), 2);
    // The band just added is the selected one, so the property row set below belongs to the master
    // data band.
    QCOMPARE(d.selectedBand(), 1);
    setPropertyRow(d, QStringLiteral("DataSetName"), QStringLiteral("pessoas"));
    QCOMPARE(d.document().band(1).attribute(QStringLiteral("DataSetName")), QStringLiteral("pessoas"));
    // Taken once both bands exist. The tops place each band on the sheet, and the drags below are
    // measured from them.
    const QList<double> tops = d.document().displayTops();
    // A text drawn in the master band, snapped to the millimetre grid.
    triggerAction(d, "acTexto");
    dragOnSheet(d, QPointF(2, tops[1] + 1), QPointF(300, tops[1] + 19));
    QCOMPARE(d.selection().size(), 1);
    memoName = d.selection().first();
    QCOMPARE(d.document().bandOfObject(memoName), 1);
    const QRectF r = d.document().objectRect(memoName);
    // The drag started at 2 units, and the left edge must be where snapping puts that. Both sides
    // go through number(), so they compare as the text of the number and not as raw doubles.
    QCOMPARE(DesignDocument::number(r.left()), DesignDocument::number(DesignDocument::snap(2, 1)));
    // Its text through the expression editor (answered below).
    QTest::mouseDClick(d.Folha, Qt::LeftButton, Qt::NoModifier, d.Folha->toPixels(QPointF(20, tops[1] + 8)).toPoint());
    QCOMPARE(d.document().object(memoName)->attribute(QStringLiteral("Text")), QStringLiteral("Nome: [pessoas.\"nome\"]"));
    // A line across the title band.
    triggerAction(d, "acLinha");
    // The drag ends one unit lower than it began. The line is levelled to a height of exactly
    // zero.
    dragOnSheet(d, QPointF(0, tops[0] + 30), QPointF(400, tops[0] + 31));
    // value(0) gives an empty name instead of asserting when the drag selected nothing.
    const QString line = d.selection().value(0);
    QCOMPARE(ReportTemplate::objectKindOf(d.document().object(line)->tag), ObjectKind::Line);
    QCOMPARE(d.document().objectRect(line).height(), 0.0);
    // A title text, undone and done again.
    triggerAction(d, "acTexto");
    dragOnSheet(d, QPointF(0, tops[0] + 2), QPointF(400, tops[0] + 22));
    const QString title = d.selection().value(0);
    setPropertyRow(d, QStringLiteral("Text"), QStringLiteral("PESSOAS CADASTRADAS"));
    // One undo takes back the text but not the drawing: the object is still there, with its text
    // empty.
    triggerAction(d, "acDesfazer");
    QVERIFY(d.document().object(title)->attribute(QStringLiteral("Text")).isEmpty());
    triggerAction(d, "acRefazer");
    QCOMPARE(d.document().object(title)->attribute(QStringLiteral("Text")), QStringLiteral("PESSOAS CADASTRADAS"));
    triggerAction(d, "acSalvar");
    // Saving sets this flag while the designer stays open. It is then closed with reject(), and
    // the drawing still reaches the stored report.
    QVERIFY(d.Salvo);
    d.reject();
  };
  // The expression editor: text typed, and a field chosen from the tree.
  auto expression = [](QDialog& x) {
    auto* edp = qobject_cast<TExpressionEditor*>(&x);
    QVERIFY(edp);
    auto& ed = *edp;
    // The editor opens with the cursor in the text box, so typing can start without a click.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed.Texto));
    FocusKeys::typeText(QStringLiteral("Nome: "));
    QTreeWidgetItem* ds = ed.Arvore->topLevelItem(0)->child(0);
    QCOMPARE(ds->text(0), QStringLiteral("pessoas"));
    ed.Arvore->expandItem(ds);
    QTreeWidgetItem* nome = ds->child(0);
    QCOMPARE(nome->text(0), QStringLiteral("nome"));
    ed.Arvore->setFocus();
    ed.Arvore->setCurrentItem(nome);
    // Return on a field of the tree inserts it at the cursor, after "Nome: ", which gives Nome:
    // [pessoas."nome"].
    FocusKeys::key(Qt::Key_Return);
    DialogScript::click(ed.btOk);
  };
  // The catalogue: the configuration face, "Novo", and the new definition listed.
  bool listed = false;
  DialogScript::push([&](QDialog& dlg) {
    auto& w = static_cast<Tsist_Relatorio&>(dlg);
    QTest::mouseClick(w.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(4, 4));
    QVERIFY(!w.PanelConfiguracoes->isHidden());
    // The answers for "Novo" in the order the windows appear: editor, designer, expression editor,
    // the editor once more after the designer, and the confirmation. Queueing them in another
    // order would hand a window to the wrong callback.
    DialogScript::push(editor);
    DialogScript::push(designer);
    DialogScript::push(expression);
    DialogScript::push([](QDialog& d) {
      auto* e = qobject_cast<Tsist_RelatorioDesign*>(&d);
      QVERIFY(e);
      DialogScript::click(e->btnSalvar);
    });
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    DialogScript::click(w.novo);
    listed = w.DBGrid1->rowCount() == 1 && w.DBGrid1->item(0, 2)->text() == QLatin1String("Lista de pessoas") &&
             w.panels().size() == 1 && w.panels()[0]->caption() == QLatin1String("Cadastros");
    // Escape closes the catalogue. Until then AbrirModuloImpressao does not return.
    FocusKeys::key(Qt::Key_Escape);
  });
  AbrirModuloImpressao(QStringLiteral("Pessoas"));
  QVERIFY(DialogScript::texts().contains(QStringLiteral("Confirmar novo relatório?")));
  QVERIFY(listed);
  const int id = scalar(QStringLiteral("select id from sistema_relatorios where titulo = 'Lista de pessoas'")).toInt();
  QVERIFY(id > 0);
  // Five columns in one comparison. concat gives null if one of them is null, so a column left
  // unset fails here too.
  QCOMPARE(scalar(QStringLiteral("select concat(local, '/', grupo, '/', exibir, '/', origem, '/', layout) from sistema_relatorios where id = %1").arg(id)),
           QStringLiteral("Pessoas/Cadastros/SIM/Cartório/Personalizado"));

  // The runner prints it with the table's rows.
  {
    QByteArray pdf;
    QBuffer buf(&pdf);
    buf.open(QIODevice::WriteOnly);
    TRelatorio r;
    // The report is written to memory. The empty braces pass no answers, as this definition has no
    // questions.
    QVERIFY(r.AbrirPDF(id, {}, buf));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("PESSOAS CADASTRADAS")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nome: ANA DE SOUSA")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nome: BRUNO D'ÁVILA")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Nome: CARLA LIMA")), qPrintable(text));
  }

  // Opened again, designed without edits and saved: the stored template is unchanged to the byte.
  const QByteArray stored = storedTemplate(id);
  // Also clears the record of dialogs shown, so the text checked below must come from this round.
  DialogScript::reset();
  DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<Tsist_RelatorioDesign&>(d).btnDesenhar); });
  DialogScript::push([](QDialog& d) {
    auto& ds = static_cast<TReportDesigner&>(d);
    QCOMPARE(ds.document().bandCount(), 2);
    triggerAction(ds, "acSalvar");
    ds.reject();
  });
  DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<Tsist_RelatorioDesign&>(d).btnSalvar); });
  DialogScript::pushClick(QStringLiteral("BtSIM"));
  ReportDefinition def;
  def.Editar(id, [&def] { return std::make_unique<Tsist_RelatorioDesign>(def); });
  QVERIFY(DialogScript::texts().contains(QStringLiteral("Confirmar alterações?")));
  // An office definition is updated in place: still one row, where editing a system definition
  // stores a copy.
  QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_relatorios where titulo = 'Lista de pessoas'")), QStringLiteral("1"));
  QCOMPARE(storedTemplate(id), stored);
}

// The settings form's "Relatório": the real designer opens on the layout
// model, is closed unchanged by Escape, and "Sim" saves it; the model keeps
// its title, so reports still find it and print the office's heading.
void tst_ReportCatalogue::theLayoutModelKeepsItsTitleThroughTheDesigner() {
  // Replaces the office's name with one that appears nowhere else in this test data, so finding it
  // in the PDF proves the heading was filled from this setting.
  ExecInTransaction(QStringLiteral("delete from sistema_cadastro where CODIGO = 'CADGRLRZO';"
                                   "insert into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO DO TESTE');"));
  // The row was changed by plain SQL, behind the back of the cached settings, so the cache must be
  // emptied for the new name to be read.
  ClearCadastroCache();
  // group_concat joins the titles of all models, so this also checks that there is exactly one.
  QCOMPARE(scalar(QStringLiteral("select group_concat(titulo) from sistema_relatorios_modelo")), QStringLiteral("Modelo Padrão"));
  // The form warns of each setting this schema lacks; those boxes are only acknowledged.
  QString designer;
  // A handler and not a queue, because the number of warnings depends on the settings the schema
  // lacks. It recognises the designer by object name and the question by its text, and answers
  // everything else with Return.
  DialogScript::setHandler([&designer](QDialog& d, const DialogScript::Shown& s) {
    // Keys go to the widget with the focus, as from a keyboard, or to the dialog itself when none
    // has it.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
    if (d.objectName() == QLatin1String("ReportDesigner")) {
      designer = d.objectName();
      DialogScript::sendKey(focus, Qt::Key_Escape);
    } else if (s.text == QLatin1String("Salvar alteração de modelo?")) {
      DialogScript::sendKey(focus, Qt::Key_S, QStringLiteral("S"));
    } else {
      DialogScript::sendKey(focus, Qt::Key_Return, QStringLiteral("\r"));
    }
  });
  {
    Tsist_Configuracoes f;
    f.btRelatorio->click();
  }
  // The handler holds a reference to the local string above, so it is removed before that goes out
  // of scope.
  DialogScript::setHandler(nullptr);
  QCOMPARE(designer, QStringLiteral("ReportDesigner"));
  QVERIFY(DialogScript::texts().contains(QStringLiteral("Salvar alteração de modelo?")));
  QCOMPARE(scalar(QStringLiteral("select group_concat(titulo) from sistema_relatorios_modelo")), QStringLiteral("Modelo Padrão"));
  // Prints the delivered report 1001, whose heading comes from the model just saved. The list
  // holds the answers to its questions in order.
  const QString text = reportPdfText(1001, {QString(), QStringLiteral("TODOS"), QStringLiteral("1"),
                                            QStringLiteral("05/03/2025"), QStringLiteral("ANA TABELIÃ")});
  QVERIFY2(text.contains(QStringLiteral("CARTÓRIO DO TESTE")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("Página 1 de 1")), qPrintable(text));
}

// Saves pictures for a person to look at and compares nothing. It is skipped unless the
// environment names a folder for them.
void tst_ReportCatalogue::designerPictures() {
  const QByteArray dir = qgetenv("LEDRANO_SCREENSHOT_DIR");
  if (dir.isEmpty()) QSKIP("LEDRANO_SCREENSHOT_DIR not set");
  const QDir out(QString::fromLocal8Bit(dir));
  DialogScript::disable();
  // The gallery definitions are added just once, so a database that already has them gets no
  // duplicate ids.
  if (scalar(QStringLiteral("select count(*) from sistema_relatorios where local = 'Galeria'")) == QLatin1String("0")) {
    const QStringList titles = {QStringLiteral("Recibo do atendimento"), QStringLiteral("Caixa do dia por usuário"),
                                QStringLiteral("Atos praticados no período"), QStringLiteral("Selos utilizados"),
                                QStringLiteral("Fechamento de caixa"), QStringLiteral("Despesas lançadas")};
    // The first four titles go to one group and the last two to the other, which gives the picture
    // two panels.
    for (int i = 0; i < titles.size(); ++i)
      addDefinition(5301 + i, QStringLiteral("Galeria"), i < 4 ? QStringLiteral("Atendimento") : QStringLiteral("Caixa"), titles[i]);
  }
  {
    Tsist_Relatorio w;
    w.FLocal = QStringLiteral("Galeria");
    w.ListarRelatorios(w.FLocal);
    w.show();
    // Gives the event loop time to lay out and paint the window before it is grabbed. The other
    // waits below serve the same purpose.
    QTest::qWait(50);
    w.grab().save(out.filePath(QStringLiteral("catalogo.png")));
    // Switches the two faces directly, without the click and the right that the window itself asks
    // for.
    w.PanelConfiguracoes->show();
    w.PanelRelatorios->hide();
    QTest::qWait(50);
    w.grab().save(out.filePath(QStringLiteral("catalogo_configuracao.png")));
  }
  // Without the designed report, as when this test runs alone, scalar() gives an empty text and
  // toInt() gives 0. The editor then shows report 1001.
  const int id = scalar(QStringLiteral("select id from sistema_relatorios where titulo = 'Lista de pessoas'")).toInt();
  ReportDefinition def;
  QVERIFY(def.load(id ? id : 1001));
  {
    Tsist_RelatorioDesign e(def);
    e.show();
    QTest::qWait(50);
    e.grab().save(out.filePath(QStringLiteral("editor.png")));
    e.PageControl->setCurrentIndex(1);
    QTest::qWait(50);
    e.grab().save(out.filePath(QStringLiteral("editor_projeto.png")));
  }
  ReportDefinition seeded;
  QVERIFY(seeded.load(1001));
  // The designer is opened here without the editor, so the names for its data lists are filled in
  // by hand.
  DesignerData data;
  data.dataSets = {QStringLiteral("Usuarios"), QStringLiteral("Permissoes"), QStringLiteral("Cadastro")};
  data.variables = {QStringLiteral("Nível")};
  TReportDesigner d(seeded.Report, data);
  d.resize(1366, 768);
  d.show();
  // Takes the first object of the second band, or of the first when there is just one. Selecting
  // it gives the picture a marked object. The band must hold at least one, since value(0) is
  // followed directly.
  const QString first = d.document().objects(d.document().bandCount() > 1 ? 1 : 0).value(0)->attribute(QStringLiteral("Name"));
  d.select({first});
  QTest::qWait(80);
  d.grab().save(out.filePath(QStringLiteral("designer.png")));
  DialogScript::reset();
}

// Windows and key events need a full widget application, unlike the other two tests, which run
// without one.
QTEST_MAIN(tst_ReportCatalogue)
#include "tst_ReportCatalogue.moc"
