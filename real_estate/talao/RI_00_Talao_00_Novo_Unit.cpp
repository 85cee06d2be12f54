/*
 * Leads from a paid attendance to a new receipt book, with a search form and a modal entry dialog.
 * The search form lists the pending attendances; Abrir passes the selected id to the dialog's
 * static New, which loads the attendance and its acts, shows them, and saves after Salvar. On
 * success the row leaves the list and the report of the new book opens. The grid in the dialog
 * shows grouped acts, but the ungrouped ones are what is saved. Errors reaching an event handler
 * are shown in a box there, so they do not travel through Qt's event loop.
 */
#include "real_estate/talao/RI_00_Talao_00_Novo_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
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

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/ui/Buttons.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/talao/TalaoRelatorio.h"

namespace {
// Makes a button with an icon laid over its left edge. The captions passed in begin with spaces,
// which leave room for the 18-pixel image placed at x = 8.
TPanelButton* imageButton(QWidget* parent, const QString& name, const QString& caption, const QString& icon) {
  auto* b = new TPanelButton(name, caption, 1, parent);
  b->setFixedSize(120, 34);
  BindHoverHandlers(b);
  auto* img = new TImage(name + QStringLiteral("_Img"), b);
  img->setPixmap(Icons::render(icon, QSize(18, 18), Qt::white));
  img->setGeometry(8, 8, 18, 18);
  // The image is a child lying on top of the button and takes the mouse there, so it needs the
  // hover handlers too, and its click is forwarded as a click of the button.
  BindHoverHandlers(img);
  QObject::connect(img, &TImage::clicked, b, &TPanelButton::clicked);
  return b;
}
}  // namespace

TRI_00_Talao_00_Novo::TRI_00_Talao_00_Novo(QWidget* parent) : TRI_SubForm(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_00_Novo"));
  setWindowTitle(QStringLiteral("Solicitações"));
  SetPanelColor(this, Qt::white);
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 10, 0, 0);
  auto* filtros = new QHBoxLayout;
  auto* gbCampo = new QGroupBox(QStringLiteral("Local da Busca"), this);
  gbCampo->setObjectName(QStringLiteral("gbCampo"));
  (new QHBoxLayout(gbCampo))->addWidget(cbCampo = new QComboBox(gbCampo));
  cbCampo->setObjectName(QStringLiteral("cbCampo"));
  // Localizar passes the chosen text itself to TalaoNovo::Atendimentos, so changing a caption here
  // also changes the search argument.
  cbCampo->addItems({QStringLiteral("Atendimento"), QStringLiteral("CPF/CNPJ"), QStringLiteral("Nome")});
  cbCampo->setMinimumWidth(140);
  auto* gbValor = new QGroupBox(QStringLiteral("Valor da Busca"), this);
  gbValor->setObjectName(QStringLiteral("gbValor"));
  (new QHBoxLayout(gbValor))->addWidget(edValor = new QLineEdit(gbValor));
  edValor->setObjectName(QStringLiteral("edValor"));
  edValor->setMinimumWidth(260);
  btAbrir = imageButton(this, QStringLiteral("btAbrir"), QStringLiteral("   Abrir"),
                        QStringLiteral(":/icons/symbolic/document-new.svg"));
  btLocalizar = imageButton(this, QStringLiteral("btLocalizar"), QStringLiteral("   Localizar"),
                            QStringLiteral(":/icons/symbolic/edit-find.svg"));
  filtros->addWidget(gbCampo);
  filtros->addWidget(gbValor, 1);
  filtros->addWidget(btLocalizar, 0, Qt::AlignBottom);
  filtros->addWidget(btAbrir, 0, Qt::AlignBottom);
  body->addLayout(filtros);

  lbAtendimentos = new QLabel(QStringLiteral("Atendimentos pagos com solicitação pendente de entrada"), this);
  lbAtendimentos->setObjectName(QStringLiteral("lbAtendimentos"));
  body->addWidget(lbAtendimentos);
  dsAtendimentos = new TClientDataSet(QStringLiteral("dsAtendimentos"), this);
  // The field is a plain integer; only the display is padded, so 42 shows as 000042 while Abrir
  // still reads 42.
  dsAtendimentos->addField(QStringLiteral("id"), FieldType::Integer)->DisplayFormat = QStringLiteral("000000");
  dsAtendimentos->addField(QStringLiteral("data"), FieldType::Date)->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  dsAtendimentos->addField(QStringLiteral("protocolo_apres_cpf_cnpj"), FieldType::String);
  dsAtendimentos->addField(QStringLiteral("protocolo_apres_nome"), FieldType::String);
  dsAtendimentos->createDataSet();
  dsAtendimentos->setReadOnly(true);
  DBGrid1 = new TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(dsAtendimentos);
  DBGrid1->setAlternatingRowColors(true);
  DBGrid1->setColumns({TColumn{QStringLiteral("id"), QStringLiteral("Atendimento"), 100},
                       TColumn{QStringLiteral("data"), QStringLiteral("Data"), 90},
                       TColumn{QStringLiteral("protocolo_apres_cpf_cnpj"), QStringLiteral("CPF/CNPJ"), 150},
                       TColumn{QStringLiteral("protocolo_apres_nome"), QStringLiteral("Nome do Cliente"), 300}});
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  body->addWidget(DBGrid1, 1);

  // Runs an action and shows any standard exception in a box, since Qt does not support exceptions
  // leaving a slot. The connections below capture this helper by value, because it is a local that
  // ends with the constructor.
  auto guarded = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const std::exception& e) {
      ShowExceptionBox(e);
    }
  };
  connect(btLocalizar, &TPanelButton::clicked, this, [=, this] {
    HoverMouseLeave(btLocalizar);
    guarded([this] { Localizar(); });
  });
  connect(edValor, &QLineEdit::returnPressed, this, [=, this] { guarded([this] { Localizar(); }); });
  connect(btAbrir, &TPanelButton::clicked, this, [=, this] { guarded([this] { Abrir(); }); });
  // Both signals lead to the same check, so the Abrir button follows moves of the cursor as well
  // as loading or removal of rows.
  connect(dsAtendimentos, &TClientDataSet::currentChanged, this, [this] { seguirCursor(); });
  connect(dsAtendimentos, &TClientDataSet::dataChanged, this, [this] { seguirCursor(); });
  // No signal has come yet for the empty list, so the first state of the button is set by hand.
  seguirCursor();
}

// The query runs before the dataset is unlocked: if it throws, the previous list stays shown and
// read-only.
void TRI_00_Talao_00_Novo::Localizar() {
  const DbResult r = TalaoNovo::Atendimentos(DefaultConnection(), cbCampo->currentText(), edValor->text());
  dsAtendimentos->setReadOnly(false);
  dsAtendimentos->loadFromResult(r, false);
  dsAtendimentos->setReadOnly(true);
  dsAtendimentos->first();
  seguirCursor();
}

// Abrir is possible only with a row to open. An enabled button is also put back to its normal
// look, since this runs after a change of state.
void TRI_00_Talao_00_Novo::seguirCursor() {
  btAbrir->setEnabled(!dsAtendimentos->isEmpty());
  if (btAbrir->isEnabled()) HoverMouseLeave(btAbrir);
}

// Runs from the selected attendance to the printed book. A refusal, a cancel or a failed save
// makes New return false, and the list stays as it was.
void TRI_00_Talao_00_Novo::Abrir() {
  HoverMouseLeave(btAbrir);
  // Checked again here because the id below is read from the current row, which an empty list does
  // not have.
  if (dsAtendimentos->isEmpty()) return;
  int talaoId = 0;
  if (!TRI_00_Talao_00_NovoCadastro::New(dsAtendimentos->fieldByName(QStringLiteral("id"))->asInteger(), talaoId))
    return;
  // The attendance is no longer pending once its book exists, so its row is taken out without a
  // new search. The current row is still the one opened, because the dialog was modal.
  dsAtendimentos->setReadOnly(false);
  dsAtendimentos->deleteRecord();
  dsAtendimentos->setReadOnly(true);
  refreshBts();
  // New returns the row id, but the report is asked for by book number, so the number is looked up
  // first. The book is already stored at this point; an error from here on does not undo it.
  const int numero = TalaoNovo::NumeroDoTalao(DefaultConnection(), talaoId);
  TalaoRelatorio::Abrir(TalaoRelatorio::kTalao, false, {QString::number(numero)});
}

TRI_00_Talao_00_NovoCadastro::TRI_00_Talao_00_NovoCadastro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_00_NovoCadastro"));
  SetPanelColor(this, Qt::white);
  setFixedSize(760, 540);
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("    Talão RI - Novo"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 16);
  outer->addLayout(body, 1);
  auto* form = new QFormLayout;
  // Every line edit made by this helper is watched by eventFilter, which gives it the Enter key
  // handling and, for two of them, the work done on leaving the field.
  auto edit = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  };
  // Places a "..." button beside a field and stores it in the member passed by reference, so the
  // caller can connect it afterwards.
  auto withButton = [this](QLineEdit* e, QToolButton*& b, const QString& name) {
    auto* row = new QHBoxLayout;
    row->addWidget(e, 1);
    b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    // Without focus of its own, the button leaves the focus in the field when clicked. No FocusOut
    // then happens, which is why the click handlers below call the same methods directly.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return row;
  };
  edAtendimento = edit(QStringLiteral("edAtendimento"));
  // Shown for information only: dados takes the attendance from the AtendimentoId member, not from
  // this text.
  edAtendimento->setReadOnly(true);
  edAtendimento->setEnabled(false);
  edAtendimento->setMaximumWidth(120);
  form->addRow(QStringLiteral("Atendimento"), edAtendimento);
  edApresentante = edit(QStringLiteral("edApresentante"));
  form->addRow(QStringLiteral("Interessado / Apresentante"), edApresentante);
  edCpfCnpj = edit(QStringLiteral("edCpfCnpj"));
  form->addRow(QStringLiteral("CPF/CNPJ"), withButton(edCpfCnpj, btCpfCnpj, QStringLiteral("btCpfCnpj")));
  edContato = edit(QStringLiteral("edContato"));
  form->addRow(QStringLiteral("Contato"), withButton(edContato, btContato, QStringLiteral("btContato")));
  edTelefone = edit(QStringLiteral("edTelefone"));
  form->addRow(QStringLiteral("Telefone"), edTelefone);
  edEmail = edit(QStringLiteral("edEmail"));
  form->addRow(QStringLiteral("E-mail"), edEmail);
  body->addLayout(form);
  // Lowers the text while it is typed. textEdited is not sent for setText, so the handler does not
  // call itself, and the cursor is put back because setText moves it to the end.
  connect(edEmail, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int pos = edEmail->cursorPosition();
    edEmail->setText(t.toLower());
    edEmail->setCursorPosition(pos);
  });
  connect(btCpfCnpj, &QToolButton::clicked, this, [this] { SairCpfCnpj(); });
  connect(btContato, &QToolButton::clicked, this, [this] {
    try {
      SairContato();
    } catch (const std::exception& e) {
      ShowExceptionBox(e);
    }
  });

  pcPaginas = new QTabWidget(this);
  pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
  auto* atos = new QWidget(pcPaginas);
  atos->setObjectName(QStringLiteral("tsAtos"));
  auto* la = new QVBoxLayout(atos);
  dsAtosAgrupados = new TClientDataSet(QStringLiteral("dsAtosAgrupados"), this);
  dsAtosAgrupados->addField(QStringLiteral("id"), FieldType::Integer);
  dsAtosAgrupados->addField(QStringLiteral("ato_codigo"), FieldType::String);
  dsAtosAgrupados->addField(QStringLiteral("ato_descricao"), FieldType::String);
  dsAtosAgrupados->addField(QStringLiteral("qtde"), FieldType::Integer);
  dsAtosAgrupados->addField(QStringLiteral("ato_qtde_auxiliar"), FieldType::Integer);
  // These names must match the ones mostrarAtos fills in, as the fields are looked up by name.
  for (const char* money : {"ato_valor_doc", "ato_valor_desc", "ato_valor_desc_legal"})
    dsAtosAgrupados->addField(QString::fromLatin1(money), FieldType::Currency)->DisplayFormat =
        QStringLiteral("R$ #,##0.00");
  dsAtosAgrupados->createDataSet();
  DBGrid1 = new TDBGrid(atos);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setDataSet(dsAtosAgrupados);
  DBGrid1->setColumns({TColumn{QStringLiteral("ato_codigo"), QStringLiteral("Código"), 60},
                       TColumn{QStringLiteral("ato_descricao"), QStringLiteral("Descrição"), 230},
                       TColumn{QStringLiteral("qtde"), QStringLiteral("Qtde"), 45},
                       TColumn{QStringLiteral("ato_qtde_auxiliar"), QStringLiteral("Aux"), 45},
                       TColumn{QStringLiteral("ato_valor_doc"), QStringLiteral("Vr. Documento"), 100},
                       TColumn{QStringLiteral("ato_valor_desc"), QStringLiteral("Vr. Desconto"), 95},
                       TColumn{QStringLiteral("ato_valor_desc_legal"), QStringLiteral("Vr. Desc. Legal"), 100}});
  la->addWidget(DBGrid1);
  pcPaginas->addTab(atos, QStringLiteral("Atos do Orçamento"));
  auto* info = new QWidget(pcPaginas);
  info->setObjectName(QStringLiteral("tsInformacoes"));
  auto* li = new QVBoxLayout(info);
  mmInformacoes = new QPlainTextEdit(info);
  mmInformacoes->setObjectName(QStringLiteral("mmInformacoes"));
  li->addWidget(mmInformacoes);
  pcPaginas->addTab(info, QStringLiteral("Informações Complementares"));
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
  // Resultado is what New tests after the dialog closes, so it is set before accept. Cancelar does
  // not set it.
  connect(btSalvar, &TPanelButton::clicked, this, [this] {
    Resultado = true;
    accept();
  });
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  setTabOrder(edApresentante, edCpfCnpj);
  setTabOrder(edCpfCnpj, edContato);
  setTabOrder(edContato, edTelefone);
  setTabOrder(edTelefone, edEmail);
}

// Serves the line edits only. The notes box is not watched, so Enter still starts a new line
// there.
bool TRI_00_Talao_00_NovoCadastro::eventFilter(QObject* o, QEvent* e) {
  // Enter moves on like Tab, and returning true stops the key from reaching the field or the
  // dialog. Moving the focus sends a FocusOut to the field being left, so this filter is entered
  // again and does that field's work.
  if (e->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent*>(e)->key())) {
    focusNextChild();
    return true;
  }
  // FocusOut also comes when the window loses activation, so both methods can run several times on
  // the same text and must bear it. The event is still passed on, as the line edit needs it too.
  if (e->type() == QEvent::FocusOut) {
    try {
      if (o == edCpfCnpj) SairCpfCnpj();
      else if (o == edContato) SairContato();
    } catch (const std::exception& ex) {
      ShowExceptionBox(ex);
    }
  }
  return QDialog::eventFilter(o, e);
}

// Replaces the text by its formatted form. An empty result leaves what was typed, so the user can
// correct it; nothing is refused here.
void TRI_00_Talao_00_NovoCadastro::SairCpfCnpj() {
  const QString f = FormatCpfCnpj(edCpfCnpj->text());
  if (!f.isEmpty()) edCpfCnpj->setText(f);
}

// Fills in phone and e-mail from what ContatoAnterior returns for the typed contact. It does so
// only while both are blank: with just a phone entered, the e-mail is not looked up either, so
// nothing the user typed is overwritten.
void TRI_00_Talao_00_NovoCadastro::SairContato() {
  if (!edTelefone->text().trimmed().isEmpty() || !edEmail->text().trimmed().isEmpty()) return;
  const auto [telefone, email] = TalaoNovo::ContatoAnterior(DefaultConnection(), edContato->text());
  edTelefone->setText(telefone);
  edEmail->setText(email);
}

// Takes a snapshot of the fields as they stand. New calls it after the dialog has closed but while
// the object still exists, so the widgets can still be read.
NovoTalao TRI_00_Talao_00_NovoCadastro::dados() const {
  NovoTalao d;
  d.atendimentoId = AtendimentoId;
  d.contato = edContato->text();
  d.telefone = edTelefone->text();
  d.email = edEmail->text();
  d.cpfCnpj = edCpfCnpj->text();
  d.apresentante = edApresentante->text();
  d.informacoes = mmInformacoes->toPlainText();
  return d;
}

// Copies AtosAgrupados into the grid's dataset, so that list must be filled first. The dataset
// ends read-only, which makes this a step to run once for each dialog, as New does.
void TRI_00_Talao_00_NovoCadastro::mostrarAtos() {
  dsAtosAgrupados->disableControls();
  dsAtosAgrupados->emptyDataSet();
  for (const AtoLinha& l : AtosAgrupados) {
    dsAtosAgrupados->append();
    dsAtosAgrupados->fieldByName(QStringLiteral("id"))->setValue(l.id);
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_codigo"))->setValue(l.ato_codigo);
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_descricao"))->setValue(l.ato_descricao);
    dsAtosAgrupados->fieldByName(QStringLiteral("qtde"))->setValue(l.qtde);
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_qtde_auxiliar"))->setValue(l.ato_qtde_auxiliar);
    // The amounts become doubles for display only; the save works from Atos and not from these
    // cells.
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_valor_doc"))->setValue(l.ato_valor_doc.toDouble());
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_valor_desc"))->setValue(l.ato_valor_desc.toDouble());
    dsAtosAgrupados->fieldByName(QStringLiteral("ato_valor_desc_legal"))->setValue(l.ato_valor_desc_legal.toDouble());
    dsAtosAgrupados->post();
  }
  dsAtosAgrupados->first();
  dsAtosAgrupados->enableControls();
  dsAtosAgrupados->setReadOnly(true);
}

// Loads, asks and saves, in that order. The reads before the dialog are not caught here, so their
// errors go to the caller; Abrir is run through the guarded helper, which shows them.
bool TRI_00_Talao_00_NovoCadastro::New(int AtendimentoId, int& TalaoId) {
  // Cleared first so that no early return leaves an old id with the caller.
  TalaoId = 0;
  DbConnection& db = DefaultConnection();
  const std::optional<AtendimentoTalao> a = TalaoNovo::LerAtendimento(db, AtendimentoId);
  auto f = std::make_unique<TRI_00_Talao_00_NovoCadastro>();
  f->AtendimentoId = AtendimentoId;
  // When the attendance is not found the fields stay blank, and the flow still goes on to the
  // check of the acts.
  if (a) {
    // Pads the id to six digits, so 42 reads 000042, the same form as in the search list.
    f->edAtendimento->setText(QStringLiteral("%1").arg(a->id, 6, 10, QLatin1Char('0')));
    f->edContato->setText(TalaoNovo::ContatoDoNome(a->cliente));
    f->edCpfCnpj->setText(a->cliente_cpf_cnpj);
    f->edApresentante->setText(a->cliente);
    f->mmInformacoes->setPlainText(a->observacao);
  }
  f->Atos = TalaoNovo::LerAtos(db, AtendimentoId);
  // A book needs at least one act, so the user gets the message and the dialog is never shown.
  if (f->Atos.isEmpty()) {
    ShowMessageBox(TalaoNovo::MensagemSemAtos());
    return false;
  }
  // Grouping yields a separate list for the grid; Atos stays ungrouped for Gravar below.
  f->AtosAgrupados = TalaoNovo::Atd_AgruparItens(f->Atos);
  f->mostrarAtos();
  f->edApresentante->setFocus();
  ShowModalDimmed(f.get());
  if (!f->Resultado) return false;
  try {
    // If Gravar throws, the assignment does not take place and TalaoId keeps the 0 set at the
    // start.
    TalaoId = TalaoNovo::Gravar(db, f->dados(), f->Atos);
  } catch (const EDatabaseError& e) {
    ShowExceptionBox(e);
    return false;
  } catch (const Exception& e) {
    // A refusal: the message, and nothing written.
    ShowMessageBox(e.message());
    return false;
  }
  // Only a positive id counts as success, and Abrir relies on that before it removes the row and
  // opens the report.
  return TalaoId > 0;
}
