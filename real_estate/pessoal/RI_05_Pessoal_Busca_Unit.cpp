/*
 * Runs the person search dialog and hands the chosen personal-index record to the caller.
 * Pesquisar copies the found rows into a local dataset, and mostrarLista rebuilds the visible list
 * from it in the same order. The list's current row moves the dataset cursor, so IdAtual,
 * Visualizar and Escolher reach the selected person through the dataset. Escolher makes a missing
 * record before it accepts, and the static Localizar reads the id once the dialog has closed.
 */
#include "real_estate/common/SearchDialogHead.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <memory>

#include "clients/register/uSistClienteCadastro.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/pessoal/Pessoal.h"

namespace {
// Pads with zeros to six digits, 42 giving "000042"; longer numbers are not cut.
QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }
}  // namespace

TRI_05_Pessoal_Busca::TRI_05_Pessoal_Busca(QWidget* parent) : QDialog(parent) {
  const SearchDialogHead head = BuildSearchDialogHead(this, QStringLiteral("RI_05_Pessoal_Busca"), 760, 560, QStringLiteral("          Indicador Pessoal do Registro de Imóveis"),
                                                      QStringLiteral("Pesquisar pessoa"), &form_ImgClose);
  QVBoxLayout* body = head.body;
  lbTitulo = head.titulo;
  edBusca = head.busca;
  btBuscar = head.buscar;

  tb_ri_05_pessoal = new TClientDataSet(QStringLiteral("tb_ri_05_pessoal"), this);
  tb_ri_05_pessoal->addField(QStringLiteral("id"), FieldType::Integer);
  tb_ri_05_pessoal->addField(QStringLiteral("numero"), FieldType::Integer)->DisplayFormat = QStringLiteral("000000");
  tb_ri_05_pessoal->addField(QStringLiteral("cpfCnpj"), FieldType::String);
  tb_ri_05_pessoal->addField(QStringLiteral("nomeCompleto"), FieldType::String);
  tb_ri_05_pessoal->addField(QStringLiteral("db_sist_cliente_historico_id"), FieldType::Integer);
  tb_ri_05_pessoal->createDataSet();
  lista = new QListWidget(this);
  lista->setObjectName(QStringLiteral("lista"));
  lista->setSpacing(2);
  lista->setStyleSheet(QStringLiteral("QListWidget::item { background: #F7F7F7; padding: 6px; }"
                                      "QListWidget::item:selected { background: #D6E4F0; color: black; }"));
  body->addWidget(lista, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btCadastrar = new TPanelButton(QStringLiteral("btCadastrar"), QStringLiteral("Cadastrar"), 1, this);
  btVisualizar = new TPanelButton(QStringLiteral("btVisualizar"), QStringLiteral("Visualizar"), 1, this);
  for (TPanelButton* b : {btCadastrar, btVisualizar}) {
    b->setFixedSize(120, 35);
    bar->addWidget(b);
  }
  BindHoverHandlers(btCadastrar);
  body->addLayout(bar);

  connect(btBuscar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Pesquisar(); }); });
  connect(edBusca, &QLineEdit::returnPressed, this, [this] { ShowingExceptions([this] { Pesquisar(); }); });
  connect(btVisualizar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Visualizar(); }); });
  connect(btCadastrar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { Cadastrar(); }); });
  // List rows count from 0 and dataset records from 1, so row 2 is record 3. Without a current row
  // the list reports -1, which the range check leaves out.
  connect(lista, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row < tb_ri_05_pessoal->recordCount()) tb_ri_05_pessoal->setRecNo(row + 1);
  });
  connect(lista, &QListWidget::itemDoubleClicked, this, [this] { ShowingExceptions([this] { Escolher(); }); });
  // Puts btVisualizar into its disabled state, since the dataset starts empty.
  seguirLista();
  edBusca->setFocus();
}

void TRI_05_Pessoal_Busca::seguirLista() {
  const bool tem = !tb_ri_05_pessoal->isEmpty();
  btVisualizar->setEnabled(tem);
  SetPanelColor(btVisualizar, tem ? QColor(0x0080FF) : QColor(0xC0C0C0));
}

void TRI_05_Pessoal_Busca::mostrarLista() {
  lista->clear();
  for (int i = 1; i <= tb_ri_05_pessoal->recordCount(); ++i) {
    tb_ri_05_pessoal->setRecNo(i);
    const int numero = tb_ri_05_pessoal->fieldByName(QStringLiteral("numero"))->asInteger();
    // A person without a record shows an empty number; the value in brackets is the client version
    // id.
    lista->addItem(QStringLiteral("Número: %1    CPF/CNPJ: %2    [%3]\n%4")
                       .arg(numero > 0 ? seis(numero) : QString(),
                            tb_ri_05_pessoal->fieldByName(QStringLiteral("cpfCnpj"))->asString(),
                            seis(tb_ri_05_pessoal->fieldByName(QStringLiteral("db_sist_cliente_historico_id"))->asInteger()),
                            tb_ri_05_pessoal->fieldByName(QStringLiteral("nomeCompleto"))->asString()));
  }
  // The loop leaves the cursor on the last record; it goes back to the first to agree with the row
  // selected next. An empty result selects no row.
  tb_ri_05_pessoal->first();
  lista->setCurrentRow(tb_ri_05_pessoal->isEmpty() ? -1 : 0);
}

void TRI_05_Pessoal_Busca::Pesquisar() {
  // The query runs before the dataset is emptied, so a failing search leaves the former rows in
  // place.
  const QList<PessoalLinha> linhas = Pessoal::Localizar(DefaultConnection(), edBusca->text());
  tb_ri_05_pessoal->disableControls();
  tb_ri_05_pessoal->emptyDataSet();
  for (const PessoalLinha& l : linhas) {
    tb_ri_05_pessoal->append();
    // Zero means the version has no record, so id and numero stay unset in the row.
    if (l.id > 0) tb_ri_05_pessoal->fieldByName(QStringLiteral("id"))->setValue(l.id);
    if (l.numero > 0) tb_ri_05_pessoal->fieldByName(QStringLiteral("numero"))->setValue(l.numero);
    tb_ri_05_pessoal->fieldByName(QStringLiteral("cpfCnpj"))->setValue(l.cpfCnpj);
    tb_ri_05_pessoal->fieldByName(QStringLiteral("nomeCompleto"))->setValue(l.nomeCompleto);
    tb_ri_05_pessoal->fieldByName(QStringLiteral("db_sist_cliente_historico_id"))->setValue(l.db_sist_cliente_historico_id);
    tb_ri_05_pessoal->post();
  }
  tb_ri_05_pessoal->enableControls();
  mostrarLista();
  seguirLista();
}

int TRI_05_Pessoal_Busca::IdAtual() const {
  return tb_ri_05_pessoal->isEmpty() ? 0 : tb_ri_05_pessoal->fieldByName(QStringLiteral("id"))->asInteger();
}

// An empty result rejects the dialog, an existing record accepts it at once, and a missing one is
// made only after the user agrees. Answering no keeps the dialog open on the same row.
void TRI_05_Pessoal_Busca::Escolher() {
  if (!tb_ri_05_pessoal->active() || tb_ri_05_pessoal->isEmpty()) {
    reject();
    return;
  }
  if (IdAtual() > 0) {
    accept();
    return;
  }
  if (!AskYesNo(Pessoal::MensagemGerarFicha())) return;
  const int id = Pessoal::GerarFicha(
      DefaultConnection(), tb_ri_05_pessoal->fieldByName(QStringLiteral("db_sist_cliente_historico_id"))->asInteger());
  // The new id goes into the current row because Localizar reads it from there through IdAtual
  // after accept.
  tb_ri_05_pessoal->edit();
  tb_ri_05_pessoal->fieldByName(QStringLiteral("id"))->setValue(id);
  tb_ri_05_pessoal->post();
  accept();
}

// The client form is opened with the version id, not the personal-index id, so people without a
// record can be viewed too.
void TRI_05_Pessoal_Busca::Visualizar() {
  if (tb_ri_05_pessoal->isEmpty()) return;
  qint32 id = tb_ri_05_pessoal->fieldByName(QStringLiteral("db_sist_cliente_historico_id"))->asInteger();
  if (TSistClienteCadastro::CRUD(id)) ShowMessageBox(QStringLiteral("Cadastrado com sucesso."));
}

// The list is not reloaded here, so a newly registered client can appear only with the next
// search.
void TRI_05_Pessoal_Busca::Cadastrar() {
  qint32 id = 0;
  if (TSistClienteCadastro::CRUD(id)) ShowMessageBox(QStringLiteral("Cadastrado com sucesso."));
}

// The caller's id changes only when true is returned. The unique_ptr keeps the closed dialog
// alive, so its dataset can still be read.
bool TRI_05_Pessoal_Busca::Localizar(int& id) {
  auto f = std::make_unique<TRI_05_Pessoal_Busca>();
  if (ShowModalDimmed(f.get()) != QDialog::Accepted) return false;
  const int escolhido = f->IdAtual();
  if (escolhido <= 0) return false;
  id = escolhido;
  return true;
}
