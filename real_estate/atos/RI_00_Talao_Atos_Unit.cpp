/*
 * Shows and edits the acts of one protocol in a modal window: a grouped act list on the left, up
 * to four tab pages for the chosen act on the right. Everything is edited in the in-memory set
 * `dados`; the database is written when Salvar hands that set to AtosProtocolo::Salvar. IrPara is
 * the hub: it makes an act current, reads its parties and properties on first visit, then
 * refreshes fields, grids and tabs. The flags filling_ and FProcess keep changes made by the
 * program from being taken for edits by the user, so they must be reset before IrPara or the tab
 * methods are expected to work. Parties and properties are typed in a second modal window that
 * borrows a panel from the page, and entrada_ points to it while it is open.
 */
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/settings/sist_Configuracoes_Listas_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"

namespace {
const QColor kGrupo(52, 71, 75);
const QColor kCinzaClaro(227, 227, 227);
const QString kMascaraData = QStringLiteral("99/99/9999");

// One list feeds both the act's title and, after "NÃO INFORMA", the DOI transaction type. The
// chosen text itself is kept in the act and looked up again with findText, so a reworded entry no
// longer matches what is already stored. "OUTROS" is also compared literally in carregarCampos and
// naturezaEscolhida.
QStringList titulos() {
  return {QStringLiteral("ADJUDICAÇÃO"),
          QStringLiteral("ARREMATAÇÃO EM HASTA PÚBLICA"),
          QStringLiteral("CESSÃO DE DIREITOS"),
          QStringLiteral("COMPRA E VENDA"),
          QStringLiteral("DAÇÃO EM PAGAMENTO"),
          QStringLiteral("DESAPROPRIAÇÃO"),
          QStringLiteral("DISSOLUÇÃO DE SOCIEDADE"),
          QStringLiteral("DISTRATO DE NEGÓCIO"),
          QStringLiteral("DOAÇÃO"),
          QStringLiteral("DOAÇÃO EM ADIANTAMENTO DA LEGÍTIMA"),
          QStringLiteral("HERANÇA, LEGADO OU MEAÇÃO (ADJUDICAÇÃO)"),
          QStringLiteral("INCORPORAÇÃO E LOTEAMENTO"),
          QStringLiteral("INTEGRALIZAÇÃO/SUBSCRIÇÃO DE CAPITAL"),
          QStringLiteral("PARTILHA AMIGÁVEL OU LITIGIOSA"),
          QStringLiteral("PERMUTA"),
          QStringLiteral("PROCURAÇÃO EM CAUSA PRÓPRIA"),
          QStringLiteral("PROMESSA DE CESSÃO DE DIREITOS"),
          QStringLiteral("PROMESSA DE COMPRA E VENDA"),
          QStringLiteral("RETORNO DE CAPITAL PRÓPRIO"),
          QStringLiteral("OUTROS")};
}

QString dataTexto(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
// Text that is not a complete, existing date gives an invalid QDate, so a half-typed date clears
// the act's date until the last digit makes it valid. dataTexto turns an invalid date back into an
// empty text.
QDate dataDe(const QString& t) { return QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy")); }
QString valorTexto(Money m) { return QStringLiteral("R$ ") + m.toBrazilianText(2); }
// Undoes valorTexto: "R$ 1.234,56" loses the currency sign and the spaces and "1.234,56" is
// parsed. Text that cannot be parsed becomes zero instead of an error. It also reads the party's
// participation, which is shown without the sign.
Money valorDe(const QString& t) {
  QString s = t;
  s.remove(QStringLiteral("R$")).remove(QLatin1Char(' '));
  return Money::parseBrazilian(s).value_or(Money());
}

QLabel* rotulo(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

TMaskEdit* campoData(const QString& name, QWidget* parent) {
  auto* e = new TMaskEdit(parent);
  e->setObjectName(name);
  e->setEditMask(kMascaraData);
  e->setFixedWidth(100);
  return e;
}

QLineEdit* campoValor(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAlignment(Qt::AlignRight);
  e->setFixedWidth(150);
  return e;
}

// A QLabel dressed as a button. It has no clicked signal, so each one needs a Clicavel to react to
// the mouse.
QLabel* botaoImagem(const QString& name, const QString& icon, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFixedSize(40, 35);
  l->setAlignment(Qt::AlignCenter);
  l->setText(icon);
  l->setCursor(Qt::PointingHandCursor);
  SetTag(l, 1);
  SetPanelColor(l, TagColor(1));
  SetTextColor(l, Qt::white);
  BindHoverHandlers(l);
  return l;
}

// A handler of a button or key: a failure is shown, never thrown into the event loop.
class Clicavel : public QObject {
 public:
  // The watched widget becomes the parent and so the owner, which is why the callers can write a
  // bare `new Clicavel(...)` and forget the pointer.
  Clicavel(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    // The filter runs before the widget itself discards mouse events for being disabled, so the
    // enabled state has to be tested here. Returning false lets the label and the other filters on
    // it see the event too.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QWidget*>(o)->isEnabled()) ShowingExceptions(f_);
    return false;
  }
  std::function<void()> f_;
};
}  // namespace

// Builds all widgets first and connects the edits of the act near the end, so filling the combos
// here changes nothing in `dados`. No act is read at this point: the window starts empty and Load
// fills it.
TRI_00_Talao_Atos::TRI_00_Talao_Atos(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_Atos"));
  SetPanelColor(this, Qt::white);
  setFixedSize(1000, 620);
  FramelessDialogOptions o;
  // The title bar's close button takes the same way out as btCancelar, through reject, and so asks
  // about unsaved changes.
  o.onClose = [this] { reject(); };
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("Editoração [ Registro de Imóveis ]"), &form_ImgClose, o);
  setWindowTitle(QStringLiteral("Editoração [ Registro de Imóveis ]"));

  // Header.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 8, 12, 4);
  header->addWidget(rotulo(QStringLiteral("Protocolo:"), this));
  lbProtocolo = new QLabel(QStringLiteral("000000"), this);
  lbProtocolo->setObjectName(QStringLiteral("lbProtocolo"));
  lbProtocolo->setCursor(Qt::PointingHandCursor);
  QFont f = lbProtocolo->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 4);
  lbProtocolo->setFont(f);
  // Two filters work on this label: the window's eventFilter changes its colour under the mouse,
  // and the Clicavel below reacts to the click.
  lbProtocolo->installEventFilter(this);
  new Clicavel(lbProtocolo, [this] { MudarProtocolo(); });
  header->addWidget(lbProtocolo);
  header->addSpacing(20);
  header->addWidget(rotulo(QStringLiteral("Dt. Protocolo"), this));
  edDtProtocolo = new QDateEdit(QDate::currentDate(), this);
  edDtProtocolo->setObjectName(QStringLiteral("edDtProtocolo"));
  edDtProtocolo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edDtProtocolo->setReadOnly(true);
  header->addWidget(edDtProtocolo);
  header->addSpacing(20);
  header->addWidget(rotulo(QStringLiteral("Natureza do Título"), this));
  cbNatureza = new QComboBox(this);
  cbNatureza->setObjectName(QStringLiteral("cbNatureza"));
  cbNatureza->setEditable(true);
  cbNatureza->setMinimumWidth(320);
  header->addWidget(cbNatureza, 1);
  btNatureza = new QLabel(QStringLiteral("..."), this);
  btNatureza->setObjectName(QStringLiteral("btNatureza"));
  btNatureza->setFixedSize(24, 24);
  btNatureza->setAlignment(Qt::AlignCenter);
  btNatureza->setCursor(Qt::PointingHandCursor);
  btNatureza->setAutoFillBackground(true);
  btNatureza->installEventFilter(this);
  new Clicavel(btNatureza, [] {
    EditCadastroItens(QStringLiteral("RI_TITNAT"),
                      {QStringLiteral("Natureza do Ato"), QStringLiteral("Título do Ato"), QStringLiteral("Prazo")},
                      {300, 300, 20});
  });
  header->addWidget(btNatureza);
  outer->addLayout(header);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(12, 4, 12, 4);
  outer->addLayout(body, 1);

  // The act list.
  auto* left = new QVBoxLayout;
  left->addWidget(rotulo(QStringLiteral("Listagem de atos"), this));
  gridAtos = new QTableWidget(0, 2, this);
  gridAtos->setObjectName(QStringLiteral("gridAtos"));
  gridAtos->horizontalHeader()->hide();
  gridAtos->verticalHeader()->hide();
  gridAtos->setShowGrid(false);
  gridAtos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridAtos->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridAtos->setSelectionMode(QAbstractItemView::SingleSelection);
  gridAtos->setColumnWidth(0, 60);
  gridAtos->horizontalHeader()->setStretchLastSection(true);
  gridAtos->setFixedWidth(240);
  left->addWidget(gridAtos, 1);
  // A child of the grid laid over its top rows, outside any layout; montarLista shows it when
  // there are no acts.
  pnNenhumAto = new QLabel(QStringLiteral("Nenhum ato Listado"), gridAtos);
  pnNenhumAto->setObjectName(QStringLiteral("pnNenhumAto"));
  pnNenhumAto->setAlignment(Qt::AlignCenter);
  pnNenhumAto->setGeometry(0, 0, 240, 80);
  body->addLayout(left);
  // linhaDoAto_ translates a grid row into an index of tb_atos, with -1 for a group row. While
  // filling_ is set the list is being rebuilt or moved by code, and the event must not choose an
  // act.
  connect(gridAtos, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (filling_ || row < 0 || row >= linhaDoAto_.size()) return;
    if (linhaDoAto_[row] < 0) {
      // Group rows cannot be chosen: the focus goes on to the next row.
      const int next = row + (previous > row && row > 0 ? -1 : 1);
      // This call fires the handler again for the new row. With rows group, act, group, act (0 to
      // 3), moving up from 3 lands on 2 and goes on to 1. Moving up from 1 lands on 0, where there
      // is nothing above, so the step is downwards and comes back to 1.
      if (next >= 0 && next < linhaDoAto_.size()) gridAtos->setCurrentCell(next, 0);
      return;
    }
    ShowingExceptions([this, row] { IrPara(linhaDoAto_[row]); });
  });

  // Tabs and pages.
  auto* right = new QVBoxLayout;
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pnTabs"));
  bar->setFixedHeight(37);
  btNovo = new TPanelButton(QStringLiteral("btNovo"), QStringLiteral("       Novo [F5]"), 1, bar);
  btNovo->setGeometry(0, 0, 120, 29);
  BindHoverHandlers(btNovo);
  connect(btNovo, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { NovoAto(false); }); });
  const QString captions[4] = {QStringLiteral("Dados do Ato"), QStringLiteral("Dados do Ato"), QStringLiteral("Ind. Real"),
                               QStringLiteral("Ind. Pessoal")};
  // The index i means the same tab in FButton, FPanel, FTab and TabVisivel, so the four must keep
  // one order. The buttons sit in the bar without a layout; TabRefresh gives them their place.
  for (int i = 0; i < 4; ++i) {
    FButton[i] = new TPanelButton(QStringLiteral("FButton%1").arg(i), captions[i], 1, bar);
    FButton[i]->setFixedSize(120, 27);
    BindHoverHandlers(FButton[i]);
    connect(FButton[i], &TPanelButton::clicked, this, [this, i] {
      FTab = i;
      TabRefresh();
      TabSetFocus();
    });
  }
  right->addWidget(bar);
  auto* pages = new QWidget(this);
  auto* pagesLayout = new QVBoxLayout(pages);
  pagesLayout->setContentsMargins(0, 0, 0, 0);
  // All four pages share one layout and the same space; TabRefresh leaves at most one of them
  // visible.
  for (int i = 0; i < 4; ++i) {
    FPanel[i] = new QWidget(pages);
    FPanel[i]->setObjectName(QStringLiteral("FPanel%1").arg(i));
    pagesLayout->addWidget(FPanel[i]);
  }
  right->addWidget(pages, 1);
  body->addLayout(right, 1);

  // Page 0: auxiliary data.
  {
    auto* g = new QGridLayout(FPanel[0]);
    g->addWidget(rotulo(QStringLiteral("Dados do Registro / Averbação"), FPanel[0]), 0, 0, 1, 3);
    g->addWidget(rotulo(QStringLiteral("Título do Ato"), FPanel[0]), 1, 0);
    edTituloAux = new QLineEdit(FPanel[0]);
    edTituloAux->setObjectName(QStringLiteral("edTituloAux"));
    edTituloAux->setMaxLength(200);
    g->addWidget(edTituloAux, 1, 1, 1, 2);
    g->addWidget(rotulo(QStringLiteral("Data do Ato"), FPanel[0]), 2, 0);
    edDataAux = campoData(QStringLiteral("edDataAux"), FPanel[0]);
    g->addWidget(edDataAux, 2, 1);
    lbValorAux = rotulo(QStringLiteral("Vr. da Operação"), FPanel[0]);
    g->addWidget(lbValorAux, 3, 0);
    edValorAux = campoValor(QStringLiteral("edValorAux"), FPanel[0]);
    g->addWidget(edValorAux, 3, 1);
    g->setRowStretch(4, 1);
    g->setColumnStretch(2, 1);
  }
  // Page 1: registration data with the DOI.
  {
    auto* g = new QGridLayout(FPanel[1]);
    g->addWidget(rotulo(QStringLiteral("Dados do Registro"), FPanel[1]), 0, 0, 1, 4);
    g->addWidget(rotulo(QStringLiteral("Título do Ato"), FPanel[1]), 1, 0);
    cbTitulo = new QComboBox(FPanel[1]);
    cbTitulo->setObjectName(QStringLiteral("cbTitulo"));
    cbTitulo->setEditable(true);
    cbTitulo->addItems(titulos());
    // Adding items to an empty combo selects the first one. Without this line a window with no act
    // would show the first title as if it had been chosen.
    cbTitulo->setCurrentIndex(-1);
    g->addWidget(cbTitulo, 1, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("Data do Ato"), FPanel[1]), 2, 0);
    edData = campoData(QStringLiteral("edData"), FPanel[1]);
    g->addWidget(edData, 2, 1);
    g->addWidget(rotulo(QStringLiteral("Vr. Alienação / Operação"), FPanel[1]), 3, 0);
    edValorAlienacao = campoValor(QStringLiteral("edValorAlienacao"), FPanel[1]);
    g->addWidget(edValorAlienacao, 3, 1);
    g->addWidget(rotulo(QStringLiteral("Vr. Avaliação / Atribuido"), FPanel[1]), 3, 2);
    edValorAvaliacao = campoValor(QStringLiteral("edValorAvaliacao"), FPanel[1]);
    g->addWidget(edValorAvaliacao, 3, 3);
    g->addWidget(rotulo(QStringLiteral("Declaração Sobre Operações Imobiliária - DOI"), FPanel[1]), 4, 0, 1, 4);
    g->addWidget(rotulo(QStringLiteral("Dt. Alienação"), FPanel[1]), 5, 0);
    edDoiDtAlienacao = campoData(QStringLiteral("edDoiDtAlienacao"), FPanel[1]);
    g->addWidget(edDoiDtAlienacao, 5, 1);
    g->addWidget(rotulo(QStringLiteral("Forma de Pgto."), FPanel[1]), 5, 2);
    cbDoiFormaPgto = new QComboBox(FPanel[1]);
    cbDoiFormaPgto->setObjectName(QStringLiteral("cbDoiFormaPgto"));
    cbDoiFormaPgto->addItems({QStringLiteral("À VISTA"), QStringLiteral("A PRAZO"), QStringLiteral("NÃO SE APLICA")});
    g->addWidget(cbDoiFormaPgto, 5, 3);
    g->addWidget(rotulo(QStringLiteral("Tipo de Transação"), FPanel[1]), 6, 0);
    cbDoiNatureza = new QComboBox(FPanel[1]);
    cbDoiNatureza->setObjectName(QStringLiteral("cbDoiNatureza"));
    cbDoiNatureza->addItems(QStringList{QStringLiteral("NÃO INFORMA")} + titulos());
    g->addWidget(cbDoiNatureza, 6, 1);
    g->addWidget(rotulo(QStringLiteral("(se outros, identificar ao lado)"), FPanel[1]), 6, 2);
    edDoiNaturezaComplementar = new QLineEdit(FPanel[1]);
    edDoiNaturezaComplementar->setObjectName(QStringLiteral("edDoiNaturezaComplementar"));
    edDoiNaturezaComplementar->setMaxLength(40);
    g->addWidget(edDoiNaturezaComplementar, 6, 3);
    g->setRowStretch(7, 1);
  }
  // Page 2: the act's properties, with the entry of one.
  auto dica = [](const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    SetTextColor(l, QColor(Qt::gray));
    return l;
  };
  auto botao = [](const QString& name, const QString& caption, int tag, QWidget* parent) {
    auto* b = new TPanelButton(name, caption, tag, parent);
    b->setFixedSize(100, 30);
    BindHoverHandlers(b);
    return b;
  };
  {
    auto* v = new QVBoxLayout(FPanel[2]);
    v->addWidget(rotulo(QStringLiteral("Listagem de imóveis envolvidos"), FPanel[2]));
    gridReal = new QTableWidget(0, 1, FPanel[2]);
    gridReal->setObjectName(QStringLiteral("gridReal"));
    gridReal->setHorizontalHeaderLabels({QStringLiteral("Descrição do Imóvel")});
    gridReal->horizontalHeader()->setStretchLastSection(true);
    gridReal->verticalHeader()->hide();
    gridReal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridReal->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(gridReal, 1);
    auto* bar = new QHBoxLayout;
    bar->addWidget(dica(QStringLiteral("Pressione: Novo[INSERT]; Excluir [DELETE]"), FPanel[2]), 1);
    btRealNovo = botao(QStringLiteral("btRealNovo"), QStringLiteral("Novo"), 1, FPanel[2]);
    btRealExcluir = botao(QStringLiteral("btRealExcluir"), QStringLiteral("Excluir"), 2, FPanel[2]);
    bar->addWidget(btRealNovo);
    bar->addWidget(btRealExcluir);
    v->addLayout(bar);
    // The entry panel is built on the page but stays hidden there. abrirEntrada moves it into a
    // window of its own and brings it back afterwards, so its widgets and connections live as long
    // as the page.
    pnRealEntrada = new QWidget(FPanel[2]);
    pnRealEntrada->setObjectName(QStringLiteral("pnRealEntrada"));
    SetPanelColor(pnRealEntrada, Qt::white);
    auto* g = new QGridLayout(pnRealEntrada);
    g->addWidget(rotulo(QStringLiteral("Indicado Real"), pnRealEntrada), 0, 0);
    cbIndicadoReal = new QComboBox(pnRealEntrada);
    cbIndicadoReal->setObjectName(QStringLiteral("cbIndicadoReal"));
    g->addWidget(cbIndicadoReal, 1, 0, 1, 4);
    g->addWidget(dica(QStringLiteral("Pressione: Confirmar[ENTER]; Cancelar [ESC ]"), pnRealEntrada), 2, 0);
    btRealCancelar = botao(QStringLiteral("btRealCancelar"), QStringLiteral("Cancelar"), 2, pnRealEntrada);
    btRealConfirmar = botao(QStringLiteral("btRealConfirmar"), QStringLiteral("Confirmar"), 1, pnRealEntrada);
    btRealSelecionar = botao(QStringLiteral("btRealSelecionar"), QStringLiteral("Selecionar Imóveis"), 1, pnRealEntrada);
    btRealSelecionar->setFixedWidth(140);
    g->addWidget(btRealSelecionar, 3, 1);
    g->addWidget(btRealCancelar, 3, 2);
    g->addWidget(btRealConfirmar, 3, 3);
    g->setRowStretch(4, 1);
    g->setColumnStretch(0, 1);
    pnRealEntrada->hide();
    connect(btRealNovo, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { RealNovo(); }); });
    connect(btRealExcluir, &TPanelButton::clicked, this, [this] { RealExcluir(); });
    connect(btRealConfirmar, &TPanelButton::clicked, this, [this] { RealConfirmar(); });
    // Rejecting the entry window ends the modal loop inside abrirEntrada, which then puts the
    // panel back and refreshes the lists.
    connect(btRealCancelar, &TPanelButton::clicked, this, [this] {
      if (entrada_) entrada_->reject();
    });
    connect(btRealSelecionar, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { RealSelecionar(); }); });
  }
  // Page 3: the act's parties, with the entry of one.
  {
    auto* v3 = new QVBoxLayout(FPanel[3]);
    v3->addWidget(rotulo(QStringLiteral("Listagem  de pessoas envolvidas"), FPanel[3]));
    gridPessoal = new QTableWidget(0, 5, FPanel[3]);
    gridPessoal->setObjectName(QStringLiteral("gridPessoal"));
    gridPessoal->setHorizontalHeaderLabels({QStringLiteral("Figura"), QStringLiteral("CPF/CNPJ"), QStringLiteral("Nome"),
                                            QStringLiteral("%"), QStringLiteral("Procurador")});
    gridPessoal->horizontalHeader()->setStretchLastSection(true);
    gridPessoal->verticalHeader()->hide();
    gridPessoal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPessoal->setSelectionBehavior(QAbstractItemView::SelectRows);
    v3->addWidget(gridPessoal, 1);
    auto* bar = new QHBoxLayout;
    bar->addWidget(dica(QStringLiteral("Pressione: Novo[INSERT]; Excluir [DELETE]"), FPanel[3]), 1);
    btAnteriores = botao(QStringLiteral("btAnteriores"), QStringLiteral("Anteriores"), 1, FPanel[3]);
    btAnteriores->setEnabled(false);
    btAnteriores->hide();
    btPessoalNovo = botao(QStringLiteral("btPessoalNovo"), QStringLiteral("Novo"), 1, FPanel[3]);
    btPessoalExcluir = botao(QStringLiteral("btPessoalExcluir"), QStringLiteral("Excluir"), 2, FPanel[3]);
    bar->addWidget(btAnteriores);
    bar->addWidget(btPessoalNovo);
    bar->addWidget(btPessoalExcluir);
    v3->addLayout(bar);
    pnPessoalEntrada = new QWidget(FPanel[3]);
    pnPessoalEntrada->setObjectName(QStringLiteral("pnPessoalEntrada"));
    SetPanelColor(pnPessoalEntrada, Qt::white);
    auto* g = new QGridLayout(pnPessoalEntrada);
    g->addWidget(rotulo(QStringLiteral("Identificação do Cliente"), pnPessoalEntrada), 0, 0);
    edIdentificacao = new QLineEdit(pnPessoalEntrada);
    edIdentificacao->setObjectName(QStringLiteral("edIdentificacao"));
    edIdentificacao->setReadOnly(true);
    g->addWidget(edIdentificacao, 1, 0, 1, 3);
    g->addWidget(dica(QStringLiteral("(Número da Ficha - CPF/CNPJ - Nome Completo)"), pnPessoalEntrada), 2, 0, 1, 3);
    auto* figura = new QHBoxLayout;
    figura->addWidget(rotulo(QStringLiteral("Figura"), pnPessoalEntrada));
    auto* obrigatorio = rotulo(QStringLiteral("*"), pnPessoalEntrada);
    obrigatorio->setToolTip(QStringLiteral("Preenchimento obrigatório"));
    SetTextColor(obrigatorio, Qt::red);
    figura->addWidget(obrigatorio);
    figura->addStretch(1);
    g->addLayout(figura, 3, 0);
    cbFigura = new QComboBox(pnPessoalEntrada);
    cbFigura->setObjectName(QStringLiteral("cbFigura"));
    cbFigura->addItems(kFiguras);
    g->addWidget(cbFigura, 4, 0);
    g->addWidget(rotulo(QStringLiteral("Participação"), pnPessoalEntrada), 3, 1);
    edParticipacao = new QLineEdit(pnPessoalEntrada);
    edParticipacao->setObjectName(QStringLiteral("edParticipacao"));
    g->addWidget(edParticipacao, 4, 1);
    g->addWidget(rotulo(QStringLiteral("Procurador"), pnPessoalEntrada), 3, 2);
    edProcurador = new QLineEdit(pnPessoalEntrada);
    edProcurador->setObjectName(QStringLiteral("edProcurador"));
    g->addWidget(edProcurador, 4, 2);
    g->addWidget(dica(QStringLiteral("(CPF/CNPJ)"), pnPessoalEntrada), 5, 2);
    g->addWidget(rotulo(QStringLiteral("Chave CNIB"), pnPessoalEntrada), 6, 0);
    edChaveCnib = new QLineEdit(pnPessoalEntrada);
    edChaveCnib->setObjectName(QStringLiteral("edChaveCnib"));
    edChaveCnib->setReadOnly(true);
    g->addWidget(edChaveCnib, 7, 0, 1, 2);
    btGerarChave = botao(QStringLiteral("btGerarChave"), QStringLiteral("     Gerar Chave"), 1, pnPessoalEntrada);
    btGerarChave->setFixedWidth(130);
    btGerarChave->setEnabled(false);
    g->addWidget(btGerarChave, 7, 2);
    g->addWidget(dica(QStringLiteral("Pressione: Confirmar[ENTER]; Cancelar [ESC ]"), pnPessoalEntrada), 8, 0);
    btPessoalConfirmar = botao(QStringLiteral("btPessoalConfirmar"), QStringLiteral("Confirmar"), 1, pnPessoalEntrada);
    btPessoalCancelar = botao(QStringLiteral("btPessoalCancelar"), QStringLiteral("Cancelar"), 2, pnPessoalEntrada);
    auto* bt = new QHBoxLayout;
    bt->addStretch(1);
    bt->addWidget(btPessoalConfirmar);
    bt->addWidget(btPessoalCancelar);
    g->addLayout(bt, 8, 1, 1, 2);
    g->setRowStretch(9, 1);
    pnPessoalEntrada->hide();
    for (QLineEdit* e : {edParticipacao, edProcurador})
      connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // setText does not emit textEdited, so rewriting the text here does not call this handler
        // again.
        if (t != t.toUpper()) e->setText(t.toUpper());
      });
    connect(edProcurador, &QLineEdit::editingFinished, this, [this] {
      // A document the kernel cannot format leaves the field as it was.
      const QString doc = FormatCpfCnpj(edProcurador->text());
      // parte_ holds the last document that could be formatted. The field is rewritten from it in
      // either case, so after leaving the field it shows what the party really holds.
      if (!doc.isEmpty()) parte_.procurador_cpf_cnpj = doc;
      edProcurador->setText(parte_.procurador_cpf_cnpj);
    });
    connect(btPessoalNovo, &TPanelButton::clicked, this, [this] { ShowingExceptions([this] { PessoalNovo(); }); });
    connect(btPessoalExcluir, &TPanelButton::clicked, this, [this] { PessoalExcluir(); });
    connect(btPessoalConfirmar, &TPanelButton::clicked, this, [this] { PessoalConfirmar(); });
    connect(btPessoalCancelar, &TPanelButton::clicked, this, [this] {
      if (entrada_) entrada_->reject();
    });
    connect(gridPessoal, &QTableWidget::cellDoubleClicked, this, [this] { ShowingExceptions([this] { PessoalEditar(); }); });
  }

  // Buttons.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 4, 12, 12);
  btExcluir = botaoImagem(QStringLiteral("btExcluir"), QStringLiteral("✕"), this);
  btDuplicar = botaoImagem(QStringLiteral("btDuplicar"), QStringLiteral("⧉"), this);
  new Clicavel(btExcluir, [this] { Excluir(); });
  new Clicavel(btDuplicar, [this] {
    if (dados.tb_atos.isEmpty()) ShowMessageBox(QStringLiteral("Nenhum ato listado."));
    else Duplicar();
  });
  buttons->addWidget(btExcluir);
  buttons->addWidget(btDuplicar);
  buttons->addStretch(1);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Fechar"), 2, this);
  for (TPanelButton* b : {btSalvar, btCancelar}) {
    b->setFixedSize(110, 35);
    BindHoverHandlers(b);
    buttons->addWidget(b);
  }
  connect(btSalvar, &TPanelButton::clicked, this, [this] { Salvar(); });
  connect(btCancelar, &TPanelButton::clicked, this, [this] { reject(); });
  outer->addLayout(buttons);

  // Edits of the current act.
  connect(edTituloAux, &QLineEdit::textEdited, this, [this](const QString& t) {
    editarCampo([&](TAtoMem& a) { a.titulo = t.toUpper(); });
  });
  connect(cbTitulo, &QComboBox::editTextChanged, this, [this](const QString& t) {
    editarCampo([&](TAtoMem& a) { a.titulo = t.toUpper(); });
  });
  // Entering a masked date leaves the caret at its start, with nothing selected.
  for (TMaskEdit* e : {edDataAux, edData, edDoiDtAlienacao}) e->installEventFilter(this);
  // Pages 0 and 1 each have a date field, and both write the act's one `data`; carregarCampos
  // fills both from it.
  for (TMaskEdit* e : {edDataAux, edData}) {
    e->setUpperCase(true);
    connect(e, &QLineEdit::textEdited, this, [this, e] { editarCampo([&](TAtoMem& a) { a.data = dataDe(e->text()); }); });
  }
  connect(edDoiDtAlienacao, &QLineEdit::textEdited, this, [this] {
    editarCampo([&](TAtoMem& a) { a.doi_dt_alienacao = dataDe(edDoiDtAlienacao->text()); });
  });
  // The value on page 0 and the first value on page 1 are the same field of the act,
  // valor_alienacao. The act follows each keystroke, while the text is put into its "R$" form when
  // editing ends, so the caret is not disturbed during typing. Text that cannot be parsed comes
  // back as zero.
  for (QLineEdit* e : {edValorAux, edValorAlienacao}) {
    connect(e, &QLineEdit::textEdited, this,
            [this, e] { editarCampo([&](TAtoMem& a) { a.valor_alienacao = valorDe(e->text()); }); });
    connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(valorTexto(valorDe(e->text()))); });
  }
  connect(edValorAvaliacao, &QLineEdit::textEdited, this,
          [this] { editarCampo([&](TAtoMem& a) { a.valor_avaliacao = valorDe(edValorAvaliacao->text()); }); });
  connect(edValorAvaliacao, &QLineEdit::editingFinished, this,
          [this] { edValorAvaliacao->setText(valorTexto(valorDe(edValorAvaliacao->text()))); });
  connect(cbDoiFormaPgto, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { editarCampo([&](TAtoMem& a) { a.doi_formapgto = t; }); });
  connect(cbDoiNatureza, &QComboBox::currentTextChanged, this, [this] { naturezaEscolhida(); });
  connect(edDoiNaturezaComplementar, &QLineEdit::textEdited, this, [this](const QString& t) {
    editarCampo([&](TAtoMem& a) { a.doi_natureza_complementar = t.toUpper(); });
  });
  // The nature belongs to the protocol and not to an act, so this does not go through editarCampo
  // and has to repeat its guard. It can be edited even when no act is listed.
  connect(cbNatureza, &QComboBox::editTextChanged, this, [this](const QString& t) {
    if (filling_ || FProcess) return;
    dados.natureza_titulo = t;
    SetChange(true);
  });
  for (QLineEdit* e : {edTituloAux, edDoiNaturezaComplementar})
    connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      if (t != t.toUpper()) {
        // setText sends the caret to the end, so its position is saved and restored; otherwise a
        // letter typed in the middle of a word would throw the user to the end of the line.
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
      }
    });

  // The filter sits on the application so that the shortcuts are seen before the focused control
  // gets the key, and also for keys typed in the entry window. The price is that eventFilter is
  // called for the events of other windows too and must sort them out.
  qApp->installEventFilter(this);
  dados.Limpar();
  SetChange(false);
  TabVisible();
  TabRefresh();
}

// eventFilter compares against the widgets and members of this window, so it is taken off the
// application before they are destroyed.
TRI_00_Talao_Atos::~TRI_00_Talao_Atos() { qApp->removeEventFilter(this); }

// Returns when the window is closed. If Load throws, the window is destroyed without having been
// shown and the error goes to the caller.
void TRI_00_Talao_Atos::Lancar(int protocoloId) {
  auto f = std::make_unique<TRI_00_Talao_Atos>();
  f->Load(protocoloId);
  ShowModalDimmed(f.get());
}

// The current act, or null when there is none. The pointer goes into the list itself, so it must
// not be used after acts are inserted, sorted, removed or read again; fetch it anew instead.
TAtoMem* TRI_00_Talao_Atos::ato() {
  return atual_ >= 0 && atual_ < dados.tb_atos.size() ? &dados.tb_atos[atual_] : nullptr;
}

// Replaces the whole content of the window with another protocol, dropping what was in memory;
// asking about unsaved changes is left to the caller. AProtocoloID is the record's id, not the
// protocol number the user sees.
void TRI_00_Talao_Atos::Load(int AProtocoloID) {
  FProcess = true;
  filling_ = true;
  cbNatureza->setEditText(QString());
  edDtProtocolo->setDate(QDate::currentDate());
  lbProtocolo->setText(QStringLiteral("000000"));
  dados.Limpar();
  atual_ = -1;
  SetChange(false);
  try {
    AtosProtocolo::Carregar(DefaultConnection(), AProtocoloID, dados);
  } catch (...) {
    // Both flags must be lowered before the error leaves, or the window would go on ignoring edits
    // and IrPara would stop halfway.
    filling_ = false;
    FProcess = false;
    throw;
  }
  // The number is padded to six digits: 1234 is shown as 001234.
  lbProtocolo->setText(QStringLiteral("%1").arg(dados.numero, 6, 10, QLatin1Char('0')));
  cbNatureza->setEditText(dados.natureza_titulo);
  if (dados.data.isValid()) edDtProtocolo->setDate(dados.data);
  filling_ = false;
  FProcess = false;
  // These calls come after the flags are lowered because IrPara, TabVisible and TabRefresh return
  // early while FProcess is set. The list comes first, since IrPara looks up the act's row in
  // linhaDoAto_.
  montarLista();
  IrPara(dados.tb_atos.isEmpty() ? -1 : 0);
  TabFirst();
}

// Rebuilds the act list and the row map from tb_atos and selects the row of atual_, so atual_ must
// be right before the call. It does not load the act; the callers follow it with IrPara.
void TRI_00_Talao_Atos::montarLista() {
  filling_ = true;
  gridAtos->clearSpans();
  gridAtos->setRowCount(0);
  linhaDoAto_.clear();
  QString grupo;
  int selecionada = -1;
  for (int i = 0; i < dados.tb_atos.size(); ++i) {
    const TAtoMem& a = dados.tb_atos[i];
    // A new group starts whenever the group text differs from that of the act before, which relies
    // on tb_atos being in order. Two acts of one group followed by one of another give the rows
    // group, act, act, group, act and the map -1, 0, 1, -1, 2.
    if (a.temp_livro() != grupo) {
      grupo = a.temp_livro();
      const int r = gridAtos->rowCount();
      gridAtos->insertRow(r);
      auto* item = new QTableWidgetItem(grupo);
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(kGrupo);
      item->setForeground(Qt::white);
      gridAtos->setItem(r, 0, item);
      gridAtos->setSpan(r, 0, 1, 2);
      linhaDoAto_ << -1;
    }
    const int r = gridAtos->rowCount();
    gridAtos->insertRow(r);
    gridAtos->setItem(r, 0, new QTableWidgetItem(QString::number(a.ato)));
    gridAtos->setItem(r, 1, new QTableWidgetItem(a.temp_tipo()));
    linhaDoAto_ << i;
    if (i == atual_) selecionada = r;
  }
  if (selecionada >= 0) gridAtos->setCurrentCell(selecionada, 0);
  pnNenhumAto->setVisible(dados.tb_atos.isEmpty());
  filling_ = false;
}

// Makes an act current and brings the whole right side in line with it. An index out of range
// means no act: the fields are emptied and the tabs hidden. While FProcess is set just the
// position is stored, and nothing is read or drawn.
void TRI_00_Talao_Atos::IrPara(int index) {
  atual_ = index >= 0 && index < dados.tb_atos.size() ? index : -1;
  if (FProcess) return;
  const int row = linhaDoAto_.indexOf(atual_);
  // filling_ keeps the change of row from coming back here through the grid's currentCellChanged.
  if (row >= 0 && gridAtos->currentRow() != row) {
    filling_ = true;
    gridAtos->setCurrentCell(row, 0);
    filling_ = false;
  }
  // Opening a protocol reads just the acts; parties and properties are fetched the first time an
  // act is visited. CarregarDetalhes moves the act on from tcLido, so later visits use what is in
  // memory and do not overwrite edits.
  if (TAtoMem* a = ato(); a && a->temp_change == tcLido) {
    FProcess = true;
    try {
      AtosProtocolo::CarregarDetalhes(DefaultConnection(), dados, atual_);
    } catch (const std::exception& e) {
      // The act stays unread: the next move to it reads it again.
      FProcess = false;
      ShowExceptionBox(e);
    }
    FProcess = false;
  }
  carregarCampos();
  mostrarDetalhes();
  TabVisible();
  // The open tab is kept when moving between acts, so the same page can be compared from act to
  // act. Just when the new act does not have that tab is the first one it does have chosen.
  if (TAtoMem* a = ato(); a && !TabVisivel(FTab, a->livro, a->tipo)) {
    for (int i = 0; i < 4; ++i)
      if (TabVisivel(i, a->livro, a->tipo)) {
        FTab = i;
        break;
      }
  }
  TabRefresh();
}

void TRI_00_Talao_Atos::carregarCampos() {
  filling_ = true;
  const TAtoMem vazio;
  // A reference, not a copy: without an act it points to the empty one, which clears all fields.
  const TAtoMem& a = ato() ? *ato() : vazio;
  edTituloAux->setText(a.titulo);
  cbTitulo->setEditText(a.titulo);
  edDataAux->setMaskedText(dataTexto(a.data));
  edData->setMaskedText(dataTexto(a.data));
  edValorAux->setText(valorTexto(a.valor_alienacao));
  edValorAlienacao->setText(valorTexto(a.valor_alienacao));
  edValorAvaliacao->setText(valorTexto(a.valor_avaliacao));
  edDoiDtAlienacao->setMaskedText(dataTexto(a.doi_dt_alienacao));
  // findText gives -1 for a text that is not in the list, which leaves the combo blank. The act
  // still keeps its stored text, because filling_ stops the combo's handler from writing the blank
  // back.
  cbDoiFormaPgto->setCurrentIndex(cbDoiFormaPgto->findText(a.doi_formapgto));
  cbDoiNatureza->setCurrentIndex(cbDoiNatureza->findText(a.doi_natureza));
  edDoiNaturezaComplementar->setText(a.doi_natureza_complementar);
  edDoiNaturezaComplementar->setEnabled(a.doi_natureza == QStringLiteral("OUTROS"));
  filling_ = false;
}

// Fills both detail grids for the current act and rebuilds the maps from grid row to position in
// dados.real and dados.pessoal. Those lists mix the entries of all acts: if the act owns positions
// 0 and 2 of dados.real, grid row 1 stands for position 2. Any removal shifts the positions, so
// this must run again after each one.
void TRI_00_Talao_Atos::mostrarDetalhes() {
  gridReal->setRowCount(0);
  gridPessoal->setRowCount(0);
  linhasReal_.clear();
  linhasPessoal_.clear();
  const TAtoMem* a = ato();
  if (!a) return;
  for (int i : dados.ImoveisDoAto(a->temp_autoinc)) {
    const int r = gridReal->rowCount();
    gridReal->insertRow(r);
    gridReal->setItem(r, 0, new QTableWidgetItem(dados.real[i].db_ri_04_real_titulo));
    linhasReal_ << i;
  }
  for (int i : dados.PessoasDoAto(a->temp_autoinc)) {
    const TPessoalMem& m = dados.pessoal[i];
    const int r = gridPessoal->rowCount();
    gridPessoal->insertRow(r);
    gridPessoal->setItem(r, 0, new QTableWidgetItem(m.figura));
    gridPessoal->setItem(r, 1, new QTableWidgetItem(m.cpfCnpj));
    gridPessoal->setItem(r, 2, new QTableWidgetItem(m.nomeCompleto));
    gridPessoal->setItem(r, 3, new QTableWidgetItem(m.participacao.toBrazilianText(2)));
    gridPessoal->setItem(r, 4, new QTableWidgetItem(m.procurador_cpf_cnpj));
    linhasPessoal_ << i;
  }
  if (gridReal->rowCount() > 0) gridReal->setCurrentCell(0, 0);
  if (gridPessoal->rowCount() > 0) gridPessoal->setCurrentCell(0, 0);
}

// Lends the entry panel to a modal window laid exactly over the page, and returns when that window
// is closed. Whether the entry was confirmed is not reported: the confirm methods have already
// changed `dados` by then, and the grids are refreshed in both cases.
void TRI_00_Talao_Atos::abrirEntrada(QWidget* panel, int page) {
  QWidget* lugar = FPanel[page];
  QDialog d(this, Qt::Dialog | Qt::FramelessWindowHint);
  d.setObjectName(QStringLiteral("RI_00_Talao_Atos_Entrada"));
  SetPanelColor(&d, Qt::white);
  auto* lay = new QVBoxLayout(&d);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* casa = qobject_cast<QBoxLayout*>(lugar->layout());
  panel->setParent(&d);
  lay->addWidget(panel);
  panel->show();
  d.setGeometry(QRect(lugar->mapToGlobal(QPoint(0, 0)), lugar->size()));
  // While this is set, teclas sends the keys to the entry, the confirm methods agree to work and a
  // second entry cannot be opened. It points to a local object, so it must be cleared as soon as
  // the modal call returns.
  entrada_ = &d;
  ShowModalDimmed(&d);
  entrada_ = nullptr;
  panel->hide();
  // The panel has to leave the dialog before the function ends, since a dialog destroys its
  // children. Changing the parent also takes it out of the dialog's layout.
  panel->setParent(lugar);
  if (casa) casa->addWidget(panel);
  mostrarDetalhes();
  QWidget* lista = page == 2 ? static_cast<QWidget*>(gridReal) : gridPessoal;
  lista->setFocus();
}

void TRI_00_Talao_Atos::carregarPendentes() {
  cbIndicadoReal->clear();
  try {
    for (const TRealItem& i : AtosProtocolo::ImoveisPendentes(DefaultConnection(), dados.talaoId))
      cbIndicadoReal->addItem(i.descricao, i.id);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  // No property is preselected, so the user has to choose one; RealConfirmar refuses the entry
  // while the index is -1.
  cbIndicadoReal->setCurrentIndex(-1);
}

void TRI_00_Talao_Atos::RealNovo() {
  if (!ato() || entrada_) return;
  carregarPendentes();
  abrirEntrada(pnRealEntrada, 2);
}

// Appends the chosen property to the current act and closes the entry window; true means it was
// appended. With nothing chosen the window stays open.
bool TRI_00_Talao_Atos::RealConfirmar() {
  TAtoMem* a = ato();
  if (!a || !entrada_) return false;
  if (cbIndicadoReal->currentIndex() < 0) {
    ShowMessageBox(QStringLiteral("Nenhum imóvel selecionado."));
    return false;
  }
  TRealMem m;
  // The link to the act is its temp_autoinc, not its id or its place in the list: a new act has no
  // id yet, and its place changes when acts are inserted or removed.
  m.temp_index = a->temp_autoinc;
  m.db_ri_04_real_id = cbIndicadoReal->currentData().toInt();
  m.db_ri_04_real_titulo = cbIndicadoReal->currentText();
  m.temp_change = tcNovo;
  dados.real << m;
  dados.MarcarAlterado(a->temp_autoinc);
  SetChange(true);
  entrada_->accept();
  return true;
}

// Removes the selected property from the set in memory and marks its act as changed; nothing is
// written to the database here.
void TRI_00_Talao_Atos::RealExcluir() {
  TAtoMem* a = ato();
  const int r = gridReal->currentRow();
  if (!a || r < 0 || r >= linhasReal_.size()) return;
  dados.real.removeAt(linhasReal_[r]);
  dados.MarcarAlterado(a->temp_autoinc);
  SetChange(true);
  mostrarDetalhes();
}

// Opens the window where properties are attached to the receipt book, and reads the pending list
// again when it reports a change. A protocol without a book has nothing to choose from.
void TRI_00_Talao_Atos::RealSelecionar() {
  if (dados.talaoId <= 0) return;
  if (TRI_04_Real_Entrada::Selecinar(dados.talaoId)) carregarPendentes();
}

void TRI_00_Talao_Atos::parteNoPainel() {
  edIdentificacao->setText(parte_.temp_cpfCnpjNomeCompleto());
  cbFigura->setCurrentIndex(cbFigura->findText(parte_.figura));
  // A participation of zero is shown as an empty field rather than "0,00"; a value of 50 appears
  // as "50,00".
  edParticipacao->setText(parte_.participacao == Money() ? QString() : parte_.participacao.toBrazilianText(2));
  edProcurador->setText(parte_.procurador_cpf_cnpj);
  edChaveCnib->setText(parte_.hashIndisponibilidade);
}

void TRI_00_Talao_Atos::PessoalNovo() {
  TAtoMem* a = ato();
  if (!a || entrada_) return;
  int id = 0;
  if (!TRI_05_Pessoal_Busca::Localizar(id) || id <= 0) return;
  parte_ = AtosProtocolo::ParteDoIndice(DefaultConnection(), id);
  parte_.temp_index = a->temp_autoinc;
  // -1 tells PessoalConfirmar to append the party; PessoalEditar puts the position of the party to
  // be replaced here.
  parteIndice_ = -1;
  parteNoPainel();
  abrirEntrada(pnPessoalEntrada, 3);
}

void TRI_00_Talao_Atos::PessoalEditar() {
  const int r = gridPessoal->currentRow();
  if (!ato() || entrada_ || r < 0 || r >= linhasPessoal_.size()) return;
  parteIndice_ = linhasPessoal_[r];
  // The entry works on a copy, so cancelling leaves the listed party untouched.
  parte_ = dados.pessoal[parteIndice_];
  parteNoPainel();
  abrirEntrada(pnPessoalEntrada, 3);
}

// Builds the party from parte_ and the fields, and stores it when ValidarParte has no objection.
// On a refusal the message is shown, the window stays open and the list is unchanged. True means
// the party was stored.
bool TRI_00_Talao_Atos::PessoalConfirmar() {
  TAtoMem* a = ato();
  if (!a || !entrada_) return false;
  TPessoalMem m = parte_;
  m.figura = cbFigura->currentText();
  m.participacao = valorDe(edParticipacao->text());
  // The field is read again because Enter is caught by teclas and confirms without the field
  // losing the focus, so its editingFinished handler may not have run yet.
  const QString doc = FormatCpfCnpj(edProcurador->text());
  if (!doc.isEmpty()) m.procurador_cpf_cnpj = doc;
  const QString falha = ValidarParte(m);
  if (!falha.isEmpty()) {
    ShowMessageBox(falha);
    return false;
  }
  // A party that already has an id exists in the database and is marked as altered. One added in
  // this session stays new however often it is edited.
  m.temp_change = m.id > 0 ? tcAlterado : tcNovo;
  if (parteIndice_ >= 0 && parteIndice_ < dados.pessoal.size())
    dados.pessoal[parteIndice_] = m;
  else
    dados.pessoal << m;
  dados.MarcarAlterado(a->temp_autoinc);
  SetChange(true);
  entrada_->accept();
  return true;
}

void TRI_00_Talao_Atos::PessoalExcluir() {
  TAtoMem* a = ato();
  const int r = gridPessoal->currentRow();
  if (!a || r < 0 || r >= linhasPessoal_.size()) return;
  dados.pessoal.removeAt(linhasPessoal_[r]);
  dados.MarcarAlterado(a->temp_autoinc);
  SetChange(true);
  mostrarDetalhes();
}

// The common way for a field to change the current act. It does nothing while the program itself
// is filling the fields or when there is no act.
void TRI_00_Talao_Atos::editarCampo(const std::function<void(TAtoMem&)>& set) {
  if (filling_ || FProcess) return;
  TAtoMem* a = ato();
  if (!a) return;
  set(*a);
  // An act that is still new keeps its tcNovo mark, so editing it does not make it look like a
  // saved one.
  if (a->temp_change == tcInalterado) a->temp_change = tcAlterado;
  SetChange(true);
}

// The extra description belongs to "OUTROS" alone. Choosing another type disables the field and
// clears it both in the act and on the screen, so no hidden text stays behind in the act.
void TRI_00_Talao_Atos::naturezaEscolhida() {
  if (filling_ || FProcess) return;
  const QString t = cbDoiNatureza->currentText();
  const bool outros = t == QStringLiteral("OUTROS");
  edDoiNaturezaComplementar->setEnabled(outros);
  editarCampo([&](TAtoMem& a) {
    a.doi_natureza = t;
    if (!outros) a.doi_natureza_complementar.clear();
  });
  if (!outros) {
    filling_ = true;
    edDoiNaturezaComplementar->clear();
    filling_ = false;
  }
}

// FChange decides whether leaving or changing the protocol asks first. The buttons follow it:
// without changes Salvar is disabled and the other button reads "Fechar" instead of "Cancelar".
void TRI_00_Talao_Atos::SetChange(bool Value) {
  FChange = Value;
  btSalvar->setEnabled(Value);
  SetPanelColor(btSalvar, Value ? TagColor(1) : QColor(Qt::gray).lighter(150));
  btCancelar->setText(Value ? QStringLiteral("Cancelar") : QStringLiteral("Fechar"));
}

// Sets which tab buttons and controls the current act offers. TabRefresh places and colours them
// by this state, so it has to run after this method.
void TRI_00_Talao_Atos::TabVisible() {
  if (FProcess) return;
  const TAtoMem* a = ato();
  if (!a) {
    for (TPanelButton* b : FButton) b->setVisible(false);
    btExcluir->setEnabled(false);
    btDuplicar->setEnabled(false);
    return;
  }
  for (int i = 0; i < 4; ++i) FButton[i]->setVisible(TabVisivel(i, a->livro, a->tipo));
  // An averbação has no operation value, so the label and the field are hidden together.
  lbValorAux->setVisible(a->tipo != atAverbacao);
  edValorAux->setVisible(a->tipo != atAverbacao);
  btExcluir->setEnabled(true);
  // Duplicating has no action.
  btDuplicar->setEnabled(false);
  TabSetFocus();
}

void TRI_00_Talao_Atos::TabRefresh() {
  if (FProcess) return;
  const bool comAtos = ato() != nullptr;
  // btNovo spans pixels 0 to 119, so right() is 119 and the first tab starts at 122, two pixels
  // after it. The next shown tab starts at 122 + 120 + 2 = 244. Hidden tabs take no space.
  int x = btNovo->geometry().right() + 1 + 2;
  for (int i = 0; i < 4; ++i) {
    TPanelButton* b = FButton[i];
    // isVisible is false for all buttons until the window itself is shown, and Load runs before
    // that. Asking TabVisivel as well places the tabs correctly at that moment.
    if (b->isVisible() || (comAtos && TabVisivel(i, ato()->livro, ato()->tipo))) {
      const bool sel = comAtos && i == FTab;
      SetTag(b, sel ? 2 : 1);
      b->setFixedSize(120, sel ? 29 : 27);
      b->move(x, 0);
      x += b->width() + 2;
    }
    FPanel[i]->setVisible(comAtos && i == FTab);
    HoverMouseLeave(b);
  }
  for (QLabel* b : {btExcluir, btDuplicar}) {
    SetPanelColor(b, b->isEnabled() ? TagColor(1) : QColor(192, 192, 192));
  }
}

void TRI_00_Talao_Atos::TabFirst() {
  TabVisible();
  if (const TAtoMem* a = ato())
    for (int i = 0; i < 4; ++i)
      if (TabVisivel(i, a->livro, a->tipo)) {
        FTab = i;
        break;
      }
  TabRefresh();
  TabSetFocus();
}

// Goes to the next tab this act shows, skipping those it does not: with tabs 0 and 3 shown it
// moves from 0 to 3. On the last one it stays where it is. TabPrior does the same backwards.
void TRI_00_Talao_Atos::TabNext() {
  TabVisible();
  if (const TAtoMem* a = ato())
    for (int i = FTab + 1; i < 4; ++i)
      if (TabVisivel(i, a->livro, a->tipo)) {
        FTab = i;
        break;
      }
  TabRefresh();
  TabSetFocus();
}

void TRI_00_Talao_Atos::TabPrior() {
  TabVisible();
  if (const TAtoMem* a = ato())
    for (int i = FTab - 1; i >= 0; --i)
      if (TabVisivel(i, a->livro, a->tipo)) {
        FTab = i;
        break;
      }
  TabRefresh();
  TabSetFocus();
}

void TRI_00_Talao_Atos::TabSetFocus() {
  if (!ato()) return;
  switch (FTab) {
    case 0: edDataAux->setFocus(); break;
    case 1: edData->setFocus(); break;
    case 2: gridReal->setFocus(); break;
    default: gridPessoal->setFocus(); break;
  }
}

// Asks for book, number, act and type, proposing the current act's book and number so that a
// further act on the same matrix takes little typing. Returns true when an act was added. The
// argument is ignored.
bool TRI_00_Talao_Atos::NovoAto(bool) {
  const TAtoMem* a = ato();
  TArrayString v;
  PerguntarValores(QStringLiteral("Adicionar Ato"),
                   {QStringLiteral("Livro"), QStringLiteral("Número"), QStringLiteral("Ato"), QStringLiteral("Tipo")},
                   {QString(), QStringLiteral("999999"), QStringLiteral("9999"), QString()}, {15, 6, 4, 15},
                   {TTipos::tpOpcoes, TTipos::tpInteiro, TTipos::tpInteiro, TTipos::tpOpcoes},
                   {a ? LivroTipoToStr(TLivroTipo(a->livro)) : LivroTipoToStr(ltMatricula),
                    a ? QStringLiteral("%1").arg(a->numero, 6, 10, QLatin1Char('0')) : QString(), QString(),
                    AtoTipoToStr(atRegistro)},
                   {LivroTipoToStr(ltMatricula) + QLatin1Char(',') + LivroTipoToStr(ltAuxiliar), QString(), QString(),
                    AtoTipoToStr(atRegistro) + QLatin1Char(',') + AtoTipoToStr(atAverbacao)},
                   v);
  // Fewer than four answers means the question was cancelled.
  if (v.size() < 4) return false;
  int indice = -1;
  const TNovoAtoFalha falha =
      AtosProtocolo::NovoAto(DefaultConnection(), dados, TNovoAtoResposta{v[0], v[1], v[2], v[3]}, &indice);
  if (falha != TNovoAtoFalha::Nenhuma) {
    ShowMessageBox(MensagemNovoAto(falha));
    IrPara(atual_);
    return false;
  }
  // `a` must not be used from here on, because the insertion may have moved the list. atual_ is
  // set before the list is rebuilt so that montarLista selects the new act's row.
  atual_ = indice;
  montarLista();
  SetChange(true);
  IrPara(indice);
  TabFirst();
  return true;
}

void TRI_00_Talao_Atos::Excluir() {
  if (!ato()) {
    ShowMessageBox(QStringLiteral("Nenhum ato listado."));
    return;
  }
  if (!AskYesNo(QStringLiteral("Confirmar exclusão de ato?"))) return;
  dados.RemoverAto(atual_);
  // The act that follows moves into the freed place and becomes current. With three acts, removing
  // index 0 stays at 0, and removing index 2 goes to min(2, 1) = 1. Removing the last remaining
  // act gives min(0, -1) = -1, which means none.
  const int next = std::min(atual_, int(dados.tb_atos.size()) - 1);
  atual_ = next;
  montarLista();
  SetChange(true);
  IrPara(next);
}

// Opens another protocol by the number the user types. The number is checked and looked up before
// the question about unsaved changes, so a mistyped number costs nothing.
void TRI_00_Talao_Atos::MudarProtocolo() {
  TArrayString v;
  PerguntarValores(QStringLiteral("Processo"), {QStringLiteral("Protocolo")}, {QStringLiteral("999999")}, {6},
                   {TTipos::tpInteiro}, {}, {}, v);
  if (v.isEmpty()) return;
  bool ok = false;
  const int numero = v[0].trimmed().toInt(&ok);
  if (!ok || numero <= 0) {
    ShowMessageBox(QStringLiteral("Número inválido."));
    return;
  }
  // The number goes into the query as a parsed positive int, not as the typed text. The row gives
  // the record's id, which is what Load expects.
  const DbResult r =
      DefaultConnection().query(QStringLiteral("select id from db_ri_01_protocolo where numero = %1").arg(numero));
  if (r.rowCount() == 0) {
    ShowMessageBox(QStringLiteral("Protocolo não encontrado."));
    return;
  }
  // Unsaved work is not dropped without asking.
  if (FChange && !AskYesNo(QStringLiteral("Todas as alterações serão perdidas. Se desejar confirmar?"))) return;
  Load(r.text(0, 0).toInt());
}

// Saves the whole set and shows it as read back from the database. A failure is shown and leaves
// FChange set, so the user can correct the data and save again.
void TRI_00_Talao_Atos::Salvar() {
  if (!AskYesNo(QStringLiteral("Salvar alterações?"))) return;
  FProcess = true;
  setUpdatesEnabled(false);
  // Must run on every way out, and on success before IrPara, which does next to nothing while
  // FProcess is set.
  const auto fim = [this] {
    FProcess = false;
    setUpdatesEnabled(true);
  };
  try {
    DbConnection& db = DefaultConnection();
    if (AtosProtocolo::Apagados(db, dados) > 0 &&
        !AskYesNo(QStringLiteral("Consta atos nesse protocolo que foram apagados, deseja continuar?"))) {
      fim();
      return;
    }
    // The position is kept by the act's book, number and act number.
    const TAtoMem* a = ato();
    // Copied by value because the save reads the set again, after which `a` no longer points to a
    // valid act. The -1 values stand for no current act.
    const std::tuple<int, int, int> onde = a ? std::make_tuple(a->livro, a->numero, a->ato) : std::make_tuple(-1, -1, -1);
    const QStringList avisos = AtosProtocolo::Salvar(db, dados);
    const auto [livro, numero, n] = onde;
    fim();
    SetChange(false);
    int idx = dados.Indice(livro, numero, n);
    // An act that the save moved to another number is not found under its old one; the first act
    // is shown then, and the notices below tell about the move.
    atual_ = idx >= 0 ? idx : (dados.tb_atos.isEmpty() ? -1 : 0);
    montarLista();
    IrPara(atual_);
    ShowMessageBox(QStringLiteral("Alterações salvas com sucesso."));
    for (const QString& t : avisos) ShowMessageBox(t);
  } catch (const std::exception& e) {
    fim();
    ShowExceptionBox(e);
  }
}

// The close button, btCancelar and Esc all end here, so this is the one place that protects
// unsaved work on closing. closing_ stops a second call from asking again while the first is still
// closing the window.
void TRI_00_Talao_Atos::reject() {
  if (closing_) return;
  if (FChange && !AskYesNo(QStringLiteral("Todas as alterações serão perdidas. Se desejar confirmar?"))) return;
  closing_ = true;
  QDialog::reject();
  closing_ = false;
}

// Handles the window's shortcuts; true means the key is used up and must not reach the focused
// control. With an entry window open just its own keys work, and moving between acts or adding one
// is refused with a message.
bool TRI_00_Talao_Atos::teclas(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool navegar = e->key() == Qt::Key_F5 || (ctrl && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right));
  const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier;
  if (entrada_) {
    if (navegar) {
      ShowMessageBox(QStringLiteral("Não é possivel realizar esse procedimento com cadastro em edição."));
      return true;
    }
    if (enter) {
      // Both entries use the same kind of window, so the panel that currently lives in it tells
      // which one is being confirmed.
      if (pnPessoalEntrada->parentWidget() == entrada_) PessoalConfirmar();
      else if (cbIndicadoReal->currentIndex() >= 0) RealConfirmar();
      return true;
    }
    return false;
  }
  if (e->key() == Qt::Key_F5) {
    NovoAto(false);
    return true;
  }
  if (ctrl && e->key() == Qt::Key_Left) {
    // On the first tab Ctrl+Left goes on to the previous act, and on the last tab Ctrl+Right to
    // the next, so the two keys can walk through all acts page by page.
    if (FTab == 0 && atual_ > 0) IrPara(atual_ - 1);
    else TabPrior();
    return true;
  }
  if (ctrl && e->key() == Qt::Key_Right) {
    if (FTab == 3 && atual_ >= 0 && atual_ + 1 < dados.tb_atos.size()) IrPara(atual_ + 1);
    else TabNext();
    return true;
  }
  if ((FTab == 2 || FTab == 3) && ato()) {
    if (ctrl && e->key() == Qt::Key_Delete) return true;
    if (e->key() == Qt::Key_Insert && !ctrl) {
      if (FTab == 2) RealNovo();
      else PessoalNovo();
      return true;
    }
    if (e->key() == Qt::Key_Delete) {
      if (FTab == 2) RealExcluir();
      else PessoalExcluir();
      return true;
    }
  }
  if (enter) {
    QWidget* w = QApplication::focusWidget();
    // This is the last field of page 0, so Enter goes on to the next tab instead of the next
    // control.
    if (w == edValorAux) {
      TabNext();
      return true;
    }
    // Enter acts like Tab in the fields. Lists are left out and get the key themselves.
    if (w && (w == gridAtos || isAncestorOf(w)) && !qobject_cast<QAbstractItemView*>(w)) {
      focusNextChild();
      return true;
    }
  }
  return false;
}

bool TRI_00_Talao_Atos::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn && (o == edDataAux || o == edData || o == edDoiDtAlienacao)) {
    auto* m = static_cast<TMaskEdit*>(o);
    // The field handles the focus event after this filter and would set the caret itself, so the
    // change is queued to run afterwards.
    if (!m->editMaskText().isEmpty())
      QMetaObject::invokeMethod(m, [m] { m->setCursorPosition(0); m->deselect(); }, Qt::QueuedConnection);
  }
  if ((o == btNatureza) && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
    QPalette pal = btNatureza->palette();
    pal.setColor(QPalette::Window, e->type() == QEvent::Enter ? kCinzaClaro : PanelColor(btNatureza->parentWidget()));
    btNatureza->setPalette(pal);
  }
  if (o == lbProtocolo && (e->type() == QEvent::Enter || e->type() == QEvent::Leave))
    SetTextColor(lbProtocolo, e->type() == QEvent::Enter ? QColor(Qt::gray) : QColor(Qt::black));
  QWidget* ativa = QApplication::activeWindow();
  // The entry window is a window of its own: its controls are not this one's descendants.
  const auto dentro = [&](QWidget* janela) {
    return janela && (o == janela || janela->isAncestorOf(static_cast<QWidget*>(o)));
  };
  // The filter sees the keys of the whole application. They count as this window's just when it,
  // or its entry window, is active and holds the target, so message boxes and search windows keep
  // their own keys. The isWidgetType test must come before the cast made in `dentro`.
  if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
      ((ativa == this && dentro(this)) || (entrada_ && ativa == entrada_ && dentro(entrada_)))) {
    // Stays false when teclas throws: the error is shown and the key goes on its normal way.
    bool tratada = false;
    ShowingExceptions([&] { tratada = teclas(static_cast<QKeyEvent*>(e)); });
    if (tratada) return true;
  }
  return QDialog::eventFilter(o, e);
}
