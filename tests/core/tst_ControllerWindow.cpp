// A small register window bound to the register-form controller, over a
// parent table with a child table: new, save, edit, search, page, view and
// delete against the database, the button rules in every state, the save
// scripts byte for byte, and the keys of the register fields.
#include "SourceTree.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/controller/ControllerSeams.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/frame/ModuleForms.h"
#include "core/grid/sist_Controles_DBGrid_Config_Unit.h"
#include <QListWidget>
#include <QPushButton>
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"

namespace {
QByteArray golden(const char* name) {
  QFile f(SourceTree::testData("/") + QString::fromLatin1(name));
  // Opened without text translation, so the \r and \n of the expected script are compared as they
  // are. A missing file ends the whole run, because an empty result would look like a wrong
  // script.
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing golden file %s", name);
  return f.readAll();
}

// There is no limit marker, and the blank after the where marker stays, which is why the empty
// list reads "where id=0 " with a space at its end.
const QString kTpl = QStringLiteral("select * from tb_ctl_pai <%WHERE%> ");

// The register window: list and register panels, data controls named DBT +
// field, the child rows in ds_tb_ctl_filho.
class RegisterWindow : public TModuleForm, public TControlesHost {
 public:
  // The controller finds its panels and data controls by object name, so the names must be set
  // here, before bind() creates it. Creating the controller is left out of the constructor so that
  // a test can first add controls, such as the auxiliary filter box, or move the query under
  // another parent.
  explicit RegisterWindow(DbConnection& db, bool withPanelAuxiliar = false, bool withGrandchildren = false)
      : TModuleForm(QStringLiteral("TCadastro_Teste"), QStringLiteral("Cadastro_Teste"), QStringLiteral("Cadastro"),
                    Qt::white) {
    resize(900, 600);
    auto* l = new QVBoxLayout(this);
    auto* botoes = new QWidget(this);
    botoes->setObjectName(QStringLiteral("PanelBotoes"));
    l->addWidget(botoes);
    if (withPanelAuxiliar) {
      aux = new QWidget(this);
      aux->setObjectName(QStringLiteral("PanelAuxiliar"));
      l->addWidget(aux);
    }
    auto* busca = new QWidget(this);
    busca->setObjectName(QStringLiteral("PanelBusca"));
    l->addWidget(busca);
    auto* cadastro = new QScrollArea(this);
    cadastro->setObjectName(QStringLiteral("PanelCadastro"));
    l->addWidget(cadastro);
    central = new QWidget();
    central->setObjectName(QStringLiteral("PanelCadastroCentral"));
    cadastro->setWidget(central);
    cadastro->setWidgetResizable(true);
    auto* cl = new QVBoxLayout(central);
    nome = new QLineEdit(central);
    nome->setObjectName(QStringLiteral("DBTnome"));
    SetTag(nome, 100);
    valor = new QPlainTextEdit(central);
    valor->setObjectName(QStringLiteral("DBTvrs_valor"));
    // Right alignment is what makes a memo a number field for the controller.
    // moneyAndAreaMemosTypeFromTheRight() switches it to the left and then gets an ordinary memo
    // with the same name.
    QTextOption o = valor->document()->defaultTextOption();
    o.setAlignment(Qt::AlignRight);
    valor->document()->setDefaultTextOption(o);
    SetTag(valor, 100);
    area = new QPlainTextEdit(central);
    area->setObjectName(QStringLiteral("DBTarea_m2"));
    area->document()->setDefaultTextOption(o);
    data = new TMaskEdit(central);
    data->setObjectName(QStringLiteral("DBTdt_emissao"));
    data->setEditMask(QStringLiteral("!99/99/9999;1;_"));
    cpf = new TMaskEdit(central);
    cpf->setObjectName(QStringLiteral("DBTCPF_CNPJ"));
    ativo = new QCheckBox(central);
    ativo->setObjectName(QStringLiteral("DBTativo"));
    tipo = new QComboBox(central);
    tipo->setObjectName(QStringLiteral("DBTtipo"));
    tipo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    for (QWidget* w : std::initializer_list<QWidget*>{nome, valor, area, data, cpf, ativo, tipo}) cl->addWidget(w);

    query = new TListQuery(QStringLiteral("tb_ctl_pai"), this);
    query->setConnection(&db);
    // The table tb_ctl_pai has no such column. The name ties the parent row to its children: qr_
    // and ds_ followed by the same table name, tb_ctl_filho, belong together.
    query->addField(QStringLiteral("qr_tb_ctl_filho"), FieldType::String)->Visible = false;
    filhos = new TListQuery(QStringLiteral("tb_ctl_filho"), this);
    filhos->setConnection(&db);
    // Holds the child rows while the record is being typed; they reach the database only with the
    // save.
    dsFilhos = new TClientDataSet(QStringLiteral("ds_tb_ctl_filho"), this);
    dsFilhos->addField(QStringLiteral("id"), FieldType::Integer);
    dsFilhos->addField(QStringLiteral("indice"), FieldType::Integer);
    dsFilhos->addField(QStringLiteral("descricao"), FieldType::String)->Tag = 100;
    if (withGrandchildren) {
      // The children's own children: tb_ctl_neto through the field qr_tb_ctl_neto.
      dsFilhos->addField(QStringLiteral("qr_tb_ctl_neto"), FieldType::String)->Visible = false;
      netos = new TListQuery(QStringLiteral("tb_ctl_neto"), this);
      netos->setConnection(&db);
      dsNetos = new TClientDataSet(QStringLiteral("ds_tb_ctl_neto"), this);
      dsNetos->addField(QStringLiteral("id"), FieldType::Integer);
      dsNetos->addField(QStringLiteral("indice"), FieldType::Integer);
      dsNetos->addField(QStringLiteral("texto"), FieldType::String)->Tag = 100;
    }
    // Counts how often the controller asks the window to refresh itself; the tests compare the
    // count before and after a step.
    Atualizar = [this](QObject*) { ++atualizados; };
  }

  // The controller must come first: it opens the query, and only then do the fields of the table
  // exist. findField() is used without a check for null, so the names listed here must be columns
  // of the parent table.
  void bind(const QString& tpl = kTpl, bool semGrade = false) {
    ctl = NewControlesBotoes(this, query, tpl, semGrade);
    for (const char* f : {"nome", "vrs_valor", "area_m2", "dt_emissao", "cpf_cnpj", "ativo", "tipo", "numero"})
      query->findField(QString::fromLatin1(f))->Tag = 1;
  }
  // The appended row stays current after post(), so an addGrandchild() that follows goes under it.
  void addChild(const QString& text) {
    dsFilhos->append();
    dsFilhos->fieldByName(QStringLiteral("descricao"))->setValue(text);
    dsFilhos->post();
  }
  // A row of the children's children, under the child row that is current.
  void addGrandchild(const QString& text) {
    // dsNetos is null unless the window was built with withGrandchildren.
    dsNetos->append();
    dsNetos->fieldByName(QStringLiteral("texto"))->setValue(text);
    dsNetos->post();
  }
  QStringList children() {
    QStringList out;
    // The loop leaves the cursor at the end of the children. A caller that wants to change a
    // certain row must position the cursor again, as the edit step does with first().
    for (dsFilhos->first(); !dsFilhos->eof(); dsFilhos->next())
      out << dsFilhos->fieldByName(QStringLiteral("descricao"))->asString();
    return out;
  }

  QWidget* aux = nullptr;
  QWidget* central;
  QLineEdit* nome;
  QPlainTextEdit* valor;
  QPlainTextEdit* area;
  TMaskEdit* data;
  TMaskEdit* cpf;
  QCheckBox* ativo;
  QComboBox* tipo;
  TListQuery* query;
  TListQuery* filhos;
  TClientDataSet* dsFilhos;
  TListQuery* netos = nullptr;
  TClientDataSet* dsNetos = nullptr;
  Tsist_Controles_Botoes* ctl = nullptr;
  int atualizados = 0;
};

std::function<QString()> counterKeys() {
  // The counter is shared because a std::function may be copied, and the copies must go on with
  // the same sequence. The keys have 11 characters, KEY00000001 and so on, which just fits chave
  // varchar(11), and they make the saved scripts predictable.
  auto n = std::make_shared<int>(0);
  return [n] { return QStringLiteral("KEY%1").arg(++*n, 8, 10, QLatin1Char('0')); };
}

int count(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0).toInt(); }

// Visible and enabled buttons of the controller, as a compact word.
QString shownButtons(Tsist_Controles_Botoes* c) {
  // The letters before the bar are the buttons not hidden, those after it the enabled actions,
  // each in the fixed order of its array. "NVI|NAIF" means that new, view and print are shown, and
  // that new, toggle, print and close can be triggered. isHidden() looks at the button's own
  // setting, so a hidden parent does not change the word.
  QString s;
  const std::pair<QAbstractButton*, char> bs[] = {{c->btNovo, 'N'},       {c->btSalvar, 'S'},
                                                  {c->btCancelar, 'C'},   {c->btExcluir, 'X'},
                                                  {c->btVisualizar, 'V'}, {c->btConsultar, 'Q'},
                                                  {c->btImprimir, 'I'}};
  for (const auto& [b, ch] : bs)
    if (!b->isHidden()) s += QLatin1Char(ch);
  s += u'|';
  const std::pair<QAction*, char> as[] = {{c->ActNovo, 'N'},     {c->ActSalvar, 'S'},   {c->ActCancelar, 'C'},
                                          {c->ActExcluir, 'X'},  {c->ActAlternar, 'A'}, {c->ActImprimir, 'I'},
                                          {c->ActFechar, 'F'}};
  for (const auto& [a, ch] : as)
    if (a->isEnabled()) s += QLatin1Char(ch);
  return s;
}

void typeKeys(QWidget* w, const QString& keys) {
  for (QChar c : keys) {
    // '\b' in a key string stands for the Backspace key, so that one text can describe a whole
    // sequence.
    if (c == u'\b') QTest::keyClick(w, Qt::Key_Backspace);
    else QTest::keyClicks(w, QString(c));
  }
}
}  // namespace

// One connection and one set of tables serve all the tests; init() empties the tables before each.
// Windows are opened per test and share that connection, so a session setting changed by one test
// must be set back by the same test.
class tst_ControllerWindow : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void startsInTheEmptyList();
  void newSaveEditViewDeleteRoundTrip();
  void failedSaveKeepsTheTypedRecord();
  void eachRowWritesOnlyItsOwnChildren();
  void numbersOfFieldsReachSqlInFixedNotation();
  void searchAndPages();
  void pagesOfATemplateWithItsOwnLimit();
  void pagesReadWithoutTheOffsetShowThePlainRows();
  void savedLayoutAndAuxiliaryFilter();
  void unusableLayoutGivesTheQueryColumns_data();
  void unusableLayoutGivesTheQueryColumns();
  void layoutOfAListUnderAPanelIsReadBack();
  void shortcutsFollowTheRulesAndPanelAuxiliar();
  void extraSaveAndCancelScripts();
  void moneyAndAreaMemosTypeFromTheRight_data();
  void moneyAndAreaMemosTypeFromTheRight();
  void focusColoursEnterAndEscape();
  void enterInTheLastFieldStaysInTheModuleWindow();
  void cpfCnpjCheckedOnExit();

 private:
  std::unique_ptr<RegisterWindow> open(bool withAux = false, bool withGrandchildren = false);
  DbConnection db_;
};

void tst_ControllerWindow::initTestCase() {
  db_.setParams(TestDatabase::freshSchema());
  db_.open();
  SetDefaultConnection(&db_);
  db_.exec(QStringLiteral(
      "create table tb_ctl_pai (id int auto_increment primary key, chave varchar(11), numero int, nome varchar(60),"
      " vrs_valor decimal(15,2), area_m2 decimal(15,4), vr_total double, dt_emissao date, cpf_cnpj varchar(20), ativo varchar(3),"
      " tipo varchar(5));"
      "create table tb_ctl_filho (id int auto_increment primary key, chave varchar(11), indice int,"
      " descricao varchar(60));"
      "create table tb_ctl_neto (id int auto_increment primary key, chave varchar(11), indice int,"
      " texto varchar(60));"
      "create table if not exists sistema_usuarios_config (id int auto_increment primary key, indice int,"
      " dado varchar(100), valor longblob)"));
}

// Deleting rows does not restart the auto_increment counters. Ids therefore differ with the tests
// run before, and a test must look them up and not assume 1.
void tst_ControllerWindow::init() {
  DialogScript::reset();
  db_.exec(QStringLiteral("delete from tb_ctl_pai; delete from tb_ctl_filho; delete from tb_ctl_neto;"
                          " delete from sistema_usuarios_config"));
}

void tst_ControllerWindow::cleanup() { DialogScript::reset(); }

// The window is shown and activated because focus and shortcut checks need an active window;
// failing to get one is only a warning. NewKey is replaced after bind(), since the controller does
// not exist earlier, and each window starts again at KEY00000001.
std::unique_ptr<RegisterWindow> tst_ControllerWindow::open(bool withAux, bool withGrandchildren) {
  auto w = std::make_unique<RegisterWindow>(db_, withAux, withGrandchildren);
  w->bind();
  w->show();
  w->activateWindow();
  if (!QTest::qWaitForWindowActive(w.get())) qWarning("register window not active");
  w->ctl->NewKey = counterKeys();
  return w;
}

void tst_ControllerWindow::startsInTheEmptyList() {
  auto w = open();
  QCOMPARE(w->ctl->State, TState::Consultar);
  QVERIFY(w->ctl->Query->active());
  QVERIFY(w->ctl->Query->isEmpty());
  // Opening the register reads no rows: the id=0 condition gives an active query that has its
  // fields but is empty.
  QCOMPARE(w->ctl->Query->sql(), QStringLiteral("select * from tb_ctl_pai where id=0 "));
  QCOMPARE(shownButtons(w->ctl), QStringLiteral("NVI|NAIF"));
  QVERIFY(!w->findChild<QWidget*>(QStringLiteral("PanelBusca"))->isHidden());
  QVERIFY(w->findChild<QWidget*>(QStringLiteral("PanelCadastro"))->isHidden());
  // No stored layout: one column per field.
  QCOMPARE(w->ctl->DBGrid->columnCountOfGrid(), w->query->fieldCount());
  QVERIFY(!w->ctl->btFuncoes->isEnabled());
  // Without a host's btEditar the hidden "editar" of the controller stands in.
  QCOMPARE(w->ctl->btEditar, w->ctl->FbtEditar);
  QVERIFY(!w->ctl->FbtEditar->isVisibleTo(w.get()));
}

void tst_ControllerWindow::newSaveEditViewDeleteRoundTrip() {
  auto w = open();
  auto* c = w->ctl;
  // New: cleared controls, register panel, rules of Inserir.
  w->nome->setText(QStringLiteral("left over"));
  c->btClick(c->btNovo);
  QCOMPARE(c->State, TState::Inserir);
  QCOMPARE(shownButtons(c), QStringLiteral("SC|SCF"));
  QVERIFY(w->nome->text().isEmpty());
  QCOMPARE(w->valor->toPlainText(), QStringLiteral("R$ 0,00"));
  QCOMPARE(w->area->toPlainText(), QStringLiteral("0,0000 m²"));
  QVERIFY(w->findChild<QWidget*>(QStringLiteral("PanelBusca"))->isHidden());
  QVERIFY(w->central->isEnabled());
  QVERIFY(w->atualizados > 0);

  w->nome->setText(QStringLiteral("JOÃO D'ÁVILA"));
  w->valor->setPlainText(QStringLiteral("R$ 2.500,75"));
  w->area->setPlainText(QStringLiteral("0,0150 m²"));
  w->data->setMaskedText(QStringLiteral("15/01/2024"));
  w->cpf->setText(QStringLiteral("529.982.247-25"));
  w->ativo->setChecked(true);
  w->tipo->setCurrentIndex(1);
  w->addChild(QStringLiteral("PRIMEIRO"));
  w->addChild(QStringLiteral("SEGUNDO"));
  c->btClick(c->btSalvar);
  QCOMPARE(c->State, TState::Consultar);
  // The script is compared byte for byte. This works only because the key comes from counterKeys()
  // and not from chance.
  QCOMPARE(c->UltimoScript().toUtf8(), golden("controller_save_new.sql"));
  // The join on p.id = f.indice shows that the children received the id which the server gave the
  // new parent during the save.
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho f join tb_ctl_pai p on p.id = f.indice"
                                     " where p.chave = 'KEY00000001'")), 2);
  // The list shows the saved row alone.
  QCOMPARE(c->Query->recordCount(), 1);
  QCOMPARE(c->Query->fieldByName(QStringLiteral("vrs_valor"))->asString(), QStringLiteral("2500,75"));
  QCOMPARE(c->Query->fieldByName(QStringLiteral("dt_emissao"))->asDate(), QDate(2024, 1, 15));
  QCOMPARE(c->Query->fieldByName(QStringLiteral("ativo"))->asString(), QStringLiteral("SIM"));
  QCOMPARE(shownButtons(c), QStringLiteral("NVI|NAIF"));

  // View: the row and its children are shown read-only.
  c->btClick(c->btVisualizar);
  QCOMPARE(c->State, TState::Visualizar);
  QCOMPARE(shownButtons(c), QStringLiteral("NXQ|NXAF"));
  QCOMPARE(w->nome->text(), QStringLiteral("JOÃO D'ÁVILA"));
  QVERIFY(!w->central->isEnabled());

  // A double click on the shown row starts editing.
  QTest::mouseDClick(w->findChild<QWidget*>(QStringLiteral("PanelCadastro")), Qt::LeftButton);
  QCOMPARE(c->State, TState::Editar);
  QCOMPARE(shownButtons(c), QStringLiteral("SC|SCF"));
  // A loaded amount appears as the field's own text, without R$ or thousands point, unlike the
  // formatted zero of a new record.
  QCOMPARE(w->valor->toPlainText(), QStringLiteral("2500,75"));
  QCOMPARE(w->children(), (QStringList{QStringLiteral("PRIMEIRO"), QStringLiteral("SEGUNDO")}));
  // Remove the first child, add a third, change the name.
  w->dsFilhos->first();
  w->dsFilhos->deleteRecord();
  w->addChild(QStringLiteral("TERCEIRO"));
  w->nome->setText(QStringLiteral("MARIA"));
  const int parentId = c->Query->fieldByName(QStringLiteral("id"))->asInteger();
  // Read before the save: SEGUNDO must be updated under its own id and not deleted and inserted
  // again. This id and the parent's fill <FILHO> and <PAI> in the expected script.
  const int keptId = count(db_, QStringLiteral("select id from tb_ctl_filho where descricao = 'SEGUNDO'"));
  c->btClick(c->btSalvar);
  QString expected = QString::fromUtf8(golden("controller_save_edit.sql"));
  expected.replace(QStringLiteral("<PAI>"), QString::number(parentId)).replace(QStringLiteral("<FILHO>"), QString::number(keptId));
  QCOMPARE(c->UltimoScript(), expected);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho where indice = %1").arg(parentId)), 2);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho where descricao = 'PRIMEIRO'")), 0);
  QCOMPARE(c->Query->fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("MARIA"));

  // Delete takes the row and its children after the question.
  c->btClick(c->btVisualizar);
  // The answer is queued before the click, because the click does not return until the question
  // has been answered. With N the row stays; with S the row and its two children go.
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
  c->btClick(c->btExcluir);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_pai")), 1);
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  c->btClick(c->btExcluir);
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Deseja realmente EXCLUIR este cadastro?"));
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_pai")), 0);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho")), 0);
  QCOMPARE(c->State, TState::Consultar);
  QVERIFY(c->Query->isEmpty());
  // Edit and delete on an empty list.
  DialogScript::reset();
  // With no row there is nothing to ask about: only the notice appears, and the confirmation
  // question does not.
  c->btClick(c->btExcluir);
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Nenhum registro selecionado!")});
}

void tst_ControllerWindow::failedSaveKeepsTheTypedRecord() {
  auto w = open();
  auto* c = w->ctl;
  c->btClick(c->btNovo);
  w->nome->setText(QString(70, u'X'));  // longer than the column: the strict server refuses it
  w->addChild(QStringLiteral("FILHO"));
  // Without strict mode the server would cut the 70 characters to the 60 of the column and the
  // save would succeed. The mode belongs to the session that the controller shares, so it is set
  // back right after the click, before a check can end the test.
  db_.exec(QStringLiteral("set session sql_mode = 'STRICT_ALL_TABLES'"));
  c->btClick(c->btSalvar);
  db_.exec(QStringLiteral("set session sql_mode = ''"));
  QCOMPARE(DialogScript::texts().size(), 1);
  QVERIFY(DialogScript::texts().first().startsWith(QStringLiteral("Ocorreu o seguinte erro: ")));
  QCOMPARE(c->State, TState::Inserir);
  QCOMPARE(shownButtons(c), QStringLiteral("SC|SCF"));
  QCOMPARE(w->nome->text(), QString(70, u'X'));
  QCOMPARE(w->children(), QStringList{QStringLiteral("FILHO")});
  // Neither table may hold a row: a parent that failed must leave no children behind. After the
  // name is shortened the same typed record is saved, and exactly one child shows that nothing was
  // written twice.
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_pai")) +
               count(db_, QStringLiteral("select count(*) from tb_ctl_filho")), 0);
  // Corrected, the same record saves.
  w->nome->setText(QStringLiteral("CURTO"));
  c->btClick(c->btSalvar);
  QCOMPARE(c->State, TState::Consultar);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho")), 1);
}

// Builds a tree of three levels in one save, FILHO1 with one row below it and FILHO2 with two. The
// query joins each lowest row to its child by id, so a row saved under the wrong child would show
// up as a wrong pair. The texts are sorted, which keeps the result independent of ids.
void tst_ControllerWindow::eachRowWritesOnlyItsOwnChildren() {
  auto w = open(false, true);
  auto* c = w->ctl;
  const QString tree = QStringLiteral(
      "select group_concat(concat(f.descricao, ':', n.texto) order by n.texto) from tb_ctl_neto n"
      " join tb_ctl_filho f on f.id = n.indice");
  c->btClick(c->btNovo);
  w->nome->setText(QStringLiteral("PAI"));
  w->addChild(QStringLiteral("FILHO1"));
  w->addGrandchild(QStringLiteral("NETO1"));
  w->addChild(QStringLiteral("FILHO2"));
  w->addGrandchild(QStringLiteral("NETO2A"));
  w->addGrandchild(QStringLiteral("NETO2B"));
  c->btClick(c->btSalvar);
  QVERIFY(DialogScript::shown().isEmpty());
  QCOMPARE(db_.query(tree).text(0, 0), QStringLiteral("FILHO1:NETO1,FILHO2:NETO2A,FILHO2:NETO2B"));
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_neto")), 3);
  // Loaded, edited and saved again, every row keeps its own children.
  c->btClick(c->btVisualizar);
  // The dataset holds the rows below both children at once, not just those of the current child.
  QCOMPARE(w->dsNetos->recordCount(), 3);
  c->btClick(c->btEditar);
  QCOMPARE(c->State, TState::Editar);
  // The new row belongs to whichever child is current, so FILHO1 is made current first; NETO1B
  // must end up there and not under FILHO2.
  w->dsFilhos->first();
  w->addGrandchild(QStringLiteral("NETO1B"));
  c->btClick(c->btSalvar);
  QCOMPARE(db_.query(tree).text(0, 0),
           QStringLiteral("FILHO1:NETO1,FILHO1:NETO1B,FILHO2:NETO2A,FILHO2:NETO2B"));
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_neto")), 4);
}

// Common number formatting would give 5e-05 and 1e+16 for these two values. ValorSQL() must write
// out the digits. The dataset is free-standing, which shows that the method needs only the field.
void tst_ControllerWindow::numbersOfFieldsReachSqlInFixedNotation() {
  auto w = open();
  TClientDataSet ds;
  TDataField* f = ds.addField(QStringLiteral("fator"), FieldType::Float);
  TDataField* d = ds.addField(QStringLiteral("taxa"), FieldType::BCD);
  ds.createDataSet();
  ds.append();
  f->setValue(0.00005);
  d->setValue(1e16);
  ds.post();
  QCOMPARE(w->ctl->ValorSQL(f), QStringLiteral("0.00005"));
  QCOMPARE(w->ctl->ValorSQL(d), QStringLiteral("10000000000000000"));
}

void tst_ControllerWindow::searchAndPages() {
  // Makes 250 rows: odd numbers are SILVA, even ones SOUZA, 125 of each, and the dates cycle
  // through 20 days from 2020-03-01. The counts expected below follow from this.
  db_.exec(QStringLiteral(
      "insert into tb_ctl_pai (numero, nome, dt_emissao) with recursive n(i) as (select 1 union all select i + 1 "
      "from n where i < 250) select i, concat(if(i % 2, 'SILVA ', 'SOUZA '), 'JOAO ', i), "
      "date_add('2020-03-01', interval i % 20 day) from n"));
  auto w = open();
  auto* c = w->ctl;
  const int nomeCol = [&] {
    for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
      if (c->DBGrid->columns()[i].fieldName == QLatin1String("nome")) return i;
    return -1;
  }();
  c->btListarClick();
  // The selected column decides both where the search box looks, as its label shows, and how the
  // next listing is sorted.
  c->DBGrid->setSelectedIndex(nomeCol);
  QCOMPARE(c->Busca_Label->text(), QStringLiteral("Localizar: nome"));
  c->btListarClick();
  QCOMPARE(c->LimitTOTAL, 250);
  QCOMPARE(c->Query->recordCount(), 100);
  QCOMPARE(c->LabelQTDE->text(), QStringLiteral("Resultado da busca: 001 à 100 de 250"));
  // 250 rows are three pages. The first button is the current page, the fourth names a page that
  // does not exist, and the last one repeats page 3, so only two can be pressed.
  QVERIFY(!c->btP[0]->isEnabled() && c->btP[1]->isEnabled() && c->btP[2]->isEnabled());
  QVERIFY(!c->btP[3]->isEnabled() && !c->btP[4]->isEnabled());
  c->btP[2]->click();
  QCOMPARE(c->Query->recordCount(), 50);
  QCOMPARE(c->LabelQTDE->text(), QStringLiteral("Resultado da busca: 201 à 250 de 250"));
  QVERIFY(c->btP[0]->isEnabled() && !c->btP[2]->isEnabled());

  // Typing into the grid goes to the search box, in upper case; Enter searches.
  c->DBGrid->setFocus();
  // The events are built by hand because ç and the apostrophe are sent without a key code, just
  // with their text. SearchBoxTakes() refuses both, and what remains arrives in upper case.
  for (QChar ch : QStringLiteral("sç'i")) {
    QKeyEvent press(QEvent::KeyPress, ch == u's' ? Qt::Key_S : ch == u'i' ? Qt::Key_I : 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(c->DBGrid, &press);
  }
  QCOMPARE(c->EditBusca->text(), QStringLiteral("SI"));
  QTest::keyClick(c->DBGrid, Qt::Key_Backspace);
  QCOMPARE(c->EditBusca->text(), QStringLiteral("S"));
  QTest::keyClick(c->DBGrid, Qt::Key_Delete);
  QVERIFY(c->EditBusca->text().isEmpty());
  // The words are in the opposite order to the stored names and in lower case, and still find the
  // 125 SILVA rows.
  c->EditBusca->setText(QStringLiteral("?joao silva"));
  QTest::keyClick(c->EditBusca, Qt::Key_Return);
  QCOMPARE(c->LimitTOTAL, 125);
  c->EditBusca->setText(QStringLiteral("*12"));
  QTest::keyClick(c->EditBusca, Qt::Key_Return);
  // 12, 112, 120-129, 212.
  QCOMPARE(c->LimitTOTAL, 13);
  QCOMPARE(c->LabelQTDE->text(), QStringLiteral("Resultado da busca: 001 à 013 de 013"));
  // Without the asterisk the name must begin with 12. The names begin with SILVA or SOUZA, so
  // there is no hit.
  c->EditBusca->setText(QStringLiteral("12"));
  QTest::keyClick(c->EditBusca, Qt::Key_Return);
  QCOMPARE(c->LimitTOTAL, 0);

  // An integer column finds the number exactly; a date column the typed day.
  for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
    if (c->DBGrid->columns()[i].fieldName == QLatin1String("numero")) c->DBGrid->setSelectedIndex(i);
  // Exactly one row. Taken as a beginning, 15 would also have found 150 to 159, eleven rows in
  // all.
  c->EditBusca->setText(QStringLiteral("15"));
  c->Pesquisar();
  QCOMPARE(c->LimitTOTAL, 1);
  QCOMPARE(c->Query->fieldByName(QStringLiteral("numero"))->asInteger(), 15);
  for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
    if (c->DBGrid->columns()[i].fieldName == QLatin1String("dt_emissao")) c->DBGrid->setSelectedIndex(i);
  // The day lies 11 days after the first one, which the rows 11, 31, 51 and so on up to 231 have:
  // twelve rows.
  c->EditBusca->setText(QStringLiteral("12/03/2020"));
  c->Pesquisar();
  QCOMPARE(c->LimitTOTAL, 12);  // i % 20 == 11

  // Alt+arrows move the list's row and column from the search box.
  const int col = c->DBGrid->selectedIndex();
  QTest::keyClick(c->EditBusca, Qt::Key_Left, Qt::AltModifier);
  QVERIFY(c->DBGrid->selectedIndex() < col);
  // At the first column Alt+Left stays where it is and does not wrap round. Row numbers count from
  // 1.
  c->DBGrid->setSelectedIndex(0);
  QTest::keyClick(c->EditBusca, Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(c->DBGrid->selectedIndex(), 0);
  QCOMPARE(c->Query->recNo(), 1);
  QTest::keyClick(c->EditBusca, Qt::Key_Down, Qt::AltModifier);
  QCOMPARE(c->Query->recNo(), 2);

  // A double click on the list shows the row.
  c->DBGridDblClick();
  QCOMPARE(c->State, TState::Visualizar);
}

void tst_ControllerWindow::pagesOfATemplateWithItsOwnLimit() {
  // The numbers are padded to three digits so that sorting by text equals sorting by number. Only
  // then must page 2 run from ANA 101 to ANA 200.
  db_.exec(QStringLiteral(
      "insert into tb_ctl_pai (numero, nome) with recursive n(i) as (select 1 union all select i + 1 "
      "from n where i < 250) select i, concat('ANA ', lpad(i, 3, '0')) from n"));
  // The limit marker on the line of the where, inside a derived table.
  RegisterWindow w(db_);
  // Order and limit are both filled in inside the brackets, so turning a page must change the
  // limit line there. A limit put behind the closing bracket would cut a list that was already cut
  // to its first page.
  w.bind(QStringLiteral("select * from (select * from tb_ctl_pai <%WHERE%> <%LIMIT%>) lista"));
  auto* c = w.ctl;
  for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
    if (c->DBGrid->columns()[i].fieldName == QLatin1String("nome")) c->DBGrid->setSelectedIndex(i);
  c->btListarClick();
  QCOMPARE(c->Query->recordCount(), 100);
  QCOMPARE(c->Query->fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("ANA 001"));
  c->btP[1]->click();  // page 2, still in the order of the list
  QCOMPARE(c->Query->recordCount(), 100);
  QCOMPARE(c->Query->fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("ANA 101"));
  c->Query->last();
  QCOMPARE(c->Query->fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("ANA 200"));
  // A marker typed into the search is searched for as text.
  c->EditBusca->setText(QStringLiteral("ANA<%LIMIT%>"));
  c->Pesquisar();
  QCOMPARE(c->LimitTOTAL, 0);
  QCOMPARE(c->Query->recordCount(), 0);
  // ANA 200 to ANA 250 are 51 rows, fewer than a page, so the count and the rows shown agree.
  c->EditBusca->setText(QStringLiteral("ANA 2"));
  c->Pesquisar();
  QCOMPARE(c->LimitTOTAL, 51);
  QCOMPARE(c->Query->recordCount(), 51);
  QVERIFY(DialogScript::shown().isEmpty());
}

void tst_ControllerWindow::pagesReadWithoutTheOffsetShowThePlainRows() {
  // 1000 rows, names repeated, numbers unique: ten pages of 100.
  db_.exec(QStringLiteral(
      "insert into tb_ctl_pai (numero, nome, tipo, vrs_valor, vr_total, dt_emissao) with recursive n(i) as (select 1 "
      "union all select i + 1 from n where i < 1000) select (i * 37) % 1009, if(i % 11 = 0, null, concat('NOME ', i % 23)), "
      "if(i % 2, 'A', 'B'), if(i % 13 = 0, null, (i * 53) % 97 + (i % 7) / 100 + 1234567.1), "
      "if(i % 17 = 0, null, ((i * 53) % 97) / 3e0 + 0.1e0), "
      "if(i % 3 = 0, '2024-01-01' + interval (i % 40) day, null) from n"));
  auto w = open();
  auto* c = w->ctl;
  for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
    if (c->DBGrid->columns()[i].fieldName == QLatin1String("nome")) c->DBGrid->setSelectedIndex(i);
  c->btListarClick();
  // The page size is taken from the first, full page, so the expected offsets below follow the
  // controller's own limit.
  const int limite = c->Query->recordCount();
  QCOMPARE(c->LimitTOTAL, 1000);
  // Reads the ids with valueAt(), by row number from 1, without moving the cursor of the list.
  const auto shown = [&] {
    QList<int> ids;
    for (int r = 1; r <= c->Query->recordCount(); ++r)
      ids << c->Query->valueAt(r, c->Query->fieldByName(QStringLiteral("id"))->index()).toInt();
    return ids;
  };
  // The reference is the same order read with a plain offset. numero is unique, because 1009 is
  // prime and i stays below it, so it breaks ties between equal names and leaves just one correct
  // content for each page.
  const auto plain = [&](int page) {
    const DbResult r = db_.query(QStringLiteral("select id from tb_ctl_pai ORDER BY nome, NUMERO DESC LIMIT %1,%2")
                                     .arg((page - 1) * limite).arg(limite));
    QList<int> ids;
    for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0).toInt();
    return ids;
  };
  const auto clickPage = [&](int page) {
    // A page can be reached only while the bar offers it, so the page sequences below must follow
    // the buttons. The text is read as a number because captions may be padded: "02" is page 2. A
    // disabled button is skipped, so asking for the current page gives false.
    for (QAbstractButton* b : c->btP)
      if (b->isEnabled() && b->text().toInt() == page) {
        b->click();
        return true;
      }
    return false;
  };
  QCOMPARE(shown(), plain(1));
  // Pages near the one shown continue from its edge rows (skipping the pages
  // between); pages past the middle come from the end.
  const struct {
    // Page 10 is read in descending order from the end, and 9 and 8 continue backwards from there.
    // Page 4 after page 1 holds "LIMIT 200,": reading goes on behind row 100 and skips the 200
    // rows of pages 2 and 3, and does not count 300 from the start.
    int page;
    const char* sqlHolds;
  } walk[] = {{2, "nome > "}, {3, "nome > "}, {10, "ORDER BY nome DESC"}, {9, "ORDER BY nome DESC"},
              {8, "ORDER BY nome DESC"}, {1, "LIMIT 0,"}, {4, "LIMIT 200,"}};
  for (const auto& step : walk) {
    QVERIFY2(clickPage(step.page), qPrintable(QString::number(step.page)));
    QCOMPARE(shown(), plain(step.page));
    QVERIFY2(c->Query->sql().contains(QLatin1String(step.sqlHolds)), qPrintable(c->Query->sql()));
  }
  QCOMPARE(c->LabelQTDE->text(), QStringLiteral("Resultado da busca: 301 à 400 de 1000"));
  // A search narrowed by the page's filter pages the same way.
  c->EditBusca->setText(QStringLiteral("NOME 1"));
  QTest::keyClick(c->EditBusca, Qt::Key_Return);
  const int total = c->LimitTOTAL;
  // More than two pages are needed so that page 2 exists and is full.
  QVERIFY(total > 2 * limite);
  QVERIFY(clickPage(2));
  const DbResult r = db_.query(QStringLiteral("select id from tb_ctl_pai where nome like 'NOME 1%' "
                                              "ORDER BY nome, NUMERO DESC LIMIT %1,%2").arg(limite).arg(limite));
  QList<int> want;
  for (int i = 0; i < r.rowCount(); ++i) want << r.text(i, 0).toInt();
  QCOMPARE(shown(), want);

  // A money column and a double one page from their edge rows too (their
  // values come as doubles; a third is no short decimal).
  for (const QString column : {QStringLiteral("vrs_valor"), QStringLiteral("vr_total")}) {
    c->EditBusca->clear();
    for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
      if (c->DBGrid->columns()[i].fieldName == column) c->DBGrid->setSelectedIndex(i);
    c->btListarClick();
    QCOMPARE(c->LimitTOTAL, 1000);
    const auto plainValor = [&](int page) {
      const DbResult r = db_.query(QStringLiteral("select id from tb_ctl_pai ORDER BY %1, NUMERO DESC LIMIT %2,%3")
                                       .arg(column).arg((page - 1) * limite).arg(limite));
      QList<int> ids;
      for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0).toInt();
      return ids;
    };
    QCOMPARE(shown(), plainValor(1));
    for (const int page : {2, 3, 4, 10, 9, 8}) {
      QVERIFY2(clickPage(page), qPrintable(column + u' ' + QString::number(page)));
      QCOMPARE(shown(), plainValor(page));
      // A plain read of page 4 would contain "LIMIT 300". Its absence shows that the page was
      // reached from an edge row and not by counting from the start.
      QVERIFY2(!c->Query->sql().contains(QLatin1String("LIMIT ") + QString::number((page - 1) * limite)),
               qPrintable(c->Query->sql()));
    }
  }

  // A date with its nulls first (two thirds of the rows): pages inside the
  // nulls, across their end and back into them, forwards and backwards.
  for (int i = 0; i < c->DBGrid->columnCountOfGrid(); ++i)
    if (c->DBGrid->columns()[i].fieldName == QLatin1String("dt_emissao")) c->DBGrid->setSelectedIndex(i);
  c->btListarClick();
  const auto plainData = [&](int page) {
    const DbResult r = db_.query(QStringLiteral("select id from tb_ctl_pai ORDER BY dt_emissao, NUMERO DESC LIMIT %1,%2")
                                     .arg((page - 1) * limite).arg(limite));
    QList<int> ids;
    for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0).toInt();
    return ids;
  };
  QCOMPARE(shown(), plainData(1));
  // Nulls sort first, and 667 rows have one. Pages 1 to 6 are therefore nulls only, page 7 holds
  // the last 67 of them and 33 dates, and pages 8 to 10 are dates. The way back from 10 to 2
  // crosses that border once, and the way forward covers pages inside the nulls and the jump to
  // the end.
  for (const int page : {2, 3, 4, 10, 9, 8, 7, 6, 5, 4, 3, 2}) {
    QVERIFY2(clickPage(page), qPrintable(QString::number(page)));
    QCOMPARE(shown(), plainData(page));
  }
  // The pages back from a null were read as keyset pages, by the date's range.
  QVERIFY2(c->Query->sql().contains(QLatin1String("dt_emissao < '0000-00-00'")), qPrintable(c->Query->sql()));
}

void tst_ControllerWindow::savedLayoutAndAuxiliaryFilter() {
  db_.exec(QStringLiteral("insert into tb_ctl_pai (nome, tipo) values ('UM','A'),('DOIS','B'),('TRES','B')"));
  const QByteArray layout = GridColumns::toBytes({TColumn{QStringLiteral("nome"), QStringLiteral("Nome"), 120}});
  // The layout is found by "dbgrid_" and the name of the window; literal() turns its bytes into an
  // SQL value.
  db_.exec(QStringLiteral("insert into sistema_usuarios_config (indice, dado, valor) values (0, 'dbgrid_Cadastro_Teste', ") +
           db_.literal(layout) + u')');
  // open() is not used because the filter box has to exist before bind(), when the controller
  // looks for it.
  auto w = std::make_unique<RegisterWindow>(db_);
  auto* filtro = new QComboBox(w.get());
  filtro->setObjectName(QStringLiteral("FiltroAuxiliarCB"));
  filtro->addItems({QStringLiteral("tipo"), QStringLiteral("TODOS"), QStringLiteral("A"), QStringLiteral("B")});
  SetTag(filtro, 2);
  w->bind();
  auto* c = w->ctl;
  QCOMPARE(c->DBGrid->columnCountOfGrid(), 1);
  QCOMPARE(c->DBGrid->columns().first().title, QStringLiteral("Nome"));
  QCOMPARE(c->FiltroAuxiliar, QStringLiteral("tipo"));
  QCOMPARE(filtro->currentText(), QStringLiteral("B"));
  QCOMPARE(filtro->parentWidget(), c->FiltroAuxiliarPN);
  c->btListarClick();
  QCOMPARE(c->LimitTOTAL, 2);
  filtro->setCurrentIndex(0);
  c->btListarClick();
  QCOMPARE(c->LimitTOTAL, 3);
}

void tst_ControllerWindow::unusableLayoutGivesTheQueryColumns_data() {
  QTest::addColumn<QString>("valor");
  // The texts are pasted into the insert as SQL, so each row brings its own quotes, and null
  // stands without them.
  QTest::newRow("null value") << "null";
  QTest::newRow("older format") << "'object DBGrid1Columns: TDBGridColumns'";
  QTest::newRow("other version") << "'{\"format\":\"ledrano.dbgrid.columns\",\"version\":0,\"columns\":[]}'";
  // A layout in the current format, but with an empty list. Used as it is, it would leave a grid
  // without columns, so it too must fall back to the columns of the query.
  QTest::newRow("no column") << QString("'") + QString::fromUtf8(GridColumns::toBytes({})) + u'\'';
}

void tst_ControllerWindow::unusableLayoutGivesTheQueryColumns() {
  QFETCH(QString, valor);
  db_.exec(QStringLiteral("insert into sistema_usuarios_config (indice, dado, valor) values (0, 'dbgrid_Cadastro_Teste', %1)")
               .arg(valor));
  auto w = open();
  QCOMPARE(w->ctl->DBGrid->columnCountOfGrid(), w->query->fieldCount());
}

void tst_ControllerWindow::layoutOfAListUnderAPanelIsReadBack() {
  // The query gets its new parent before bind(), so the controller is built with it already under
  // the panel. The saved layout must still go by the name of the window, dbgrid_Cadastro_Teste,
  // and not by that of the panel.
  auto underAPanel = [this] {
    auto w = std::make_unique<RegisterWindow>(db_);
    auto* panel = new QWidget(w.get());
    panel->setObjectName(QStringLiteral("PanelLista"));
    w->query->setParent(panel);
    w->bind();
    return w;
  };
  auto nomeColumn = [](TDBGrid* g) {
    for (int i = 0; i < g->columnCountOfGrid(); ++i)
      if (g->columns()[i].fieldName == QLatin1String("nome")) return i;
    return -1;
  };
  auto w = underAPanel();
  const int nome = nomeColumn(w->ctl->DBGrid);
  QVERIFY(nome >= 0);
  // The column chooser of the list hides the column and stores the layout.
  ConfigurarDBGrid(w->ctl->DBGrid);
  auto* chooser = Tsist_Controles_DBGrid_Config::instance();
  QVERIFY(chooser);
  // The entries of the chooser stand in the order of the grid columns, so the column index also
  // finds the entry.
  chooser->CheckListBox1->item(nome)->setCheckState(Qt::Unchecked);
  chooser->Button2->click();
  QCOMPARE(count(db_, QStringLiteral("select count(*) from sistema_usuarios_config where dado = 'dbgrid_Cadastro_Teste'")), 1);
  // The same window opened again reads it back.
  auto again = underAPanel();
  // A hidden column stays in the layout with visible set to false. The number of columns is
  // therefore unchanged, and the user can show it again later.
  QCOMPARE(again->ctl->DBGrid->columnCountOfGrid(), w->ctl->DBGrid->columnCountOfGrid());
  QVERIFY(!again->ctl->DBGrid->columns()[nomeColumn(again->ctl->DBGrid)].visible);
}

void tst_ControllerWindow::shortcutsFollowTheRulesAndPanelAuxiliar() {
  db_.exec(QStringLiteral("insert into tb_ctl_pai (nome) values ('UM')"));
  auto w = open(true);
  auto* c = w->ctl;
  int novos = 0;
  w->BeforeInsert = [&] { ++novos; };
  // The keys as the user presses them, in the control that has the focus.
  auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
  };
  QCOMPARE(c->ActNovo->shortcut(), QKeySequence(Qt::Key_F5));
  QCOMPARE(c->ActAlternar->shortcut(), QKeySequence(Qt::Key_F6));
  QCOMPARE(c->ActSalvar->shortcut(), QKeySequence(Qt::Key_F7));
  QCOMPARE(c->ActImprimir->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  QCOMPARE(c->ActFechar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
  c->btListarClick();
  QString printed;
  // The function writes to a local variable, so the seam must be set back to null before the test
  // ends.
  ControllerSeams::AbrirModuloImpressao = [&](QWidget*, const QString& m) { printed = m; };
  press(Qt::Key_F7);  // nothing to save in the list
  QCOMPARE(c->State, TState::Consultar);
  press(Qt::Key_P, Qt::ControlModifier);
  QCOMPARE(printed, QStringLiteral("Cadastro_Teste"));
  press(Qt::Key_F6);
  QCOMPARE(c->State, TState::Visualizar);
  printed.clear();
  press(Qt::Key_P, Qt::ControlModifier);  // printing only from the list
  QVERIFY(printed.isEmpty());
  press(Qt::Key_F6);
  QCOMPARE(c->State, TState::Consultar);
  press(Qt::Key_F5);
  QCOMPARE(c->State, TState::Inserir);
  QCOMPARE(novos, 1);
  press(Qt::Key_F5);  // no second new row over the one being typed
  QCOMPARE(novos, 1);
  // F6 switches between list and record, but not while a record is being typed: the text would be
  // lost without a question.
  press(Qt::Key_F6);
  QCOMPARE(c->State, TState::Inserir);
  // Ctrl+F4 goes back to the list first, without a host's btFechar.
  press(Qt::Key_F4, Qt::ControlModifier);
  QCOMPARE(c->State, TState::Consultar);
  // With the module's own menu shown in place of the register, the keys do nothing.
  w->aux->hide();
  press(Qt::Key_F5);
  QCOMPARE(c->State, TState::Consultar);
  QCOMPARE(novos, 1);
  c->btClick(c->btNovo);
  QCOMPARE(c->State, TState::Inserir);
  press(Qt::Key_Escape);
  QCOMPARE(c->State, TState::Inserir);
  w->aux->show();
  press(Qt::Key_Escape);
  QCOMPARE(c->State, TState::Consultar);
  // Already in the list, so this time the same keys close the window.
  press(Qt::Key_F4, Qt::ControlModifier);
  QVERIFY(!w->isVisible());
  ControllerSeams::AbrirModuloImpressao = nullptr;
}

void tst_ControllerWindow::extraSaveAndCancelScripts() {
  auto w = open();
  auto* c = w->ctl;
  c->btClick(c->btNovo);
  c->SQLCancelar << QStringLiteral("insert into tb_ctl_filho (descricao) values ('CANCELADO')");
  c->btClick(c->btCancelar);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho where descricao = 'CANCELADO'")), 1);
  // The list is emptied after it has run; otherwise the next cancel would insert the row a second
  // time.
  QVERIFY(c->SQLCancelar.isEmpty());
  c->btClick(c->btNovo);
  w->nome->setText(QStringLiteral("X"));
  c->SQLSalvar << QStringLiteral("insert into tb_ctl_filho (descricao) values ('EXTRA')");
  c->btClick(c->btSalvar);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_filho where descricao = 'EXTRA'")), 1);
  // A failing extra script is reported, and the saved row is not saved again.
  c->btClick(c->btNovo);
  w->nome->setText(QStringLiteral("Y"));
  // The extra script runs after the record has been saved. Its failure is shown as an error, but
  // the window returns to the list with Y stored once, so the user cannot save the same record
  // twice.
  c->SQLSalvar << QStringLiteral("insert into tabela_que_nao_existe values (1)");
  c->btClick(c->btSalvar);
  QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
  QCOMPARE(c->State, TState::Consultar);
  QCOMPARE(count(db_, QStringLiteral("select count(*) from tb_ctl_pai where nome = 'Y'")), 1);
}

// Money has two decimals and areas four: the digits 1 and 5 give 0,0015. Backspace removes the
// last digit, so 2500,75 becomes 250,07, and on zero it changes nothing. caretFromEnd is 3 for an
// area because the caret stands before " m²", which is three characters long.
void tst_ControllerWindow::moneyAndAreaMemosTypeFromTheRight_data() {
  QTest::addColumn<QString>("memo");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caretFromEnd");
  QTest::newRow("money 2 5 0 0 7 5") << "valor" << "" << "250075" << "R$ 2.500,75" << 0;
  QTest::newRow("money then backspace") << "valor" << "" << "250075\b" << "R$ 250,07" << 0;
  QTest::newRow("backspace on zero") << "valor" << "R$ 0,00" << "\b" << "R$ 0,00" << 0;
  QTest::newRow("letters ignored") << "valor" << "R$ 1,23" << "ab-" << "R$ 1,23" << 0;
  QTest::newRow("area 1 5") << "area" << "" << "15" << "0,0015 m²" << 3;
}

void tst_ControllerWindow::moneyAndAreaMemosTypeFromTheRight() {
  QFETCH(QString, memo);
  QFETCH(QString, start);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  QFETCH(int, caretFromEnd);
  auto w = open();
  w->ctl->btClick(w->ctl->btNovo);
  QPlainTextEdit* m = memo == QLatin1String("valor") ? w->valor : w->area;
  // Setting the text leaves the caret at the start. Digits must still enter at the right, and the
  // caret must end behind the last digit, even after keys that are ignored.
  m->setPlainText(start);
  m->setFocus();
  typeKeys(m, keys);
  QCOMPARE(m->toPlainText(), text);
  QCOMPARE(m->textCursor().position(), int(text.size()) - caretFromEnd);
  // A memo with left-justified text is a plain memo, whatever its name.
  QTextOption o = m->document()->defaultTextOption();
  o.setAlignment(Qt::AlignLeft);
  m->document()->setDefaultTextOption(o);
  m->setPlainText(QString());
  QTest::keyClicks(m, QStringLiteral("1a"));
  QCOMPARE(m->toPlainText(), QStringLiteral("1a"));
}

void tst_ControllerWindow::focusColoursEnterAndEscape() {
  auto w = open();
  auto* c = w->ctl;
  c->btClick(c->btNovo);
  // A new row puts the focus on the first field of the register.
  QCOMPARE(QApplication::focusWidget(), w->nome);
  QCOMPARE(w->nome->palette().color(QPalette::Base), QColor(0xD3, 0xE4, 0xF8));
  QCOMPARE(w->valor->palette().color(QPalette::Base), QColor(Qt::white));
  // Leaving one field must refresh the window exactly once, so the count is taken just before
  // Enter.
  const int before = w->atualizados;
  QTest::keyClick(w->nome, Qt::Key_Return);  // Enter moves on as Tab does
  QCOMPARE(QApplication::focusWidget(), w->valor);
  QCOMPARE(w->nome->palette().color(QPalette::Base), QColor(Qt::white));
  QCOMPARE(w->atualizados, before + 1);
  QTest::keyClick(w->valor, Qt::Key_Return);
  QCOMPARE(w->valor->toPlainText(), QStringLiteral("R$ 0,00"));  // no new line in the memo
  // Esc with a combo box's list open only closes the list.
  w->tipo->setFocus();
  w->tipo->showPopup();
  QTRY_VERIFY(w->tipo->view()->isVisible());
  int esc = Qt::Key_Escape;
  // The handler is called directly, since a key press sent while the list is open could be taken
  // by the list itself. The state must stay Inserir; the next Escape, in an ordinary field,
  // cancels the record.
  c->CadastroOnKeyDown(w->tipo, esc, Qt::NoModifier);
  QCOMPARE(c->State, TState::Inserir);
  QTest::keyClick(w->nome, Qt::Key_Escape);
  QCOMPARE(c->State, TState::Consultar);
}

void tst_ControllerWindow::enterInTheLastFieldStaysInTheModuleWindow() {
  // The register is one module tab of the main window; another tab follows it.
  QWidget main;
  auto* lay = new QHBoxLayout(&main);
  auto* w = new RegisterWindow(db_);
  w->setParent(&main);
  lay->addWidget(w);
  auto* other = new TModuleForm(QStringLiteral("TOutro"), QStringLiteral("Outro"), QStringLiteral("Outro"), Qt::white, &main);
  // Created after the register, this field comes next in the tab order of the main window, so a
  // simple step to the next control would land here.
  auto* otherEdit = new QLineEdit(other);
  lay->addWidget(other);
  w->bind(kTpl, true);
  main.show();
  QApplication::setActiveWindow(&main);
  QVERIFY(QTest::qWaitForWindowActive(&main));
  w->ctl->btClick(w->ctl->btNovo);
  w->tipo->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Enter moves on from tipo, the last field. Besides not being in the other tab, the focus must
  // still be somewhere inside the register.
  QVERIFY(QApplication::focusWidget() != otherEdit);
  QVERIFY(w->isAncestorOf(QApplication::focusWidget()));
}

void tst_ControllerWindow::cpfCnpjCheckedOnExit() {
  auto w = open();
  auto* c = w->ctl;
  c->btClick(c->btNovo);
  // Eleven digits with valid check digits are formatted when the field is left, and nothing is
  // asked.
  w->cpf->setText(QStringLiteral("52998224725"));
  c->CadastroOnExit(w->cpf);
  QCOMPARE(w->cpf->text(), QStringLiteral("529.982.247-25"));
  // Six digits are neither formatted nor questioned. Only the eleven digits with wrong check
  // digits further down bring up the question.
  w->cpf->setText(QStringLiteral("123456"));
  c->CadastroOnExit(w->cpf);
  QVERIFY(DialogScript::shown().isEmpty());
  w->cpf->setText(QStringLiteral("11111111112"));
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
  c->CadastroOnExit(w->cpf);
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("CPF/CNPJ inválido. Deseja corrigir?")});
  QCOMPARE(w->cpf->text(), QStringLiteral("11111111112"));
  // The focus is moved away first; otherwise the last check would pass even if the answer S did
  // not bring it back to the field.
  w->nome->setFocus();
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  c->CadastroOnExit(w->cpf);
  QCOMPARE(QApplication::focusWidget(), w->cpf);
}

QTEST_MAIN(tst_ControllerWindow)
#include "tst_ControllerWindow.moc"
