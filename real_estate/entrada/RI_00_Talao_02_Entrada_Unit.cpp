/*
 * Runs the modal window in which one receipt book's entry data is edited. Encaminhar builds the
 * dialog, Carregar fills it from the database, and Salvar writes it back and closes it. Persons
 * live in pessoas_ until the save: adding or deleting changes that list, and mostrarPessoas then
 * rebuilds the grid's dataset from it. Properties work the other way: the selection window changes
 * them, and CarregarImoveis reads them again. FTalaoId, set by Carregar, must hold the book's id
 * before properties are selected or anything is saved.
 */
#include "real_estate/entrada/RI_00_Talao_02_Entrada_Unit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "clients/register/uSistClienteBusca.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"

namespace {
// Background of the two tab buttons while the mouse is over them; eventFilter puts it on and takes
// it off.
const QColor kSobMouse(227, 227, 227);
}  // namespace

TRI_00_Talao_02_Entrada::TRI_00_Talao_02_Entrada(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_02_Entrada"));
  setWindowTitle(QStringLiteral("Solicitações"));
  SetPanelColor(this, Qt::white);
  setFixedSize(780, 600);
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("    Talão RI - Entrada"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 16);
  outer->addLayout(body, 1);
  // Each edit made here reports its events to the dialog, which is what lets eventFilter turn
  // Enter into a step to the next field.
  auto edit = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  };
  auto* form = new QFormLayout;
  edAtendimento = edit(QStringLiteral("edAtendimento"));
  edAtendimento->setEnabled(false);
  edAtendimento->setMaximumWidth(120);
  form->addRow(QStringLiteral("Atendimento"), edAtendimento);
  edContato = edit(QStringLiteral("edContato"));
  form->addRow(QStringLiteral("Contato"), edContato);
  edTelefone = edit(QStringLiteral("edTelefone"));
  form->addRow(QStringLiteral("Telefone"), edTelefone);
  edEmail = edit(QStringLiteral("edEmail"));
  form->addRow(QStringLiteral("E-mail"), edEmail);
  edApresentante = edit(QStringLiteral("edApresentante"));
  form->addRow(QStringLiteral("Interessado / Apresentante"), edApresentante);
  auto* doc = new QHBoxLayout;
  edCpfCnpj = edit(QStringLiteral("edCpfCnpj"));
  btCpfCnpj = new QToolButton(this);
  btCpfCnpj->setObjectName(QStringLiteral("btCpfCnpj"));
  btCpfCnpj->setText(QStringLiteral("..."));
  // Without a focus policy the button leaves the focus in the edit when clicked, so no focus-out
  // is raised and the click has to call SairCpfCnpj itself.
  btCpfCnpj->setFocusPolicy(Qt::NoFocus);
  doc->addWidget(edCpfCnpj, 1);
  doc->addWidget(btCpfCnpj);
  form->addRow(QStringLiteral("CPF/CNPJ"), doc);
  body->addLayout(form);
  // setText puts the cursor at the end, so the position is saved and restored: an "A" typed into
  // "bcd" after "bc" leaves the cursor at 3, not 4. textEdited is raised by typing and not by
  // setText, so the handler does not call itself.
  connect(edEmail, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = edEmail->cursorPosition();
    edEmail->setText(t.toLower());
    edEmail->setCursorPosition(pos);
  });
  connect(btCpfCnpj, &QToolButton::clicked, this, [this] { SairCpfCnpj(); });

  // These buttons take their parent's colour at rest and get their hover colour from eventFilter,
  // unlike Salvar and Cancelar, which use BindHoverHandlers.
  auto panelButton = [this](QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new TPanelButton(name, caption, 0, parent);
    b->setFixedSize(150, 30);
    SetTextColor(b, Qt::black);
    SetParentColor(b);
    b->installEventFilter(this);
    return b;
  };
  pcPaginas = new QTabWidget(this);
  pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
  auto* im = new QWidget(pcPaginas);
  im->setObjectName(QStringLiteral("tsImoveis"));
  auto* li = new QVBoxLayout(im);
  li->addWidget(new QLabel(QStringLiteral("Listagem"), im));
  tb_ri_00_talao_imoveis = new TClientDataSet(QStringLiteral("tb_ri_00_talao_imoveis"), this);
  tb_ri_00_talao_imoveis->addField(QStringLiteral("id"), FieldType::Integer);
  tb_ri_00_talao_imoveis->addField(QStringLiteral("db_ri_04_real_id"), FieldType::Integer);
  tb_ri_00_talao_imoveis->addField(QStringLiteral("numero"), FieldType::Integer)->DisplayFormat = QStringLiteral("000000");
  tb_ri_00_talao_imoveis->addField(QStringLiteral("titulo"), FieldType::String);
  tb_ri_00_talao_imoveis->createDataSet();
  DBGrid1 = new TDBGrid(im);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(tb_ri_00_talao_imoveis);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setColumns({TColumn{QStringLiteral("numero"), QStringLiteral("Indicador"), 90},
                       TColumn{QStringLiteral("titulo"), QStringLiteral("Descrição"), 500}});
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  li->addWidget(DBGrid1, 1);
  auto* bi = new QHBoxLayout;
  lbHintImoveis = new QLabel(QStringLiteral("(Para excluir, selecione e pressione delete)"), im);
  lbHintImoveis->setObjectName(QStringLiteral("lbHintImoveis"));
  btSelecionarImoveis = panelButton(im, QStringLiteral("btSelecionarImoveis"), QStringLiteral("Selecionar Imóveis"));
  bi->addWidget(lbHintImoveis, 1);
  bi->addWidget(btSelecionarImoveis);
  li->addLayout(bi);
  pcPaginas->addTab(im, QStringLiteral("Imóveis"));

  auto* pe = new QWidget(pcPaginas);
  pe->setObjectName(QStringLiteral("tsPessoas"));
  auto* lp = new QVBoxLayout(pe);
  lp->addWidget(new QLabel(QStringLiteral("Listagem"), pe));
  tb_ri_00_talao_pessoas = new TClientDataSet(QStringLiteral("tb_ri_00_talao_pessoas"), this);
  tb_ri_00_talao_pessoas->addField(QStringLiteral("id"), FieldType::Integer);
  tb_ri_00_talao_pessoas->addField(QStringLiteral("db_sist_cliente_historico_id"), FieldType::Integer);
  tb_ri_00_talao_pessoas->addField(QStringLiteral("cpfCnpj"), FieldType::String);
  tb_ri_00_talao_pessoas->addField(QStringLiteral("nomeCompleto"), FieldType::String);
  tb_ri_00_talao_pessoas->createDataSet();
  DBGrid2 = new TDBGrid(pe);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setDataSet(tb_ri_00_talao_pessoas);
  DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2->setColumns({TColumn{QStringLiteral("cpfCnpj"), QStringLiteral("CPF/CNPJ"), 140},
                       TColumn{QStringLiteral("nomeCompleto"), QStringLiteral("Nome Completo"), 440},
                       TColumn{QStringLiteral("db_sist_cliente_historico_id"), QStringLiteral("Versão"), 70}});
  // The filter on the grid is what makes the Delete key reach ApagarPessoa.
  DBGrid2->installEventFilter(this);
  lp->addWidget(DBGrid2, 1);
  auto* bp = new QHBoxLayout;
  lbHintPessoas = new QLabel(QStringLiteral("(Para excluir, selecione e pressione delete)"), pe);
  lbHintPessoas->setObjectName(QStringLiteral("lbHintPessoas"));
  btAdicionarCliente = panelButton(pe, QStringLiteral("btAdicionarCliente"), QStringLiteral("Adicionar Cliente"));
  bp->addWidget(lbHintPessoas, 1);
  bp->addWidget(btAdicionarCliente);
  lp->addLayout(bp);
  pcPaginas->addTab(pe, QStringLiteral("Pessoas"));

  auto* info = new QWidget(pcPaginas);
  info->setObjectName(QStringLiteral("tsInformacoes"));
  auto* lf = new QVBoxLayout(info);
  mmInformacoes = new QPlainTextEdit(info);
  mmInformacoes->setObjectName(QStringLiteral("mmInformacoes"));
  lf->addWidget(mmInformacoes);
  pcPaginas->addTab(info, QStringLiteral("Informações Complementares"));
  pcPaginas->setCurrentIndex(0);
  body->addWidget(pcPaginas, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btSalvar, btCancelar}) {
    b->setFixedSize(100, 35);
    BindHoverHandlers(b);
    bar->addWidget(b);
  }
  body->addLayout(bar);
  // Both actions can reach the database, so they run inside ShowingExceptions. Salvar is connected
  // without it because it catches an Exception itself and has to keep the window open afterwards.
  connect(btSelecionarImoveis, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { SelecionarImoveis(); }); });
  connect(btAdicionarCliente, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { AdicionarCliente(); }); });
  connect(btSalvar, &TPanelButton::clicked, this, [this] { Salvar(); });
  // Rejecting drops the changes to the persons and fields, since these are held only in the window
  // until Salvar.
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
}

// Handles hover, keys and leaving the document field for the watched widgets. A handled key
// returns true and goes no further; hover and focus events continue to the base class, so the
// widgets still do their own work on them.
bool TRI_00_Talao_02_Entrada::eventFilter(QObject* o, QEvent* e) {
  if (o == btSelecionarImoveis || o == btAdicionarCliente) {
    auto* w = static_cast<QWidget*>(o);
    if (e->type() == QEvent::Enter) SetPanelColor(w, kSobMouse);
    if (e->type() == QEvent::Leave) SetParentColor(w);
  }
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (o == DBGrid2 && k == Qt::Key_Delete) {
      ApagarPessoa();
      return true;
    }
    // Enter moves on like Tab and is swallowed, so that it does not travel from the edit up to the
    // dialog as a key press of its own.
    if (qobject_cast<QLineEdit*>(o) && IsEnterKey(k)) {
      focusNextChild();
      return true;
    }
  }
  if (e->type() == QEvent::FocusOut && o == edCpfCnpj) SairCpfCnpj();
  return QDialog::eventFilter(o, e);
}

// Replaces the whole content of the window with the stored state of the book. FTalaoId is set
// first because CarregarImoveis takes the book's id from it.
void TRI_00_Talao_02_Entrada::Carregar(int talaoId) {
  DbConnection& db = DefaultConnection();
  FTalaoId = talaoId;
  dados_ = TalaoEntrada::Ler(db, talaoId);
  // The number is padded with zeros to six digits, so 57 is shown as 000057; a longer number is
  // shown in full.
  edAtendimento->setText(QStringLiteral("%1").arg(dados_.numero, 6, 10, QLatin1Char('0')));
  edContato->setText(dados_.portador_nome);
  edTelefone->setText(dados_.portador_telefone);
  edEmail->setText(dados_.portador_email);
  mmInformacoes->setPlainText(dados_.informacoes);
  edApresentante->setText(dados_.apresentante_nome);
  edCpfCnpj->setText(dados_.apresentante_cpf_cnpj);
  CarregarImoveis();
  pessoas_ = TalaoEntrada::Pessoas(db, talaoId);
  mostrarPessoas();
}

// Reads the properties from the database each time instead of editing imoveis_, so the list and
// the count in the save question follow what the selection window stored.
void TRI_00_Talao_02_Entrada::CarregarImoveis() {
  imoveis_ = TalaoEntrada::Imoveis(DefaultConnection(), FTalaoId);
  tb_ri_00_talao_imoveis->disableControls();
  tb_ri_00_talao_imoveis->emptyDataSet();
  for (const TalaoEntradaImovel& i : imoveis_) {
    tb_ri_00_talao_imoveis->append();
    tb_ri_00_talao_imoveis->fieldByName(QStringLiteral("id"))->setValue(i.id);
    tb_ri_00_talao_imoveis->fieldByName(QStringLiteral("db_ri_04_real_id"))->setValue(i.db_ri_04_real_id);
    tb_ri_00_talao_imoveis->fieldByName(QStringLiteral("numero"))->setValue(i.numero);
    tb_ri_00_talao_imoveis->fieldByName(QStringLiteral("titulo"))->setValue(i.titulo.left(200));
    tb_ri_00_talao_imoveis->post();
  }
  tb_ri_00_talao_imoveis->first();
  tb_ri_00_talao_imoveis->enableControls();
}

// Rebuilds the dataset in the order of pessoas_. ApagarPessoa relies on this: the position of a
// record must be the position of its person in the list.
void TRI_00_Talao_02_Entrada::mostrarPessoas() {
  tb_ri_00_talao_pessoas->disableControls();
  tb_ri_00_talao_pessoas->emptyDataSet();
  for (const TalaoEntradaPessoa& p : pessoas_) {
    tb_ri_00_talao_pessoas->append();
    // A person added in this session has id 0 and no row in the database yet, so the field stays
    // empty.
    if (p.id > 0) tb_ri_00_talao_pessoas->fieldByName(QStringLiteral("id"))->setValue(p.id);
    tb_ri_00_talao_pessoas->fieldByName(QStringLiteral("db_sist_cliente_historico_id"))->setValue(p.db_sist_cliente_historico_id);
    // A formatted CNPJ is exactly 18 characters long: 14 digits and 4 separators.
    tb_ri_00_talao_pessoas->fieldByName(QStringLiteral("cpfCnpj"))->setValue(p.cpfCnpj.left(18));
    tb_ri_00_talao_pessoas->fieldByName(QStringLiteral("nomeCompleto"))->setValue(p.nomeCompleto.left(200));
    tb_ri_00_talao_pessoas->post();
  }
  // Ending on the last record puts the selection on a person who has just been appended.
  tb_ri_00_talao_pessoas->last();
  tb_ri_00_talao_pessoas->enableControls();
}

void TRI_00_Talao_02_Entrada::SelecionarImoveis() {
  if (TRI_04_Real_Entrada::Selecinar(FTalaoId)) CarregarImoveis();
}

// Appends the chosen client version with row id 0, which marks it as new for the save. Cancelling
// the search changes nothing, and the database is only read here.
void TRI_00_Talao_02_Entrada::AdicionarCliente() {
  qint32 id = 0;
  if (!TSistClienteBusca::Get(id)) return;
  pessoas_ << TalaoEntrada::Pessoa(DefaultConnection(), id);
  mostrarPessoas();
}

// Takes the person out of pessoas_ only; the row in the database goes when Salvar runs its script.
void TRI_00_Talao_02_Entrada::ApagarPessoa() {
  if (tb_ri_00_talao_pessoas->isEmpty()) return;
  // recNo counts from 1 and the list from 0, so record 3 is pessoas_[2]. The position is taken
  // before the question is shown, so the answer applies to the record that was current when Delete
  // was pressed.
  const int linha = tb_ri_00_talao_pessoas->recNo() - 1;
  if (!AskYesNo(TalaoEntrada::PerguntaApagar())) return;
  // removeAt needs a valid index, so a position outside the list ends the call without a change.
  if (linha < 0 || linha >= pessoas_.size()) return;
  pessoas_.removeAt(linha);
  mostrarPessoas();
}

// An empty result from FormatCpfCnpj leaves the typed text as it is, so leaving the field never
// erases the entry. Salvar does not call this; it stores the text the edit holds at that moment.
void TRI_00_Talao_02_Entrada::SairCpfCnpj() {
  const QString f = FormatCpfCnpj(edCpfCnpj->text());
  if (!f.isEmpty()) edCpfCnpj->setText(f);
}

// Returns true only after the data was written and the dialog accepted. Answering no, or an
// Exception from the write, returns false and leaves the window open with its content.
bool TRI_00_Talao_02_Entrada::Salvar() {
  if (!AskYesNo(TalaoEntrada::PerguntaSalvar(int(imoveis_.size()), int(pessoas_.size())))) return false;
  // Works on a copy, so dados_ still holds the values that were read if the write fails.
  TalaoEntradaDados d = dados_;
  d.id = FTalaoId;
  d.apresentante_cpf_cnpj = edCpfCnpj->text();
  d.apresentante_nome = edApresentante->text();
  d.portador_nome = edContato->text();
  d.portador_telefone = edTelefone->text();
  d.portador_email = edEmail->text();
  d.informacoes = mmInformacoes->toPlainText();
  try {
    // The properties are not passed on: the save covers the book's own fields and its persons.
    TalaoEntrada::Gravar(DefaultConnection(), d, pessoas_);
  } catch (const Exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro!\r\r") + e.message());
    return false;
  }
  accept();
  return true;
}

// The dialog is filled before it is shown. An exception while loading therefore leaves before any
// window appears, and the unique_ptr deletes the dialog on that path as on the normal one.
bool TRI_00_Talao_02_Entrada::Encaminhar(const int TalaoId) {
  auto f = std::make_unique<TRI_00_Talao_02_Entrada>();
  f->Carregar(TalaoId);
  f->edContato->setFocus();
  return ShowModalDimmed(f.get()) == QDialog::Accepted;
}
