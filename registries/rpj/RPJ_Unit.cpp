/*
 * Builds the RCPJ registration window and supplies the steps that the register controller runs
 * through its hooks: what to fill after an insert or edit, what to check before a save or delete,
 * and what to do with seals afterwards. Editing an existing row goes on to the controller's save,
 * but a new row is saved here through RtdNumbering, which settles its number, book and pages, and
 * a delete also runs here. Both of these leave by throwing EEditorAbort, on success as well as on
 * failure. Seals picked during an edit are held in picked_ until a save uses them or a cancel
 * gives them back.
 */
#include "registries/rpj/RPJ_Unit.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/kernel/Tipos.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "registries/rtd/RtdPositionFields.h"
#include "registries/rtd/RTD_Cfg_Titulos_Unit.h"

namespace {
const QString kTable = QStringLiteral("tb_rpj_b_registro");
QString pad(int v, int w) { return RtdPositionFields::pad(v, w); }
// Colours the field's background: pale red while it is empty, white once it is filled. Nothing is
// refused here; the colour is only a reminder.
void paint(QWidget* w, bool empty) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, empty ? QColor(0xFF, 0xB3, 0xB3) : QColor(Qt::white));
  w->setPalette(p);
}
}  // namespace

TRPJ::TRPJ(DbConnection* db)
    : TModuleForm(QStringLiteral("TRPJ"), QStringLiteral("RPJ"), QStringLiteral("RCPJ"), QColor(0xFE, 0xFE, 0xFE)), db_(db) {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* botoes = new QWidget(this);
  botoes->setObjectName(QStringLiteral("PanelBotoes"));
  botoes->setFixedWidth(200);
  new QVBoxLayout(botoes);
  root->addWidget(botoes);
  auto* faces = new QVBoxLayout();
  auto* busca = new QWidget(this);
  busca->setObjectName(QStringLiteral("PanelBusca"));
  new QVBoxLayout(busca);
  faces->addWidget(busca, 1);
  auto* cadastro = new QScrollArea(this);
  cadastro->setObjectName(QStringLiteral("PanelCadastro"));
  cadastro->setWidgetResizable(true);
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("PanelCadastroCentral"));
  auto* g = new QGridLayout(central);
  // Every entry made here turns typed text into capitals. textEdited fires for the user's typing
  // and not for setText, so the handler does not call itself. setText moves the cursor to the end,
  // hence the saved position: without it, a letter typed in the middle of a word would throw the
  // cursor to the end.
  auto edit = [central](const char* name, int width = 0) {
    auto* e = new QLineEdit(central);
    e->setObjectName(QString::fromLatin1(name));
    if (width) e->setFixedWidth(width);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      if (t == t.toUpper()) return;
      const int at = e->cursorPosition();
      e->setText(t.toUpper());
      e->setCursorPosition(at);
    });
    return e;
  };
  auto mask = [central](const char* name) {
    auto* m = new TMaskEdit(central);
    m->setObjectName(QString::fromLatin1(name));
    m->setEditMask(QStringLiteral("!99/99/9999;1;_"));
    m->setFixedWidth(100);
    return m;
  };
  auto label = [central](const QString& t) { return new QLabel(t, central); };
  auto button = [central](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, central);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  QFont big = font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  DBTNUMERO = new QLabel(central);
  DBTNUMERO->setObjectName(QStringLiteral("DBTNUMERO"));
  DBTNUMERO->setFont(big);
  DBTProtocolo = new QLabel(central);
  DBTProtocolo->setObjectName(QStringLiteral("DBTProtocolo"));
  DBTProtocolo->setFont(big);
  DBTDATA = mask("DBTDATA");
  g->addWidget(label(QStringLiteral("Registro Numero:")), 0, 0);
  g->addWidget(DBTNUMERO, 0, 1);
  g->addWidget(label(QStringLiteral("Protocolo:")), 0, 2);
  g->addWidget(DBTProtocolo, 0, 3);
  g->addWidget(label(QStringLiteral("Data:")), 0, 4);
  g->addWidget(DBTDATA, 0, 5);
  DBTLIVRO = edit("DBTLIVRO", 70);
  DBTFOLHAI = edit("DBTFOLHAI", 50);
  DBTFOLHAF = edit("DBTFOLHAF", 50);
  DBTFOLHAQTDE = new QSpinBox(central);
  DBTFOLHAQTDE->setObjectName(QStringLiteral("DBTFOLHAQTDE"));
  // The range admits zero and negative values; the valueChanged handler below turns such a value
  // into 1 when it arrives outside a controller update.
  DBTFOLHAQTDE->setRange(-999, 999);
  auto* livro = new QHBoxLayout();
  livro->addWidget(label(QStringLiteral("Livro: A -")));
  livro->addWidget(DBTLIVRO);
  livro->addWidget(label(QStringLiteral("Folha Inicial:")));
  livro->addWidget(DBTFOLHAI);
  livro->addWidget(label(QStringLiteral("Folha Final:")));
  livro->addWidget(DBTFOLHAF);
  livro->addWidget(label(QStringLiteral("Folhas:")));
  livro->addWidget(DBTFOLHAQTDE);
  livro->addStretch();
  g->addLayout(livro, 1, 0, 1, 6);
  dbtdv_av_anterior = edit("dbtdv_av_anterior", 90);
  g->addWidget(label(QStringLiteral("Reg. Original:")), 2, 0);
  g->addWidget(dbtdv_av_anterior, 2, 1);
  DBTSELO = edit("DBTSELO", 160);
  DBTSELO->setReadOnly(true);
  btSelo = button("btSelo", QStringLiteral("Buscar (F2)"));
  DBTselo_digitalizacao = edit("DBTselo_digitalizacao", 160);
  DBTselo_digitalizacao->setReadOnly(true);
  btSeloDigitalizacao = button("btSeloDigitalizacao", QStringLiteral("Buscar (F2)"));
  auto* selos = new QHBoxLayout();
  selos->addWidget(label(QStringLiteral("Selo Registro:")));
  selos->addWidget(DBTSELO);
  selos->addWidget(btSelo);
  selos->addWidget(label(QStringLiteral("Selo Digitalização:")));
  selos->addWidget(DBTselo_digitalizacao);
  selos->addWidget(btSeloDigitalizacao);
  selos->addStretch();
  g->addLayout(selos, 3, 0, 1, 6);
  DBTTIPO = new QComboBox(central);
  DBTTIPO->setObjectName(QStringLiteral("DBTTIPO"));
  DBTTIPO->addItems({QStringLiteral("ESTATUTO"), QStringLiteral("REGISTRO"), QStringLiteral("AVERBAÇÃO")});
  DBTTIPO->setCurrentIndex(0);
  DBTNATUREZA = new QComboBox(central);
  DBTNATUREZA->setObjectName(QStringLiteral("DBTNATUREZA"));
  DBTNATUREZA->setEditable(true);
  DBTNATUREZA->setMinimumWidth(320);
  vtTitulos = button("vtTitulos", QStringLiteral("Buscar (F2)"));
  g->addWidget(label(QStringLiteral("Tipo:")), 4, 0);
  g->addWidget(DBTTIPO, 4, 1);
  g->addWidget(label(QStringLiteral("Natureza:")), 4, 2);
  g->addWidget(DBTNATUREZA, 4, 3, 1, 2);
  g->addWidget(vtTitulos, 4, 5);
  DBTVALOR = edit("DBTVALOR", 120);
  DBTEMISSAO = mask("DBTEMISSAO");
  g->addWidget(label(QStringLiteral("Valor:")), 5, 0);
  g->addWidget(DBTVALOR, 5, 1);
  g->addWidget(label(QStringLiteral("Emissão:")), 5, 2);
  g->addWidget(DBTEMISSAO, 5, 3);
  DBTENTIDADE = edit("DBTENTIDADE");
  DBTENTCPF_CNPJ = edit("DBTENTCPF_CNPJ", 160);
  g->addWidget(label(QStringLiteral("Razão Social:")), 6, 0);
  g->addWidget(DBTENTIDADE, 6, 1, 1, 3);
  g->addWidget(label(QStringLiteral("CNPJ:")), 6, 4);
  g->addWidget(DBTENTCPF_CNPJ, 6, 5);
  dbtpresidente = edit("dbtpresidente");
  DBTPRESCPF_CNPJ = edit("DBTPRESCPF_CNPJ", 160);
  g->addWidget(label(QStringLiteral("Presidente:")), 7, 0);
  g->addWidget(dbtpresidente, 7, 1, 1, 3);
  g->addWidget(label(QStringLiteral("CPF:")), 7, 4);
  g->addWidget(DBTPRESCPF_CNPJ, 7, 5);
  g->setRowStretch(8, 1);
  g->setColumnStretch(6, 1);
  // central was created without a parent; the scroll area takes ownership of it here and deletes
  // it with itself.
  cadastro->setWidget(central);
  faces->addWidget(cadastro, 3);
  root->addLayout(faces, 1);

  // The hooks tie the controller's events to this window. Cancelling gives the picked seals back,
  // while a finished save only forgets them, because by then the record uses them. For a new row
  // DoBeforePost clears the list itself, since it never returns normally.
  AfterInsert = [this] { DoAfterInsert(); };
  AfterEdit = [this] { DoAfterEdit(); };
  BeforePost = [this] { DoBeforePost(); };
  BeforeDelete = [this] { DoBeforeDelete(); };
  CarregarTabela = [this] { DoCarregarTabela(); };
  AfterCancel = [this] { releasePicked(); };
  AfterPost = [this] { picked_.clear(); };
  Atualizar = [this](QObject*) { Verifica_Atualiza(); };
  OnEnter = [this](QObject* s) { DoEnter(s); };
  // F2 works as the button does, but only in the registration seal field. k is a reference, so
  // setting it to 0 keeps the key from being acted on again by code that reads it afterwards.
  OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers) {
    if (k == Qt::Key_F2 && s == DBTSELO) {
      BuscarSelo(DBTSELO, 11);
      k = 0;
    }
  };

  tb_rpj_b_registro = new TListQuery(kTable, this);
  tb_rpj_b_registro->setConnection(db_);
  // The query has to be open before the loop below, which walks its fields to set captions and
  // formats.
  tb_rpj_b_registro->setSQL(ControlesSQL::EmptyListStatement(ListSQL(), QStringLiteral("id")));
  tb_rpj_b_registro->open();
  for (int i = 0; i < tb_rpj_b_registro->fieldCount(); ++i) {
    TDataField* f = tb_rpj_b_registro->field(i);
    const QString n = f->fieldName().toLower();
    static const QHash<QString, QString> captions{
        {QStringLiteral("id"), QStringLiteral("Identificador")}, {QStringLiteral("numero"), QStringLiteral("Registro")},
        {QStringLiteral("protocolo"), QStringLiteral("Protocolo")}, {QStringLiteral("data"), QStringLiteral("Data")},
        {QStringLiteral("livro"), QStringLiteral("Livro")}, {QStringLiteral("folhai"), QStringLiteral("Folha Inicial")},
        {QStringLiteral("folhaf"), QStringLiteral("Folha Final")}, {QStringLiteral("tipo"), QStringLiteral("Tipo")},
        {QStringLiteral("natureza"), QStringLiteral("Natureza")}, {QStringLiteral("entidade"), QStringLiteral("Razão Social")},
        {QStringLiteral("entcpf_cnpj"), QStringLiteral("CNPJ")}, {QStringLiteral("presidente"), QStringLiteral("Presidente")},
        {QStringLiteral("selo"), QStringLiteral("Selo")}, {QStringLiteral("valor"), QStringLiteral("Valor")}};
    // A column without a caption in the table above is hidden: entidade is shown as "Razão
    // Social", while emissao has no entry and stays out of the grid. Names are compared in lower
    // case, so the case the database reports does not matter.
    f->Visible = captions.contains(n);
    if (f->Visible) f->DisplayLabel = captions.value(n);
    if (n == QLatin1String("id") || n == QLatin1String("numero") || n == QLatin1String("protocolo") ||
        n == QLatin1String("dv_av_anterior"))
      f->DisplayFormat = QStringLiteral("000000");
    else if (n == QLatin1String("valor"))
      f->DisplayFormat = QStringLiteral("R$ 0.00,");
    else if (f->isDateKind())
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  }
  // Controles is null until this call returns, which is why editando and the two page handlers
  // test it before using it.
  Controles = NewControlesBotoes(this, tb_rpj_b_registro, ListSQL(), false, QString());
  // Adds the picked seals' statements to a save made by the controller, under the number shown on
  // the label. DoBeforePost, which saves new rows itself, adds them with the number just assigned.
  Controles->ScriptAdicional = [this](TClientDataSet*, const QString&) { return consumeLines(DBTNUMERO->text().trimmed()); };
  for (const char* c : {"numero", "protocolo", "livro", "folhai", "folhaf", "dv_av_anterior", "data", "selo",
                        "selo_digitalizacao", "tipo", "natureza", "emissao", "valor", "entidade", "entcpf_cnpj",
                        "presidente", "prescpf_cnpj"})
    if (TDataField* f = tb_rpj_b_registro->findField(QString::fromLatin1(c))) f->Tag = 1;

  // Page count and last page follow each other. A new count is turned into a last page counted
  // from the first one; a count of 0 or less is first put back to 1. The signal blockers stop each
  // write from setting off the opposite handler. Changes made while the controller is updating the
  // fields are ignored, so loading a row does not rewrite its pages.
  connect(DBTFOLHAQTDE, &QSpinBox::valueChanged, this, [this](int n) {
    if (!Controles || Controles->Updating) return;
    if (n <= 0) {
      const QSignalBlocker b(DBTFOLHAQTDE);
      DBTFOLHAQTDE->setValue(1);
      n = 1;
    }
    const QSignalBlocker b(DBTFOLHAF);
    DBTFOLHAF->setText(pad(RtdNumbering::lastPageOf(RtdNumbering::digits(DBTFOLHAI->text()), n), 3));
    Verifica_Atualiza();
  });
  // The opposite direction: the last page, typed or set by code, gives the count. With the spin
  // box's signals blocked, the count is shown as computed; otherwise the handler above could
  // correct it and overwrite the last page while the clerk is still typing it.
  connect(DBTFOLHAF, &QLineEdit::textChanged, this, [this] {
    if (!Controles || Controles->Updating) return;
    const QSignalBlocker b(DBTFOLHAQTDE);
    DBTFOLHAQTDE->setValue(
        RtdNumbering::pageCountOf(RtdNumbering::digits(DBTFOLHAI->text()), RtdNumbering::digits(DBTFOLHAF->text())));
  });
  connect(btSelo, &QPushButton::clicked, this, [this] { BuscarSelo(DBTSELO, 11); });
  connect(btSeloDigitalizacao, &QPushButton::clicked, this, [this] { BuscarSelo(DBTselo_digitalizacao, 1); });
  connect(vtTitulos, &QPushButton::clicked, this, [this] { vtTitulosClick(); });
  // QLabel has no double-click signal, so the two number labels are watched through eventFilter.
  DBTNUMERO->installEventFilter(this);
  DBTProtocolo->installEventFilter(this);
  Verifica_Atualiza();
}

TRPJ::~TRPJ() = default;

// A window opened without a connection of its own works on the default one.
DbConnection& TRPJ::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// True only while a row is being inserted or edited; seal picking, number prompts and the
// automatic lists all depend on it.
bool TRPJ::editando() const {
  return Controles && (Controles->State == TState::Inserir || Controles->State == TState::Editar);
}

// Double clicks on the two labels are swallowed even when nothing is being edited; they only open
// the prompt during an edit. The cast holds because the test above lets through just those two
// QLabels.
bool TRPJ::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && (watched == DBTNUMERO || watched == DBTProtocolo)) {
    if (editando())
      PerguntarNumero(static_cast<QLabel*>(watched),
                      watched == DBTNUMERO ? QStringLiteral("Registro PJ") : QStringLiteral("Protocolo"));
    return true;
  }
  return TModuleForm::eventFilter(watched, event);
}

// Made anew on each call from the window's own widgets, so it always works on what they show at
// that moment.
RtdPositionFields TRPJ::position() const { return {DBTNUMERO, DBTDATA, DBTLIVRO, DBTFOLHAI, DBTFOLHAF, DBTFOLHAQTDE}; }

// Asks for a whole number and writes it on the label, padded to width 6. No answer or an invalid
// one leaves the label as it was. Nothing is stored here: for a new row, the number on the
// registration label is the one DoBeforePost proposes to the numbering.
void TRPJ::PerguntarNumero(QLabel* label, const QString& titulo) {
  TArrayString v;
  PerguntarValores(titulo, {QStringLiteral("Número")}, {QStringLiteral("999999")}, {6}, {TTipos::tpInteiro}, {QString()},
                   {QString()}, v);
  if (v.isEmpty()) return;
  bool ok = false;
  const int n = v.first().trimmed().toInt(&ok);
  if (!ok) {
    ShowMessageBox(QStringLiteral("Número inválido."));
    return;
  }
  label->setText(pad(n, 6));
}

// Proposes the next position from the last registration and repeats that registration's natureza.
// Updating is switched off first, so that the page handlers react to the proposed values.
void TRPJ::DoAfterInsert() {
  Controles->Updating = false;
  const RtdNumbering numbering(Connection(), kTable);
  const std::optional<RtdNumbering::Last> last = numbering.last();
  proposta_ = position().propose(Connection(), last);
  DBTTIPO->setCurrentIndex(0);
  const QString nat = last ? last->natureza.trimmed() : QString();
  // -1 covers three cases: no earlier registration, one without a natureza, and one whose natureza
  // is not in the list. In all three the text ends up blank.
  const int at = nat.isEmpty() ? -1 : DBTNATUREZA->findText(nat);
  DBTNATUREZA->setCurrentIndex(last ? at : (DBTNATUREZA->count() > 0 ? 0 : -1));
  if (at < 0) DBTNATUREZA->setEditText(QString());
  Verifica_Atualiza();
}

// Prepares a loaded row for editing. A natureza stored in the row but absent from the list is
// added to this combo box, because findText would otherwise give -1 and selecting that would lose
// the stored text.
void TRPJ::DoAfterEdit() {
  position().edit(RtdNumbering(Connection(), kTable));
  DoCarregarTabela();
  const QString nat = DBTNATUREZA->currentText().trimmed();
  if (!nat.isEmpty() && DBTNATUREZA->findText(nat) < 0) DBTNATUREZA->addItem(nat);
  if (!nat.isEmpty()) DBTNATUREZA->setCurrentIndex(DBTNATUREZA->findText(nat));
}

// Rewrites the loaded numbers at fixed widths: 6 for number and protocol, 5 for the book, 3 for
// the pages. Blank fields are skipped, so they stay blank and Verifica_Atualiza still marks them.
// During an insert the fields hold the proposal or the clerk's own typing and are left alone.
void TRPJ::DoCarregarTabela() {
  if (Controles->State != TState::Inserir) {
    // The loaded row in the entry's digits.
    for (auto [w, width] : {std::pair<QLabel*, int>{DBTNUMERO, 6}, {DBTProtocolo, 6}})
      if (!w->text().trimmed().isEmpty()) w->setText(pad(RtdNumbering::digits(w->text()), width));
    for (auto [e, width] : {std::pair<QLineEdit*, int>{DBTLIVRO, 5}, {DBTFOLHAI, 3}, {DBTFOLHAF, 3}})
      if (!e->text().trimmed().isEmpty()) e->setText(pad(RtdNumbering::digits(e->text()), width));
  }
  position().showPageCount();
  Verifica_Atualiza();
}

void TRPJ::Verifica_Atualiza() {
  paint(DBTLIVRO, DBTLIVRO->text().trimmed().isEmpty());
  paint(DBTFOLHAI, DBTFOLHAI->text().trimmed().isEmpty());
  paint(DBTFOLHAF, DBTFOLHAF->text().trimmed().isEmpty());
  paint(DBTNATUREZA, false);
}

// For an edited row this returns at once and the controller goes on with its save. For a new row
// every path ends in EEditorAbort, because a normal return would let the controller save the row a
// second time.
void TRPJ::DoBeforePost() {
  if (Controles->State != TState::Inserir) return;
  // A new registration takes its number under the lock on the last numbered
  // row; the controller's own save is then not run.
  DbConnection& db = Connection();
  const RtdNumbering numbering(db, kTable);
  const int folhai = RtdNumbering::digits(DBTFOLHAI->text());
  // A count of zero or less from the two page fields is taken as one page.
  const int paginas = std::max(1, RtdNumbering::pageCountOf(folhai, RtdNumbering::digits(DBTFOLHAF->text())));
  // What the clerk sees now. It is kept unchanged so that the message after the save can compare
  // it with the position really given.
  RtdNumbering::Position shown{RtdNumbering::digits(DBTNUMERO->text()), RtdNumbering::digits(DBTLIVRO->text()), folhai,
                               RtdNumbering::digits(DBTFOLHAF->text())};
  RtdNumbering::Saved s;
  try {
    // saveNew calls this back with the position it settled on, which may differ from the one
    // shown. The fields must take it before ScriptSalvar builds the statements, or the row would
    // be written with the old numbers. The seals' statements go in the same list, with the same
    // number. Blocking DBTFOLHAF keeps its handler from recalculating the page count midway.
    s = numbering.saveNew(shown, paginas, [&](const RtdNumbering::Position& p, QString* chave) {
      DBTNUMERO->setText(pad(p.numero, 6));
      DBTLIVRO->setText(pad(p.livro, 5));
      DBTFOLHAI->setText(pad(p.folhai, 3));
      const QSignalBlocker b(DBTFOLHAF);
      DBTFOLHAF->setText(pad(p.folhaf, 3));
      *chave = Controles->NewKey();
      return Controles->ScriptSalvar(tb_rpj_b_registro, *chave) + consumeLines(QString::number(p.numero));
    });
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    throw EEditorAbort();
  }
  // Reached only when the save succeeded. The list is emptied before the controller moves on, so
  // that no later cancel returns seals this record now uses. After a failure the picks remain, so
  // the clerk can try again or cancel and give them back.
  picked_.clear();
  if (s.changed) ShowMessageBox(RtdNumbering::takenByAnotherText(shown, s.position));
  // The state leaves Inserir before the button is clicked, so the controller no longer sees an
  // insert in progress.
  Controles->State = TState::Consultar;
  Controles->btClick(Controles->btConsultar);
  const QuoteFn quote = [&db](const QString& t) { return db.quote(t); };
  // The row is fetched by the key made for it during the save, which leaves the new registration
  // on show without searching by number.
  tb_rpj_b_registro->close();
  tb_rpj_b_registro->setSQL(ControlesSQL::SavedRowStatement(ListSQL(), QStringLiteral("CHAVE"), s.chave, quote));
  tb_rpj_b_registro->open();
  throw EEditorAbort();
}

// Leaves the decision and the delete itself to deleteLast; false means the row may not be deleted
// and brings up the refusal text. Without an id field the id passed is 0. Every path throws
// EEditorAbort, so the controller never goes on to a delete of its own.
void TRPJ::DoBeforeDelete() {
  const TDataField* idf = tb_rpj_b_registro->findField(QStringLiteral("id"));
  const int id = idf ? idf->asInteger() : 0;
  const RtdNumbering numbering(Connection(), kTable);
  bool deleted = false;
  try {
    deleted = numbering.deleteLast(id, [id] { return QStringList{QStringLiteral("delete from tb_rpj_b_registro where id = %1").arg(id)}; });
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    throw EEditorAbort();
  }
  if (!deleted) {
    ShowMessageBox(RtdNumbering::deleteRefusedText());
    throw EEditorAbort();
  }
  // Checked and deleted under the lock: the controller's own delete is not run.
  tb_rpj_b_registro->refresh();
  Controles->btClick(Controles->btConsultar);
  throw EEditorAbort();
}

// Lets the clerk pick a seal of the given type for the field: 11 for the registration, 1 for the
// digitalização. Anything but exactly one chosen seal changes nothing.
void TRPJ::BuscarSelo(QLineEdit* field, int tipoSelo) {
  if (!editando()) return;
  const TArrayString s = SelecionarSelos(TArrayString{QString()}, tipoSelo);
  if (s.size() != 1) return;
  // A seal replaced before the save goes back to the stock.
  picked_.replace(Connection(), tipoSelo, field->text().trimmed(), s.first());
  // Set last, because replace needs the old text. If the field held A, picked in this edit, and B
  // is chosen, A is released and B noted. If A came with the loaded record, it is not among the
  // picks and is not released.
  field->setText(s.first());
}

// Only builds the statements; the picks stay listed until the save has gone through.
QStringList TRPJ::consumeLines(const QString& numero) {
  return picked_.consumeSql(Connection(), QStringLiteral("tb_rpj_b_registro"), numero);
}

// No used seals are named, so every pick goes back.
void TRPJ::releasePicked() { picked_.releaseAllBut(Connection()); }

void TRPJ::vtTitulosClick() {
  TRTD_Cfg_Titulos w(&Connection());
  ShowModalDimmed(&w);
}

// Entering an empty seal field opens the picker at once; a filled one is left alone, and its
// button serves to change it.
void TRPJ::DoEnter(QObject* sender) {
  if (!editando()) return;
  if (sender == DBTSELO && DBTSELO->text().trimmed().isEmpty()) BuscarSelo(DBTSELO, 11);
  else if (sender == DBTselo_digitalizacao && DBTselo_digitalizacao->text().trimmed().isEmpty())
    BuscarSelo(DBTselo_digitalizacao, 1);
  else if (sender == DBTNATUREZA) {
    if (DBTNATUREZA->currentText().isEmpty() && DBTNATUREZA->count() > 0) DBTNATUREZA->setCurrentIndex(0);
    // The list drops down on keyboard entry only: when the mouse is over the combo box, the click
    // is left to the box itself. The global cursor position is converted to the box's coordinates,
    // since rect() starts at 0,0.
    if (isVisible() && DBTNATUREZA->count() > 0 &&
        !DBTNATUREZA->rect().contains(DBTNATUREZA->mapFromGlobal(QCursor::pos())))
      DBTNATUREZA->showPopup();
  }
}

