/*
 * Runs the signature card register: a search grid for finding cards and a record page for editing
 * one, both over the same data set, Tabela. The insert or edit state of Tabela decides which page
 * shows; the click handlers change that state through Cadastro and then call AtualizarPaineis. On
 * the record page values travel through Campos: load copies Tabela into the controls, store copies
 * them back, so code that changes a field while the user is typing stores first and loads
 * afterwards. A seal picked for an unsaved record stays reserved in seloReservado_ until the save
 * uses it or releaseSeal returns it.
 */
#include "notes/autografo/Notas_Autografo_Unit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/FieldBinder.h"
#include "core/editor/RecordFrame.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/frame/FrameSeams.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/Tipos.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/windows/sist_Digitalizacao_Unit.h"
#include "notes/autografo/Autografo.h"
#include "notes/autografo/ImpressaoCarimbo.h"
#include "notes/autografo/Notas_Autografo_Estornar_Unit.h"
#include "notes/autografo/Notas_Autografo_FotoBio_Unit.h"
#include "notes/autografo/Notas_Autografo_Reconhecimento_Unit.h"
#include "reports/runner/ReportPrinting.h"
#include "reports/runner/sist_Relatorio_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

namespace {
// State codes offered in the UF combo, which is editable, so a stored value outside this list can
// still be shown.
const QStringList kUfs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Expired cards in red; the two warning columns show a picture instead of "SIM".
class CardDelegate : public QStyledItemDelegate {
 public:
  CardDelegate(TDBGrid* grid, const int* anos) : QStyledItemDelegate(grid), grid_(grid), anos_(anos) {}
  // Paints in two passes: the base class draws the cell with adjusted text colours, then the two
  // warning columns are covered and given their picture. The palette is changed on a copy of the
  // option, so one expired row does not colour the next.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    TClientDataSet* ds = grid_->dataSet();
    const TDataField* f = grid_->dataModel()->fieldOf(index.column());
    const TDataField* ab = ds ? ds->findField(QStringLiteral("dtabertura")) : nullptr;
    // The model counts rows from 0 and the data set from 1, hence the + 1: grid row 0 reads record
    // 1. The test uses the row's own opening date, not the data set's current record.
    if (ds && ab && !Autografo::Valido(ds->valueAt(index.row() + 1, ab->index()).toDate(), QDate::currentDate(), *anos_)) {
      o.palette.setColor(QPalette::Text, Qt::red);
      // A selected row draws its text with HighlightedText, so that colour changes too; otherwise
      // an expired card would look valid while selected.
      o.palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xB0, 0xB0));
    }
    QStyledItemDelegate::paint(p, o, index);
    const bool mark = f && (f->fieldName() == QLatin1String("rel_incapaz") || f->fieldName() == QLatin1String("def_visual"));
    if (!mark) return;
    // The value itself is not shown: the cell keeps its background and, for "SIM", the column's picture.
    const QVariant bg = index.data(Qt::BackgroundRole);
    // Covers the text the base class has just drawn, staying one pixel inside the cell so its edge
    // remains. White stands in when the model gives no valid background colour.
    p->fillRect(o.rect.adjusted(1, 1, -1, -1), bg.canConvert<QColor>() && bg.value<QColor>().isValid() ? bg.value<QColor>() : QColor(Qt::white));
    if (index.data(Qt::DisplayRole).toString() != QLatin1String("SIM")) return;
    const bool incapaz = f->fieldName() == QLatin1String("rel_incapaz");
    const QPixmap pm = Icons::render(incapaz ? QStringLiteral(":/icons/symbolic/emblem-important.svg")
                                             : QStringLiteral(":/icons/symbolic/edit-find.svg"),
                                     QSize(14, 14), incapaz ? QColor(0xE0, 0x90, 0x00) : QColor(0x00, 0x60, 0xC0));
    // The picture is 14 by 14, so stepping back 7 pixels each way from the centre places it in the
    // middle of the cell.
    p->drawPixmap(o.rect.center() - QPoint(7, 7), pm);
  }

 private:
  TDBGrid* grid_;
  // Points at the form's TempoVencimento instead of holding a copy, so a change there shows at the
  // next paint. The form must outlive the grid's painting.
  const int* anos_;
};
}  // namespace

TNotas_Autografo::TNotas_Autografo(QWidget* parent)
    : TModuleForm(QStringLiteral("TNotas_Autografo"), QStringLiteral("Notas_Autografo"), QStringLiteral("Notas Autografo"),
                  Qt::white, parent) {
  // Read before the grid exists, because the delegate and the duplicate, save and recognition
  // calls all work with this validity period.
  TempoVencimento = Autografo::TempoVencimento(DefaultConnection());
  Tabela = new TClientDataSet(QStringLiteral("tb_notas_autografo"), this);
  Autografo::CriarCampos(*Tabela);

  RecordFrame::Frame frame = RecordFrame::Build(this);
  QFrame* left = frame.buttons;
  KernelBT = frame.bar;
  btDigAutografo = RecordFrame::OptionButton("btDigAutografo", QStringLiteral("Dig. Autografo [F9]"), left);
  btDigDocs = RecordFrame::OptionButton("btDigDocs", QStringLiteral("Dig. de Docs [F10]"), left);
  btHistorico = RecordFrame::OptionButton("btHistorico", QStringLiteral("Histórico de Recs"), left);
  btExibirRecs = RecordFrame::OptionButton("btExibirRecs", QString(), left, &lbExibirRecs);
  RecordFrame::AddOptions(frame, {btDigAutografo, btDigDocs, btHistorico, btExibirRecs});

  Cadastro = std::make_unique<TTabela>(Tabela, nullptr, KernelBT);
  // Busca follows the visibility of each field, so changing what is Visible in the field
  // definitions changes this flag as well.
  for (DB_Field& e : Cadastro->Fields) e.Busca = e.Campo->Visible;

  pnConsulta = frame.consulta;
  KernelPQ = new Tsist_KernelPQ(this);
  frame.consultaLayout->addWidget(KernelPQ);
  KernelPQ->Tabela = Cadastro.get();
  KernelPQ->CarregarPreferencias();
  // The view does not take ownership of a delegate; the grid passed to the constructor becomes its
  // parent and deletes it.
  KernelPQ->DBGrid->setItemDelegate(new CardDelegate(KernelPQ->DBGrid, &TempoVencimento));
  // Runs after the preferences are loaded, so widths already set are capped too: a column of 650
  // becomes 400, one of 120 stays as it is.
  for (int c = 0; c < KernelPQ->DBGrid->model()->columnCount(); ++c)
    if (KernelPQ->DBGrid->columnWidth(c) > 400) KernelPQ->DBGrid->setColumnWidth(c, 400);

  // Must exist before buildRecordArea runs, since that method binds its controls through Campos.
  // KernelBT must be there as well, because the picker buttons attach to it.
  Campos = new FieldBinder(Tabela, this);
  pnCadastro = RecordFrame::AddRecordPage(frame, buildRecordArea());

  FReconhecimentos = new TNotas_Autografo_Reconhecimento(this);
  FReconhecimentos->Imprimir = [this](const QString& chave) { Imprimir(chave); };
  connect(FReconhecimentos, &TNotas_Autografo_Reconhecimento::listaAlterada, this, [this](int n) { ListaAlterada(n); });
  // The signal reports only later changes, so the empty list is applied once by hand to disable
  // and flatten the button.
  ListaAlterada(0);

  // Kept as a replaceable function; FotoClick calls it only when it is set. The unique_ptr takes
  // over an already existing window as well as a new one, so either is destroyed when the call
  // ends.
  AbrirFotoBio = [this] {
    auto* existing = qobject_cast<TNotas_Autografo_FotoBio*>(FindAppComponent(QStringLiteral("Notas_Autografo_FotoBio")));
    std::unique_ptr<TNotas_Autografo_FotoBio> w(existing ? existing : new TNotas_Autografo_FotoBio());
    // A window that existed before may still carry the result of its last use.
    w->Resultado = 0;
    EditarFotoBio(*w, *Tabela, ImgFoto);
  };

  // One handler serves the bar's own panels, the option buttons and the picker buttons, told apart
  // by pointer. EEditorAbort ends an action silently and has to be caught ahead of the general
  // handler, which shows the error.
  connect(KernelBT, &Tsist_KernelBT::panelClicked, this, [this](QWidget* p) {
    try {
      if (p == KernelBT->Ct_Novo_Pn) ClickbtNovo();
      else if (p == KernelBT->Ct_Editar_Pn) ClickbtEditar();
      else if (p == KernelBT->Ct_Salvar_Pn) ClickbtSalvar();
      else if (p == KernelBT->Ct_Cancelar_Pn) ClickbtCancelar();
      else if (p == KernelBT->Ct_Excluir_Pn) ClickbtExcluir();
      else if (p == KernelBT->Ct_Imprimir_Pn) ClickbtImprimir();
      else if (p == btDigAutografo) Digitalizar(true);
      else if (p == btDigDocs) Digitalizar(false);
      else if (p == btHistorico) Historico();
      else if (p == btExibirRecs) ExibirRecs();
      else if (p == btNumero) PickNumero();
      else if (p == btAbertura) PickAbertura();
      else if (p == btBuscarSelo) BuscarSelo();
    } catch (const EEditorAbort&) {
    } catch (const std::exception& e) {
      UiHooks::showException(e);
    }
  });

  // Qt filters work per object, so the shortcuts reach only widgets that exist by now; a control
  // created later needs its own installEventFilter. Installing twice on the photo widgets is
  // harmless, as Qt keeps a single entry per filter object.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  AtualizarPaineis();
}

// Closing the window in the middle of an edit would otherwise leave the picked seal reserved.
TNotas_Autografo::~TNotas_Autografo() { releaseSeal(); }

// Builds the record page and binds each input to its field by name. The pickers use read-only
// inputs, so number, opening date and seal change only through their dialogs.
QWidget* TNotas_Autografo::buildRecordArea() {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("DadosCadastrais"));
  auto* lay = new QVBoxLayout(area);
  lay->addWidget(RecordFrame::Heading(QStringLiteral("Dados Cadastrais"), area));

  auto* top = new QHBoxLayout;
  rgTipo = new QGroupBox(QStringLiteral("Tipo de Documentação:"), area);
  rgTipo->setObjectName(QStringLiteral("rgTipo"));
  auto* rl = new QHBoxLayout(rgTipo);
  rgTipoGrupo = new QButtonGroup(rgTipo);
  const QStringList tipos = {QStringLiteral("PESSOA FÍSICA"), QStringLiteral("PESSOA JURÍDICA"), QStringLiteral("SINAL PÚBLICO")};
  const QStringList legendas = {QStringLiteral("Pessoa Física"), QStringLiteral("Pessoa Jurídica"), QStringLiteral("Sinal Público")};
  for (int i = 0; i < tipos.size(); ++i) {
    auto* r = new QRadioButton(legendas[i], rgTipo);
    r->setObjectName(QStringLiteral("rgTipo%1").arg(i));
    // The stored value is kept apart from the caption; AtualizarPaineis compares this property
    // with the tipo field to choose the button.
    r->setProperty("valor", tipos[i]);
    rgTipoGrupo->addButton(r, i);
    rl->addWidget(r);
  }
  // idClicked fires for user clicks and not for setChecked, so showing a record's type does not
  // write it back to the data set.
  connect(rgTipoGrupo, &QButtonGroup::idClicked, this, [this, tipos](int i) {
    if (editing()) Tabela->fieldByName(QStringLiteral("tipo"))->setValue(tipos.value(i));
  });
  top->addWidget(rgTipo, 1, Qt::AlignTop);

  pnFoto = new QFrame(area);
  pnFoto->setObjectName(QStringLiteral("pnFoto"));
  // The frame leaves room for a margin of 4 on each side of the picture: 206 - 8 = 198 wide and
  // 208 - 8 = 200 high.
  pnFoto->setFixedSize(206, 208);
  pnFoto->setCursor(Qt::PointingHandCursor);
  auto* fl = new QVBoxLayout(pnFoto);
  fl->setContentsMargins(4, 4, 4, 4);
  ImgFoto = new QLabel(pnFoto);
  ImgFoto->setObjectName(QStringLiteral("ImgFoto"));
  ImgFoto->setFixedSize(198, 200);
  ImgFoto->setFrameShape(QFrame::Box);
  fl->addWidget(ImgFoto);
  pnFoto->installEventFilter(this);
  ImgFoto->installEventFilter(this);
  top->addWidget(pnFoto);
  lay->addLayout(top);

  auto* box = new QGroupBox(QStringLiteral("Identificação"), area);
  auto* form = new QFormLayout(box);
  // Adds one bound row. The name serves twice: "nome" gives the object name dbtnome and binds to
  // the field nome. Without a widget a plain line edit is made. The layout must already sit on its
  // box, since the parent is taken from it.
  auto line = [&](QFormLayout* f, const char* name, const QString& caption, QWidget* w = nullptr) {
    QWidget* parent = f->parentWidget();
    if (!w) w = new QLineEdit(parent);
    w->setObjectName(QStringLiteral("dbt") + QLatin1String(name));
    Campos->bind(w, QString::fromLatin1(name));
    f->addRow(caption, w);
    return w;
  };
  auto mask = [](QWidget* parent, const char* m) {
    auto* e = new TMaskEdit(parent);
    e->setEditMask(QString::fromLatin1(m));
    return e;
  };
  auto combo = [](QWidget* parent, const QStringList& items, bool editable) {
    auto* c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItems(items);
    return c;
  };
  // Adds a read-only bound input with a clickable panel beside it. The panel is returned through
  // out because the panelClicked handler recognises it by that pointer.
  auto picker = [&](QFormLayout* f, const char* name, const QString& caption, const char* button, QFrame** out) {
    auto* row = new QWidget(f->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(row);
    e->setObjectName(QStringLiteral("dbt") + QLatin1String(name));
    e->setReadOnly(true);
    Campos->bind(e, QString::fromLatin1(name));
    h->addWidget(e, 1);
    auto* b = new QFrame(row);
    b->setObjectName(QString::fromLatin1(button));
    b->setFixedSize(90, 24);
    b->setCursor(Qt::PointingHandCursor);
    SetPanelColor(b, QColor(0xE3, 0xE3, 0xE3));
    SetTag(b, 4);
    auto* bl = new QHBoxLayout(b);
    bl->setContentsMargins(2, 0, 2, 0);
    // Wrapping the literal in a QByteArray makes this a comparison of text; two const char
    // pointers would compare addresses.
    auto* t = new QLabel(button == QByteArray("btBuscarSelo") ? QStringLiteral("Buscar (F2)") : QStringLiteral("Alterar"), b);
    t->setAlignment(Qt::AlignCenter);
    bl->addWidget(t);
    // Routes the panel's clicks into panelClicked, together with those of the button bar.
    KernelBT->attach(b);
    h->addWidget(b);
    f->addRow(caption, row);
    *out = b;
  };
  picker(form, "numero", QStringLiteral("Número"), "btNumero", &btNumero);
  picker(form, "dtabertura", QStringLiteral("Abertura"), "btAbertura", &btAbertura);
  line(form, "cpf_cnpj", QStringLiteral("CPF/CNPJ"));
  line(form, "nome", QStringLiteral("Nome"));
  line(form, "mf", QStringLiteral("Gênero"), combo(box, {QStringLiteral("SR"), QStringLiteral("SRA")}, false));
  line(form, "documento", QStringLiteral("Documento"));
  QStringList emissores;
  // A failed query only leaves the list empty. The issuer combo is editable, so the user can still
  // type a value and the form still opens.
  try {
    const DbResult r = DefaultConnection().query(QStringLiteral("SELECT str1 FROM sistema_msgedom WHERE codigo = 'QDCTO'"));
    for (int i = 0; i < r.rowCount(); ++i) emissores << r.text(i, 0);
  } catch (const std::exception&) {
  }
  line(form, "documento_emissor", QStringLiteral("Emissor"), combo(box, emissores, true));
  line(form, "documento_emissao", QStringLiteral("Emissão"), mask(box, "99/99/9999"));
  line(form, "dtnascimento", QStringLiteral("Nascimento"), mask(box, "99/99/9999"));
  // This combo and the next two start empty; AtualizarListas fills them, because their items
  // depend on the gender.
  line(form, "nacionalidade", QStringLiteral("Nacionalidade"), combo(box, {}, true));
  line(form, "estado_civil", QStringLiteral("Estado Civil"), combo(box, {}, true));
  line(form, "profissao", QStringLiteral("Profissão"), combo(box, {}, true));
  line(form, "filiacao_pai", QStringLiteral("Pai"));
  line(form, "filiacao_mae", QStringLiteral("Mãe"));
  line(form, "atividade", QStringLiteral("Atividade"));
  line(form, "rel_incapaz", QStringLiteral("Rel. Incapaz"), combo(box, {QStringLiteral("NÃO"), QStringLiteral("SIM")}, false));
  line(form, "def_visual", QStringLiteral("Def. Visual"), combo(box, {QStringLiteral("NÃO"), QStringLiteral("SIM")}, false));
  picker(form, "selo_dg", QStringLiteral("Selo Dig."), "btBuscarSelo", &btBuscarSelo);
  lay->addWidget(box);

  auto* contato = new QGroupBox(QStringLiteral("Contato e Endereço"), area);
  auto* cf = new QFormLayout(contato);
  line(cf, "telefone1", QStringLiteral("Telefone"));
  line(cf, "telefone2", QStringLiteral("Telefone 2"));
  line(cf, "email", QStringLiteral("E-mail"));
  line(cf, "end_cep", QStringLiteral("CEP"), mask(contato, "99999-999"));
  line(cf, "end_uf", QStringLiteral("UF"), combo(contato, kUfs, true));
  line(cf, "end_cidade", QStringLiteral("Cidade"));
  line(cf, "end_bairro", QStringLiteral("Bairro"));
  line(cf, "end_logradouro", QStringLiteral("Logradouro"));
  auto* obs = new QPlainTextEdit(contato);
  obs->setFixedHeight(54);
  line(cf, "observacao", QStringLiteral("Observação"), obs);
  lay->addWidget(contato);
  lay->addStretch();

  if (auto* cpf = qobject_cast<QLineEdit*>(campo(QStringLiteral("cpf_cnpj"))))
    connect(cpf, &QLineEdit::editingFinished, this, [this] { CpfCnpjExit(); });
  // activated fires only on a user's choice, so the setCurrentText inside AtualizarListas does not
  // call it again.
  if (auto* mf = qobject_cast<QComboBox*>(campo(QStringLiteral("mf"))))
    connect(mf, &QComboBox::activated, this, [this] { AtualizarListas(); });
  return area;
}

QWidget* TNotas_Autografo::campo(const QString& field) const { return Campos->control(field); }

// The single test for edit mode. It reads the data set's state, so there is no separate flag to
// keep in step.
bool TNotas_Autografo::editing() const {
  return Tabela->state() == TClientDataSet::State::Insert || Tabela->state() == TClientDataSet::State::Edit;
}

// Sizes the list button by the number of entries: with none it is disabled and shrunk to one
// pixel, otherwise it is 59 high. A count of exactly one also opens the list window, so the first
// card added brings it up.
void TNotas_Autografo::ListaAlterada(int n) {
  btExibirRecs->setEnabled(n > 0);
  btExibirRecs->setFixedHeight(n > 0 ? 59 : 1);
  lbExibirRecs->setText(Reconhecimento::LegendaExibirRecs(n));
  if (n == 1) ExibirRecs();
}

// Refills the three gender-dependent combos. The gender is normalised first and written back to
// its box, then SRA selects the second set of lists. Without the data module the lists are empty
// and just the stored value is passed along.
void TNotas_Autografo::AtualizarListas() {
  auto* mfBox = qobject_cast<QComboBox*>(campo(QStringLiteral("mf")));
  QString mf = Autografo::Genero(mfBox ? mfBox->currentText() : QString());
  if (mfBox) mfBox->setCurrentText(mf);
  const bool sra = mf == QLatin1String("SRA");
  const Tsist_DModule* dm = sist_DModule;
  const QStringList pais = dm ? (sra ? dm->ListaPais2 : dm->ListaPais) : QStringList();
  const QStringList civ = dm ? (sra ? dm->ListaEstadoCivil2 : dm->ListaEstadoCivil) : QStringList();
  const QStringList prof = dm ? (sra ? dm->ListaProfissao2 : dm->ListaProfissao) : QStringList();
  const QList<QPair<const char*, QStringList>> lists = {{"nacionalidade", pais}, {"estado_civil", civ}, {"profissao", prof}};
  for (const auto& [name, items] : lists) {
    auto* c = qobject_cast<QComboBox*>(campo(QString::fromLatin1(name)));
    if (!c) continue;
    // Taken before clear(), which would wipe the combo's text. With a current record the field's
    // value is used, otherwise what the combo shows.
    const QString stored = Tabela->active() && !Tabela->isEmpty() ? Tabela->fieldByName(QString::fromLatin1(name))->asString()
                                                                   : c->currentText();
    c->clear();
    c->addItems(Autografo::ComValor(items, stored));
    c->setCurrentText(stored);
  }
}

// Brings pages and buttons in line with editing(): Salvar and Cancelar appear exactly when Novo
// and Editar do not. Call it after each change of the data set's state, as nothing here watches
// that state.
void TNotas_Autografo::AtualizarPaineis() {
  const bool e = editing();
  pnCadastro->setVisible(e);
  pnConsulta->setVisible(!e);
  KernelBT->Ct_Salvar_Pn->setVisible(e);
  KernelBT->Ct_Cancelar_Pn->setVisible(e);
  KernelBT->Ct_Novo_Pn->setVisible(!e);
  KernelBT->Ct_Editar_Pn->setVisible(!e);
  const QString tipo = Tabela->active() && !Tabela->isEmpty() ? Tabela->fieldByName(QStringLiteral("tipo"))->asString() : QString();
  for (QAbstractButton* b : rgTipoGrupo->buttons()) b->setChecked(b->property("valor").toString() == tipo);
}

// Starts a blank record with default type and gender. Novo comes before the defaults because they
// belong to the new record, and load comes after them so the controls show them. On failure the
// record is cancelled and the panels return to the grid.
void TNotas_Autografo::ClickbtNovo() {
  try {
    releaseSeal();
    Cadastro->Novo();
    Tabela->fieldByName(QStringLiteral("tipo"))->setValue(QStringLiteral("PESSOA FÍSICA"));
    Tabela->fieldByName(QStringLiteral("mf"))->setValue(QStringLiteral("SR"));
    Campos->load();
    ImgFoto->clear();
    AtualizarListas();
  } catch (const std::exception&) {
    Cadastro->Cancelar();
  }
  Campos->setReadOnly(false);
  AtualizarPaineis();
}

// Opens the current card for editing; an empty grid or an id below 1 does nothing. A seal left
// from an earlier edit is returned first, since seloReservado_ can hold only one.
void TNotas_Autografo::ClickbtEditar() {
  const int id = Tabela->isEmpty() ? 0 : Tabela->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  try {
    releaseSeal();
    Cadastro->Editar(id);
    // A card without a type gets the default in the data set only; it reaches the database if the
    // user saves.
    if (Tabela->fieldByName(QStringLiteral("tipo"))->asString().isEmpty())
      Tabela->fieldByName(QStringLiteral("tipo"))->setValue(QStringLiteral("PESSOA FÍSICA"));
    Campos->load();
    QImage foto;
    LoadBlobPicture(Tabela->fieldByName(QStringLiteral("foto"))->asBytes(), foto);
    if (foto.isNull()) ImgFoto->clear();
    else ImgFoto->setPixmap(QPixmap::fromImage(foto));
    AtualizarListas();
    Campos->setReadOnly(false);
  } catch (const std::exception& e) {
    // Leaves edit mode before the error is shown, so the AtualizarPaineis call below brings the
    // grid back.
    Cadastro->Cancelar();
    UiHooks::showException(e);
  }
  AtualizarPaineis();
}

// Stores the controls, writes the record and reloads it by id. When storing or writing throws, the
// method returns early, so the page stays open with what was typed and the seal is still held for
// a retry or a cancel.
void TNotas_Autografo::ClickbtSalvar() {
  if (!editing()) return;
  // Decided before saving, because afterwards the reloaded record has an id and a new card could
  // not be told from an edited one.
  const bool inserting = Tabela->fieldByName(QStringLiteral("id"))->isNull() || Tabela->fieldByName(QStringLiteral("id"))->asInteger() < 1;
  try {
    Campos->store();
  } catch (const Exception& e) {
    UiHooks::showMessage(e.message());
    return;
  }
  try {
    const int id = Autografo::Salvar(Cadastro->connection(), *Cadastro, seloReservado_, QDate::currentDate(), TempoVencimento);
    // Forgotten only after the write has succeeded. From here the seal belongs to the saved card,
    // and a later releaseSeal must not give it back.
    seloReservado_.clear();
    Cadastro->Cancelar();
    Cadastro->Carregar(id);
  } catch (const Autografo::EDuplicado& e) {
    UiHooks::showMessage(e.message());
    return;
  } catch (const Exception& e) {
    UiHooks::showMessage(QStringLiteral("    ATENÇÃO\n\n    Ocorreu um erro ao processar sua solicitação, assim a mesma "
                                        "será cancelada. Tente novamente, se o problema persistir contate o suporte!\n\n") +
                         e.message());
    return;
  }
  AtualizarPaineis();
  // Just a newly inserted card offers its print; saving an edit does not.
  if (inserting && !Tabela->isEmpty()) printCard(true);
}

void TNotas_Autografo::ClickbtCancelar() {
  releaseSeal();
  Cadastro->Cancelar();
  AtualizarPaineis();
}

// Deletes from the database first and from the data set second, so a failed delete leaves the row
// visible in the grid.
void TNotas_Autografo::ClickbtExcluir() {
  if (Tabela->isEmpty()) return;
  const int id = Tabela->fieldByName(QStringLiteral("id"))->asInteger();
  if (id < 1) return;
  if (!UiHooks::askYesNo(QStringLiteral("Confirmar excluião de registro?"))) return;
  try {
    Autografo::Excluir(Cadastro->connection(), id);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  Tabela->deleteRecord();
  AtualizarPaineis();
}

void TNotas_Autografo::ClickbtImprimir() { AbrirModuloImpressao(objectName()); }

// Chooses the report from the NOTAUTMOD setting and from whether a save has just happened; report
// 0 means nothing is printed. The card is passed to the report by its number, not its id.
void TNotas_Autografo::printCard(bool aposSalvar) {
  const int rel = Autografo::RelatorioFicha(GetCadastroValue(QStringLiteral("NOTAUTMOD")), aposSalvar);
  if (rel == 0) return;
  TRelatorio r;
  r.Abrir(rel, false, {Tabela->fieldByName(QStringLiteral("numero"))->asString()}, QStringLiteral("prev"));
}

void TNotas_Autografo::VisualizarFicha() {
  if (Tabela->isEmpty()) return;
  printCard(false);
}

void TNotas_Autografo::PickNumero() {
  if (!editing()) {
    UiHooks::showMessage(QStringLiteral("Cadastro não está em modo de edição."));
    return;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Autografo"), {QStringLiteral("Número")}, {QStringLiteral("999999")}, {6}, {TTipos::tpInteiro},
                   {Tabela->fieldByName(QStringLiteral("numero"))->asString()}, {}, v);
  if (v.isEmpty()) return;
  // load() below rewrites every bound control from the data set, so text typed but not yet stored
  // would be lost without this. PickAbertura, BuscarSelo and FotoClick follow the same order.
  Campos->store();
  Tabela->fieldByName(QStringLiteral("numero"))->setValue(v.first().toInt());
  Campos->load();
}

void TNotas_Autografo::PickAbertura() {
  if (!editing()) {
    UiHooks::showMessage(QStringLiteral("Cadastro não está em modo de edição."));
    return;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Autografo"), {QStringLiteral("Dt. Abertura")}, {QStringLiteral("99/99/9999")}, {10},
                   {TTipos::tpData}, {QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}, {}, v);
  if (v.isEmpty()) return;
  const QDate d = QDate::fromString(v.first(), QStringLiteral("dd/MM/yyyy"));
  // The mask checks digits only, so a date like 31/02/2024 can be entered; it parses as invalid
  // and the field keeps its value.
  if (!d.isValid()) return;
  Campos->store();
  Tabela->fieldByName(QStringLiteral("dtabertura"))->setValue(d);
  Campos->load();
}

// Returns the held seal, if there is one. Errors are swallowed because the destructor calls this
// too, and an exception leaving a destructor ends the program. The seal is forgotten even when the
// release failed.
void TNotas_Autografo::releaseSeal() {
  if (seloReservado_.isEmpty()) return;
  try {
    Seals::release(DefaultConnection(), 1, {seloReservado_});
  } catch (const std::exception&) {
  }
  seloReservado_.clear();
}

void TNotas_Autografo::BuscarSelo() {
  if (!editing()) return;
  Campos->store();
  const QString atual = Tabela->fieldByName(QStringLiteral("selo_dg"))->asString();
  const TArrayString s = SelecionarSelos({atual}, 1);
  // Anything other than exactly one seal counts as no choice, and both the field and the held
  // reservation stay as they were.
  if (s.size() != 1) return;
  // The picker reserved the new seal; the one held before goes back.
  if (!seloReservado_.isEmpty() && seloReservado_ != s.first()) releaseSeal();
  seloReservado_ = s.first().toUpper();
  Tabela->fieldByName(QStringLiteral("selo_dg"))->setValue(seloReservado_);
  Campos->load();
}

// Runs when the CPF/CNPJ input loses focus or Enter is pressed. It writes the formatted number to
// both the input and the field, then looks for a duplicate; finding one shows the message and
// cancels the record, which also returns its seal.
void TNotas_Autografo::CpfCnpjExit() {
  if (!editing()) return;
  auto* e = qobject_cast<QLineEdit*>(campo(QStringLiteral("cpf_cnpj")));
  if (!e) return;
  const QString cpf = FormatCpfCnpj(e->text());
  e->setText(cpf);
  Tabela->fieldByName(QStringLiteral("cpf_cnpj"))->setValue(cpf);
  // An empty number is stored but not searched for.
  if (cpf.isEmpty()) return;
  std::optional<int> n;
  try {
    n = Autografo::Duplicado(DefaultConnection(), cpf, QDate::currentDate(), TempoVencimento);
  } catch (const std::exception& ex) {
    UiHooks::showException(ex);
    return;
  }
  if (!n) return;
  UiHooks::showMessage(Autografo::MensagemDuplicado(*n));
  ClickbtCancelar();
}

// Starts a new card from the current one. The old values are copied out first, because ClickbtNovo
// moves the data set to a blank record.
void TNotas_Autografo::Renovar() {
  if (editing() || Tabela->isEmpty()) return;
  QVariantMap atual;
  for (int i = 0; i < Tabela->fieldCount(); ++i) atual.insert(Tabela->field(i)->fieldName(), Tabela->field(i)->value());
  const QVariantMap novo = Autografo::CamposRenovados(atual, QDate::currentDate());
  ClickbtNovo();
  // ClickbtNovo handles its own errors, so the state is the only sign that it failed. Without this
  // check the values would be written over an existing card.
  if (!editing()) return;
  // Keys without a matching field are skipped.
  for (auto it = novo.begin(); it != novo.end(); ++it)
    if (TDataField* f = Tabela->findField(it.key())) f->setValue(it.value());
  Tabela->fieldByName(QStringLiteral("numero"))->clear();
  // An empty id makes ClickbtSalvar treat the renewal as an insert; keeping the old one would
  // point at the original card.
  Tabela->fieldByName(QStringLiteral("id"))->clear();
  Tabela->fieldByName(QStringLiteral("dtabertura"))->setValue(QDate::currentDate());
  Campos->load();
  AtualizarListas();
  AtualizarPaineis();
}

// Hands the current card to the recognition list, together with its opening date and the validity
// period. Refused while editing, when the data set may hold unsaved values.
void TNotas_Autografo::AdicionarReconhecimento() {
  if (Tabela->isEmpty() || editing()) return;
  auto v = [&](const char* f) { return Tabela->fieldByName(QString::fromLatin1(f)); };
  FReconhecimentos->Adicionar(v("id")->asInteger(), v("numero")->asInteger(), v("nome")->asString(), v("tipo")->asString(),
                              v("dtabertura")->asDate(), TempoVencimento);
}

// Uses show() and no modal loop, so more cards can be added from the grid while the list stays
// open.
void TNotas_Autografo::ExibirRecs() {
  FReconhecimentos->show();
  BringToFront(FReconhecimentos);
}

void TNotas_Autografo::Historico() {
  TNotas_Autografo_Estornar w;
  w.Imprimir = [this](const QString& chave) { Imprimir(chave); };
  ShowModalDimmed(&w);
}

// Opens the scanner for the current card; ficha selects the signature card's table, otherwise the
// documents table. The target must be filled in before Atualizar, which is called once everything
// is set.
void TNotas_Autografo::Digitalizar(bool ficha) {
  if (Tabela->isEmpty()) return;
  auto* existing = qobject_cast<TDigitalizacaoWindow*>(FindAppComponent(QStringLiteral("sist_Digitalizacao")));
  std::unique_ptr<TDigitalizacaoWindow> w(existing ? existing : DigitalizacaoFactory());
  w->Arquivo.Tipo = TArquivo::PT;
  w->Arquivo.Matriz = QStringLiteral("tb_notas_autografo");
  w->Arquivo.Tabela = ficha ? QStringLiteral("tb_notas_autografo_ficha") : QStringLiteral("tb_notas_autografo_docs");
  w->Arquivo.Gracycale = false;
  w->Arquivo.Quality = 40;
  // The protocol of a PT target is the card's number: the window offers the one after PTN.
  if (auto* d = qobject_cast<Tsist_Digitalizacao*>(w.get())) d->PTN = Tabela->fieldByName(QStringLiteral("numero"))->asInteger() - 1;
  w->FProducao = false;
  w->Atualizar();
  ShowModalDimmed(w.get());
}

void TNotas_Autografo::FotoClick() {
  SetPanelColor(pnFoto, QColor(Qt::gray));
  // Ends the grey click flash after 300 ms. With pnFoto as context Qt drops the call if the panel
  // is destroyed first, so the lambda never touches a dead widget.
  QTimer::singleShot(300, pnFoto, [this] { SetParentColor(pnFoto); });
  if (!editing()) return;
  Campos->store();
  if (AbrirFotoBio) AbrirFotoBio();
  Campos->load();
}

// Prints the recognition stamp for a key along one of two paths set by REC_TIPO. A type with a
// label report asks for the signer and opens that report; the other types build the stamp's bytes
// and send them to a printer. Types without printing, or unknown, end at once.
void TNotas_Autografo::Imprimir(const QString& Chave) {
  IniFile* ini = sist_DModule ? sist_DModule->ConfigIni.get() : nullptr;
  const QString recTipo = ini ? ini->readString(QStringLiteral("PARAMS"), QStringLiteral("REC_TIPO"), QString()) : QString();
  const ImpressaoCarimbo::Tipo tipo = ImpressaoCarimbo::TipoDe(recTipo);
  if (tipo == ImpressaoCarimbo::Tipo::SemImpressao || tipo == ImpressaoCarimbo::Tipo::Desconhecido) return;
  // Zero means the type has no label report and falls through to the direct stamp below.
  if (const int rel = ImpressaoCarimbo::RelatorioEtiqueta(tipo)) {
    TArrayString v;
    PerguntarValores(QStringLiteral("Reconhecimento de Firma"), {QStringLiteral("Subscrevente")}, {QString()}, {255},
                     {TTipos::tpAssinatura}, {}, {}, v);
    if (v.isEmpty()) return;
    TRelatorio r;
    r.Abrir(rel, false, {Chave, v.first()});
    return;
  }
  DbConnection& db = DefaultConnection();
  // Checked before the prompt, so the user is not asked for printer and signer when the key has no
  // signatures.
  if (Reconhecimento::Firmas(db, Chave).isEmpty()) {
    UiHooks::showMessage(ImpressaoCarimbo::MensagemChaveNaoEncontrada());
    return;
  }
  const QString carimbo = ini ? ini->readString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QString()) : QString();
  TArrayString v;
  PerguntarValores(QStringLiteral("Reconhecimento de Firma"), {QStringLiteral("Impressora"), QStringLiteral("Subscrevente")},
                   {QString(), QString()}, {255, 255}, {TTipos::tpOpcoes, TTipos::tpAssinatura}, {carimbo, QString()},
                   {ReportPrinting::installedPrinters().join(u','), QString()}, v);
  // Both answers are indexed below, so a shorter result, such as an empty one, has to stop here.
  if (v.size() < 2) return;
  // Saved before sending, so the chosen printer is offered next time even if this attempt fails.
  if (ini) ini->writeString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), v[0]);
  const Carimbo::Dados d = ImpressaoCarimbo::Montar(db, Chave, v[1], QDate::currentDate());
  QString erro;
  if (!ImpressaoCarimbo::Enviar(Carimbo::Bytes(d), v[0], &erro))
    UiHooks::showMessage(ImpressaoCarimbo::MensagemFalhaImpressora(v[0], erro));
}

// Handles photo clicks and the window's shortcuts for all filtered widgets. Returning true
// consumes the event; a key that does not apply in the current mode breaks out and goes on to the
// base class.
bool TNotas_Autografo::eventFilter(QObject* watched, QEvent* event) {
  // The label covers most of the panel, so both are tested. Consuming the release keeps it from
  // passing on from label to panel and opening the photo twice.
  if ((watched == pnFoto || watched == ImgFoto) && event->type() == QEvent::MouseButtonRelease) {
    FotoClick();
    return true;
  }
  if ((watched == pnFoto) && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    if (event->type() == QEvent::Enter) SetPanelColor(pnFoto, QColor(0xC0, 0xC0, 0xC0));
    else SetParentColor(pnFoto);
  }
  // The form stays quiet while hidden or behind another, so a shortcut acts only on the window in
  // front.
  if (event->type() == QEvent::KeyPress && isVisible() && IsFront()) {
    auto* k = static_cast<QKeyEvent*>(event);
    auto* combo = qobject_cast<QComboBox*>(watched);
    const bool e = editing();
    switch (k->key()) {
      case Qt::Key_Escape:
      case Qt::Key_F6:
        // With a combo's list open the key is left alone, so Escape closes the list instead of
        // discarding the record.
        if (e && !(combo && combo->view()->isVisible())) {
          ClickbtCancelar();
          return true;
        }
        break;
      case Qt::Key_F3:
        if (e) {
          // This path does not go through panelClicked, so the silent abort has to be caught here
          // as well.
          try {
            ClickbtSalvar();
          } catch (const EEditorAbort&) {
          }
          return true;
        }
        break;
      case Qt::Key_F2:
        if (e) {
          BuscarSelo();
          return true;
        }
        break;
      case Qt::Key_F9: Digitalizar(true); return true;
      case Qt::Key_F10: Digitalizar(false); return true;
      case Qt::Key_F11:
        if (!e) {
          Renovar();
          return true;
        }
        break;
      case Qt::Key_F12:
        if (!Tabela->isEmpty()) {
          VisualizarFicha();
          return true;
        }
        break;
      case Qt::Key_Insert:
      case Qt::Key_F8:
        if (!Tabela->isEmpty() && !e) {
          AdicionarReconhecimento();
          return true;
        }
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter moves to the next control while editing, except in the notes box, where it must
        // insert a line break.
        if (e && !qobject_cast<QPlainTextEdit*>(watched)) {
          focusNextChild();
          return true;
        }
        break;
      default: break;
    }
  }
  return TModuleForm::eventFilter(watched, event);
}

// Registers a factory under the class name; a form is built each time the factory is called, not
// at registration.
void InstallAutografoWindows() {
  ModuleForms::registerWindow(QStringLiteral("TNotas_Autografo"), [] { return new TNotas_Autografo(); });
}
