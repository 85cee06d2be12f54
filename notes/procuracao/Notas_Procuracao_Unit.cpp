/*
 * Runs the register of powers of attorney: a searchable list and a record page with parties,
 * powers and annotations. Two datasets hold the data, ds_procuracao for the record and ds_partes
 * for its parties, driven by Tabela and its detail Partes. Campos carries bound fields between
 * widgets and dataset, while parties pass through an entry page and ConfirmarParte. Novo, Editar
 * and Visualizar open the record page; Salvar, Cancelar and Voltar lead back to the list. What the
 * user may change depends on editing(), which reads the state of ds_procuracao, so handlers check
 * it before they act.
 */
#include "notes/procuracao/Notas_Procuracao_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/RecordFrame.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/FieldBinder.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Panels.h"
#include "notes/procuracao/Notas_Procuracao_Modelos_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Redacao_Unit.h"
#include "notes/procuracao/ProcuracaoPartes.h"
#include "notes/procuracao/ProcuracaoPesquisa.h"
#include "notes/procuracao/ProcuracaoQualificacao.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

namespace {
// One line of a field table. busca puts the field in the list and cadastro in the record, the two
// flags that FieldAdd receives. The label is UTF-16 so that accents survive.
struct Campo {
  const char* name;
  FieldType type;
  const char16_t* label;
  bool busca, cadastro;
};
// The grantor's name and CPF/CNPJ are list columns without a place in the record, since they
// belong to the parties. The memo fields are the reverse: kept in the record but not listed.
const Campo kProcuracao[] = {
    {"id", FieldType::AutoInc, u"Identificador", false, true},
    {"numero", FieldType::Integer, u"Número", true, true},
    {"data", FieldType::Date, u"Data", true, true},
    {"livro", FieldType::String, u"Livro", true, true},
    {"folhaI", FieldType::Integer, u"F. Inicial", true, true},
    {"folhaf", FieldType::Integer, u"F. Final", true, true},
    {"descricao", FieldType::String, u"Descrição", true, true},
    {"outorgante_nome", FieldType::String, u"Nome Completo", true, false},
    {"outorgante_cpf_cnpj", FieldType::String, u"CPF/CNPJ", true, false},
    {"av_situacao", FieldType::String, u"Situação", true, true},
    {"poderes", FieldType::Memo, u"Poderes", false, true},
    {"av_complemento", FieldType::Memo, u"Dados Complementares", false, true},
};
// level_id and level_indice tie parties together: a row with level_indice 0 stands on its own, and
// another value names the level_id of the row it belongs under.
const Campo kPartes[] = {
    {"id", FieldType::AutoInc, u"Id", false, true},       {"chave", FieldType::String, u"chave", false, true},
    {"indice", FieldType::Integer, u"indice", false, true}, {"figura", FieldType::String, u"Figura", false, true},
    {"mf", FieldType::String, u"Gênero", false, true},    {"nome", FieldType::String, u"Nome Completo", false, true},
    {"cpf_cnpj", FieldType::String, u"CPF/CNPJ", false, true},
    {"qualificacao", FieldType::Memo, u"Qualificação", false, true},
    {"rogo_motivo", FieldType::String, u"Motivo", false, true},
    {"level_id", FieldType::Integer, u"level_id", false, true},
    {"level_indice", FieldType::Integer, u"level_indice", false, true},
};

// Blue and red mark party buttons that can act, grey those that cannot at the moment.
const QColor kAzul(0, 128, 255), kVermelho(187, 59, 59), kCinza(192, 192, 192);

// The list's rows of annotated (revoked, substituted) powers of attorney in red.
class SituacaoDelegate : public QStyledItemDelegate {
 public:
  SituacaoDelegate(TNotas_Procuracao* w, QObject* parent) : QStyledItemDelegate(parent), w_(w) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    // The view counts rows from 0, the dataset counts records from 1.
    const QColor c = w_->CorDaLinha(i.row() + 1);
    o->palette.setColor(QPalette::Text, c);
    // A selected row is drawn with HighlightedText, so the red has to be set there too or it would
    // vanish on selection. Other rows keep their usual highlight colour.
    o->palette.setColor(QPalette::HighlightedText, c == Qt::red ? QColor(Qt::red) : o->palette.color(QPalette::HighlightedText));
  }

 private:
  TNotas_Procuracao* w_;
};

// Copies one record by its number, counted from 1, without making it the current one. chave and
// indice are not part of the copy.
ParteProcuracao rowOf(const TClientDataSet* ds, int recNo) {
  auto v = [&](const char* f) { return ds->valueAt(recNo, ds->fieldByName(QString::fromLatin1(f))->index()); };
  ParteProcuracao p;
  p.id = v("id").toInt();
  p.figura = v("figura").toString();
  p.mf = v("mf").toString();
  p.nome = v("nome").toString();
  p.cpf_cnpj = v("cpf_cnpj").toString();
  p.qualificacao = v("qualificacao").toString();
  p.rogo_motivo = v("rogo_motivo").toString();
  p.level_id = v("level_id").toInt();
  p.level_indice = v("level_indice").toInt();
  return p;
}

// Writes into the current record, so the caller must call edit() or append() before and post()
// after. id, chave and indice are left as the dataset has them.
void store(TClientDataSet* ds, const ParteProcuracao& p) {
  ds->fieldByName(QStringLiteral("figura"))->setValue(p.figura);
  ds->fieldByName(QStringLiteral("mf"))->setValue(p.mf);
  ds->fieldByName(QStringLiteral("nome"))->setValue(p.nome);
  ds->fieldByName(QStringLiteral("cpf_cnpj"))->setValue(p.cpf_cnpj);
  ds->fieldByName(QStringLiteral("qualificacao"))->setValue(p.qualificacao);
  // The motive box holds a text even while hidden, so the motive is dropped here for figures other
  // than ROGO.
  ds->fieldByName(QStringLiteral("rogo_motivo"))->setValue(p.figura == QStringLiteral("ROGO") ? p.rogo_motivo : QString());
  ds->fieldByName(QStringLiteral("level_id"))->setValue(p.level_id);
  ds->fieldByName(QStringLiteral("level_indice"))->setValue(p.level_indice);
}
}  // namespace

// ------------------------------------------------------------------ the list
void TMySist_KernelPQ::Listar(const QString& sql) {
  // Runs a ready-made list query without touching LimitTOTAL or LimitMIN. A caller that pages
  // through results has to set those itself.
  Qry->close();
  Qry->setSQL(sql);
  Qry->open();
  CarregarDataSet();
}

// Searches in the selected column with the text typed, first counting the matches, then fetching
// the first page. The sender matters: an empty box lists everything only when one is given,
// otherwise the empty text goes to ValorPesquisa like other input.
void TMySist_KernelPQ::PnPesquisarClick(QObject* sender) {
  if (!Tabela) return;
  TDataField* column = DBGrid->selectedField();
  QString col = column ? column->fieldName() : QStringLiteral("numero");
  // Columns that cannot be searched, or no selected column at all, fall back to the number.
  if (!ColunaPesquisavel(col)) col = QStringLiteral("numero");
  const QString texto = EditBusca->text();
  const bool todas = sender != nullptr && texto.trimmed().isEmpty();
  std::optional<QString> valor;
  if (!todas) {
    valor = ValorPesquisa(texto, col);
    // Text that gives no usable value for this column ends the search, and the present list stays
    // on screen.
    if (!valor) return;
  }
  QList<TColumn> cols = DBGrid->columns();
  for (TColumn& c : cols) c.titleBold = c.bold = false;
  DBGrid->setColumns(cols);
  DbConnection& db = Qry->connection();
  if (col == QStringLiteral("outorgante_nome") || col == QStringLiteral("outorgante_cpf_cnpj")) {
    // These two columns belong to the parties and use another query, which needs a value. An empty
    // search box therefore changes nothing here.
    if (!valor) return;
    // The party search has no count of its own: the total is set to the size of one page, starting
    // at row 0.
    LimitTOTAL = limit();
    LimitMIN = 0;
    Listar(SqlPesquisaPartes(db, col, *valor));
    return;
  }
  // The same query object serves the count and then the list, so the count must be read before
  // Listar replaces its SQL.
  Qry->close();
  Qry->setSQL(SqlPesquisaContagem(db, col, valor));
  Qry->open();
  Qry->first();
  // LimitTOTAL is the number of matches, not of rows fetched. With 230 matches and a limit of 100,
  // it is 230 while the list gets the first 100.
  LimitTOTAL = Qry->eof() ? 0 : Qry->field(0).asInteger();
  LimitMIN = 0;
  Listar(SqlPesquisaPagina(db, col, valor, 0, limit()));
}

// ------------------------------------------------------------------ the window
TNotas_Procuracao::TNotas_Procuracao(QWidget* parent)
    : TModuleForm(QStringLiteral("TNotas_Procuracao"), QStringLiteral("Notas_Procuracao"), QStringLiteral("Procuração"),
                  QColor(255, 255, 255), parent) {
  // The fields are declared before TTabela and KernelPQ are set up, since both work from this
  // dataset.
  ds_procuracao = new TClientDataSet(QStringLiteral("tb_notas_procuracao"), this);
  for (const Campo& c : kProcuracao) {
    TDataField* f = ds_procuracao->addField(QString::fromLatin1(c.name), c.type);
    f->DisplayLabel = QString::fromUtf16(c.label);
    f->Visible = c.busca;
  }
  ds_partes = new TClientDataSet(QStringLiteral("tb_notas_proc_partes"), this);
  for (const Campo& c : kPartes) ds_partes->addField(QString::fromLatin1(c.name), c.type)->DisplayLabel = QString::fromUtf16(c.label);

  RecordFrame::Frame frame = RecordFrame::Build(this);
  QFrame* left = frame.buttons;
  KernelBT = frame.bar;
  btListarNaoFinalizadas = RecordFrame::OptionButton("btListarNaoFinalizadas", QStringLiteral("Listar não Finalizadas"), left);
  btProcuracaoTraslado = RecordFrame::OptionButton("btProcuracaoTraslado", QStringLiteral("Procuração/Traslado"), left);
  btRemessaCENSEC = RecordFrame::OptionButton("btRemessaCENSEC", QStringLiteral("Remessa CENSEC"), left);
  btDuplicarProcuracao = RecordFrame::OptionButton("btDuplicarProcuracao", QStringLiteral("Duplicar Procuração"), left);
  // Sending acts to the national registry centre is not part of this office's work yet.
  btRemessaCENSEC->setEnabled(false);
  RecordFrame::AddOptions(frame, {btListarNaoFinalizadas, btProcuracaoTraslado, btRemessaCENSEC, btDuplicarProcuracao});

  Tabela = std::make_unique<TTabela>(ds_procuracao, nullptr, KernelBT);
  // Starts from an empty list, so the flags in kProcuracao alone decide which fields are searched
  // and which are recorded.
  Tabela->Fields.clear();
  for (const Campo& c : kProcuracao)
    Tabela->FieldAdd(ds_procuracao->fieldByName(QString::fromLatin1(c.name)), c.busca, c.cadastro);
  // Partes receives Tabela as its master through a plain pointer, which fixes the order of
  // destruction in the destructor.
  Partes = std::make_unique<TTabela>(ds_partes, Tabela.get());

  pnConsulta = frame.consulta;
  KernelPQ = new TMySist_KernelPQ(this);
  KernelPQ->setObjectName(QStringLiteral("KernelPQ"));
  KernelPQ->Tabela = Tabela.get();
  frame.consultaLayout->addWidget(KernelPQ);
  // Saved list preferences are a convenience: if loading them throws, the window still opens.
  try {
    KernelPQ->CarregarPreferencias();
  } catch (const std::exception&) {
  }
  QList<TColumn> cols = KernelPQ->DBGrid->columns();
  // Caps wide columns: a width of 650 becomes 400, one of 120 stays.
  for (TColumn& c : cols) c.width = qMin(c.width, 400);
  KernelPQ->DBGrid->setColumns(cols);
  KernelPQ->DBGrid->setItemDelegate(new SituacaoDelegate(this, KernelPQ->DBGrid));

  // Must exist before buildRecordArea runs, as that method binds its boxes through it.
  Campos = new FieldBinder(ds_procuracao, this);
  pnCadastro = RecordFrame::AddRecordPage(frame, buildRecordArea());
  pnCadastro->setAlignment(Qt::AlignHCenter);

  // One signal serves the whole button bar, so the panel clicked is compared with the known ones.
  // The commands may throw: EEditorAbort ends one quietly, other standard exceptions are shown to
  // the user.
  connect(KernelBT, &Tsist_KernelBT::panelClicked, this, [this](QWidget* p) {
    try {
      if (p == KernelBT->Ct_Novo_Pn) Novo();
      else if (p == KernelBT->Ct_Editar_Pn) Editar();
      else if (p == KernelBT->Ct_Salvar_Pn) Salvar();
      else if (p == KernelBT->Ct_Cancelar_Pn) Cancelar();
      else if (p == KernelBT->Ct_Visualizar_Pn) Visualizar();
      else if (p == KernelBT->Ct_Voltar_Pn) Voltar();
      else if (p == KernelBT->Ct_Imprimir_Pn) Imprimir();
      else if (p == btListarNaoFinalizadas) ListarNaoFinalizadas();
      else if (p == btProcuracaoTraslado) ProcuracaoTraslado();
      else if (p == btDuplicarProcuracao) DuplicarProcuracao();
    } catch (const EEditorAbort&) {
    } catch (const std::exception& e) {
      UiHooks::showException(e);
    }
  });
  // Connected after the record page is built, because AtualizarPaineis touches the party tree and
  // its buttons. The direct call sets the first state, and the search then fills the list.
  connect(ds_procuracao, &TClientDataSet::stateChanged, this, &TNotas_Procuracao::AtualizarPaineis);
  AtualizarPaineis();
  Pesquisar();
}

TNotas_Procuracao::~TNotas_Procuracao() {
  // The detail goes before the master it points to. Both go here, while the datasets, which are
  // children of the window, still exist.
  Partes.reset();
  Tabela.reset();
}

// Builds the header boxes and the three tabs, binding the boxes that map straight to a field. The
// party entry boxes are left unbound, because their values must pass validation before reaching
// ds_partes.
QWidget* TNotas_Procuracao::buildRecordArea() {
  auto* area = new QWidget;
  area->setMaximumWidth(900);
  auto* v = new QVBoxLayout(area);
  auto* head = new QGridLayout;
  auto line = [&](const char* name, bool readOnly) {
    auto* e = new QLineEdit(area);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
  };
  dbtnumero = line("dbtnumero", true);
  dbtdata = line("dbtdata", true);
  // Not bound to a field: Editar fills it from folhaI and folhaf, and Novo empties it.
  edPaginacao = line("edPaginacao", true);
  dbtdescricao = line("dbtdescricao", false);
  Campos->bind(dbtnumero, QStringLiteral("numero"));
  Campos->bind(dbtdata, QStringLiteral("data"));
  Campos->bind(dbtdescricao, QStringLiteral("descricao"));
  head->addWidget(new QLabel(QStringLiteral("N° do Ato"), area), 0, 0);
  head->addWidget(dbtnumero, 1, 0);
  head->addWidget(new QLabel(QStringLiteral("Data Lavratura"), area), 0, 1);
  head->addWidget(dbtdata, 1, 1);
  head->addWidget(new QLabel(QStringLiteral("Paginação"), area), 0, 2);
  head->addWidget(edPaginacao, 1, 2);
  head->addWidget(new QLabel(QStringLiteral("Descrição"), area), 2, 0);
  head->addWidget(dbtdescricao, 3, 0, 1, 3);
  v->addLayout(head);

  PageControl = new QTabWidget(area);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // The parties.
  auto* tabPartes = new QWidget(PageControl);
  auto* tp = new QVBoxLayout(tabPartes);
  // Page 0 is the tree of parties and page 1 the entry form. mostrarEntrada switches by these
  // numbers.
  pnPartes = new QStackedWidget(tabPartes);
  pnPartes->setObjectName(QStringLiteral("pnPartes"));
  auto* lista = new QWidget(pnPartes);
  auto* ll = new QVBoxLayout(lista);
  ll->addWidget(new QLabel(QStringLiteral("Indentificação das Partes"), lista));
  DBGridPartes = new QTreeWidget(lista);
  DBGridPartes->setObjectName(QStringLiteral("DBGridPartes"));
  DBGridPartes->setHeaderLabels({QStringLiteral("      Figura"), QStringLiteral("Nome Completo"), QStringLiteral("CPF/CNPJ")});
  DBGridPartes->setItemsExpandable(false);
  DBGridPartes->setRootIsDecorated(true);
  DBGridPartes->header()->resizeSection(0, 160);
  DBGridPartes->header()->resizeSection(1, 360);
  // A detail level is never collapsed.
  connect(DBGridPartes, &QTreeWidget::itemCollapsed, DBGridPartes, [](QTreeWidgetItem* i) { i->setExpanded(true); });
  connect(DBGridPartes, &QTreeWidget::currentItemChanged, this, [this] { AtualizarBotoesPartes(); });
  ll->addWidget(DBGridPartes, 1);
  auto* pb = new QHBoxLayout;
  btAdicionar = new TPanelButton(QStringLiteral("btAdicionar"), QStringLiteral("Adicionar"), 1, lista);
  btEditarParte = new TPanelButton(QStringLiteral("btEditarParte"), QStringLiteral("Editar"), 1, lista);
  btApagarParte = new TPanelButton(QStringLiteral("btApagarParte"), QStringLiteral("Apagar"), 2, lista);
  pb->addStretch();
  for (TPanelButton* b : {btAdicionar, btEditarParte, btApagarParte}) {
    b->setFixedSize(100, 32);
    pb->addWidget(b);
  }
  ll->addLayout(pb);
  pnPartes->addWidget(lista);

  auto* entrada = new QWidget(pnPartes);
  auto* ef = new QFormLayout(entrada);
  edNome = new QLineEdit(entrada);
  edNome->setObjectName(QStringLiteral("edNome"));
  ef->addRow(QStringLiteral("Nome Completo"), edNome);
  auto* cpfRow = new QHBoxLayout;
  edCPF_CNPJ = new QLineEdit(entrada);
  edCPF_CNPJ->setObjectName(QStringLiteral("edCPF_CNPJ"));
  btBuscarCartao = new TPanelButton(QStringLiteral("btBuscarCartao"), QStringLiteral("..."), 4, entrada);
  btBuscarCartao->setFixedSize(32, 24);
  cpfRow->addWidget(edCPF_CNPJ);
  cpfRow->addWidget(btBuscarCartao);
  ef->addRow(QStringLiteral("CPF/CNPJ"), cpfRow);
  // Left empty here, because the figures allowed depend on the parties present. Adicionar and
  // EditarParte fill it each time.
  cbFigura = new QComboBox(entrada);
  cbFigura->setObjectName(QStringLiteral("cbFigura"));
  ef->addRow(QStringLiteral("Figura"), cbFigura);
  cbMotivo = new QComboBox(entrada);
  cbMotivo->setObjectName(QStringLiteral("cbMotivo"));
  cbMotivo->addItems({QStringLiteral("por não ser alfabetizado"), QStringLiteral("por estar impossibilitado")});
  ef->addRow(QStringLiteral("Motivo"), cbMotivo);
  edQualificacao = new QPlainTextEdit(entrada);
  edQualificacao->setObjectName(QStringLiteral("edQualificacao"));
  ef->addRow(QStringLiteral("Qualificação"), edQualificacao);
  cbGenero = new QComboBox(entrada);
  cbGenero->setObjectName(QStringLiteral("cbGenero"));
  cbGenero->addItems({QStringLiteral("SR"), QStringLiteral("SRA")});
  ef->addRow(QStringLiteral("Gênero"), cbGenero);
  auto* eb = new QHBoxLayout;
  btCancelarParte = new TPanelButton(QStringLiteral("btCancelarParte"), QStringLiteral("Cancelar"), 2, entrada);
  btConfirmarParte = new TPanelButton(QStringLiteral("btConfirmarParte"), QStringLiteral("Confirmar"), 1, entrada);
  eb->addStretch();
  for (TPanelButton* b : {btCancelarParte, btConfirmarParte}) {
    b->setFixedSize(100, 32);
    eb->addWidget(b);
  }
  ef->addRow(eb);
  pnPartes->addWidget(entrada);
  tp->addWidget(pnPartes);
  PageControl->addTab(tabPartes, QStringLiteral("Partes Envolvidas"));

  // The powers.
  auto* tabPoderes = new QWidget(PageControl);
  auto* pv = new QVBoxLayout(tabPoderes);
  btModelos = new TPanelButton(QStringLiteral("btModelos"), QStringLiteral("Modelos"), 4, tabPoderes);
  btModelos->setFixedSize(100, 28);
  pv->addWidget(btModelos);
  dbtpoderes = new QPlainTextEdit(tabPoderes);
  dbtpoderes->setObjectName(QStringLiteral("dbtpoderes"));
  Campos->bind(dbtpoderes, QStringLiteral("poderes"));
  pv->addWidget(dbtpoderes, 1);
  PageControl->addTab(tabPoderes, QStringLiteral("Poderes"));

  // The annotations.
  auto* tabAv = new QWidget(PageControl);
  auto* av = new QFormLayout(tabAv);
  av->addRow(RecordFrame::Heading(QStringLiteral("Informações da Situação"), tabAv));
  dbtav_situacao = new QComboBox(tabAv);
  dbtav_situacao->setObjectName(QStringLiteral("dbtav_situacao"));
  // The empty first choice means no annotation. Picking another one makes the row red in the list,
  // see CorDaLinha.
  dbtav_situacao->addItems({QString(), QStringLiteral("REVOGADA"), QStringLiteral("SUBSTABELECIDA")});
  Campos->bind(dbtav_situacao, QStringLiteral("av_situacao"));
  av->addRow(QStringLiteral("Situação"), dbtav_situacao);
  dbtav_complemento = new QPlainTextEdit(tabAv);
  dbtav_complemento->setObjectName(QStringLiteral("dbtav_complemento"));
  Campos->bind(dbtav_complemento, QStringLiteral("av_complemento"));
  av->addRow(QStringLiteral("Dados Complementares"), dbtav_complemento);
  PageControl->addTab(tabAv, QStringLiteral(" Averbações "));
  v->addWidget(PageControl, 1);

  connect(btAdicionar, &TPanelButton::clicked, this, &TNotas_Procuracao::Adicionar);
  connect(btEditarParte, &TPanelButton::clicked, this, &TNotas_Procuracao::EditarParte);
  connect(btApagarParte, &TPanelButton::clicked, this, &TNotas_Procuracao::ApagarParte);
  connect(btConfirmarParte, &TPanelButton::clicked, this, &TNotas_Procuracao::ConfirmarParte);
  connect(btCancelarParte, &TPanelButton::clicked, this, &TNotas_Procuracao::CancelarParte);
  connect(btBuscarCartao, &TPanelButton::clicked, this, &TNotas_Procuracao::BuscarCartao);
  // Works only while the record is being edited. The chosen model replaces the whole text of the
  // powers, without its leading and trailing blanks.
  connect(btModelos, &TPanelButton::clicked, this, [this] {
    if (!editing()) return;
    QString texto;
    if (SelecionarModeloProcuracao(Tabela->connection(), texto, this)) dbtpoderes->setPlainText(texto.trimmed());
  });
  connect(cbFigura, &QComboBox::currentTextChanged, this,
          [this](const QString& f) { cbMotivo->setVisible(f == QStringLiteral("ROGO")); });
  // This signal also comes when the box merely loses focus. With editingRow_ at -1 no entry is
  // open, so no lookup may overwrite the boxes.
  connect(edCPF_CNPJ, &QLineEdit::editingFinished, this, [this] {
    if (editingRow_ != -1) BuscarCartao();
  });
  return area;
}

// Takes a record number counted from 1. One outside the dataset gives black, as does a blank
// av_situacao, and other text there gives red.
QColor TNotas_Procuracao::CorDaLinha(int recNo) const {
  if (recNo < 1 || recNo > ds_procuracao->recordCount()) return QColor(Qt::black);
  const QString s =
      ds_procuracao->valueAt(recNo, ds_procuracao->fieldByName(QStringLiteral("av_situacao"))->index()).toString();
  return s.trimmed().isEmpty() ? QColor(Qt::black) : QColor(Qt::red);
}

// True for a new record as well as a changed one. Viewing a record does not count, which is what
// keeps the party commands off there.
bool TNotas_Procuracao::editing() const {
  return ds_procuracao->state() == TClientDataSet::State::Insert || ds_procuracao->state() == TClientDataSet::State::Edit;
}

void TNotas_Procuracao::AtualizarPaineis() {
  const bool e = editing();
  // The list commands act on the current record, so they are hidden while one is open for change.
  for (QFrame* b : {btListarNaoFinalizadas, btProcuracaoTraslado, btRemessaCENSEC, btDuplicarProcuracao}) b->setVisible(!e);
  AtualizarPartes();
}

void TNotas_Procuracao::Pesquisar() {
  try {
    // Passing the search panel as sender makes an empty search box list everything.
    KernelPQ->PnPesquisarClick(KernelPQ->PnPesquisar);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

// Copies the parties in record order, so element 0 is record 1. Code that goes between this list
// and ds_partes adds or takes away 1.
QVector<ParteProcuracao> TNotas_Procuracao::PartesAtuais() const {
  QVector<ParteProcuracao> out;
  for (int r = 1; r <= ds_partes->recordCount(); ++r) out << rowOf(ds_partes, r);
  return out;
}

int TNotas_Procuracao::selectedParty() const {
  const QTreeWidgetItem* i = DBGridPartes->currentItem();
  // The tree order differs from the record order, so each item carries its record number. 0 means
  // nothing is selected.
  return i ? i->data(0, Qt::UserRole).toInt() : 0;
}

int TNotas_Procuracao::ParteAtual() const { return selectedParty(); }

// Rebuilds the whole tree from ds_partes. Call it after a change to the parties, because the
// numbers held in the items are valid only for the records as they were when it ran.
void TNotas_Procuracao::AtualizarPartes() {
  // Read before the tree is cleared, as clearing loses the current item.
  const int current = selectedParty();
  // Silences selection signals during the rebuild. The buttons are therefore refreshed by a direct
  // call at the end.
  const QSignalBlocker quiet(DBGridPartes);
  DBGridPartes->clear();
  const QVector<ParteProcuracao> partes = PartesAtuais();
  QList<QPair<int, QTreeWidgetItem*>> top;
  // Grantors, grantees and witnesses in that order, each with the rows acting for it.
  for (int ordem = 1; ordem <= 3; ++ordem)
    for (int r = 0; r < partes.size(); ++r) {
      const ParteProcuracao& p = partes[r];
      // Rows belonging to another party are skipped here and added beneath it by the inner loop.
      if (p.level_indice != 0 || LevelOrdem(p.figura) != ordem) continue;
      auto* item = new QTreeWidgetItem(DBGridPartes, {p.figura, p.nome, p.cpf_cnpj});
      item->setData(0, Qt::UserRole, r + 1);
      // A dependant is found by its level_indice: a party with level_id 3 gets the rows whose
      // level_indice is 3. Zero is left out because it marks rows that stand on their own.
      for (int d = 0; d < partes.size(); ++d)
        if (partes[d].level_indice == p.level_id && partes[d].level_indice != 0) {
          auto* child = new QTreeWidgetItem(item, {partes[d].figura, partes[d].nome, partes[d].cpf_cnpj});
          child->setData(0, Qt::UserRole, d + 1);
        }
    }
  DBGridPartes->expandAll();
  // The selection is found again by record number, not by id, since rows not yet saved may have no
  // id to tell them apart.
  for (QTreeWidgetItemIterator it(DBGridPartes); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == current) DBGridPartes->setCurrentItem(*it);
  AtualizarBotoesPartes();
}

void TNotas_Procuracao::AtualizarBotoesPartes() {
  const bool e = editing();
  const bool temPartes = ds_partes->recordCount() > 0;
  // For these two buttons only the colour changes. Clicks outside editing are turned away by the
  // check at the top of their handlers.
  SetPanelColor(btAdicionar, e ? kAzul : kCinza);
  SetPanelColor(btEditarParte, e ? kAzul : kCinza);
  btApagarParte->setEnabled(temPartes);
  SetPanelColor(btApagarParte, e && temPartes ? kVermelho : kCinza);
}

void TNotas_Procuracao::mostrarEntrada(bool on) { pnPartes->setCurrentIndex(on ? 1 : 0); }

// Fill cbFigura before calling this: setCurrentText on a box without free text selects just an
// item that is in its list.
void TNotas_Procuracao::carregarEntrada(const ParteProcuracao& p) {
  edNome->setText(p.nome);
  edCPF_CNPJ->setText(p.cpf_cnpj);
  edQualificacao->setPlainText(p.qualificacao);
  cbGenero->setCurrentText(p.mf.isEmpty() ? QStringLiteral("SR") : p.mf);
  cbFigura->setCurrentText(p.figura);
  // An empty motive leaves the box on its earlier choice, so there is a motive ready if the figure
  // becomes ROGO.
  if (!p.rogo_motivo.isEmpty()) cbMotivo->setCurrentText(p.rogo_motivo);
  // Set directly because the box sends no signal when its text did not change.
  cbMotivo->setVisible(p.figura == QStringLiteral("ROGO"));
}

void TNotas_Procuracao::Adicionar() {
  if (!editing()) return;
  const QVector<ParteProcuracao> partes = PartesAtuais();
  const int r = selectedParty();
  // Points into the local list above, so it is valid only within this method. The selected party
  // lets NovaParte and FigurasPermitidas take it into account.
  const ParteProcuracao* atual = r > 0 ? &partes[r - 1] : nullptr;
  novo_ = NovaParte(partes, atual);
  cbFigura->clear();
  cbFigura->addItems(FigurasPermitidas(partes, atual, false));
  // editingRow_ tells ConfirmarParte what to do: -2 is a new party, -1 means no entry is open, and
  // a positive value is the record being edited.
  editingRow_ = -2;
  carregarEntrada(novo_);
  mostrarEntrada(true);
  edNome->setFocus();
}

void TNotas_Procuracao::EditarParte() {
  if (!editing()) return;
  const int r = selectedParty();
  if (r <= 0) return;
  const QVector<ParteProcuracao> partes = PartesAtuais();
  cbFigura->clear();
  // The last argument is true for a change to an existing party and false for an addition, since
  // the permitted figures may differ.
  cbFigura->addItems(FigurasPermitidas(partes, &partes[r - 1], true));
  editingRow_ = r;
  carregarEntrada(partes[r - 1]);
  mostrarEntrada(true);
}

void TNotas_Procuracao::ApagarParte() {
  if (!editing()) return;
  const int r = selectedParty();
  if (r <= 0) return;
  if (!UiHooks::askYesNo(QStringLiteral("Confirmar exclusão depessoa selecionada?"))) return;
  // The grantor goes with the rows that act for it; from the last, so the record numbers stay valid.
  const QVector<int> gone = PartesApagadas(PartesAtuais(), r - 1);
  for (int i = gone.size() - 1; i >= 0; --i) {
    ds_partes->setRecNo(gone[i] + 1);
    ds_partes->deleteRecord();
  }
  AtualizarPartes();
}

// The one place where the values of the entry page reach ds_partes. It starts from the stored row,
// or from novo_ for an addition, so that values without a box there, such as id, level_id and
// level_indice, are kept.
void TNotas_Procuracao::ConfirmarParte() {
  ParteProcuracao p = editingRow_ > 0 ? PartesAtuais().value(editingRow_ - 1) : novo_;
  p.nome = edNome->text();
  p.cpf_cnpj = CpfCnpjDigitado(edCPF_CNPJ->text().trimmed());
  p.figura = cbFigura->currentText();
  p.mf = cbGenero->currentText();
  p.qualificacao = edQualificacao->toPlainText();
  p.rogo_motivo = cbMotivo->currentText();
  const QString erro = ValidarParte(p);
  if (!erro.isEmpty()) {
    UiHooks::showMessage(erro);
    // The entry page stays open with what was typed, and the dataset has not been touched yet.
    return;
  }
  // Runs on validated values and before they are stored, so what it adjusts is what gets recorded.
  AjustarParte(p);
  if (editingRow_ > 0) {
    ds_partes->setRecNo(editingRow_);
    ds_partes->edit();
  } else {
    ds_partes->append();
  }
  store(ds_partes, p);
  ds_partes->post();
  // Reset before the page is switched: hiding the CPF/CNPJ box can take its focus and fire
  // editingFinished, which would otherwise start a lookup.
  editingRow_ = -1;
  mostrarEntrada(false);
  AtualizarPartes();
}

// Nothing was written to ds_partes yet, so closing the entry is enough to discard it.
void TNotas_Procuracao::CancelarParte() {
  editingRow_ = -1;
  mostrarEntrada(false);
  AtualizarPartes();
}

// Fills the entry from the card stored for this CPF/CNPJ. A card that is found replaces the name,
// gender and qualification already typed; without one those boxes are left alone.
void TNotas_Procuracao::BuscarCartao() {
  const QString cpf = CpfCnpjDigitado(edCPF_CNPJ->text().trimmed());
  // A number that cannot be formatted is not looked up, and the box keeps what was typed.
  if (FormatCpfCnpj(cpf).isEmpty()) return;
  edCPF_CNPJ->setText(cpf);
  CartaoQualificacao card;
  if (!LerCartaoQualificacao(Tabela->connection(), cpf, card)) return;
  edNome->setText(card.nome);
  cbGenero->setCurrentText(card.mf);
  edQualificacao->setPlainText(Montar_Qualificacao(card));
  cbGenero->setFocus();
}

void TNotas_Procuracao::Novo() {
  try {
    Tabela->Novo();
  } catch (const std::exception&) {
    // Cancelling undoes a half-opened record. The exception goes on to the caller, and the list
    // stays on screen because the page switch below is not reached.
    Tabela->Cancelar();
    throw;
  }
  // The boxes are loaded after the table has opened the record, or they would show the previous
  // one.
  Campos->load();
  Campos->setReadOnly(false);
  edPaginacao->clear();
  mostrarEntrada(false);
  AtualizarPaineis();
  pnConsulta->hide();
  pnCadastro->show();
  PageControl->setCurrentIndex(0);
}

void TNotas_Procuracao::Editar() {
  const int id = ds_procuracao->isEmpty() ? 0 : ds_procuracao->fieldByName(QStringLiteral("id"))->asInteger();
  // An empty list or a record without an id leaves nothing to edit.
  if (id < 1) return;
  try {
    Tabela->Editar(id);
  } catch (const std::exception&) {
    Tabela->Cancelar();
    throw;
  }
  Campos->load();
  Campos->setReadOnly(false);
  // Joins the two leaf numbers: folhaI 10 and folhaf 12 show as "10-12".
  edPaginacao->setText(QStringLiteral("%1-%2").arg(ds_procuracao->fieldByName(QStringLiteral("folhaI"))->asString(),
                                                    ds_procuracao->fieldByName(QStringLiteral("folhaf"))->asString()));
  mostrarEntrada(false);
  AtualizarPaineis();
  pnConsulta->hide();
  pnCadastro->show();
  PageControl->setCurrentIndex(0);
}

void TNotas_Procuracao::Visualizar() {
  const int id = ds_procuracao->isEmpty() ? 0 : ds_procuracao->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  try {
    Tabela->Visualizar(id);
  } catch (const std::exception&) {
    Tabela->Cancelar();
    // Besides cancelling, a failed view goes back to the list and lifts the read-only state before
    // the error is passed on.
    Voltar();
    throw;
  }
  Campos->load();
  // Only the bound boxes become read-only by this. The party commands are held back by editing().
  Campos->setReadOnly(true);
  mostrarEntrada(false);
  AtualizarPaineis();
  pnConsulta->hide();
  pnCadastro->show();
  PageControl->setCurrentIndex(0);
}

void TNotas_Procuracao::Salvar() {
  if (!editing()) return;
  // The typed values must be in the datasets before Tabela->Salvar runs. If one of these steps
  // throws, the code below is skipped and the record page stays open with its contents.
  Campos->store();
  ds_partes->checkBrowseMode();
  Tabela->Salvar();
  Campos->setReadOnly(false);
  pnCadastro->hide();
  pnConsulta->show();
  // The search runs again so that the list reflects the saved record.
  Pesquisar();
  AtualizarPaineis();
}

void TNotas_Procuracao::Cancelar() {
  Tabela->Cancelar();
  pnCadastro->hide();
  pnConsulta->show();
  Pesquisar();
  AtualizarPaineis();
}

// Leaves a viewed record. Unlike Cancelar it runs no new search, and it lifts the read-only state
// that Visualizar set.
void TNotas_Procuracao::Voltar() {
  Tabela->Voltar();
  Campos->setReadOnly(false);
  pnCadastro->hide();
  pnConsulta->show();
  AtualizarPaineis();
}

void TNotas_Procuracao::Imprimir() { AbrirModuloImpressao(objectName()); }

void TNotas_Procuracao::ListarNaoFinalizadas() {
  if (ds_procuracao->isEmpty() || editing()) return;
  // Replaces the list directly, without the count and page limits of a normal search.
  KernelPQ->Listar(SqlNaoFinalizadas());
}

void TNotas_Procuracao::ProcuracaoTraslado() {
  if (ds_procuracao->isEmpty() || editing()) return;
  const int id = ds_procuracao->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  // When the drafting ends finalised, the list is narrowed to this one record, read again so that
  // its new values show.
  if (AbrirRedacaoProcuracao(Tabela->connection(), id, this)) KernelPQ->Listar(SqlProcuracaoPorId(id));
}

// Opens a new record filled from the current one. It takes the description, the powers and the
// parties, but not the number, date, book, leaves or annotations. The user still has to save it.
void TNotas_Procuracao::DuplicarProcuracao() {
  if (ds_procuracao->isEmpty() || editing()) return;
  const int id = ds_procuracao->fieldByName(QStringLiteral("id"))->asInteger();
  DbConnection& db = Tabela->connection();
  // Read before Novo(), which leaves the current record for a new one. After that the source can
  // be reached only by the id kept here.
  const DbResult r = db.query(QStringLiteral("select descricao, poderes from tb_notas_procuracao where id = %1").arg(id));
  if (r.rowCount() == 0) return;
  const QString descricao = r.text(0, 0), poderes = r.text(0, 1);
  Novo();
  ds_procuracao->fieldByName(QStringLiteral("descricao"))->setValue(descricao + QStringLiteral(" (CÓPIA)"));
  ds_procuracao->fieldByName(QStringLiteral("poderes"))->setValue(poderes);
  // indice holds the id of the power of attorney a party belongs to. The level columns are read as
  // well, so the ties between a party and those under it come along, and ordering by id keeps
  // their sequence.
  const DbResult p = db.query(QStringLiteral("select figura, mf, nome, cpf_cnpj, qualificacao, rogo_motivo, level_id, "
                                             "level_indice from tb_notas_proc_partes where indice = %1 order by id")
                                  .arg(id));
  for (int i = 0; i < p.rowCount(); ++i) {
    ParteProcuracao row;
    row.figura = p.text(i, 0);
    row.mf = p.text(i, 1);
    row.nome = p.text(i, 2);
    row.cpf_cnpj = p.text(i, 3);
    row.qualificacao = p.text(i, 4);
    row.rogo_motivo = p.text(i, 5);
    row.level_id = p.text(i, 6).toInt();
    row.level_indice = p.text(i, 7).toInt();
    AjustarParte(row);
    // The new rows get no id or chave from the source, as neither is selected above nor written by
    // store().
    ds_partes->append();
    store(ds_partes, row);
    ds_partes->post();
  }
  // Novo() loaded the boxes while the record was still blank, so they are loaded again now that
  // the copied values are in the dataset.
  Campos->load();
  AtualizarPartes();
}

void TNotas_Procuracao::keyPressEvent(QKeyEvent* e) {
  // Errors are dealt with inside the handler, because Qt does not support exceptions leaving an
  // event handler.
  try {
    if (editing() && e->key() == Qt::Key_F3) {
      Salvar();
      return;
    }
    // Outside editing these keys are not taken, and Escape goes on to the base class.
    if (editing() && (e->key() == Qt::Key_Escape || e->key() == Qt::Key_F6)) {
      Cancelar();
      return;
    }
  } catch (const EEditorAbort&) {
    return;
  } catch (const std::exception& ex) {
    UiHooks::showException(ex);
    return;
  }
  // Enter moves on in the record, as Tab does (the multi-line boxes keep theirs).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && pnCadastro->isVisible()) {
    // The key gets here only when the focused widget did not use it up.
    focusNextChild();
    return;
  }
  TModuleForm::keyPressEvent(e);
}

void InstallNotesProcuracaoWindows() {
  // Registers a function that builds the window, so nothing is created until it is called. The
  // name is the same one the constructor gives to TModuleForm.
  ModuleForms::registerWindow(QStringLiteral("TNotas_Procuracao"), [] { return new TNotas_Procuracao(); });
}
