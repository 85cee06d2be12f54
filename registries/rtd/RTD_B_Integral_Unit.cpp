/*
 * Runs the registration window of RTD: list, entry form, parties, diligences, seals, eDUT import,
 * digitising and stamp. The entry widgets mirror the current row of ds_tb_rtd_b_registro;
 * copyEntryToRow and loadRowToEntry carry values each way, and Controles->Updating silences the
 * change handlers during a load. Edits are saved by the controller, but new registrations and
 * deletions are done here under the numbering and then stopped with EEditorAbort. Seals chosen
 * meanwhile are held in picked_ until a save consumes them or a cancel gives them back.
 */
#include "registries/rtd/RTD_B_Integral_Unit.h"

#include <QComboBox>
#include <cmath>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/frame/FrameSeams.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/Tipos.h"
#include "core/print/RawPrinter.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "registries/edut/RTD_eDUT_Painel.h"
#include "registries/rpj/RPJ_Unit.h"
#include "registries/rtd/RTD_B_Integral_Ocorrencia_Unit.h"
#include "registries/rtd/RTD_B_Integral_Partes_Unit.h"
#include "registries/rtd/RTD_Cfg_Titulos_Unit.h"
#include "registries/rtd/RTD_D_Pessoal_Unit.h"
#include "registries/rtd/RtdLogic.h"
#include "registries/rtd/RtdPositionFields.h"
#include "registries/rtd/RtdStamp.h"
#include "reports/runner/ReportPrinting.h"

namespace {
// The same text is an item of the type combo and the value the notification panel and the "X"
// button are tested against, so it must match in both uses.
const QString kNotificacao = QStringLiteral("NOTIFICAÇÃO");
// Light red for a field still to be filled. The trailing note has the same colour with its bytes
// in blue, green, red order.
const QColor kVazio(0xFF, 0xB3, 0xB3);  // $B3B3FF
QString pad(int v, int w) { return RtdPositionFields::pad(v, w); }

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

// Uppercases as the user types. The early return leaves the cursor and the undo history alone when
// nothing changes; otherwise setText would send the cursor to the end, so its position is put
// back.
void upper(QLineEdit* e) {
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    if (t == t.toUpper()) return;
    const int at = e->cursorPosition();
    e->setText(t.toUpper());
    e->setCursorPosition(at);
  });
}

void paint(QWidget* w, bool empty) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, empty ? kVazio : QColor(Qt::white));
  w->setPalette(p);
}

// Reads the text of the four widget kinds used in the form, so that a helper can treat the number
// labels and the line edits alike. Another kind, or a null pointer, gives an empty string.
QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  return QString();
}

// The registration columns the save writes (the cashier's stamps are not).
const char* const kSaved[] = {"indice", "protocolo", "numero", "livro", "folhai", "folhaf", "folhai_lado", "folhaf_lado",
                              "data", "selo", "selo_digitalizacao", "tipo", "natureza", "emissao", "valor", "resumo",
                              "dv_av_anterior", "cecaf", "cecaf_status", "cecaf_dados", "apres_cpf_cnpj", "apres_nome"};
// The constructor loops over this list to create the party fields and mark them with Tag 100. A
// new column must be added here and, if it is not text, also given its type in that loop.
const char* const kPartySaved[] = {"pessoal", "cpf_cnpj", "nome", "figura", "participacao", "nt_endereco",
                                   "nt_certidao", "nt_selo", "nt_certidao_selo", "nt_certidao_data"};
}  // namespace

// The order of construction matters: buildDetail creates the widgets, then the hooks and data sets
// are set, then the list query is opened, then the controller is made on top of it. The signal
// connections come last because they refer to all of these.
TRTD::TRTD(DbConnection* db)
    : TModuleForm(QStringLiteral("TRTD"), QStringLiteral("RTD"), QStringLiteral("RTD Integral"), QColor(0xFE, 0xFE, 0xFE)),
      db_(db) {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* botoes = new QWidget(this);
  botoes->setObjectName(QStringLiteral("PanelBotoes"));
  botoes->setFixedWidth(200);
  auto* bl = new QVBoxLayout(botoes);
  bl->setContentsMargins(0, 0, 0, 0);
  root->addWidget(botoes);
  auto* faces = new QVBoxLayout();
  auto* busca = new QWidget(this);
  busca->setObjectName(QStringLiteral("PanelBusca"));
  auto* buscaL = new QVBoxLayout(busca);
  buscaL->setContentsMargins(0, 0, 0, 0);
  faces->addWidget(busca, 1);
  auto* rodape = new QWidget(this);
  rodape->setObjectName(QStringLiteral("BuscaRodape"));
  auto* rl = new QHBoxLayout(rodape);
  btDigitalizar = button("btDigitalizar", QStringLiteral("Digitalizar [Ctrl+D]"), rodape);
  btCarimbo = button("btCarimbo", QStringLiteral("Carimbo [Ctrl+Shift+P]"), rodape);
  btPessoal = button("btPessoal", QStringLiteral("Pessoal"), rodape);
  rl->addWidget(btDigitalizar);
  rl->addWidget(btCarimbo);
  rl->addWidget(btPessoal);
  rl->addStretch();
  rodape->setFixedHeight(44);
  buscaL->addStretch();
  faces->addWidget(rodape);
  auto* cadastro = new QScrollArea(this);
  cadastro->setObjectName(QStringLiteral("PanelCadastro"));
  cadastro->setWidgetResizable(true);
  // buildDetail assigns the widget members, among them dbgPartes and painelEdut, which the rest of
  // the constructor uses without a null test.
  cadastro->setWidget(buildDetail());
  faces->addWidget(cadastro, 3);
  root->addLayout(faces, 1);

  AfterInsert = [this] { DoAfterInsert(); };
  AfterEdit = [this] { DoAfterEdit(); };
  BeforePost = [this] { DoBeforePost(); };
  BeforeDelete = [this] { DoBeforeDelete(); };
  CarregarTabela = [this] { DoCarregarTabela(); };
  AfterCancel = [this] {
    // An imported batch given up frees the seals its import reserved.
    loteEdut_ = false;
    releasePicked();
  };
  // After a save the picked seals have been consumed by its script, so they are only forgotten
  // here. Releasing them, as a cancel does, would put used seals back in the stock.
  AfterPost = [this] { picked_.clear(); };
  FFuncoes = [this] { DoFFuncoes(); };
  Atualizar = [this](QObject* s) { Verifica_Atualiza(s); };
  OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DoKeyDown(s, k, m); };
  OnEnter = [this](QObject* s) { DoEnter(s); };
  OnExit = [this](QObject* s) { DoExit(s); };

  // The registration set and its parties and diligences.
  ds_tb_rtd_b_registro = new TClientDataSet(QStringLiteral("ds_tb_rtd_b_registro"), this);
  // The id is created apart from the kSaved loop and so has no Tag 100, unlike the columns that
  // the save writes.
  ds_tb_rtd_b_registro->addField(QStringLiteral("id"), FieldType::Integer);
  for (const char* c : kSaved) {
    const QString n = QString::fromLatin1(c);
    FieldType t = FieldType::String;
    if (n == QLatin1String("data") || n == QLatin1String("emissao")) t = FieldType::Date;
    else if (n == QLatin1String("valor")) t = FieldType::Float;
    else if (n == QLatin1String("indice") || n == QLatin1String("protocolo") || n == QLatin1String("numero") ||
             n == QLatin1String("dv_av_anterior") || n == QLatin1String("cecaf"))
      t = FieldType::Integer;
    else if (n == QLatin1String("resumo") || n == QLatin1String("cecaf_dados"))
      t = FieldType::Memo;
    // Names not matched above stay text. The book and page fields are among them, which keeps
    // their leading zeros, such as "00012".
    ds_tb_rtd_b_registro->addField(n, t)->Tag = 100;
  }
  // Carries the same name as the empty column that ListSQL returns at the end of its select.
  ds_tb_rtd_b_registro->addField(QStringLiteral("qr_tb_rtd_b_registro_partes"), FieldType::String);
  tb_rtd_b_registro_partes = new TListQuery(QStringLiteral("tb_rtd_b_registro_partes"), this);
  tb_rtd_b_registro_partes->setConnection(db_);
  ds_tb_rtd_b_registro_partes = new TClientDataSet(QStringLiteral("ds_tb_rtd_b_registro_partes"), this);
  ds_tb_rtd_b_registro_partes->addField(QStringLiteral("id"), FieldType::Integer)->Visible = false;
  ds_tb_rtd_b_registro_partes->addField(QStringLiteral("indice"), FieldType::Integer)->Visible = false;
  for (const char* c : kPartySaved) {
    const QString n = QString::fromLatin1(c);
    FieldType t = FieldType::String;
    if (n == QLatin1String("participacao")) t = FieldType::Float;
    else if (n == QLatin1String("pessoal")) t = FieldType::Integer;
    else if (n == QLatin1String("nt_certidao_data")) t = FieldType::Date;
    else if (n.startsWith(QLatin1String("nt_endereco")) || n == QLatin1String("nt_certidao")) t = FieldType::Memo;
    TDataField* f = ds_tb_rtd_b_registro_partes->addField(n, t);
    f->Tag = 100;
    // The grid shows four columns. The nt_ fields stay hidden here because AtualizarPartes shows
    // them in the tabs below the grid for a notified party.
    f->Visible = n == QLatin1String("figura") || n == QLatin1String("cpf_cnpj") || n == QLatin1String("nome") ||
                 n == QLatin1String("participacao");
  }
  ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("figura"))->DisplayLabel = QStringLiteral("Figura");
  ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("cpf_cnpj"))->DisplayLabel = QStringLiteral("CPF/CNPJ");
  ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("nome"))->DisplayLabel = QStringLiteral("Nome Completo");
  ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("participacao"))->DisplayLabel = QStringLiteral("Participação");
  ds_tb_rtd_b_registro_partes->addField(QStringLiteral("qr_tb_rtd_b_registro_ocorrencia"), FieldType::String)->Visible = false;
  tb_rtd_b_registro_ocorrencia = new TListQuery(QStringLiteral("tb_rtd_b_registro_ocorrencia"), this);
  tb_rtd_b_registro_ocorrencia->setConnection(db_);
  ds_tb_rtd_b_registro_ocorrencia = new TClientDataSet(QStringLiteral("ds_tb_rtd_b_registro_ocorrencia"), this);
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("id"), FieldType::Integer);
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("indice"), FieldType::Integer);
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("data_hora"), FieldType::DateTime)->Tag = 100;
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("ocorrencia"), FieldType::String)->Tag = 100;
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("observacao"), FieldType::Memo)->Tag = 100;
  ds_tb_rtd_b_registro_ocorrencia->addField(QStringLiteral("usuario"), FieldType::Integer)->Tag = 100;
  // Both child sets are created empty at once, so the grid can be bound to its set and parties can
  // be appended before a registration has been loaded.
  ds_tb_rtd_b_registro_partes->createDataSet();
  ds_tb_rtd_b_registro_ocorrencia->createDataSet();
  dbgPartes->setDataSet(ds_tb_rtd_b_registro_partes);
  dbgPartes->rebuildColumns();

  tb_rtd_b_registro = new TListQuery(QStringLiteral("tb_rtd_b_registro"), this);
  tb_rtd_b_registro->setConnection(db_);
  tb_rtd_b_registro->setSQL(ControlesSQL::EmptyListStatement(ListSQL(), QStringLiteral("id")));
  // Opened before the loop below, which needs the query's fields to exist in order to give them
  // captions and formats.
  tb_rtd_b_registro->open();
  const QHash<QString, QString> captions{
      {QStringLiteral("id"), QStringLiteral("Identificador")}, {QStringLiteral("numero"), QStringLiteral("Registro")},
      {QStringLiteral("protocolo"), QStringLiteral("Protocolo")}, {QStringLiteral("data"), QStringLiteral("Data")},
      {QStringLiteral("livro"), QStringLiteral("Livro")}, {QStringLiteral("folhai"), QStringLiteral("Folha Inicial")},
      {QStringLiteral("folhaf"), QStringLiteral("Folha Final")}, {QStringLiteral("tipo"), QStringLiteral("Tipo")},
      {QStringLiteral("natureza"), QStringLiteral("Natureza")}, {QStringLiteral("apres_nome"), QStringLiteral("Apresentante")},
      {QStringLiteral("apres_cpf_cnpj"), QStringLiteral("CPF/CNPJ")}, {QStringLiteral("selo"), QStringLiteral("Selo")},
      {QStringLiteral("emissao"), QStringLiteral("Emissão")}, {QStringLiteral("valor"), QStringLiteral("Valor")},
      {QStringLiteral("cecaf"), QStringLiteral("eDUT")}, {QStringLiteral("cecaf_status"), QStringLiteral("Situação eDUT")}};
  for (int i = 0; i < tb_rtd_b_registro->fieldCount(); ++i) {
    TDataField* f = tb_rtd_b_registro->field(i);
    const QString n = f->fieldName().toLower();
    // A column without a caption is hidden. A column added to ListSQL therefore stays out of the
    // list until it also gets an entry in captions.
    f->Visible = captions.contains(n);
    if (f->Visible) f->DisplayLabel = captions.value(n);
    // These formats pad for display only: number 42 is shown as 000042 while the field keeps 42.
    if (n == QLatin1String("id") || n == QLatin1String("numero") || n == QLatin1String("protocolo"))
      f->DisplayFormat = QStringLiteral("000000");
    else if (n == QLatin1String("livro"))
      f->DisplayFormat = QStringLiteral("00000");
    else if (n == QLatin1String("folhai") || n == QLatin1String("folhaf"))
      f->DisplayFormat = QStringLiteral("000");
    else if (n == QLatin1String("valor"))
      f->DisplayFormat = QStringLiteral("R$ 0.00,");
    else if (f->isDateKind())
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
  }
  // Until this line Controles is null, which is why editando, inserindo and several handlers test
  // it first: signals can arrive while the window is still being built.
  Controles = NewControlesBotoes(this, tb_rtd_b_registro, ListSQL(), false, QString());
  // An edited registration uses the seals picked for it in its own save.
  Controles->ScriptAdicional = [this](TClientDataSet*, const QString&) { return consumeLines(DBTNUMERO->text().trimmed()); };

  painelEdut->Posicao = [this] { return PosicaoEdut(); };
  painelEdut->Preencher = [this](const QList<EdutRegistro>& rows) { PreencherEdut(rows); };
  painelEdut->Cancelar = [this] { CancelarEdut(); };
  // A typed transfer fills the registration being inserted or edited; the
  // waiting transfers make a new batch only.
  painelEdut->Permitir = [this](QObject* sender) {
    // DE_BTCECAF may act on a registration being inserted or edited, any other sender only while
    // inserting, since a batch appends rows and an edit has a single saved row.
    return sender == DE_BTCECAF ? editando() : inserindo();
  };

  linkPageArithmetic();
  connect(DBTTIPO, &QComboBox::currentTextChanged, this, [this] {
    // Marks the list of natures as out of date. While editing it is reloaded at once and
    // CarregarNaturezas clears the mark; a change made during a load leaves it set, and DoExit
    // reloads when the user leaves the type.
    tipoMudou_ = true;
    if (editando() && !Controles->Updating) CarregarNaturezas();
    Verifica_Atualiza(DBTTIPO);
  });
  // A label has no double-click signal, so the window filters its events to let the user type a
  // protocol number.
  DBTProtocolo->installEventFilter(this);
  connect(btRegistroClean, &QPushButton::clicked, this, [this] { btRegistroCleanClick(); });
  // 11 is the seal type of the registration seal and 1 that of the digitisation seal. The same
  // pair is used in PreencherEdut and saveEdut, so a seal is released under the type it was picked
  // with.
  connect(btSelo, &QPushButton::clicked, this, [this] { BuscarSelo(DBTSELO, 11); });
  connect(btSeloDigitalizacao, &QPushButton::clicked, this, [this] { BuscarSelo(DBTselo_digitalizacao, 1); });
  connect(btApresentante, &QPushButton::clicked, this, [this] { ApresentanteFormatar(); });
  connect(vtTitulos, &QPushButton::clicked, this, [this] { vtTitulosClick(); });
  connect(btDigitalizar, &QPushButton::clicked, this, [this] { btDigitalizarClick(); });
  connect(btCarimbo, &QPushButton::clicked, this, [this] { btCarimboClick(); });
  connect(btPessoal, &QPushButton::clicked, this, [this] { btPessoalClick(); });
  for (QPushButton* b : {ltfirst, ltprior, ltnext, ltlast, ltdelete})
    connect(b, &QPushButton::clicked, this, [this, b] { ltClick(b); });
  // The two summaries mirror each other.
  connect(DBTRESUMO, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText emits textChanged in the other editor. The comparison ends the exchange after
    // one copy; without it the two editors would keep setting each other.
    if (DE_DBTRESUMO->toPlainText() != DBTRESUMO->toPlainText()) DE_DBTRESUMO->setPlainText(DBTRESUMO->toPlainText());
  });
  connect(DE_DBTRESUMO, &QPlainTextEdit::textChanged, this, [this] {
    if (DE_DBTRESUMO->toPlainText() != DBTRESUMO->toPlainText()) DBTRESUMO->setPlainText(DE_DBTRESUMO->toPlainText());
  });
  connect(ds_tb_rtd_b_registro, &TClientDataSet::currentChanged, this, [this] {
    // Moving inside a batch loads the new row into the entry. With a single row nothing is
    // reloaded, so text typed but not yet copied to the row is kept; during Updating the code that
    // moves the cursor loads the entry itself.
    if (Controles && !Controles->Updating && ds_tb_rtd_b_registro->recordCount() > 1) loadRowToEntry();
    Verifica_Atualiza(nullptr);
  });
  connect(ds_tb_rtd_b_registro_partes, &TClientDataSet::currentChanged, this, [this] { AtualizarPartes(); });
  connect(btParteNovo, &QPushButton::clicked, this, [this] { ParteNovo(); });
  connect(btParteEditar, &QPushButton::clicked, this, [this] { ParteEditar(); });
  connect(btParteExcluir, &QPushButton::clicked, this, [this] { ParteExcluir(); });
  connect(dbgPartes, &QAbstractItemView::doubleClicked, this, [this] { ParteEditar(); });
  connect(btNtSelo, &QPushButton::clicked, this, [this] { NtSeloClick(false); });
  connect(btNtCertidaoSelo, &QPushButton::clicked, this, [this] { NtSeloClick(true); });
  connect(btOcorrenciaNovo, &QPushButton::clicked, this, [this] { OcorrenciaNovo(); });
  connect(btOcorrenciaEditar, &QPushButton::clicked, this, [this] { OcorrenciaEditar(); });
  connect(btOcorrenciaExcluir, &QPushButton::clicked, this, [this] { OcorrenciaExcluir(); });
  connect(dbgOcorrencias, &QTableWidget::cellDoubleClicked, this, [this] { OcorrenciaEditar(); });
  // The address is the one notification field typed straight into the tab. The seals and the
  // certificate date are written to the row by NtSeloClick.
  connect(DBTnt_endereco, &QPlainTextEdit::textChanged, this, [this] { partyFieldsToRow(); });
  Verifica_Atualiza(nullptr);
}

TRTD::~TRTD() = default;

// A window made without a connection works on the default one. It is looked up at each call, so
// code here should go through this method and not through db_, which may be null.
DbConnection& TRTD::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// Adding 0 turns book and pages into numbers, so "00012" comes back as 12 and DoCarregarTabela
// pads it again for the entry. The WHERE and LIMIT marks must stay in the text, since the
// statements built from it, for an empty list or for one saved row, rely on them.
QString TRTD::ListSQL() {
  // Read straight from the table: a derived table grouped by id (a no-op on
  // the key) would sort each page by id again, away from the list's order
  // that its pages are read by.
  return QStringLiteral(
      "select id, indice, protocolo, numero, livro + 0 as livro, folhai + 0 as folhai, folhaf + 0 as folhaf,\r"
      "  folhai_lado, folhaf_lado, data, selo, selo_digitalizacao, tipo, natureza, emissao, valor, resumo,\r"
      "  dv_averbacao, dv_av_anterior, cecaf, cecaf_status, cecaf_dados, apres_cpf_cnpj, apres_nome, chave,\r"
      "  1 as img_qtde, '' as qr_tb_rtd_b_registro_partes\r"
      "from tb_rtd_b_registro <%WHERE%> <%LIMIT%>");
}

// Builds the entry form and assigns its widget members. The helpers create edits and masks as
// children of the central widget; those placed in a group box are then given that box as parent.
// Signals are connected by the constructor, not here, apart from the uppercase handler of the
// edits.
QWidget* TRTD::buildDetail() {
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("PanelCadastroCentral"));
  auto* l = new QVBoxLayout(central);
  auto* head = new QGridLayout();
  auto label = [central](const QString& t) { return new QLabel(t, central); };
  auto edit = [&](const char* name, int width = 0) {
    auto* e = new QLineEdit(central);
    e->setObjectName(QString::fromLatin1(name));
    if (width) e->setFixedWidth(width);
    // Uppercasing is connected to each edit made by this helper, so seals, names and page sides
    // share the rule. Widgets created directly, such as the summaries, keep the case typed.
    upper(e);
    return e;
  };
  auto mask = [&](const char* name) {
    auto* m = new TMaskEdit(central);
    m->setObjectName(QString::fromLatin1(name));
    m->setEditMask(QStringLiteral("!99/99/9999;1;_"));
    m->setFixedWidth(100);
    return m;
  };
  head->addWidget(label(QStringLiteral("Registro Integral - N.")), 0, 0);
  DBTNUMERO = new QLabel(central);
  DBTNUMERO->setObjectName(QStringLiteral("DBTNUMERO"));
  QFont big = DBTNUMERO->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  DBTNUMERO->setFont(big);
  head->addWidget(DBTNUMERO, 0, 1);
  btRegistroClean = button("btRegistroClean", QStringLiteral("X"), central);
  btRegistroClean->setToolTip(QStringLiteral("Não registrar título"));
  btRegistroClean->setFixedWidth(28);
  head->addWidget(btRegistroClean, 0, 2);
  head->addWidget(label(QStringLiteral("Protocolo:")), 0, 3);
  DBTProtocolo = new QLabel(central);
  DBTProtocolo->setObjectName(QStringLiteral("DBTProtocolo"));
  DBTProtocolo->setFont(big);
  head->addWidget(DBTProtocolo, 0, 4);
  head->addWidget(label(QStringLiteral("Data:")), 0, 5);
  DBTDATA = mask("DBTDATA");
  head->addWidget(DBTDATA, 0, 6);
  head->setColumnStretch(7, 1);
  l->addLayout(head);

  auto* livro = new QGroupBox(QStringLiteral("Livro e Folhas"), central);
  auto* ll = new QHBoxLayout(livro);
  DBTLIVRO = edit("DBTLIVRO", 70);
  DBTFOLHAI = edit("DBTFOLHAI", 50);
  DBTFOLHAI_LADO = edit("DBTFOLHAI_LADO", 28);
  DBTFOLHAF = edit("DBTFOLHAF", 50);
  DBTFOLHAF_LADO = edit("DBTFOLHAF_LADO", 28);
  DBTFOLHAI_LADO->setMaxLength(1);
  DBTFOLHAF_LADO->setMaxLength(1);
  DBTFOLHAQTDE = new QSpinBox(livro);
  DBTFOLHAQTDE->setObjectName(QStringLiteral("DBTFOLHAQTDE"));
  // The range goes below 1 on purpose of the handler in linkPageArithmetic, which sees a step to 0
  // or less and brings the value back to 1.
  DBTFOLHAQTDE->setRange(-999, 999);
  // Pairs each caption with its widget in display order. An empty caption adds no label, so the
  // one-letter side field sits directly after its page.
  for (auto [cap, w] : std::initializer_list<std::pair<const char16_t*, QWidget*>>{
           {u"Livro:", DBTLIVRO}, {u"Folha Inicial:", DBTFOLHAI}, {u"", DBTFOLHAI_LADO}, {u"Folha Final:", DBTFOLHAF},
           {u"", DBTFOLHAF_LADO}, {u"Folhas:", DBTFOLHAQTDE}}) {
    if (*cap) ll->addWidget(new QLabel(QString::fromUtf16(cap), livro));
    w->setParent(livro);
    ll->addWidget(w);
  }
  ll->addWidget(new QLabel(QStringLiteral("Reg. Anterior:"), livro));
  dbtdv_av_anterior = edit("dbtdv_av_anterior", 80);
  dbtdv_av_anterior->setParent(livro);
  ll->addWidget(dbtdv_av_anterior);
  ll->addStretch();
  l->addWidget(livro);

  auto* selos = new QGroupBox(QStringLiteral("Selos"), central);
  auto* sl = new QHBoxLayout(selos);
  DBTSELO = edit("DBTSELO", 160);
  // Not typed by hand: a seal arrives from the search or from an import, and both pass through
  // seloEscolhido, which keeps picked_ in step with the field.
  DBTSELO->setReadOnly(true);
  btSelo = button("btSelo", QStringLiteral("Buscar (F2)"), selos);
  DBTselo_digitalizacao = edit("DBTselo_digitalizacao", 160);
  DBTselo_digitalizacao->setReadOnly(true);
  btSeloDigitalizacao = button("btSeloDigitalizacao", QStringLiteral("Buscar (F2)"), selos);
  sl->addWidget(new QLabel(QStringLiteral("Selo Registro:"), selos));
  DBTSELO->setParent(selos);
  sl->addWidget(DBTSELO);
  sl->addWidget(btSelo);
  sl->addWidget(new QLabel(QStringLiteral("Selo Digitalização:"), selos));
  DBTselo_digitalizacao->setParent(selos);
  sl->addWidget(DBTselo_digitalizacao);
  sl->addWidget(btSeloDigitalizacao);
  sl->addStretch();
  l->addWidget(selos);

  auto* titulo = new QGroupBox(QStringLiteral("Título"), central);
  auto* tl = new QGridLayout(titulo);
  DBTTIPO = new QComboBox(titulo);
  DBTTIPO->setObjectName(QStringLiteral("DBTTIPO"));
  // DoAfterEdit counts on these three items: an index of 3 or more is taken as a type from outside
  // the list and replaced by the first one. A new type added here needs that limit changed too.
  DBTTIPO->addItems({QStringLiteral("DIVERSOS"), QStringLiteral("eDUT"), kNotificacao});
  DBTNATUREZA = new QComboBox(titulo);
  DBTNATUREZA->setObjectName(QStringLiteral("DBTNATUREZA"));
  DBTNATUREZA->setMinimumWidth(320);
  vtTitulos = button("vtTitulos", QStringLiteral("Buscar (F2)"), titulo);
  DBTEMISSAO = mask("DBTEMISSAO");
  DBTEMISSAO->setParent(titulo);
  DBTVALOR = edit("DBTVALOR", 120);
  DBTVALOR->setParent(titulo);
  tl->addWidget(new QLabel(QStringLiteral("Tipo de Registro:"), titulo), 0, 0);
  tl->addWidget(DBTTIPO, 0, 1);
  tl->addWidget(new QLabel(QStringLiteral("Natureza:"), titulo), 0, 2);
  tl->addWidget(DBTNATUREZA, 0, 3);
  tl->addWidget(vtTitulos, 0, 4);
  tl->addWidget(new QLabel(QStringLiteral("Emissão:"), titulo), 1, 0);
  tl->addWidget(DBTEMISSAO, 1, 1);
  tl->addWidget(new QLabel(QStringLiteral("Valor:"), titulo), 1, 2);
  tl->addWidget(DBTVALOR, 1, 3);
  DBTAPRES_CPF_CNPJ = edit("DBTAPRES_CPF_CNPJ", 160);
  DBTAPRES_CPF_CNPJ->setParent(titulo);
  btApresentante = button("btApresentante", QStringLiteral("..."), titulo);
  DBTAPRES_NOME = edit("DBTAPRES_NOME");
  DBTAPRES_NOME->setParent(titulo);
  tl->addWidget(new QLabel(QStringLiteral("Apresentante CPF/CNPJ:"), titulo), 2, 0);
  tl->addWidget(DBTAPRES_CPF_CNPJ, 2, 1);
  tl->addWidget(btApresentante, 2, 2);
  tl->addWidget(new QLabel(QStringLiteral("Nome:"), titulo), 2, 3);
  tl->addWidget(DBTAPRES_NOME, 2, 4);
  l->addWidget(titulo);

  pnLote = new QWidget(central);
  pnLote->setObjectName(QStringLiteral("pnLote"));
  auto* lotl = new QHBoxLayout(pnLote);
  ltfirst = button("ltfirst", QStringLiteral("<<"), pnLote);
  ltprior = button("ltprior", QStringLiteral("<"), pnLote);
  lbLote = new QLabel(pnLote);
  lbLote->setObjectName(QStringLiteral("lbLote"));
  ltnext = button("ltnext", QStringLiteral(">"), pnLote);
  ltlast = button("ltlast", QStringLiteral(">>"), pnLote);
  ltdelete = button("ltdelete", QStringLiteral("X"), pnLote);
  for (QWidget* w : std::initializer_list<QWidget*>{ltfirst, ltprior, lbLote, ltnext, ltlast, ltdelete}) lotl->addWidget(w);
  lotl->addStretch();
  l->addWidget(pnLote);

  pnResumo = new QGroupBox(QStringLiteral("Resumo"), central);
  pnResumo->setObjectName(QStringLiteral("pnResumo"));
  auto* rl = new QVBoxLayout(pnResumo);
  DBTRESUMO = new QPlainTextEdit(pnResumo);
  DBTRESUMO->setObjectName(QStringLiteral("DBTRESUMO"));
  DBTRESUMO->setFixedHeight(90);
  DBTRESUMO->setTabChangesFocus(true);
  rl->addWidget(DBTRESUMO);
  l->addWidget(pnResumo);

  pnEdut = new QGroupBox(QStringLiteral("eDUT"), central);
  pnEdut->setObjectName(QStringLiteral("pnEdut"));
  auto* el = new QVBoxLayout(pnEdut);
  el->setContentsMargins(0, 0, 0, 0);
  // The eDUT module's panel: the transfer number with its two imports.
  painelEdut = new TRTD_eDUT_Painel(pnEdut);
  el->addWidget(painelEdut);
  // These members are shortcuts to widgets that belong to the panel. They let the rest of the
  // window read and fill the transfer fields as if they were its own.
  DBTCECAF = painelEdut->DBTCECAF;
  DBTCECAF_STATUS = painelEdut->DBTCECAF_STATUS;
  DE_DBTRESUMO = painelEdut->DE_DBTRESUMO;
  DE_DBTRESUMO->setFixedHeight(90);
  DE_DBTRESUMO->setTabChangesFocus(true);
  DBTCECAF_DADOS = painelEdut->DBTCECAF_DADOS;
  DE_BTCECAF = painelEdut->DE_BTCECAF;
  DE_BTBX_PROTOCOLOS = painelEdut->DE_BTBX_PROTOCOLOS;
  l->addWidget(pnEdut);

  l->addWidget(buildParties(central));
  l->addStretch();
  return central;
}

// Builds the party grid with its buttons and, below it, the three notification tabs.
// AtualizarPartes later decides whether the tabs are visible and fills them from the current
// party.
QWidget* TRTD::buildParties(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Partes do Documento"), parent);
  box->setObjectName(QStringLiteral("pnPartes"));
  auto* l = new QVBoxLayout(box);
  auto* row = new QHBoxLayout();
  dbgPartes = new TDBGrid(box);
  dbgPartes->setObjectName(QStringLiteral("dbgPartes"));
  dbgPartes->setMinimumHeight(110);
  row->addWidget(dbgPartes, 1);
  auto* bts = new QVBoxLayout();
  btParteNovo = button("btParteNovo", QStringLiteral("Novo"), box);
  btParteEditar = button("btParteEditar", QStringLiteral("Editar"), box);
  btParteExcluir = button("btParteExcluir", QStringLiteral("Excluir"), box);
  for (QPushButton* b : {btParteNovo, btParteEditar, btParteExcluir}) bts->addWidget(b);
  bts->addStretch();
  row->addLayout(bts);
  l->addLayout(row);

  pnNotificacao = new QWidget(box);
  pnNotificacao->setObjectName(QStringLiteral("pnNotificacao"));
  auto* nl = new QVBoxLayout(pnNotificacao);
  nl->setContentsMargins(0, 0, 0, 0);
  pcNotificacao = new QTabWidget(pnNotificacao);
  pcNotificacao->setObjectName(QStringLiteral("pcNotificacao"));
  // The tab pages are made without a parent because addTab gives them to the tab widget, which
  // then owns and deletes them.
  auto* dados = new QWidget();
  dados->setObjectName(QStringLiteral("tsDadosNotificacao"));
  auto* dl = new QGridLayout(dados);
  DBTnt_endereco = new QPlainTextEdit(dados);
  DBTnt_endereco->setObjectName(QStringLiteral("DBTnt_endereco"));
  DBTnt_endereco->setFixedHeight(60);
  DBTnt_endereco->setTabChangesFocus(true);
  DBTnt_selo = new QLineEdit(dados);
  DBTnt_selo->setObjectName(QStringLiteral("DBTnt_selo"));
  DBTnt_selo->setReadOnly(true);
  btNtSelo = button("btNtSelo", QStringLiteral("Buscar (F2)"), dados);
  dl->addWidget(new QLabel(QStringLiteral("Endereço:"), dados), 0, 0);
  dl->addWidget(DBTnt_endereco, 0, 1, 1, 3);
  dl->addWidget(new QLabel(QStringLiteral("Selo da Notificação:"), dados), 1, 0);
  dl->addWidget(DBTnt_selo, 1, 1);
  dl->addWidget(btNtSelo, 1, 2);
  pcNotificacao->addTab(dados, QStringLiteral("Dados da Notificação"));
  auto* dil = new QWidget();
  dil->setObjectName(QStringLiteral("tsDiligencias"));
  auto* gl = new QHBoxLayout(dil);
  // AtualizarPartes fills these four columns by position: date and time, description, observation,
  // user. A change in the headings must be followed there.
  dbgOcorrencias = new QTableWidget(0, 4, dil);
  dbgOcorrencias->setObjectName(QStringLiteral("dbgOcorrencias"));
  dbgOcorrencias->setHorizontalHeaderLabels(
      {QStringLiteral("Data / Hora"), QStringLiteral("Descrição"), QStringLiteral("Observação"), QStringLiteral("Usuário")});
  // Cells cannot be changed in place. A diligence is changed through its dialog, which writes to
  // the data set and then rebuilds this table.
  dbgOcorrencias->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgOcorrencias->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgOcorrencias->horizontalHeader()->setStretchLastSection(true);
  gl->addWidget(dbgOcorrencias, 1);
  auto* obts = new QVBoxLayout();
  btOcorrenciaNovo = button("btOcorrenciaNovo", QStringLiteral("+"), dil);
  btOcorrenciaExcluir = button("btOcorrenciaExcluir", QStringLiteral("-"), dil);
  btOcorrenciaEditar = button("btOcorrenciaEditar", QStringLiteral("Editar"), dil);
  for (QPushButton* b : {btOcorrenciaNovo, btOcorrenciaExcluir, btOcorrenciaEditar}) obts->addWidget(b);
  obts->addStretch();
  gl->addLayout(obts);
  pcNotificacao->addTab(dil, QStringLiteral("Diligências"));
  auto* cert = new QWidget();
  cert->setObjectName(QStringLiteral("tsCertidao"));
  auto* cl = new QGridLayout(cert);
  DBTnt_certidao = new QPlainTextEdit(cert);
  DBTnt_certidao->setObjectName(QStringLiteral("DBTnt_certidao"));
  DBTnt_certidao->setReadOnly(true);
  DBTnt_certidao->setFixedHeight(80);
  DBTnt_certidao_selo = new QLineEdit(cert);
  DBTnt_certidao_selo->setObjectName(QStringLiteral("DBTnt_certidao_selo"));
  DBTnt_certidao_selo->setReadOnly(true);
  DBTnt_certidao_data = new QLineEdit(cert);
  DBTnt_certidao_data->setObjectName(QStringLiteral("DBTnt_certidao_data"));
  DBTnt_certidao_data->setReadOnly(true);
  btNtCertidaoSelo = button("btNtCertidaoSelo", QStringLiteral("Buscar (F2)"), cert);
  // The certificate's text models are not edited here.
  auto* modelos = button("btCarregarModelos", QStringLiteral("CARREGAR MODELOS"), cert);
  modelos->setEnabled(false);
  cl->addWidget(DBTnt_certidao, 0, 0, 1, 5);
  cl->addWidget(new QLabel(QStringLiteral("Selo da Certidão"), cert), 1, 0);
  cl->addWidget(DBTnt_certidao_selo, 1, 1);
  cl->addWidget(btNtCertidaoSelo, 1, 2);
  cl->addWidget(new QLabel(QStringLiteral("Data"), cert), 1, 3);
  cl->addWidget(DBTnt_certidao_data, 1, 4);
  cl->addWidget(modelos, 2, 0);
  pcNotificacao->addTab(cert, QStringLiteral("  Certidão  "));
  nl->addWidget(pcNotificacao);
  l->addWidget(pnNotificacao);
  return box;
}

// ---------------------------------------------------------------- states

bool TRTD::editando() const { return Controles && (Controles->State == TState::Inserir || Controles->State == TState::Editar); }
// True only for a new registration. It separates what an edit may not do, such as removing batch
// rows or replacing the whole set by an import.
bool TRTD::inserindo() const { return Controles && Controles->State == TState::Inserir; }
QString TRTD::tipo() const { return DBTTIPO->currentText(); }
QString TRTD::natureza() const { return DBTNATUREZA->currentText().trimmed(); }
QString TRTD::setting(const QString& code) const { return GetCadastroValue(code); }

// Groups pointers to the position widgets on demand, so the helper reads and writes the form
// itself and holds no copy that could go stale.
RtdPositionFields TRTD::position() const { return {DBTNUMERO, DBTDATA, DBTLIVRO, DBTFOLHAI, DBTFOLHAF, DBTFOLHAQTDE}; }

// Refills the natures for the current type without losing the chosen one. If the nature kept is
// not in the new list it is added at the end and selected again, so changing the type or opening
// an old registration does not drop it. With nothing chosen, nothing is selected.
void TRTD::CarregarNaturezas() {
  const QString keep = DBTNATUREZA->currentText().trimmed();
  DBTNATUREZA->clear();
  DBTNATUREZA->addItems(RtdLogic::natures(Connection(), tipo()));
  if (!keep.isEmpty() && DBTNATUREZA->findText(keep) < 0) DBTNATUREZA->addItem(keep);
  DBTNATUREZA->setCurrentIndex(keep.isEmpty() ? -1 : DBTNATUREZA->findText(keep));
  tipoMudou_ = false;
}

// Prepares a new registration from the last one: position() proposes the next place, and type and
// nature repeat those of the last registration. With none registered yet, the first type and the
// first nature are taken.
void TRTD::DoAfterInsert() {
  Controles->Updating = false;
  loteEdut_ = false;
  const RtdNumbering numbering(Connection(), QStringLiteral("tb_rtd_b_registro"));
  const std::optional<RtdNumbering::Last> last = numbering.last();
  // The proposal is only shown. The number is settled in saveNew, which tells the user when it had
  // to differ from what the window displayed.
  proposta_ = position().propose(Connection(), last);
  const QString t = last && DBTTIPO->findText(last->tipo) >= 0 ? last->tipo : DBTTIPO->itemText(0);
  {
    // Without the blocker the change of type would reload the natures while the previous record's
    // nature is still selected, and that nature would be carried into the new list.
    const QSignalBlocker b(DBTTIPO);
    DBTTIPO->setCurrentIndex(DBTTIPO->findText(t));
  }
  // Cleared first so that CarregarNaturezas finds nothing to keep and the list holds just the
  // natures of the new type.
  DBTNATUREZA->setCurrentIndex(-1);
  CarregarNaturezas();
  if (last && !last->natureza.trimmed().isEmpty()) {
    if (DBTNATUREZA->findText(last->natureza.trimmed()) < 0) DBTNATUREZA->addItem(last->natureza.trimmed());
    DBTNATUREZA->setCurrentIndex(DBTNATUREZA->findText(last->natureza.trimmed()));
  } else {
    DBTNATUREZA->setCurrentIndex(DBTNATUREZA->count() > 0 ? 0 : -1);
  }
  DBTRESUMO->clear();
  DE_DBTRESUMO->clear();
  // Not blank, so copyEntryToRow stores the number 0 for the transfer and not null.
  DBTCECAF->setText(QStringLiteral("000000"));
  Verifica_Atualiza(nullptr);
}

// Prepares a loaded registration for editing. A type outside the three known ones falls back to
// the first, with signals blocked so that the natures are loaded once, by the call below, with the
// registration's nature kept.
void TRTD::DoAfterEdit() {
  position().edit(RtdNumbering(Connection(), QStringLiteral("tb_rtd_b_registro")));
  if (DBTTIPO->findText(DBTTIPO->currentText()) < 0 || DBTTIPO->currentIndex() < 0 ||
      DBTTIPO->currentIndex() >= 3) {
    const QSignalBlocker b(DBTTIPO);
    DBTTIPO->setCurrentIndex(0);
  }
  CarregarNaturezas();
  Verifica_Atualiza(nullptr);
}

// Keeps the page count and the last page in agreement. A new count moves the last page, and a new
// last page recalculates the count. Both sides stay still during a load, when the values come from
// the row and must not be recalculated.
void TRTD::linkPageArithmetic() {
  connect(DBTFOLHAQTDE, &QSpinBox::valueChanged, this, [this](int n) {
    if (!Controles || Controles->Updating) return;
    // Stepping down from 1 gives 0, which is put back to 1 here. The signal is blocked, so the
    // handler goes on with n = 1 and does not start a second time.
    if (n <= 0) {
      const QSignalBlocker b(DBTFOLHAQTDE);
      DBTFOLHAQTDE->setValue(1);
      n = 1;
    }
    // Blocks the other direction: the last page written here would otherwise trigger showPageCount
    // and write back to the counter being changed.
    const QSignalBlocker b(DBTFOLHAF);
    DBTFOLHAF->setText(pad(RtdNumbering::lastPageOf(RtdNumbering::digits(DBTFOLHAI->text()), n), 3));
    Verifica_Atualiza(DBTFOLHAQTDE);
  });
  connect(DBTFOLHAF, &QLineEdit::textChanged, this, [this] {
    if (!Controles || Controles->Updating) return;
    position().showPageCount();
  });
}

// Brings the form in line with its state: colours of empty fields, panels for the type, the tabs
// and the batch bar. It changes no record and is called after loads, on leaving a field and when
// the current row changes. The sender is not used.
void TRTD::Verifica_Atualiza(QObject*) {
  // Returns to the first tab unless the focus is inside the tabs, so a refresh does not take the
  // user away from the page being worked on.
  if (!pcNotificacao->hasFocus() && !pcNotificacao->isAncestorOf(focusWidget())) pcNotificacao->setCurrentIndex(0);
  paint(DBTLIVRO, DBTLIVRO->text().trimmed().isEmpty());
  paint(DBTFOLHAI, DBTFOLHAI->text().trimmed().isEmpty());
  paint(DBTFOLHAF, DBTFOLHAF->text().trimmed().isEmpty());
  paint(DBTNATUREZA, false);
  const QString t = tipo();
  pnResumo->setVisible(t == QLatin1String("DIVERSOS"));
  pnEdut->setVisible(t == QLatin1String("eDUT"));
  // Leaving a document without a number is allowed for a notification only; btRegistroCleanClick
  // tests the same condition again.
  btRegistroClean->setEnabled(editando() && t == kNotificacao);
  AtualizarPartes();
  // The set may still be closed, and recNo has no meaning without rows, so both cases reach the
  // batch helper as 0.
  const int count = ds_tb_rtd_b_registro->active() ? ds_tb_rtd_b_registro->recordCount() : 0;
  const RtdLogic::Batch b = RtdLogic::batch(count ? ds_tb_rtd_b_registro->recNo() : 0, count, inserindo());
  ltfirst->setEnabled(b.first);
  ltprior->setEnabled(b.prior);
  ltnext->setEnabled(b.next);
  ltlast->setEnabled(b.last);
  ltdelete->setEnabled(count > 0 && inserindo());
  lbLote->setText(b.label);
  pnLote->setVisible(b.visible);
}

void TRTD::DoCarregarTabela() {
  // A new registration already shows its proposal in full digits, written by DoAfterInsert, so
  // only loaded rows are reformatted.
  if (Controles->State != TState::Inserir) {
    // The loaded row in the entry's digits.
    const auto digits = [](QWidget* w, int width) {
      const QString t = textOf(w).trimmed();
      // A blank field stays blank. Padding it would turn an entry without a number into 000000,
      // and copyEntryToRow would then store 0 where null marks the document as not registered.
      if (t.isEmpty()) return;
      // Book 12 becomes "00012" and page 7 becomes "007", the same widths that the save writes.
      const QString v = pad(RtdNumbering::digits(t), width);
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(v);
      else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(v);
    };
    digits(DBTNUMERO, 6);
    digits(DBTProtocolo, 6);
    digits(DBTLIVRO, 5);
    digits(DBTFOLHAI, 3);
    digits(DBTFOLHAF, 3);
    position().showPageCount();
  }
  Verifica_Atualiza(nullptr);
}

void TRTD::DoFFuncoes() {
  // The batch sender works on saved registrations, so it is not opened while one is being edited
  // here.
  if (editando()) {
    ShowMessageBox(QStringLiteral("Não é possivel executar funções com cadastro em edição!"));
    return;
  }
  // The eDUT batch sender, registered by the eDUT module.
  if (QWidget* w = FindAppComponent(QStringLiteral("RTD_B_SVR")); auto* d = qobject_cast<QDialog*>(w)) {
    // A dialog that already exists is shown again and left alive. In the other branch a new one is
    // created and destroyed when it closes.
    ShowModalDimmed(d);
  } else if (ModuleForms::hasDialog(QStringLiteral("TRTD_B_SVR"))) {
    std::unique_ptr<QDialog> dialog(ModuleForms::createDialog(QStringLiteral("TRTD_B_SVR")));
    ShowModalDimmed(dialog.get());
  }
}

// ---------------------------------------------------------------- checks and save

void TRTD::copyEntryToRow() {
  // Writes the entry into the current row in memory and posts it there; nothing goes to the
  // database. It must run before the row is left or saved, since values typed in the widgets are
  // not in the set until then.
  TClientDataSet* ds = ds_tb_rtd_b_registro;
  // A row already being inserted or edited is continued; calling edit again on it is avoided.
  if (ds->state() != TClientDataSet::State::Edit && ds->state() != TClientDataSet::State::Insert) ds->edit();
  const auto set = [ds](const char* f, const QVariant& v) { ds->fieldByName(QString::fromLatin1(f))->setValue(v); };
  // Blank becomes null and not 0. For numero this difference decides the save: saveNew gives a
  // number to a row that has one and writes a null one as not registered.
  const auto intOrNull = [](const QString& t) { return t.trimmed().isEmpty() ? QVariant() : QVariant(RtdNumbering::digits(t)); };
  set("protocolo", intOrNull(DBTProtocolo->text()));
  set("numero", intOrNull(DBTNUMERO->text()));
  set("livro", DBTLIVRO->text().trimmed().isEmpty() ? QVariant() : QVariant(DBTLIVRO->text().trimmed()));
  set("folhai", DBTFOLHAI->text().trimmed());
  set("folhaf", DBTFOLHAF->text().trimmed());
  set("folhai_lado", DBTFOLHAI_LADO->text().trimmed());
  set("folhaf_lado", DBTFOLHAF_LADO->text().trimmed());
  set("data", RtdLogic::entryDate(DBTDATA->text(), QDate::currentDate()));
  set("selo", DBTSELO->text().trimmed());
  set("selo_digitalizacao", DBTselo_digitalizacao->text().trimmed());
  set("tipo", tipo());
  set("natureza", natureza());
  set("emissao", RtdLogic::entryDate(DBTEMISSAO->text(), QDate::currentDate()));
  // The value as an amount of at most two decimals ("1.234,56" or "1234.56").
  QString v = DBTVALOR->text().remove(QStringLiteral("R$")).trimmed();
  // A comma marks the decimal part, so the points before it are thousands: "1.234,56" becomes
  // "1234.56". Without a comma the text is read as it stands, so "1234.56" keeps its point. The
  // rounding below then limits it to cents.
  if (v.contains(u',')) v = v.remove(u'.').replace(u',', u'.');
  set("valor", v.isEmpty() ? QVariant(0.0) : QVariant(std::round(v.toDouble() * 100.0) / 100.0));
  set("resumo", DBTRESUMO->toPlainText());
  set("cecaf_dados", DBTCECAF_DADOS->toPlainText());
  set("dv_av_anterior", intOrNull(dbtdv_av_anterior->text()));
  set("apres_cpf_cnpj", DBTAPRES_CPF_CNPJ->text().trimmed());
  set("apres_nome", DBTAPRES_NOME->text().trimmed());
  set("cecaf", intOrNull(DBTCECAF->text()));
  set("cecaf_status", DBTCECAF_STATUS->currentText());
  ds->post();
}

// The reverse of copyEntryToRow. Updating is on while the widgets are filled, so the type, page
// and row handlers do not treat the load as typing. It is turned off before DoCarregarTabela,
// which pads the digits and refreshes the form.
void TRTD::loadRowToEntry() {
  if (!Controles) return;
  Controles->Updating = true;
  Controles->CarregarValores(ds_tb_rtd_b_registro, TState::Editar);
  Controles->Updating = false;
  DoCarregarTabela();
  // A batch row shows its number as the proposal does.
  if (inserindo() && !DBTNUMERO->text().trimmed().isEmpty())
    DBTNUMERO->setText(pad(RtdNumbering::digits(DBTNUMERO->text()), 6));
}

void TRTD::DoBeforePost() {
  // The registration row: its date first, then the entry copied into it.
  const QString refused = RtdLogic::dateRefusal(DBTDATA->text(), QDate::currentDate());
  // The exception is what stops the controller's save; a plain return would let it continue with
  // the refused date.
  if (!refused.isEmpty()) {
    ShowMessageBox(refused);
    DBTDATA->setFocus();
    throw EEditorAbort();
  }
  // While the controller is loading, the widgets may hold a half-filled entry, so they are not
  // copied over the row.
  if (!Controles->Updating) copyEntryToRow();
  const QString presenter = RtdLogic::presenterRefusal(DBTAPRES_CPF_CNPJ->text(), DBTAPRES_NOME->text());
  if (!presenter.isEmpty()) {
    // The field to correct is chosen by the first word of the message, so presenterRefusal must
    // keep starting its document messages with "Documento"; any other text sends the focus to the
    // name.
    ShowMessageBox(presenter);
    (presenter.startsWith(QLatin1String("Documento")) ? static_cast<QWidget*>(DBTAPRES_CPF_CNPJ) : DBTAPRES_NOME)->setFocus();
    throw EEditorAbort();
  }
  // An edited registration keeps its number and goes on to the controller's save, where
  // ScriptAdicional adds the lines for its picked seals.
  if (Controles->State != TState::Inserir) return;
  // A new registration takes its number under the lock here; the
  // controller's own save of the set is then not run.
  if (loteEdut_)
    saveEdut();
  else
    saveNew();
  // Thrown after a save that worked as well as after one that failed. It only tells the controller
  // to stop, since the row was handled above and a second save would write it again.
  throw EEditorAbort();
}

// Saves the rows of the set one at a time. A row with a number gets its final place from
// numbering.saveNew; a row without one is written directly. Each row is its own save, so a failure
// halfway leaves the earlier rows registered. On success the window returns to consulting and
// lists the last row saved.
void TRTD::saveNew() {
  TClientDataSet* ds = ds_tb_rtd_b_registro;
  DbConnection& db = Connection();
  const RtdNumbering numbering(db, QStringLiteral("tb_rtd_b_registro"));
  QString lastKey;
  QStringList told;
  QList<int> saved;
  try {
    for (int r = 1; r <= ds->recordCount(); ++r) {
      ds->setRecNo(r);
      // Null means the user cleared the number with the "X" button, so the row is written without
      // taking a place in the book.
      const bool numbered = !ds->fieldByName(QStringLiteral("numero"))->isNull();
      const int folhai = RtdNumbering::digits(ds->fieldByName(QStringLiteral("folhai"))->asString());
      const int folhaf = RtdNumbering::digits(ds->fieldByName(QStringLiteral("folhaf"))->asString());
      // At least one page is taken, even when the last page typed lies before the first.
      const int paginas = std::max(1, RtdNumbering::pageCountOf(folhai, folhaf));
      // The place as the user saw it. It is the starting point for the numbering and, if another
      // place was given, is compared with it in the message to the user.
      RtdNumbering::Position shown;
      shown.numero = ds->fieldByName(QStringLiteral("numero"))->asInteger();
      shown.livro = RtdNumbering::digits(ds->fieldByName(QStringLiteral("livro"))->asString());
      shown.folhai = folhai;
      shown.folhaf = folhaf;
      // The picked seals go with the first row saved.
      const auto script = [&](QString* chave) {
        *chave = Controles->NewKey();
        QStringList lines = Controles->ScriptSalvar(ds, *chave);
        lines << consumeLines(ds->fieldByName(QStringLiteral("numero"))->asString());
        return lines;
      };
      if (!numbered) {
        // "Not registered": no number to take.
        WriteRetry::run(db, [&] { db.exec(script(&lastKey).join(QStringLiteral("\r\n"))); });
        // Remembered by record number so that the catch block can remove the rows already in the
        // database.
        saved << r;
        // The seals went out with this row's script. Cleared here, they are not consumed again by
        // the next row.
        picked_.clear();
        continue;
      }
      // The callback receives the place actually given and writes it to the row before the script
      // is built, because the SQL takes its values from the row. Built earlier, it would carry the
      // place proposed on the screen.
      const RtdNumbering::Saved s = numbering.saveNew(shown, paginas, [&](const RtdNumbering::Position& p, QString* chave) {
        ds->edit();
        ds->fieldByName(QStringLiteral("numero"))->setValue(p.numero);
        ds->fieldByName(QStringLiteral("livro"))->setValue(pad(p.livro, 5));
        ds->fieldByName(QStringLiteral("folhai"))->setValue(pad(p.folhai, 3));
        ds->fieldByName(QStringLiteral("folhaf"))->setValue(pad(p.folhaf, 3));
        ds->post();
        return script(chave);
      });
      lastKey = s.chave;
      saved << r;
      picked_.clear();
      // The notices are collected and shown after the loop, so no message box waits for the user
      // between one row's save and the next.
      if (s.changed) told << RtdNumbering::takenByAnotherText(shown, s.position);
    }
  } catch (const std::exception& e) {
    // Nothing of the failed row was written: the window keeps it, and the
    // rows of the batch saved before it leave the set, so that another try
    // does not register them twice.
    for (int i = int(saved.size()) - 1; i >= 0; --i) {
      // Removed from the last to the first, because deleting a record shifts those after it. With
      // rows 1 and 2 saved, deleting 1 first would make the old 2 the new 1, and the next deletion
      // would miss it.
      ds->setRecNo(saved[i]);
      ds->deleteRecord();
    }
    if (!ds->isEmpty()) ds->first();
    loadRowToEntry();
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    return;
  }
  picked_.clear();
  for (const QString& t : told) ShowMessageBox(t);
  // The state leaves Inserir before the consult button is clicked, so editando is already false
  // for what that click sets off.
  Controles->State = TState::Consultar;
  Controles->btClick(Controles->btConsultar);
  const QuoteFn quote = [&db](const QString& t) { return db.quote(t); };
  tb_rtd_b_registro->close();
  // Narrows the list to the row just saved, found by its key. After several rows it is the last
  // one that is shown.
  tb_rtd_b_registro->setSQL(ControlesSQL::SavedRowStatement(ListSQL(), QStringLiteral("CHAVE"), lastKey, quote));
  tb_rtd_b_registro->open();
}

// ---------------------------------------------------------------- eDUT import

RtdPosicao TRTD::PosicaoEdut() const {
  const int numero = RtdNumbering::digits(DBTNUMERO->text());
  const int livro = RtdNumbering::digits(DBTLIVRO->text());
  const int folha = RtdNumbering::digits(DBTFOLHAI->text());
  // A "not registered" entry has no place of its own: the book's next one.
  if (numero <= 0 || livro <= 0 || folha <= 0) return RtdNumeracao::proposta(Connection());
  return RtdPosicao{numero, livro, folha};
}

// Puts imported transfers into the window. While inserting, the import replaces what was there:
// one row is kept and filled, other rows go, and more are appended as needed. While editing, the
// current registration is filled and its saved parties stay, with the imported ones added. Nothing
// is written to the database until the save.
void TRTD::PreencherEdut(const QList<EdutRegistro>& rows) {
  if (rows.isEmpty()) return;
  if (!editando()) {
    // Nothing to fill: the import's seals go back to the stock.
    for (const EdutRegistro& r : rows) {
      if (!r.selo.isEmpty()) Seals::release(Connection(), 11, {r.selo});
      if (!r.seloDigitalizacao.isEmpty()) Seals::release(Connection(), 1, {r.seloDigitalizacao});
    }
    return;
  }
  TClientDataSet* ds = ds_tb_rtd_b_registro;
  TClientDataSet* pt = ds_tb_rtd_b_registro_partes;
  const bool novo = inserindo();
  // Stores what was typed before the row is filled, so fields that the import does not set, such
  // as the previous registration number, survive in the first row.
  copyEntryToRow();
  // The loop moves through the set many times. With Updating on, those moves do not load each row
  // into the entry, and the disabled repaint avoids flicker; both are restored before the final
  // load.
  Controles->Updating = true;
  setUpdatesEnabled(false);
  const auto field = [ds](const char* f) { return ds->fieldByName(QString::fromLatin1(f)); };
  if (novo) {
    // A new registration is replaced by the import: rows of an earlier
    // import leave with their parties, and the seals reserved for them.
    const int keep = ds->recNo();
    // Goes backwards so that a deletion does not change the numbers still to be visited or the
    // position of the row kept.
    for (int r = ds->recordCount(); r >= 1; --r) {
      if (r == keep) continue;
      ds->setRecNo(r);
      // A seal reserved by the earlier import would have no row left to use it, so it is returned
      // under its own type before the row is deleted.
      for (const auto& [tipoSelo, nome] : {std::pair{11, "selo"}, std::pair{1, "selo_digitalizacao"}}) {
        const QString selo = field(nome)->asString().trimmed();
        if (!selo.isEmpty()) picked_.giveBack(Connection(), tipoSelo, selo);
      }
      ds->deleteRecord();
    }
    pt->first();
    while (pt->active() && !pt->isEmpty()) pt->deleteRecord();
  }
  // When editing, new parties are tied to the saved id of the registration.
  const int currentId = ds->isEmpty() ? 0 : field("id")->asInteger();
  for (int j = 0; j < rows.size(); ++j) {
    const EdutRegistro& r = rows.at(j);
    // The first transfer reuses the row kept above and the others are appended. Three transfers on
    // a new registration give one edited row and two appended ones.
    if (j == 0 && !ds->isEmpty()) {
      ds->first();
      ds->edit();
    } else {
      ds->append();
    }
    // Rows not saved yet name their parties by a provisional id.
    const int id = novo ? -(j + 1) : currentId;
    // On a new registration the ids run -1, -2, -3. Being negative they cannot be mistaken for
    // saved ids, and saveEdut uses them to find the parties of each row. A saved registration
    // keeps its own id.
    if (novo) field("id")->setValue(id);
    field("numero")->setValue(r.numero);
    field("livro")->setValue(pad(r.livro, 5));
    field("folhai")->setValue(pad(r.folha, 3));
    // First and last page are the same: an imported transfer takes a single page.
    field("folhaf")->setValue(pad(r.folha, 3));
    field("folhai_lado")->setValue(QString());
    field("folhaf_lado")->setValue(QString());
    // The protocol is emptied, so a number typed before the import does not stay on the first row.
    field("protocolo")->setValue(QVariant());
    field("data")->setValue(r.data);
    if (!r.selo.isEmpty()) {
      // Only the first row can already hold a seal, so it passes the old one to be given back.
      // Appended rows replace nothing and pass an empty text. The old value must be read before
      // the field is overwritten on the next line.
      seloEscolhido(11, j == 0 ? field("selo")->asString().trimmed() : QString(), r.selo);
      field("selo")->setValue(r.selo);
    }
    if (!r.seloDigitalizacao.isEmpty()) {
      seloEscolhido(1, j == 0 ? field("selo_digitalizacao")->asString().trimmed() : QString(), r.seloDigitalizacao);
      field("selo_digitalizacao")->setValue(r.seloDigitalizacao);
    }
    field("tipo")->setValue(r.tipo);
    field("natureza")->setValue(r.natureza);
    field("valor")->setValue(r.valor);
    field("emissao")->setValue(r.emissao);
    field("resumo")->setValue(r.resumo);
    field("cecaf")->setValue(r.cecaf);
    field("cecaf_dados")->setValue(r.cecafDados);
    field("cecaf_status")->setValue(r.cecafStatus);
    field("apres_cpf_cnpj")->setValue(r.apresCpfCnpj);
    field("apres_nome")->setValue(r.apresNome);
    ds->post();
    // Parties are tied to their registration by indice, set to the id chosen above for the row.
    for (const EdutParte& parte : r.partes) {
      pt->append();
      pt->fieldByName(QStringLiteral("indice"))->setValue(id);
      pt->fieldByName(QStringLiteral("figura"))->setValue(parte.figura);
      pt->fieldByName(QStringLiteral("cpf_cnpj"))->setValue(parte.cpfCnpj);
      pt->fieldByName(QStringLiteral("nome"))->setValue(parte.nome);
      pt->fieldByName(QStringLiteral("participacao"))->setValue(parte.participacao);
      pt->post();
    }
  }
  // Once a new registration has been filled by an import, its save goes through saveEdut. The mark
  // stays until the batch is saved, cancelled or replaced by another insertion.
  loteEdut_ = loteEdut_ || novo;
  // Moves to the first row while Updating is still on. The entry is then loaded once, explicitly,
  // which also covers a set of one row, for which the row handler does nothing.
  ds->first();
  Controles->Updating = false;
  setUpdatesEnabled(true);
  loadRowToEntry();
  Verifica_Atualiza(nullptr);
}

void TRTD::CancelarEdut() {
  // Uses the cancel button itself, so the edit ends in the same way as when the user gives up.
  if (editando()) Controles->btClick(Controles->btCancelar);
}

// Saves an imported batch. The rows and their parties are rebuilt from the data sets, not from the
// original import, so corrections made in the window and rows removed with "X" are respected.
// EdutImport::gravar then writes them all or none, and the unused seals are released only after it
// succeeds.
void TRTD::saveEdut() {
  TClientDataSet* ds = ds_tb_rtd_b_registro;
  TClientDataSet* pt = ds_tb_rtd_b_registro_partes;
  DbConnection& db = Connection();
  const auto text = [ds](const char* f) { return ds->fieldByName(QString::fromLatin1(f))->asString(); };
  const auto value = [ds](const char* f) { return ds->fieldByName(QString::fromLatin1(f))->value(); };
  QList<EdutRegistro> rows;
  // The seals still in use, each keyed by type and number, such as "11/" followed by the
  // registration seal. They are the ones that must not return to the stock.
  QSet<QString> usados;
  const int pIndice = pt->fieldByName(QStringLiteral("indice"))->index();
  for (int r = 1; r <= ds->recordCount(); ++r) {
    ds->setRecNo(r);
    EdutRegistro e;
    e.numero = value("numero").toInt();
    e.livro = RtdNumbering::digits(text("livro"));
    e.folha = RtdNumbering::digits(text("folhai"));
    e.data = value("data").toDate();
    e.selo = text("selo").trimmed();
    e.seloDigitalizacao = text("selo_digitalizacao").trimmed();
    e.tipo = text("tipo");
    e.natureza = text("natureza");
    e.valor = value("valor").toDouble();
    e.emissao = value("emissao").toDate();
    e.resumo = text("resumo");
    e.cecaf = value("cecaf").toInt();
    e.cecafDados = text("cecaf_dados");
    e.cecafStatus = text("cecaf_status");
    e.apresCpfCnpj = text("apres_cpf_cnpj").trimmed();
    e.apresNome = text("apres_nome").trimmed();
    const int id = value("id").toInt();
    for (int p = 1; p <= pt->recordCount(); ++p) {
      // Parties hang on the provisional id given by PreencherEdut. They are read with valueAt by
      // record number, so the current party does not move and the tabs are not refilled for each
      // one.
      if (pt->valueAt(p, pIndice).toInt() != id) continue;
      const auto pv = [&](const char* f) { return pt->valueAt(p, pt->fieldByName(QString::fromLatin1(f))->index()); };
      e.partes << EdutParte{pv("figura").toString(), pv("cpf_cnpj").toString(), pv("nome").toString(),
                            pv("participacao").toDouble()};
    }
    usados << QStringLiteral("11/") + e.selo << QStringLiteral("1/") + e.seloDigitalizacao;
    rows << e;
  }
  try {
    // One transaction for the whole batch, numbered under the book's lock.
    EdutImport::gravar(db, rows);
  } catch (const std::exception& e) {
    // All rows are kept after a failure, since none was written. The entry shows the first one
    // again and the user can correct it and retry with the same reserved seals.
    if (!ds->isEmpty()) ds->first();
    loadRowToEntry();
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    return;
  }
  // Seals picked for rows taken out of the batch go back to the stock.
  picked_.releaseAllBut(Connection(), usados);
  loteEdut_ = false;
  // The loop above does not fill the id of a row, so the one used here is set by gravar. It leads
  // to the key by which the list shows the last registration of the batch.
  const QString lastKey =
      db.query(QStringLiteral("SELECT chave FROM tb_rtd_b_registro WHERE id = %1").arg(rows.last().id)).text(0, 0);
  Controles->State = TState::Consultar;
  Controles->btClick(Controles->btConsultar);
  const QuoteFn quote = [&db](const QString& t) { return db.quote(t); };
  tb_rtd_b_registro->close();
  tb_rtd_b_registro->setSQL(ControlesSQL::SavedRowStatement(ListSQL(), QStringLiteral("CHAVE"), lastKey, quote));
  tb_rtd_b_registro->open();
}

// Deletes the registration selected in the list, which the numbering allows only under its own
// rule for the last one. Failure, refusal and success all end in EEditorAbort, so the controller
// does not delete a second time.
void TRTD::DoBeforeDelete() {
  const TDataField* idf = tb_rtd_b_registro->findField(QStringLiteral("id"));
  const int id = idf ? idf->asInteger() : 0;
  const RtdNumbering numbering(Connection(), QStringLiteral("tb_rtd_b_registro"));
  DbConnection& db = Connection();
  bool deleted = false;
  try {
    deleted = numbering.deleteLast(id, [&] {
      const QString sub = QStringLiteral("(select id from tb_rtd_b_registro_partes where indice = %1)").arg(id);
      // The order of the three statements matters. Diligences are found through the parties of the
      // registration, so they go first; with the parties already deleted the subquery would find
      // none and the diligences would be left behind. The registration goes last.
      return QStringList{QStringLiteral("delete from tb_rtd_b_registro_ocorrencia where indice in ") + sub + u';',
                         QStringLiteral("delete from tb_rtd_b_registro_partes where indice = %1;").arg(id),
                         QStringLiteral("delete from tb_rtd_b_registro where id = %1;").arg(id)};
    });
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    throw EEditorAbort();
  }
  if (!deleted) {
    ShowMessageBox(RtdNumbering::deleteRefusedText());
    throw EEditorAbort();
  }
  Q_UNUSED(db);
  // Checked and deleted under the lock: the controller's own delete is not run.
  tb_rtd_b_registro->refresh();
  Controles->btClick(Controles->btConsultar);
  throw EEditorAbort();
}

// ---------------------------------------------------------------- entry aids

bool TRTD::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBTProtocolo && event->type() == QEvent::MouseButtonDblClick) {
    DBTProtocoloDblClick();
    return true;
  }
  return TModuleForm::eventFilter(watched, event);
}

// The dialog gives an empty list when it is closed without an answer, which leaves the protocol as
// it was. A number such as 7 is shown as "000007".
void TRTD::DBTProtocoloDblClick() {
  if (!editando()) return;
  TArrayString v;
  PerguntarValores(QStringLiteral("Protocolo"), {QStringLiteral("Número")}, {QStringLiteral("999999")}, {6},
                   {TTipos::tpInteiro}, {QString()}, {QString()}, v);
  if (v.isEmpty()) return;
  bool ok = false;
  const int n = v.first().trimmed().toInt(&ok);
  if (!ok) {
    ShowMessageBox(QStringLiteral("Número inválido."));
    return;
  }
  DBTProtocolo->setText(pad(n, 6));
}

// Leaves a notification unregistered. The blank number reaches the row as null, and saveNew then
// writes it without taking a number. Pages are set to 1 and 1 so the page arithmetic still has
// valid values.
void TRTD::btRegistroCleanClick() {
  if (!editando() || tipo() != kNotificacao) return;
  DBTNUMERO->clear();
  DBTLIVRO->clear();
  DBTFOLHAI->setText(QStringLiteral("1"));
  DBTFOLHAF->setText(QStringLiteral("1"));
  DBTFOLHAI_LADO->clear();
  DBTFOLHAF_LADO->clear();
  // Blocked so that setting the count does not write the last page again through
  // linkPageArithmetic.
  const QSignalBlocker b(DBTFOLHAQTDE);
  DBTFOLHAQTDE->setValue(1);
  Verifica_Atualiza(btRegistroClean);
}

void TRTD::BuscarSelo(QLineEdit* field, int tipoSelo) {
  if (!editando()) return;
  const TArrayString s = SelecionarSelos(TArrayString{QString()}, tipoSelo);
  // Anything but exactly one seal, including a closed search, leaves the field and picked_
  // untouched.
  if (s.size() != 1) return;
  // Must come before the field changes, as it hands over the old seal still shown there so that it
  // can be exchanged for the new one.
  seloEscolhido(tipoSelo, field->text().trimmed(), s.first());
  field->setText(s.first());
}

void TRTD::seloEscolhido(int tipoSelo, const QString& antigo, const QString& novo) {
  // A seal replaced before the save goes back to the stock.
  picked_.replace(Connection(), tipoSelo, antigo, novo);
}

// Gives the SQL lines that use up the picked seals for this registration number. They join the
// script of the registration, so the seals are marked in the same run that writes the row.
QStringList TRTD::consumeLines(const QString& numero) {
  return picked_.consumeSql(Connection(), QStringLiteral("tb_rtd_b_registro"), numero);
}

// Called with no list of seals to keep, so it gives back all that were picked since the last save.
void TRTD::releasePicked() { picked_.releaseAllBut(Connection()); }

void TRTD::ApresentanteFormatar() {
  if (!editando()) return;
  DBTAPRES_CPF_CNPJ->setText(FormatCpfCnpj(DBTAPRES_CPF_CNPJ->text()));
}

void TRTD::vtTitulosClick() {
  TRTD_Cfg_Titulos w(&Connection());
  ShowModalDimmed(&w);
  // Titles may have been changed in the dialog, so the natures are read again; the one chosen
  // stays selected.
  if (editando()) CarregarNaturezas();
}

void TRTD::btPessoalClick() {
  TRTD_D_Pessoal w(&Connection());
  ShowModalDimmed(&w);
}

// Helps the keyboard user on entering a field: an empty nature takes the first one, the two combos
// open their lists, and an empty seal field opens the seal search at once.
void TRTD::DoEnter(QObject* sender) {
  if (!editando()) return;
  auto* combo = qobject_cast<QComboBox*>(sender);
  if (sender == DBTNATUREZA && DBTNATUREZA->currentText().trimmed().isEmpty() && DBTNATUREZA->count() > 0)
    DBTNATUREZA->setCurrentIndex(0);
  // If the mouse is over the combo, the focus probably came from a click that opens the list by
  // itself, so the popup is opened only when the pointer is elsewhere.
  if (combo && (combo == DBTTIPO || combo == DBTNATUREZA) && isVisible() &&
      !combo->rect().contains(combo->mapFromGlobal(QCursor::pos())))
    combo->showPopup();
  if (sender == DBTSELO && DBTSELO->text().trimmed().isEmpty()) BuscarSelo(DBTSELO, 11);
  else if (sender == DBTselo_digitalizacao && DBTselo_digitalizacao->text().trimmed().isEmpty())
    BuscarSelo(DBTselo_digitalizacao, 1);
}

void TRTD::DoExit(QObject* sender) {
  if (!editando()) return;
  // Catches a type changed while the natures could not be reloaded. It must precede the refresh
  // below, which reads the form as it then stands.
  if (sender == DBTTIPO && tipoMudou_) CarregarNaturezas();
  if (sender == DBTAPRES_CPF_CNPJ) ApresentanteFormatar();
  Verifica_Atualiza(sender);
}

// Setting key to 0 marks a shortcut as used. Alt with the arrows walks through a batch, F2 opens
// the seal search, and the digitise and stamp shortcuts work only while consulting.
void TRTD::DoKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
  const bool lista = Controles && Controles->State == TState::Consultar;
  if (key == Qt::Key_F2 && sender == DBTSELO) {
    BuscarSelo(DBTSELO, 11);
    key = 0;
  } else if ((shift & Qt::AltModifier) && (key == Qt::Key_Left || key == Qt::Key_Right) &&
             ds_tb_rtd_b_registro->recordCount() > 1) {
    ltClick(key == Qt::Key_Left ? ltprior : ltnext);
    key = 0;
  } else if (lista && key == Qt::Key_D && (shift & Qt::ControlModifier) && !(shift & Qt::ShiftModifier)) {
    btDigitalizar->click();
    key = 0;
  } else if (lista && key == Qt::Key_P && (shift & Qt::ControlModifier) && (shift & Qt::ShiftModifier)) {
    btCarimbo->click();
    key = 0;
  }
}

void TRTD::ltClick(QPushButton* which) {
  TClientDataSet* ds = ds_tb_rtd_b_registro;
  if (!ds->active() || ds->isEmpty()) return;
  // The row shown is posted first, with the checks of a post.
  const QString refused = RtdLogic::dateRefusal(DBTDATA->text(), QDate::currentDate());
  // A refused date keeps the user on the same row. The presenter is not checked here, only in
  // DoBeforePost, so a batch can be looked through before it is complete.
  if (!refused.isEmpty()) {
    ShowMessageBox(refused);
    return;
  }
  // Moving without copying would lose what was typed, since loadRowToEntry overwrites the widgets
  // with the next row.
  copyEntryToRow();
  // The last remaining row is not deleted, so the entry always has a row behind it. Seals of a
  // deleted row stay in picked_ and are released by saveEdut, which finds them absent from the
  // rows it saved.
  if (which == ltfirst) ds->first();
  else if (which == ltprior) ds->prior();
  else if (which == ltnext) ds->next();
  else if (which == ltlast) ds->last();
  else if (which == ltdelete && ds->recordCount() > 1) ds->deleteRecord();
  loadRowToEntry();
}

// ---------------------------------------------------------------- digitise and stamp

void TRTD::btDigitalizarClick() {
  // Works from the row selected in the list, whose values are offered as defaults in the questions
  // below.
  if (editando() || tb_rtd_b_registro->isEmpty()) return;
  const auto f = [this](const char* n) {
    const TDataField* x = tb_rtd_b_registro->findField(QString::fromLatin1(n));
    return x ? x->asInteger() : 0;
  };
  TArrayString v;
  RtdLogic::DigitiseAnswer a;
  // The setting decides how images are filed: "SIM" asks for book, first and last page, and any
  // other value asks for a protocol. Both ways end in the same target, or in a message saying why
  // not.
  if (setting(QStringLiteral("RTDDIGLFL")) == QLatin1String("SIM")) {
    PerguntarValores(QStringLiteral("Diditalização"),
                     {QStringLiteral("Livro"), QStringLiteral("Folha Inicial"), QStringLiteral("Folha Final")},
                     {QStringLiteral("999999"), QStringLiteral("999"), QStringLiteral("999")}, {6, 3, 3},
                     {TTipos::tpInteiro, TTipos::tpInteiro, TTipos::tpInteiro},
                     {pad(f("livro"), 5), pad(f("folhai"), 3), pad(f("folhaf"), 3)}, {}, v);
    if (v.isEmpty()) return;
    a = RtdLogic::byBook(v, setting(QStringLiteral("RTDDIGLUV")) == QLatin1String("SIM"));
  } else {
    PerguntarValores(QStringLiteral("Diditalização"), {QStringLiteral("Protocolo")}, {QStringLiteral("999999")}, {6},
                     {TTipos::tpInteiro}, {pad(f("numero"), 5)}, {}, v);
    if (v.isEmpty()) return;
    a = RtdLogic::byProtocol(Connection(), v);
  }
  if (!a.ok) {
    ShowMessageBox(a.message);
    return;
  }
  auto* existing = qobject_cast<TDigitalizacaoWindow*>(FindAppComponent(QStringLiteral("sist_Digitalizacao")));
  std::unique_ptr<TDigitalizacaoWindow> w(existing ? existing : DigitalizacaoFactory());
  w->Arquivo.Tipo = a.target.porLivro ? TArquivo::LF : TArquivo::PT;
  w->Arquivo.Tabela = a.target.Tabela;
  w->Arquivo.Matriz = a.target.Matriz;
  w->Arquivo.Gracycale = a.target.Gracycale;
  w->Arquivo.Quality = a.target.Quality;
  // The window offers the protocol after PTN, or the target's book and pages.
  w->PTN = a.target.PTN > 0 ? a.target.PTN - 1 : 0;
  w->LV = a.target.LV;
  w->FI = a.target.FI;
  w->FF = a.target.FF;
  w->UV = a.target.UV;
  w->FProducao = false;
  // Called after the target has been filled in, because the window prepares itself from those
  // fields before it is shown.
  w->Atualizar();
  ShowModalDimmed(w.get());
}

// Prints the stamp of the registration selected in the list. The position and date are checked
// first, then printer and signer are asked for, and the bytes built by RtdStamp are sent raw to
// the printer.
void TRTD::btCarimboClick() {
  if (editando() || !tb_rtd_b_registro->active() || tb_rtd_b_registro->isEmpty()) return;
  const auto s = [this](const char* n) {
    const TDataField* x = tb_rtd_b_registro->findField(QString::fromLatin1(n));
    return x ? x->asString() : QString();
  };
  const QString refused = RtdStamp::refusal(s("data"), s("livro"), s("folhai"), s("folhaf"));
  if (!refused.isEmpty()) {
    ShowMessageBox(refused);
    return;
  }
  IniFile* ini = sist_DModule ? sist_DModule->ConfigIni.get() : nullptr;
  const QStringList printers = ReportPrinting::installedPrinters();
  QString saved = ini ? ini->readString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QString()) : QString();
  // A printer remembered from before may have been removed. It is offered as the default only if
  // it is still installed.
  if (!printers.contains(saved)) saved.clear();
  TArrayString v;
  PerguntarValores(QStringLiteral("RTD"), {QStringLiteral("Impressora"), QStringLiteral("Subscrevente")}, {}, {255, 255},
                   {TTipos::tpOpcoes, TTipos::tpAssinatura}, {saved, QString()}, {printers.join(u','), QString()}, v);
  if (v.isEmpty()) return;
  // The answers come back in the order of the questions: 0 is the printer, 1 the signer. The
  // printer is remembered for the next stamp, before it is known whether the printing works.
  if (ini) ini->writeString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), v.value(0));
  RtdStampData d;
  d.numero = s("numero").toInt();
  d.livro = RtdNumbering::digits(s("livro"));
  d.folhai = RtdNumbering::digits(s("folhai"));
  d.folhaiLado = s("folhai_lado").trimmed();
  d.folhaf = RtdNumbering::digits(s("folhaf"));
  d.folhafLado = s("folhaf_lado").trimmed();
  d.data = tb_rtd_b_registro->fieldByName(QStringLiteral("data"))->asDate();
  d.razao = setting(QStringLiteral("CADGRLRZO"));
  d.cnpj = setting(QStringLiteral("CADGRLCNP"));
  d.fone = setting(QStringLiteral("CADGRLFAX"));
  d.cidade = setting(QStringLiteral("CADGRLCID"));
  d.subscrevente = v.value(1);
  QString error;
  std::unique_ptr<IRawPrinter> printer = OpenRawPrinter(v.value(0));
  // Opening can fail as well as sending. When no printer was opened, error is still empty and the
  // message ends after its colon.
  if (!printer || !printer->send(RtdStamp::bytes(d), QStringLiteral("RTD"), &error))
    ShowMessageBox(QStringLiteral("Não foi possível imprimir o carimbo: ") + error);
}

// ---------------------------------------------------------------- parties

int TRTD::currentPartyId() const {
  // Gives 0 both when there is no party and when the current one has no id yet. Callers take 0 as
  // "no diligences can be tied to this party".
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  if (!p->active() || p->isEmpty()) return 0;
  const TDataField* id = p->findField(QStringLiteral("id"));
  return id && !id->isNull() ? id->asInteger() : 0;
}

// The diligence set holds those of all parties, so this picks the record numbers, counted from 1,
// that belong to the current one. The grid shows them in the same order, so grid row i is record
// rows[i].
QList<int> TRTD::occurrenceRows() const {
  QList<int> rows;
  TClientDataSet* o = ds_tb_rtd_b_registro_ocorrencia;
  const int party = currentPartyId();
  if (!o->active() || party == 0) return rows;
  const int idx = o->fieldByName(QStringLiteral("indice"))->index();
  for (int r = 1; r <= o->recordCount(); ++r)
    if (o->valueAt(r, idx).toInt() == party) rows << r;
  return rows;
}

// Shows the current party in the tabs and rebuilds its diligence table. It runs when the party
// changes and after each change to parties or diligences. The tabs appear only for a party whose
// figure is exactly "NOTIFICADO" in a registration of the notification type.
void TRTD::AtualizarPartes() {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  const bool has = p->active() && !p->isEmpty();
  const bool notificado = has && p->fieldByName(QStringLiteral("figura"))->asString() == QLatin1String("NOTIFICADO");
  pnNotificacao->setVisible(notificado && tipo() == kNotificacao);
  // Filling the address editor emits textChanged, which calls partyFieldsToRow. The flag makes
  // that call return, so showing a party does not edit it.
  loadingParty_ = true;
  DBTnt_endereco->setPlainText(has ? p->fieldByName(QStringLiteral("nt_endereco"))->asString() : QString());
  DBTnt_selo->setText(has ? p->fieldByName(QStringLiteral("nt_selo"))->asString() : QString());
  DBTnt_certidao->setPlainText(has ? p->fieldByName(QStringLiteral("nt_certidao"))->asString() : QString());
  DBTnt_certidao_selo->setText(has ? p->fieldByName(QStringLiteral("nt_certidao_selo"))->asString() : QString());
  DBTnt_certidao_data->setText(has ? p->fieldByName(QStringLiteral("nt_certidao_data"))->asString() : QString());
  loadingParty_ = false;
  const QList<int> rows = occurrenceRows();
  TClientDataSet* o = ds_tb_rtd_b_registro_ocorrencia;
  dbgOcorrencias->setRowCount(int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    const auto val = [&](const char* f) { return o->valueAt(rows[i], o->fieldByName(QString::fromLatin1(f))->index()); };
    dbgOcorrencias->setItem(i, 0, new QTableWidgetItem(val("data_hora").toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    dbgOcorrencias->setItem(i, 1, new QTableWidgetItem(val("ocorrencia").toString()));
    dbgOcorrencias->setItem(i, 2, new QTableWidgetItem(val("observacao").toString()));
    dbgOcorrencias->setItem(i, 3, new QTableWidgetItem(pad(val("usuario").toInt(), 6)));
  }
  const bool e = editando();
  // The buttons follow the editing state, and the address is made read-only with them, so a
  // registration being consulted cannot be changed from here.
  for (QWidget* w : std::initializer_list<QWidget*>{btParteNovo, btParteEditar, btParteExcluir, btNtSelo, btNtCertidaoSelo,
                                                    btOcorrenciaNovo, btOcorrenciaEditar, btOcorrenciaExcluir})
    w->setEnabled(e);
  DBTnt_endereco->setReadOnly(!e);
}

// Stores the address in the party as it is typed. Nothing is written while a party is being shown,
// outside editing or without a party.
void TRTD::partyFieldsToRow() {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  if (loadingParty_ || !editando() || !p->active() || p->isEmpty()) return;
  // Equal text is left alone, which avoids an edit and a post with nothing to store.
  if (p->fieldByName(QStringLiteral("nt_endereco"))->asString() == DBTnt_endereco->toPlainText()) return;
  p->edit();
  p->fieldByName(QStringLiteral("nt_endereco"))->setValue(DBTnt_endereco->toPlainText());
  p->post();
}

// Expects the caller to have put the party set in insert or edit state. If the dialog is cancelled
// or the data refused, cancel undoes that state: a new row disappears and an edited one keeps its
// old values. Returns true only after a post.
bool TRTD::openPartyDialog() {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  TRTD_B_Integral_Partes d(Connection(), RtdLogic::figures(Connection(), tipo(), natureza()), natureza(), this);
  // Places the dialog exactly over the party grid, in screen coordinates.
  d.setGeometry(QRect(dbgPartes->mapToGlobal(QPoint(0, 0)), dbgPartes->size()));
  d.selecionarFigura(p->fieldByName(QStringLiteral("figura"))->asString());
  d.dbtCPF_CNPJ->setText(p->fieldByName(QStringLiteral("cpf_cnpj"))->asString());
  d.DBTNome->setText(p->fieldByName(QStringLiteral("nome"))->asString());
  d.DBTParticipacao->setText(p->fieldByName(QStringLiteral("participacao"))->asString());
  d.Resultado = false;
  ShowModalDimmed(&d);
  if (!d.Resultado) {
    p->cancel();
    return false;
  }
  const QString figura = d.dbtFigura->currentText().trimmed();
  const QString nome = d.DBTNome->text().trimmed();
  if (figura.isEmpty() || nome.isEmpty()) {
    ShowMessageBox(QStringLiteral("É obrigatório o preenchimento da figura e nome completo da parte!"));
    p->cancel();
    return false;
  }
  bool ok = false;
  // Accepts a comma as the decimal mark: "12,5" is read as 12.5. A blank text fails the conversion
  // but is allowed and stored as null below, while "abc" is refused with a message.
  const double participacao = d.DBTParticipacao->text().trimmed().replace(u',', u'.').toDouble(&ok);
  if (!d.DBTParticipacao->text().trimmed().isEmpty() && !ok) {
    ShowMessageBox(QStringLiteral("'%1' não é um valor numérico válido").arg(d.DBTParticipacao->text().trimmed()));
    p->cancel();
    return false;
  }
  p->fieldByName(QStringLiteral("figura"))->setValue(figura);
  p->fieldByName(QStringLiteral("cpf_cnpj"))->setValue(d.dbtCPF_CNPJ->text().trimmed());
  p->fieldByName(QStringLiteral("nome"))->setValue(nome);
  p->fieldByName(QStringLiteral("participacao"))->setValue(ok ? QVariant(participacao) : QVariant());
  p->post();
  // The first party entered becomes the presenter.
  if (DBTAPRES_CPF_CNPJ->text().trimmed().isEmpty() && DBTAPRES_NOME->text().trimmed().isEmpty()) {
    DBTAPRES_CPF_CNPJ->setText(d.dbtCPF_CNPJ->text().trimmed());
    DBTAPRES_NOME->setText(nome);
  }
  // Refreshes the tabs explicitly, because editing the current party need not move to another row,
  // and its figure may now show or hide the notification panel.
  AtualizarPartes();
  return true;
}

void TRTD::ParteNovo() {
  if (!editando()) return;
  // The empty row is created first because the dialog writes into the current row. Giving up in
  // the dialog removes it again.
  ds_tb_rtd_b_registro_partes->append();
  openPartyDialog();
}

void TRTD::ParteEditar() {
  if (!editando() || ds_tb_rtd_b_registro_partes->isEmpty()) return;
  ds_tb_rtd_b_registro_partes->edit();
  openPartyDialog();
}

void TRTD::ParteExcluir() {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  // Deletes the current party after asking. The id is read before anything is deleted, since the
  // diligences are found by it and it is gone with the party.
  if (!editando() || p->isEmpty()) return;
  if (!AskYesNo(QStringLiteral("Deseja realmente excluir a parte %1?").arg(p->fieldByName(QStringLiteral("nome"))->asString())))
    return;
  // Its diligences go with it.
  const int party = currentPartyId();
  TClientDataSet* o = ds_tb_rtd_b_registro_ocorrencia;
  // A party with id 0 has no diligences tied to it. The loop runs backwards so that deleting a
  // record does not make it skip the one that takes its place.
  if (party != 0)
    for (int r = o->recordCount(); r >= 1; --r)
      if (o->valueAt(r, o->fieldByName(QStringLiteral("indice"))->index()).toInt() == party) {
        o->setRecNo(r);
        o->deleteRecord();
      }
  p->deleteRecord();
  AtualizarPartes();
}

// Chooses a seal for the current party: type 4 for the certificate, 11 for the notification, the
// latter shared with the registration seal. The seal is written to the party row at once and held
// in picked_ until the registration is saved.
void TRTD::NtSeloClick(bool certidao) {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  if (!editando() || p->isEmpty()) return;
  const TArrayString s = SelecionarSelos(TArrayString{QString()}, certidao ? 4 : 11);
  if (s.size() != 1) return;
  // Reads the seal still in the row, which the lines below replace, so that it can go back to the
  // stock.
  seloEscolhido(certidao ? 4 : 11,
                p->fieldByName(certidao ? QStringLiteral("nt_certidao_selo") : QStringLiteral("nt_selo"))->asString(), s.first());
  if (p->state() != TClientDataSet::State::Edit && p->state() != TClientDataSet::State::Insert) p->edit();
  if (certidao) {
    p->fieldByName(QStringLiteral("nt_certidao_selo"))->setValue(s.first());
    // The certificate is dated with the day its seal is chosen; choosing another seal later renews
    // the date.
    p->fieldByName(QStringLiteral("nt_certidao_data"))->setValue(QDate::currentDate());
  } else {
    p->fieldByName(QStringLiteral("nt_selo"))->setValue(s.first());
  }
  p->post();
  AtualizarPartes();
}

// Like openPartyDialog, it needs the diligence set already in insert or edit state and undoes it
// when the dialog is not confirmed. inserting starts the dialog empty; otherwise the values of the
// current record are offered.
bool TRTD::openOccurrenceDialog(bool inserting) {
  TClientDataSet* o = ds_tb_rtd_b_registro_ocorrencia;
  TRTD_B_Integral_Ocorrencia d(RtdLogic::topOccurrences(Connection()), this);
  d.setGeometry(QRect(dbgOcorrencias->mapToGlobal(QPoint(0, 0)), dbgOcorrencias->size()));
  d.dbtDescricao->setEditText(inserting ? QString() : o->fieldByName(QStringLiteral("ocorrencia"))->asString());
  d.dbtObservacao->setPlainText(inserting ? QString() : o->fieldByName(QStringLiteral("observacao"))->asString());
  // A new diligence, or an old one without a date, starts from the present moment.
  const QDateTime when = inserting || o->fieldByName(QStringLiteral("data_hora"))->isNull()
                             ? QDateTime::currentDateTime()
                             : o->fieldByName(QStringLiteral("data_hora"))->asDateTime();
  // The mask ends at the minutes, so the seconds of a stored time are not offered for editing:
  // 14:05:37 appears as 14:05.
  d.dbtData->setMaskedText(when.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
  d.Resultado = false;
  ShowModalDimmed(&d);
  if (!d.Resultado) {
    o->cancel();
    return false;
  }
  o->fieldByName(QStringLiteral("ocorrencia"))->setValue(d.dbtDescricao->currentText().trimmed());
  o->fieldByName(QStringLiteral("observacao"))->setValue(d.dbtObservacao->toPlainText());
  // DataHora is read by the dialog when it is confirmed. If it is not valid the current time is
  // stored, so the diligence is never left without one.
  o->fieldByName(QStringLiteral("data_hora"))->setValue(d.DataHora.isValid() ? d.DataHora : QDateTime::currentDateTime());
  // The user is set on each confirmation, so after an edit the diligence carries whoever changed
  // it last, or 0 without the data module.
  o->fieldByName(QStringLiteral("usuario"))->setValue(sist_DModule ? sist_DModule->UsuarioID : 0);
  o->post();
  AtualizarPartes();
  return true;
}

void TRTD::OcorrenciaNovo() {
  TClientDataSet* p = ds_tb_rtd_b_registro_partes;
  if (!editando() || p->isEmpty()) return;
  // The diligence belongs to the current party (a party not saved yet has a provisional id).
  if (currentPartyId() == 0) {
    p->edit();
    p->post();
  }
  ds_tb_rtd_b_registro_ocorrencia->append();
  // The link is filled only if append left it empty. Without it occurrenceRows would not find the
  // record and it would not appear in the grid.
  if (ds_tb_rtd_b_registro_ocorrencia->fieldByName(QStringLiteral("indice"))->isNull())
    ds_tb_rtd_b_registro_ocorrencia->fieldByName(QStringLiteral("indice"))->setValue(currentPartyId());
  openOccurrenceDialog(true);
}

void TRTD::OcorrenciaEditar() {
  const QList<int> rows = occurrenceRows();
  const int at = dbgOcorrencias->currentRow();
  // The grid row is checked against the list before it is translated: with rows {2, 5}, grid row 1
  // stands for record 5. No selection gives -1 and nothing happens.
  if (!editando() || at < 0 || at >= rows.size()) return;
  ds_tb_rtd_b_registro_ocorrencia->setRecNo(rows[at]);
  ds_tb_rtd_b_registro_ocorrencia->edit();
  openOccurrenceDialog(false);
}

void TRTD::OcorrenciaExcluir() {
  const QList<int> rows = occurrenceRows();
  const int at = dbgOcorrencias->currentRow();
  // Tested before the question, so the user is not asked to confirm a deletion with no diligence
  // selected.
  if (!editando() || at < 0 || at >= rows.size()) return;
  if (!AskYesNo(QStringLiteral("Deseja realmente excluir esta diligência?"))) return;
  ds_tb_rtd_b_registro_ocorrencia->setRecNo(rows[at]);
  ds_tb_rtd_b_registro_ocorrencia->deleteRecord();
  AtualizarPartes();
}

// Registers how to create the windows by name, so others can open them without including their
// headers. Each function makes a new object when called; nothing is built during registration. It
// must run before any of these names is requested.
void InstallRegistriesRtdWindows() {
  ModuleForms::registerWindow(QStringLiteral("TRTD"), [] { return new TRTD(); });
  ModuleForms::registerWindow(QStringLiteral("TRPJ"), [] { return new TRPJ(); });
  ModuleForms::registerDialog(QStringLiteral("TRTD_Cfg_Titulos"), [] { return new TRTD_Cfg_Titulos(); });
  ModuleForms::registerDialog(QStringLiteral("TRTD_D_Pessoal"), [] { return new TRTD_D_Pessoal(); });
}
