/*
 * Searches streets by text and lists one row per dated name in an in-memory dataset bound to the
 * grid. Each row carries two ids, that of the dated name, handed to a caller who picks, and that
 * of the street, used to open the street's form. The window serves both for maintenance and,
 * through Get, as a picker; Selecionar decides whether a double click chooses a row. Button
 * actions run inside ShowingExceptions, and the view button follows whether the list holds rows.
 */
#include "real_estate/logradouros/RI_99_Logradouros_Busca_Unit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/common/SearchDialogHead.h"
#include "real_estate/logradouros/Logradouros.h"
#include "real_estate/logradouros/RI_99_Logradouros_Cadastro_Unit.h"

TRI_99_Logradouros_Busca::TRI_99_Logradouros_Busca(QWidget* parent) : QDialog(parent) {
  const SearchDialogHead head = BuildSearchDialogHead(this, QStringLiteral("RI_99_Logradouros_Busca"), 760, 520, QStringLiteral("    Registro de Imóveis [ Cadastro de Logradouros ]"),
                                                      QStringLiteral("Pesquisar logradouro"), &form_ImgClose);
  QVBoxLayout* body = head.body;
  lbTitulo = head.titulo;
  edBusca = head.busca;
  btBuscar = head.buscar;

  tb_ri_99_logradouros = new TClientDataSet(QStringLiteral("tb_ri_99_logradouros"), this);
  tb_ri_99_logradouros->addField(QStringLiteral("id"), FieldType::Integer);
  tb_ri_99_logradouros->addField(QStringLiteral("indice"), FieldType::Integer);
  tb_ri_99_logradouros->addField(QStringLiteral("numero"), FieldType::Integer)->DisplayFormat = QStringLiteral("0000");
  tb_ri_99_logradouros->addField(QStringLiteral("nome"), FieldType::String);
  tb_ri_99_logradouros->addField(QStringLiteral("bairro"), FieldType::String);
  tb_ri_99_logradouros->createDataSet();
  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(tb_ri_99_logradouros);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The two ids stay out of the grid but remain in the dataset, where IdAtual and Visualizar read
  // them.
  DBGrid1->setColumns({TColumn{QStringLiteral("numero"), QStringLiteral("Número"), 70},
                       TColumn{QStringLiteral("nome"), QStringLiteral("Logradouro"), 380},
                       TColumn{QStringLiteral("bairro"), QStringLiteral("Bairro"), 200}});
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  body->addWidget(DBGrid1, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btCadastrar = new TPanelButton(QStringLiteral("btCadastrar"), QStringLiteral("Cadastrar"), 1, this);
  btVisualizar = new TPanelButton(QStringLiteral("btVisualizar"), QStringLiteral("Visualizar"), 1, this);
  for (TPanelButton* b : {btCadastrar, btVisualizar}) {
    b->setFixedSize(120, 35);
    bar->addWidget(b);
  }
  // Only this button gets the hover handlers here; the colour of btVisualizar is set by
  // seguirLista according to its state.
  BindHoverHandlers(btCadastrar);
  body->addLayout(bar);

  connect(btBuscar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Localizar(); }); });
  // Enter in the search box does the same as the search button.
  connect(edBusca, &QLineEdit::returnPressed, this, [this] { ShowingExceptions([this] { Localizar(); }); });
  connect(btVisualizar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Visualizar(); }); });
  connect(btCadastrar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Cadastrar(); }); });
  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Escolher(); });
  connect(tb_ri_99_logradouros, &TClientDataSet::dataChanged, this, [this] { seguirLista(); });
  // Brings the view button into its disabled, grey state, as nothing has been searched yet.
  seguirLista();
  edBusca->setFocus();
}

// Sets enabled state and colour together, since the colour is assigned by hand and would not
// follow the state.
void TRI_99_Logradouros_Busca::seguirLista() {
  const bool tem = !tb_ri_99_logradouros->isEmpty();
  btVisualizar->setEnabled(tem);
  SetPanelColor(btVisualizar, tem ? QColor(0x0080FF) : QColor(0xC0C0C0));
}

void TRI_99_Logradouros_Busca::Localizar() {
  // The query runs before the old rows are cleared, so a failed search leaves the previous list in
  // place.
  const QList<LogradouroBuscaLinha> linhas = Logradouros::Buscar(DefaultConnection(), edBusca->text());
  // Controls are held while the rows are replaced, so the grid need not follow each append. They
  // must be enabled again below.
  tb_ri_99_logradouros->disableControls();
  tb_ri_99_logradouros->emptyDataSet();
  for (const LogradouroBuscaLinha& l : linhas) {
    tb_ri_99_logradouros->append();
    tb_ri_99_logradouros->fieldByName(QStringLiteral("id"))->setValue(l.id);
    tb_ri_99_logradouros->fieldByName(QStringLiteral("indice"))->setValue(l.indice);
    tb_ri_99_logradouros->fieldByName(QStringLiteral("numero"))->setValue(l.numero);
    tb_ri_99_logradouros->fieldByName(QStringLiteral("nome"))->setValue(l.nome);
    tb_ri_99_logradouros->fieldByName(QStringLiteral("bairro"))->setValue(l.bairro);
    tb_ri_99_logradouros->post();
  }
  // Appending leaves the last row current; the list should open on its first.
  tb_ri_99_logradouros->first();
  tb_ri_99_logradouros->enableControls();
  // Called directly too, so the button is right even if no change signal arrived while the
  // controls were disabled.
  seguirLista();
}

int TRI_99_Logradouros_Busca::IdAtual() const {
  return tb_ri_99_logradouros->isEmpty() ? 0 : tb_ri_99_logradouros->fieldByName(QStringLiteral("id"))->asInteger();
}

// Opens the street, not the dated name. For a row with id 31 and indice 7 the form loads street 7,
// with all its names.
void TRI_99_Logradouros_Busca::Visualizar() {
  if (tb_ri_99_logradouros->isEmpty()) return;
  int id = tb_ri_99_logradouros->fieldByName(QStringLiteral("indice"))->asInteger();
  if (TRI_99_Logradouros_Cadastro::CRUD(id)) ShowMessageBox(QStringLiteral("Cadastrado com sucesso."));
}

void TRI_99_Logradouros_Busca::Cadastrar() {
  // 0 tells CRUD to open an empty form for a new street.
  int id = 0;
  if (TRI_99_Logradouros_Cadastro::CRUD(id)) ShowMessageBox(QStringLiteral("Cadastrado com sucesso."));
}

void TRI_99_Logradouros_Busca::Escolher() {
  // Outside pick mode a double click does nothing. In pick mode an empty list cannot be accepted,
  // so the caller does not receive 0 as a choice.
  if (!Selecionar || tb_ri_99_logradouros->isEmpty()) return;
  accept();
}

// Runs the window in pick mode. The id is read from the dataset after the dialog closes, which
// works because the window object lives until the end of this function.
bool TRI_99_Logradouros_Busca::Get(int& Id) {
  auto f = std::make_unique<TRI_99_Logradouros_Busca>();
  f->Selecionar = true;
  if (ShowModalDimmed(f.get()) != QDialog::Accepted) return false;
  Id = f->IdAtual();
  return true;
}
