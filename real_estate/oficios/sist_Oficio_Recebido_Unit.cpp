/*
 * Window for received letters, with a search list and an entry form of which one is visible at a
 * time. Two in-memory datasets hold the letter and its asset lines; the TTabela objects Oficio and
 * Bens work on them, and the dataset states decide which panel shows. Buttons start or end an edit
 * through Oficio, then search again so that the list shows what is stored. Deletion goes through
 * Oficios::excluir, and a CNIB file is imported by a worker thread while a local event loop keeps
 * the window alive.
 */
#include "real_estate/oficios/sist_Oficio_Recebido_Unit.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/DataSetModel.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/FieldBinder.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "real_estate/oficios/Oficios.h"
#include "real_estate/oficios/TExecute.h"

namespace {
// One row describes a column for the dataset, the search and the entry. busca and cadastro are
// passed on to FieldAdd for the letter; for the asset lines busca decides whether the grid shows
// the column. In kOficio the four rows with cadastro false are the columns the list's join takes
// from the asset table, which do not belong to the letter itself.
struct Campo {
  const char* name;
  FieldType type;
  const char16_t* label;
  bool busca, cadastro;
};
// The letter's fields in the list's order.
const Campo kOficio[] = {
    {"id", FieldType::Integer, u"Indentificador", false, true},
    {"origem", FieldType::String, u"Origem", false, true},
    {"pessoa_nome", FieldType::String, u"Pessoa", true, false},
    {"pessoa_cpfcnpj", FieldType::String, u"CPF/CNPJ", true, false},
    {"matricula_cnpj", FieldType::String, u"Matrícula/CNPJ", true, false},
    {"canc_data", FieldType::Date, u"Cancelamento", true, false},
    {"numero", FieldType::String, u"Protocolo", true, true},
    {"processo", FieldType::String, u"Processo", true, true},
    {"data", FieldType::Date, u"Data", true, true},
    {"instituicao", FieldType::String, u"Instituição", true, true},
    {"reparticao", FieldType::String, u"Repartição", true, true},
    {"end_cep", FieldType::String, u"CEP", false, true},
    {"end_uf", FieldType::String, u"UF", false, true},
    {"end_cidade", FieldType::String, u"Cidade", false, true},
    {"end_bairro", FieldType::String, u"Bairro", false, true},
    {"end_logradouro", FieldType::String, u"Logradouro", false, true},
    {"telefone", FieldType::String, u"Telefone", false, true},
    {"email", FieldType::String, u"E-Mail", false, true},
    {"funcionario", FieldType::String, u"Funcionário", false, true},
    {"descricao", FieldType::String, u"Descrição", false, true},
};
// The first four columns stay hidden in the grid but exist in the dataset: the line's own id, the
// letter it belongs to (indice), and its protocol and process.
const Campo kBens[] = {
    {"id", FieldType::Integer, u"Id", false, true},
    {"indice", FieldType::Integer, u"Ofício", false, true},
    {"numero", FieldType::String, u"Protocolo", false, true},
    {"processo", FieldType::String, u"Processo", false, true},
    {"tipo", FieldType::String, u"Tipo", true, true},
    {"pessoa_nome", FieldType::String, u"Pessoa", true, true},
    {"pessoa_cpfcnpj", FieldType::String, u"CPF/CNPJ", true, true},
    {"cidade_descricao", FieldType::String, u"Imóvel [Cidade]", true, true},
    {"zona_nome", FieldType::String, u"Imóvel [Zona]", true, true},
    {"matricula_cnpj", FieldType::String, u"Imóvel [Matrícula]", true, true},
    {"canc_tipo", FieldType::String, u"Canc. Tipo", true, true},
    {"canc_protocolo", FieldType::String, u"Canc. Protocolo", true, true},
    {"canc_data", FieldType::Date, u"Canc. Data", true, true},
};

QToolButton* navButton(const char* name, const QString& glyph, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(glyph);
  b->setToolTip(hint);
  b->setFixedSize(28, 24);
  return b;
}
}  // namespace

// The order of construction matters: datasets and their fields first, then the tables over them,
// then the widgets bound to them, then the signals. The first search comes last, when its
// callbacks and the panels it needs exist.
Tsist_Oficio_Recebido::Tsist_Oficio_Recebido(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Oficio_Recebido"));
  resize(1000, 620);
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Controle de Ofícios Recebidos"), &ImgFechar);
  SetPanelColor(this, Qt::white);

  ds_oficio = new TClientDataSet(QStringLiteral("SISTEMA_OFICIOS"), this);
  for (const Campo& c : kOficio) ds_oficio->addField(QString::fromLatin1(c.name), c.type)->DisplayLabel = QString::fromUtf16(c.label);
  ds_bens = new TClientDataSet(QStringLiteral("SISTEMA_OFICIOS_BENS"), this);
  for (const Campo& c : kBens) {
    TDataField* f = ds_bens->addField(QString::fromLatin1(c.name), c.type);
    f->DisplayLabel = QString::fromUtf16(c.label);
    // Must be set before DBGridBens builds its columns from this dataset further down.
    f->Visible = c.busca;
  }
  Oficio = std::make_unique<TTabela>(ds_oficio);
  // Emptied so that the list holds just the entries added next, each with its own busca and
  // cadastro flags.
  Oficio->Fields.clear();
  for (const Campo& c : kOficio) Oficio->FieldAdd(ds_oficio->fieldByName(QString::fromLatin1(c.name)), c.busca, c.cadastro);
  // Bens receives a pointer to Oficio as its master, so Oficio has to be created first and outlive
  // it.
  Bens = std::make_unique<TTabela>(ds_bens, Oficio.get());

  auto* inner = new QWidget(this);
  auto* lay = new QVBoxLayout(inner);
  body->addWidget(inner, 1);

  // The list.
  pnConsulta = new QFrame(inner);
  pnConsulta->setObjectName(QStringLiteral("pnConsulta"));
  auto* cl = new QVBoxLayout(pnConsulta);
  cl->setContentsMargins(0, 0, 0, 0);
  KernelPQ = new Tsist_KernelPQ(this);
  KernelPQ->Tabela = Oficio.get();
  // Replaces the table's own count with one over the letter and asset join. It must use the same
  // source and filter as CarregarQry, or the number of pages would not fit the rows.
  KernelPQ->CarregarQryCount = [](TQryCONSULTA& q, const QString&, const QString& filtro) {
    q.close();
    q.setSQL(Oficios::countStatement(filtro));
    q.open();
  };
  // first is the offset of the page's first row, and the page size comes from
  // Tsist_KernelPQ::limit().
  KernelPQ->CarregarQry = [](TQryCONSULTA& q, const QString&, const QString& filtro, const QString& ordem, int first) {
    q.close();
    q.setSQL(Oficios::pageStatement(filtro, ordem, first, Tsist_KernelPQ::limit()));
    q.open();
  };
  KernelPQ->CarregarPreferencias();
  cl->addWidget(KernelPQ, 1);
  auto* listBar = new QHBoxLayout;
  btNovo = new TPanelButton(QStringLiteral("btNovo"), QStringLiteral("Novo"), 1, pnConsulta);
  btEditar = new TPanelButton(QStringLiteral("btEditar"), QStringLiteral("Editar"), 1, pnConsulta);
  btApagar = new TPanelButton(QStringLiteral("btApagar"), QStringLiteral("Apagar"), 2, pnConsulta);
  btCNIB = new TPanelButton(QStringLiteral("btCNIB"), QStringLiteral("CNIB"), 4, pnConsulta);
  listBar->addStretch(1);
  for (TPanelButton* b : {btNovo, btEditar, btApagar, btCNIB}) {
    b->setFixedSize(100, 39);
    listBar->addWidget(b);
  }
  cl->addLayout(listBar);
  lay->addWidget(pnConsulta, 1);

  // The entry of a letter.
  pnCadastro = new QFrame(inner);
  pnCadastro->setObjectName(QStringLiteral("pnCadastro"));
  auto* el = new QVBoxLayout(pnCadastro);
  Campos = new FieldBinder(ds_oficio, this);
  auto* box = new QGroupBox(QStringLiteral("Ofício"), pnCadastro);
  auto* grid = new QGridLayout(box);
  // row and col place the caption; the input goes one column to its right. Each pair thus takes
  // two of the eight grid columns, and the next caption starts at an even one. The field must be a
  // name from kOficio.
  const struct {
    const char* field;
    const char16_t* caption;
    int row, col;
  } entries[] = {{"numero", u"Protocolo", 0, 0},     {"processo", u"Processo", 0, 2},   {"data", u"Data", 0, 4},
                 {"funcionario", u"Funcionário", 0, 6}, {"instituicao", u"Instituição", 1, 0}, {"reparticao", u"Repartição", 1, 4},
                 {"end_uf", u"UF", 2, 0},            {"end_cidade", u"Cidade", 2, 2},   {"end_cep", u"CEP", 2, 4},
                 {"end_bairro", u"Bairro", 2, 6},    {"end_logradouro", u"Logradouro", 3, 0}, {"telefone", u"Telefone", 3, 4},
                 {"email", u"E-Mail", 3, 6}};
  for (const auto& e : entries) {
    const QString name = QString::fromLatin1(e.field);
    QLineEdit* w;
    // Only the date and the postal code have a fixed shape, so they get a mask; both widgets are
    // then bound in the same way through the QLineEdit pointer.
    if (name == QLatin1String("data") || name == QLatin1String("end_cep")) {
      auto* m = new TMaskEdit(box);
      m->setEditMask(name == QLatin1String("data") ? QStringLiteral("99/99/9999") : QStringLiteral("99999-999"));
      w = m;
    } else {
      w = new QLineEdit(box);
    }
    w->setObjectName(QStringLiteral("dbt") + name);
    Campos->bind(w, name);
    grid->addWidget(new QLabel(QString::fromUtf16(e.caption), box), e.row, e.col);
    // A wide input spans three columns: instituicao has its caption in column 0 and its input in 1
    // to 3, so reparticao can start at 4 and end at 7. Making another field wide needs the
    // following pair free in its row.
    const bool wide = name == QLatin1String("instituicao") || name == QLatin1String("reparticao") ||
                      name == QLatin1String("end_logradouro");
    grid->addWidget(w, e.row, e.col + 1, 1, wide ? 3 : 1);
  }
  auto* descricao = new QPlainTextEdit(box);
  descricao->setObjectName(QStringLiteral("dbtdescricao"));
  descricao->setFixedHeight(48);
  Campos->bind(descricao, QStringLiteral("descricao"));
  grid->addWidget(new QLabel(QStringLiteral("Descrição"), box), 4, 0);
  // Seven columns from column 1 reach the same right edge, column 7, as the rows above.
  grid->addWidget(descricao, 4, 1, 1, 7);
  el->addWidget(box);

  auto* bensBox = new QGroupBox(QStringLiteral("Relação de Bens"), pnCadastro);
  auto* bl = new QVBoxLayout(bensBox);
  auto* nav = new QHBoxLayout;
  nbInsert = navButton("nbInsert", QStringLiteral("+"), QStringLiteral("Inserir"), bensBox);
  nbDelete = navButton("nbDelete", QStringLiteral("−"), QStringLiteral("Excluir"), bensBox);
  nbEdit = navButton("nbEdit", QStringLiteral("▲"), QStringLiteral("Editar"), bensBox);
  nbPost = navButton("nbPost", QStringLiteral("✓"), QStringLiteral("Gravar"), bensBox);
  nbCancel = navButton("nbCancel", QStringLiteral("✕"), QStringLiteral("Cancelar"), bensBox);
  for (QToolButton* b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel}) nav->addWidget(b);
  nav->addStretch(1);
  bl->addLayout(nav);
  DBGridBens = new TDBGrid(bensBox);
  DBGridBens->setObjectName(QStringLiteral("DBGridBens"));
  DBGridBens->setDataSet(ds_bens);
  DBGridBens->rebuildColumns();
  DBGridBens->dataModel()->setEditable(true);
  bl->addWidget(DBGridBens, 1);
  el->addWidget(bensBox, 1);
  connect(nbInsert, &QToolButton::clicked, this, [this] { ds_bens->append(); });
  connect(nbDelete, &QToolButton::clicked, this, [this] {
    // Deleting needs a current line, so the click does nothing on an empty grid; nbEdit has the
    // same guard.
    if (!ds_bens->isEmpty()) ds_bens->deleteRecord();
  });
  connect(nbEdit, &QToolButton::clicked, this, [this] {
    if (!ds_bens->isEmpty()) ds_bens->edit();
  });
  // The same call btSalvarClick makes, so a line ended here and one left open until the letter is
  // saved take the same path.
  connect(nbPost, &QToolButton::clicked, this, [this] { ds_bens->checkBrowseMode(); });
  connect(nbCancel, &QToolButton::clicked, this, [this] {
    if (ds_bens->state() != TClientDataSet::State::Browse) ds_bens->cancel();
  });

  auto* entryBar = new QHBoxLayout;
  entryBar->addStretch(1);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, pnCadastro);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, pnCadastro);
  for (TPanelButton* b : {btCancelar, btSalvar}) {
    b->setFixedSize(100, 39);
    entryBar->addWidget(b);
  }
  el->addLayout(entryBar);
  lay->addWidget(pnCadastro, 1);

  connect(btNovo, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btNovoClick);
  connect(btEditar, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btEditarClick);
  connect(btApagar, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btApagarClick);
  connect(btCNIB, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btCNIBClick);
  connect(btSalvar, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btSalvarClick);
  connect(btCancelar, &TPanelButton::clicked, this, &Tsist_Oficio_Recebido::btCancelarClick);
  // Both datasets drive the panels, so a state change made outside the button handlers also
  // switches the view.
  connect(ds_oficio, &TClientDataSet::stateChanged, this, &Tsist_Oficio_Recebido::AtualizarPaineis);
  connect(ds_bens, &TClientDataSet::stateChanged, this, &Tsist_Oficio_Recebido::AtualizarPaineis);
  // No state has changed since the connections were made, so the first view has to be set by hand.
  AtualizarPaineis();
  Pesquisar();
}

// Bens goes first because it was built on a pointer to Oficio. The datasets are children of the
// dialog and are destroyed later by QObject, so both tables end while their datasets still exist.
Tsist_Oficio_Recebido::~Tsist_Oficio_Recebido() {
  Bens.reset();
  Oficio.reset();
}

// Looks at the letter only; an open asset line is tested separately in AtualizarPaineis.
bool Tsist_Oficio_Recebido::editing() const {
  return ds_oficio->state() == TClientDataSet::State::Insert || ds_oficio->state() == TClientDataSet::State::Edit;
}

// The entry panel also stays while an asset line is open, even if the letter itself is not being
// edited; otherwise the grid would vanish with a line half entered. The two flags are opposites,
// so exactly one panel is set visible.
void Tsist_Oficio_Recebido::AtualizarPaineis() {
  const bool e = editing() || ds_bens->state() != TClientDataSet::State::Browse;
  pnCadastro->setVisible(e);
  pnConsulta->setVisible(!e);
}

// Runs the search as if its button had been clicked. Exceptions are shown and end here, because
// the constructor and the button handlers call this and a failed query must not keep the window
// from opening.
void Tsist_Oficio_Recebido::Pesquisar() {
  try {
    KernelPQ->PnPesquisarClick(KernelPQ->PnPesquisar);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

void Tsist_Oficio_Recebido::btNovoClick() {
  Oficio->Novo();
  AtualizarPaineis();
}

// The list has one row per asset line, so several rows can carry the same id; each of them opens
// the same whole letter.
void Tsist_Oficio_Recebido::btEditarClick() {
  if (ds_oficio->isEmpty()) return;
  const int id = ds_oficio->fieldByName(QStringLiteral("id"))->asInteger();
  try {
    Oficio->Editar(id);
  } catch (const std::exception& e) {
    // A failed load may leave an edit half begun; cancelling before the message lets
    // AtualizarPaineis judge by a settled state.
    Oficio->Cancelar();
    UiHooks::showException(e);
  }
  AtualizarPaineis();
}

// Collects the input from the outside in: the bound widgets, then an open asset line, then the
// letter with Oficio->Salvar. Saving earlier would miss what is still in the widgets or the line.
// On either handled exception it returns before the search, so the entry stays open with the
// user's input.
void Tsist_Oficio_Recebido::btSalvarClick() {
  if (!editing()) return;
  try {
    Campos->store();
    ds_bens->checkBrowseMode();
    Oficio->Salvar();
  } catch (const EEditorAbort&) {
    // An abort ends the save without a message; its handler stands before the general one so that
    // it is tried first.
    return;
  } catch (const Exception& e) {
    UiHooks::showMessage(e.message());
    return;
  }
  Pesquisar();
  AtualizarPaineis();
}

void Tsist_Oficio_Recebido::btCancelarClick() {
  // The open line is dropped before its letter, in the reverse order of nesting; cancel is called
  // only when there is an edit to undo.
  if (ds_bens->state() != TClientDataSet::State::Browse) ds_bens->cancel();
  Oficio->Cancelar();
  Pesquisar();
  AtualizarPaineis();
}

// Removes the whole letter with all its asset lines, even though the selected row shows just one
// of them.
void Tsist_Oficio_Recebido::btApagarClick() {
  if (ds_oficio->isEmpty()) return;
  const int id = ds_oficio->fieldByName(QStringLiteral("id"))->asInteger();
  // Refuses by the row on screen, before asking for confirmation. excluir reads the origin again
  // from the database, so a row that is out of date still ends in RecusadoCnib below.
  if (ds_oficio->fieldByName(QStringLiteral("origem"))->asString() == QLatin1String("CNIB")) {
    UiHooks::showMessage(Oficios::recusaCnibText());
    return;
  }
  if (!UiHooks::askYesNo(QStringLiteral("Confirmar Exclusão?"))) return;
  switch (Oficios::excluir(Oficio->connection(), id)) {
    case Oficios::Exclusao::Excluido:
      // Only a deletion changes the data, so the other two results leave the list and its position
      // as they are.
      Pesquisar();
      break;
    case Oficios::Exclusao::RecusadoCnib:
      UiHooks::showMessage(Oficios::recusaCnibText());
      break;
    case Oficios::Exclusao::Falhou:
      UiHooks::showMessage(Oficios::falhaText());
      break;
  }
}

void Tsist_Oficio_Recebido::btCNIBClick() {
  QFileDialog dialog(this, QStringLiteral("Arquivo CNIB"));
  dialog.setNameFilter(QStringLiteral("Arquivo CNIB (*.xml)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // A cancelled dialog ends here; the selection is tested too, because first() needs a non-empty
  // list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ImportarCNIB(dialog.selectedFiles().first());
}

// Blocks its caller until the import ends but keeps processing events, so the wait message and the
// window can repaint. The message shown at the end is the thread's, for success and failure alike.
// The list is searched again in both cases.
void Tsist_Oficio_Recebido::ImportarCNIB(const QString& fileName) {
  QString msg;
  {
    // Declared first in the block and so destroyed last: the wait message outlives the thread
    // object, and it is gone before the result is shown.
    ThreadMSG_Aguarde aguarde;
    // Created suspended so that finished is connected before the thread can run. It gets the
    // connection's parameters, not the connection, since a database connection must not be shared
    // between threads.
    Cnib::TExecute thread(true, fileName, this, Oficio->connection().params());
    QEventLoop loop;
    connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start(QThread::NormalPriority);
    // If the thread has already ended, entering the loop could wait for a signal that is past. If
    // it ends after this test, its quit arrives as a queued event once the loop runs, because the
    // loop lives in this thread.
    if (!thread.isFinished()) loop.exec();
    // finished is emitted just before the thread really ends; waiting makes AMsg complete and
    // readable from here.
    thread.wait();
    // Copied out because the thread object ends with the block.
    msg = thread.AMsg;
  }
  UiHooks::showMessage(msg);
  Pesquisar();
}

// Has to run before the window is requested by name; each request then creates a new instance
// without a parent.
void InstallOficioWindows() {
  ModuleForms::registerDialog(QStringLiteral("Tsist_Oficio_Recebido"), [] { return new Tsist_Oficio_Recebido(); });
}
