/*
 * Collects the objects and data of a certificate in a modal dialog and, once confirmed, records it
 * and opens the finalisation of its attendance. The dialog moves through three states: Consultar
 * takes a text and checks it, Adicionar puts it in the list, and Confirmar takes the number, date
 * and description. SetEstado switches the state and sets the controls to match, while listaMudou
 * keeps btProcessar in step with the list. The static New runs the whole course, from showing the
 * dialog to handing its data to the finalisation and to Certidoes::Concluir.
 */
#include "real_estate/certidoes/RI_00_Talao_Certidoes_Unit.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"

TRI_00_Talao_Certidoes::TRI_00_Talao_Certidoes(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_Certidoes"));
  setWindowTitle(QStringLiteral("RI [ Certidões ]"));
  SetPanelColor(this, Qt::white);
  setFixedSize(640, 520);
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("    Certidão RI"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 10, 16, 12);
  outer->addLayout(body, 1);

  body->addWidget(new QLabel(QStringLiteral("Informe o número da Matrícula ou CPF/CNPJ"), this));
  auto* entry = new QHBoxLayout;
  edObjeto = new QLineEdit(this);
  edObjeto->setObjectName(QStringLiteral("edObjeto"));
  edObjeto->setMaxLength(200);
  entry->addWidget(edObjeto, 1);
  auto speed = [this](const QString& name, const QString& caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    // Without focus of their own, these buttons do not take the keyboard from the edit when
    // clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(80);
    return b;
  };
  btConsultar = speed(QStringLiteral("btConsultar"), QStringLiteral("Consultar"));
  btCancelarItem = speed(QStringLiteral("btCancelarItem"), QStringLiteral("Cancelar"));
  btAdicionar = speed(QStringLiteral("btAdicionar"), QStringLiteral("Adicionar"));
  entry->addWidget(btConsultar);
  entry->addWidget(btCancelarItem);
  entry->addWidget(btAdicionar);
  body->addLayout(entry);

  body->addWidget(new QLabel(QStringLiteral("Objetos da Certidão"), this));
  cdsLista = new TClientDataSet(QStringLiteral("cdsLista"), this);
  // The order of these fields matters: AdicionarClick and Dados read them by position, tipo as 0
  // and objeto as 1.
  cdsLista->addField(QStringLiteral("tipo"), FieldType::String);
  cdsLista->addField(QStringLiteral("objeto"), FieldType::String);
  cdsLista->createDataSet();
  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(cdsLista);
  DBGrid1->setColumns({TColumn{QStringLiteral("tipo"), QStringLiteral("Tipo"), 120},
                       TColumn{QStringLiteral("objeto"), QStringLiteral("Objeto"), 400}});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setFocusPolicy(Qt::NoFocus);
  body->addWidget(DBGrid1, 1);

  auto* cert = new QGridLayout;
  cert->addWidget(new QLabel(QStringLiteral("Número"), this), 0, 0);
  edNumero = new QLineEdit(this);
  edNumero->setObjectName(QStringLiteral("edNumero"));
  cert->addWidget(edNumero, 1, 0);
  cert->addWidget(new QLabel(QStringLiteral("Data"), this), 0, 1);
  edData = new QDateEdit(QDate::currentDate(), this);
  edData->setObjectName(QStringLiteral("edData"));
  edData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edData->setCalendarPopup(true);
  cert->addWidget(edData, 1, 1);
  cert->addWidget(new QLabel(QStringLiteral("Descrição"), this), 0, 2);
  EdDescricao = new QLineEdit(this);
  EdDescricao->setObjectName(QStringLiteral("EdDescricao"));
  cert->addWidget(EdDescricao, 1, 2);
  cert->setColumnStretch(2, 1);
  body->addLayout(cert);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btProcessar = new TPanelButton(QStringLiteral("btProcessar"), QStringLiteral("Processar"), 1, this);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 4, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btProcessar, btConfirmar, btCancelar}) {
    b->setFixedSize(110, 35);
    BindHoverHandlers(b);
    bar->addWidget(b);
  }
  body->addLayout(bar);

  // Typing enables the query only in the Consultar state. SetEstado applies the same condition,
  // because a change of state emits no textChanged.
  connect(edObjeto, &QLineEdit::textChanged, this,
          [this](const QString& t) { btConsultar->setEnabled(estado_ == Consultar && !t.isEmpty()); });
  connect(btConsultar, &QToolButton::clicked, this, [this] { ConsultarClick(); });
  connect(btCancelarItem, &QToolButton::clicked, this, [this] { SetEstado(Consultar); });
  connect(btAdicionar, &QToolButton::clicked, this, [this] { AdicionarClick(); });
  connect(btProcessar, &TPanelButton::clicked, this, [this] { SetEstado(Confirmar); });
  connect(btConfirmar, &TPanelButton::clicked, this, [this] {
    // Resultado is set only here, so closing the dialog in another way leaves it at 0 and New
    // stops.
    Resultado = 1;
    accept();
  });
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  connect(cdsLista, &TClientDataSet::currentChanged, this, [this] { listaMudou(); });
  connect(cdsLista, &TClientDataSet::dataChanged, this, [this] { listaMudou(); });

  Resultado = 0;
  // Runs once all controls exist, since SetEstado touches nearly all of them.
  SetEstado(Consultar);
}

void TRI_00_Talao_Certidoes::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The focus is requested again here, as the constructor asked for it before the window was
  // visible.
  if (estado_ == Consultar) edObjeto->setFocus();
}

void TRI_00_Talao_Certidoes::listaMudou() {
  // An enabled btConfirmar marks the Confirmar state, where a change in the list must not enable
  // btProcessar again.
  const bool processar = !cdsLista->isEmpty() && !btConfirmar->isEnabled();
  btProcessar->setEnabled(processar);
  // The tag follows the enabled state, 1 for on and 4 for off, and is set before the hover handler
  // is called.
  SetTag(btProcessar, processar ? 1 : 4);
  HoverMouseLeave(btProcessar);
}

void TRI_00_Talao_Certidoes::SetEstado(TEstado e) {
  estado_ = e;
  // The fields of the new state are enabled before the focus moves at the end, because a disabled
  // widget does not accept focus.
  edObjeto->setEnabled(e == Consultar);
  for (QWidget* w : std::initializer_list<QWidget*>{edNumero, edData, EdDescricao}) w->setEnabled(e == Confirmar);
  btConsultar->setEnabled(e == Consultar && !edObjeto->text().isEmpty());
  btCancelarItem->setEnabled(e == Adicionar);
  btAdicionar->setEnabled(e == Adicionar);
  btProcessar->setEnabled(e == Consultar && !cdsLista->isEmpty());
  SetTag(btProcessar, e == Consultar ? 1 : 4);
  btConfirmar->setEnabled(e == Confirmar);
  SetTag(btConfirmar, e == Confirmar ? 1 : 4);
  HoverMouseLeave(btProcessar);
  HoverMouseLeave(btConfirmar);
  if (e == Consultar) edObjeto->setFocus();
  else if (e == Confirmar) edNumero->setFocus();
}

// Only checks the text; adding it takes a second step, by button or Enter. With no recent book the
// state goes straight to Adicionar. With one, the user decides, and a refusal returns to Consultar
// with the text still in the edit.
void TRI_00_Talao_Certidoes::ConsultarClick() {
  std::optional<TTalaoRecente> t;
  try {
    t = Certidoes::Consultar(DefaultConnection(), edObjeto->text());
  } catch (const std::exception& e) {
    // The event loop cannot carry it to the caller: shown, and nothing is added.
    ShowExceptionBox(e);
    SetEstado(Consultar);
    return;
  }
  if (t) {
    if (!AskYesNo(Certidoes::PerguntaRecente(*t))) {
      SetEstado(Consultar);
      return;
    }
  }
  SetEstado(Adicionar);
}

void TRI_00_Talao_Certidoes::AdicionarClick() {
  // Classifying first compares the text in the form the list stores: " 1234 " after "1234" is a
  // duplicate. The type is not compared, and rows count from 1.
  const TObjetoCertidao o = Certidoes::Classificar(edObjeto->text());
  for (int i = 1; i <= cdsLista->recordCount(); ++i) {
    if (cdsLista->valueAt(i, 1).toString() == o.objeto) {
      ShowMessageBox(QStringLiteral("Item já adicionado."));
      SetEstado(Consultar);
      return;
    }
  }
  cdsLista->append();
  cdsLista->fieldByName(QStringLiteral("tipo"))->setValue(o.tipo);
  cdsLista->fieldByName(QStringLiteral("objeto"))->setValue(o.objeto);
  cdsLista->post();
  // Clearing comes before the change of state, so SetEstado finds an empty edit and leaves
  // btConsultar disabled until something is typed.
  edObjeto->clear();
  SetEstado(Consultar);
}

// Copies the list and fields into a plain value, which lets New free the dialog before it goes on.
TCertidao TRI_00_Talao_Certidoes::Dados() const {
  TCertidao c;
  c.numero = edNumero->text();
  c.data = edData->date();
  c.descricao = EdDescricao->text();
  for (int i = 1; i <= cdsLista->recordCount(); ++i)
    c.objetos << TObjetoCertidao{cdsLista->valueAt(i, 0).toString(), cdsLista->valueAt(i, 1).toString()};
  return c;
}

// Both keys return without reaching QDialog, whose own handling would press a default button or
// close the window. In the Confirmar state they therefore do nothing here, and the user must click
// Confirmar or Cancelar.
void TRI_00_Talao_Certidoes::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter bypasses the button, so the enabled test is repeated here to keep an empty text from
    // being queried.
    if (estado_ == Consultar && btConsultar->isEnabled()) ConsultarClick();
    else if (estado_ == Adicionar) AdicionarClick();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    if (estado_ == Consultar) reject();
    else if (estado_ == Adicionar) SetEstado(Consultar);
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TRI_00_Talao_Certidoes::New(const QString& AtendimentoNumero) {
  auto f = std::make_unique<TRI_00_Talao_Certidoes>();
  ShowModalDimmed(f.get());
  // A cancelled dialog ends here, before the finalisation is loaded or anything is recorded.
  if (f->Resultado != 1) return false;
  DbConnection& db = DefaultConnection();
  const TCertidao c = f->Dados();
  // Frees the dialog before the finalisation window opens; c holds its own copy of the data.
  f.reset();
  // The attendance is read by its number, so that its budget lines show.
  auto atendimento = TModelSaseAtendimento::New(&db);
  atendimento->Load(AtendimentoNumero);
  auto fim = TRI_00_Talao_00_Finalizar::GetInstance();
  fim->Load(atendimento);
  // Both acts are added before Vinculos is read below; read earlier, the list could not include
  // their matches.
  fim->Add(Certidoes::Descricao(db, Certidoes::kCertidao, *atendimento, c), QStringLiteral("CERTIDÃO"));
  fim->Add(Certidoes::Descricao(db, Certidoes::kBusca, *atendimento, c), QStringLiteral("BUSCA"));
  // The lines the finalisation matched are the ones that charged the certificate.
  QList<TVinculoCaixa> vinculos;
  // Each pair holds the act code first and the cashier line second, the order in which
  // TVinculoCaixa declares its fields.
  for (const auto& v : fim->listas->Vinculos()) vinculos.append({v.first, v.second});
  Certidoes::Concluir(db, AtendimentoNumero, c, vinculos);
  ShowModalDimmed(fim.get());
  return true;
}
